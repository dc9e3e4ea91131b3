/*
 * Thin wrappers over the platform's foreground and paint-dispatch calls; a null window is ignored.
 */
#include "common/TextRoutinesWindows.h"

#include "platform/ui/Windows.h"

void ForceForegroundWindow(HWND window) {
  if (!window) return;
  SetForegroundWindow(window);
}

void PumpPaintMessages() {
  DispatchPaintMessages();
}
