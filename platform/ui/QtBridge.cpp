// Registry of bridge widgets and the screen-point lookup.
#include "platform/ui/QtBridge.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <unordered_map>

namespace ui_bridge {

TWinControl* ControlOfWidget(const QWidget*) { return nullptr; }

TControl* ControlAtScreenPoint(TPoint) { return nullptr; }

} // namespace ui_bridge
