#pragma once
// Owned windows: a top-level window owned by another stays above it on the desktop, as the
// platform keeps a popup form above the form it was opened from. A window system that maps a
// new window below the active one (because it did not hand it the focus) would otherwise hide
// the popup behind its owner.
#include "platform/ui/Controls.h"

// Makes the window's top-level window owned by the owner's top-level window (nullptr: none).
// Set it before the window shows: window systems read it when they place the window.
void SetWindowOwner(TWinControl* window, TWinControl* owner);
