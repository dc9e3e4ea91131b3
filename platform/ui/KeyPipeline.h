#pragma once
// Decisions of the platform's keyboard handling, free of windows: which dialog-code bit lets a
// control keep a navigation key, the tab-order walk, key names of the modal driver's rules, and
// the mapping of Qt's keys to virtual keys and characters.
#include "platform/rtl/Strings.h"

#include <cstdint>
#include <vector>

namespace key_pipeline {

// The WM_GETDLGCODE bit a control must answer to keep a key from dialog processing (Tab:
// DLGC_WANTTAB; arrows: DLGC_WANTARROWS; Return, Execute, Escape, Cancel: DLGC_WANTALLKEYS);
// 0 for keys that never are dialog keys.
unsigned DialogKeyMask(int virtualKey);

// One entry of a tab-order list.
struct TabEntry {
  bool CanFocus = true;
  bool TabStop = true;
  bool ChildOfSelf = true; // the entry's parent is the control that walks the list
};
// The platform's FindNextControl over a list in tab order: starting after (or before) current,
// cyclically, the first entry that can take the focus and, when asked, has TabStop and is a
// direct child. A current of -1 starts at the beginning (forward) or the end (backward).
// Returns -1 when none qualifies (the walk never returns current itself unless it is the only
// candidate).
int FindNext(const std::vector<TabEntry>& list, int current, bool goForward, bool checkTabStop,
             bool checkParent);

// Key names of the driver's rules: "Return", "Enter", "Escape", "Esc", "Tab", "Space", "Back",
// "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Left", "Right", "Up",
// "Down", "F1".."F12", a single letter or digit (its key), with optional "Shift+", "Ctrl+" and
// "Alt+" prefixes. Returns false for an unknown name.
struct KeyStroke {
  int VirtualKey = 0;
  bool Shift = false, Ctrl = false, Alt = false;
};
bool ParseKeyName(const AnsiString& name, KeyStroke& stroke);

// The character a key produces (what WM_CHAR, or with Alt WM_SYSCHAR, carries) without Ctrl:
// letters by Shift, digits, Space, Return (13), Escape (27), Back (8), Tab (9); 0 for keys
// without a character and for Ctrl combinations.
char CharOfKey(const KeyStroke& stroke);

// Qt's key code (Qt::Key) to the platform's virtual key; 0 when there is none.
int VirtualKeyFromQt(int qtKey);
// And back, for replaying a virtual key to a Qt widget.
int QtKeyFromVirtualKey(int virtualKey);

} // namespace key_pipeline
