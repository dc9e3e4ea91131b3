#pragma once
// The two window helpers of the text-routines unit, for long work inside a host that owns the
// foreground. They stand apart from TextRoutines.h because they need the GUI layer.
struct HWND__;

// Brings the window to the foreground although the host, not the library, owns the foreground.
void ForceForegroundWindow(HWND__* window);
// Lets pending repaints through during long work, and nothing else (no input, no timers).
void PumpPaintMessages();
