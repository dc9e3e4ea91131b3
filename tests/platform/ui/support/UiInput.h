#pragma once
// Real input for control tests: Qt mouse and key events sent to a control's window, so they take
// the same road as a user's (bridge, queue rules, key pipeline, capture).
#include "platform/ui/Controls.h"

namespace ui_input {

enum Modifier : unsigned { NoModifier = 0, Shift = 1, Ctrl = 2, Alt = 4 };

// Mouse at a client point of the control (the window under the capture gets it, as on screen).
// Modifiers are the keys held during the mouse action (Shift+click, Ctrl+click).
void MouseDown(TWinControl* control, int x, int y, bool right = false,
               unsigned modifiers = NoModifier);
void MouseUp(TWinControl* control, int x, int y, bool right = false,
             unsigned modifiers = NoModifier);
void MouseMove(TWinControl* control, int x, int y, bool leftHeld = false,
               unsigned modifiers = NoModifier);
void Click(TWinControl* control, int x, int y, unsigned modifiers = NoModifier);
// Two clicks in a row as the window system sends them: the second press comes as a double click.
void DoubleClick(TWinControl* control, int x, int y);

// One key going down (with its character, when it types one) and up, sent to the window of the
// control that has the focus, else to the given window.
void KeyDown(TWinControl* window, int virtualKey, unsigned modifiers = NoModifier);
void KeyUp(TWinControl* window, int virtualKey, unsigned modifiers = NoModifier);
void Key(TWinControl* window, int virtualKey, unsigned modifiers = NoModifier);
// Types ASCII text as a keyboard does: per character a key press with its text and a release,
// to the focused window (else the given one); upper-case letters with Shift, "\n" as Return.
void Type(TWinControl* window, const char* text);

// A pixel of control's GrabWindow picture at a client point (the frame lies around the client).
TColor ClientPixel(TBitmap& picture, TWinControl* control, int x, int y);

// A colour as GrabWindow's pixels hold it (0x00RRGGBB).
inline std::uint32_t Rgb(TColor colour) {
  const TColor c = ColorToRGB(colour);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace ui_input
