#pragma once
// Mouse events sent straight to a native widget's viewport, for the tests of the controls over Qt
// widgets that scroll (memo, tree and list views): what the bridge makes of Qt's own input.
#include "platform/ui/Controls.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QWidget>

// The viewport of a control over a scrolling Qt widget; nullptr for any other control.
inline QWidget* ViewportOf(TWinControl* control) {
  auto* area = dynamic_cast<QAbstractScrollArea*>(control->Widget());
  return area != nullptr ? area->viewport() : nullptr;
}

// A left-button press or release, or a move with the buttons held, at a point of the widget.
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, at, widget->mapToGlobal(at),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &e);
}
