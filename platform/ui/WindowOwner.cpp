/*
 * Makes one control's top-level window a transient child of another's through Qt's QWindow, so the
 * window system places it with its owner in mind.
 */
#include "platform/ui/WindowOwner.h"

#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

void SetWindowOwner(TWinControl* window, TWinControl* owner) {
  if (window == nullptr) return;
  window->HandleNeeded();
  QWidget* top = window->Widget() != nullptr ? window->Widget()->window() : nullptr;
  if (top == nullptr) return;
  QWindow* ownerWindow = nullptr;
  if (owner != nullptr && owner->HandleAllocated() && owner->Widget() != nullptr) {
    QWidget* ownerTop = owner->Widget()->window();
    // A window cannot own itself, so two controls sharing one top-level leave it unowned.
    if (ownerTop != top) ownerWindow = ownerTop->windowHandle();
  }
  // Before winId a widget may have no QWindow yet, and the owner would be dropped.
  top->winId(); // the native window, whose owner the window system is told
  if (QWindow* handle = top->windowHandle()) handle->setTransientParent(ownerWindow);
}
