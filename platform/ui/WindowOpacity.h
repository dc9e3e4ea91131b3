#pragma once
// A whole window drawn semi-transparent: the constant alpha of a top-level window (0 invisible,
// 255 opaque), where the window system composes windows with alpha.
#include "platform/ui/Controls.h"

// Sets the opacity of the control's top-level window; False when the control has no window yet
// or the window system shows every window opaque (the window then stays opaque).
bool SetWindowOpacity(TWinControl* control, int alpha);
// The alpha last set for the control's top-level window (255 when none was set).
int WindowOpacity(TWinControl* control);
