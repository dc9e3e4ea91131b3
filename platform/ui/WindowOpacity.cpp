/*
 * Converts between a 0–255 alpha and the opacity of a control's top-level Qt window, creating the
 * control's handle first so a widget exists.
 */
#include "platform/ui/WindowOpacity.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

bool SetWindowOpacity(TWinControl* control, int alpha) {
  if (control == nullptr) return false;
  control->HandleNeeded();
  QWidget* widget = control->Widget();
  if (widget == nullptr) return false;
  // Out-of-range alpha is clamped, and 128 becomes about 0.502, which WindowOpacity rounds back to
  // 128.
  widget->window()->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
  return QGuiApplication::platformName() != QLatin1String("minimal");
}

int WindowOpacity(TWinControl* control) {
  if (control == nullptr || control->Widget() == nullptr) return 255;
  return static_cast<int>(std::lround(control->Widget()->window()->windowOpacity() * 255.0));
}
