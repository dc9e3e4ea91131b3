// Keyboard decisions and key tables.
#include "platform/ui/KeyPipeline.h"

#include "platform/ui/Messages.h"
#include "platform/ui/Windows.h"

#include <QtCore/Qt>

namespace key_pipeline {

// A control keeps Return, Execute, Escape or Cancel only by asking for all keys. Any key not
// listed here gives 0.
unsigned DialogKeyMask(int vk) {
  switch (vk) {
  case VK_TAB:
    return DLGC_WANTTAB;
  case VK_LEFT:
  case VK_RIGHT:
  case VK_UP:
  case VK_DOWN:
    return DLGC_WANTARROWS;
  case VK_RETURN:
  case VK_EXECUTE:
  case VK_ESCAPE:
  case VK_CANCEL:
    return DLGC_WANTALLKEYS;
  default:
    return 0;
  }
}

int FindNext(const std::vector<TabEntry>& list, int current, bool goForward, bool checkTabStop,
             bool checkParent) {
  const int count = static_cast<int>(list.size());
  if (count == 0) return -1;
  int start = current;
  // A current outside the list is moved to the opposite end, so the first step wraps onto the
  // first entry (forward) or the last entry (backward). With 5 entries and current -1 going
  // forward, start becomes 4 and index 0 is tested first.
  if (start < 0 || start >= count) start = goForward ? count - 1 : 0;
  int i = start;
  // The loop stops when it comes back to start, so start is tested last. It is returned only when
  // no other entry passes.
  do {
    if (goForward) {
      i = i + 1;
      if (i == count) i = 0;
    } else {
      // The backward step wraps before it decrements. From 0 with 5 entries, the next index is 4.
      if (i == 0) i = count;
      i = i - 1;
    }
    const TabEntry& e = list[static_cast<std::size_t>(i)];
    // A filter whose flag is false is skipped, but CanFocus is required in every case.
    if ((!checkTabStop || e.TabStop) && (!checkParent || e.ChildOfSelf) && e.CanFocus) return i;
  } while (i != start);
  return -1;
}

namespace {
struct Named {
  const char* Name;
  int Key;
};
// Several names share one key, such as ENTER and RETURN or ESC and ESCAPE. The lookup compares
// these names with the upper-cased input, so they must stay in upper case.
const Named kNames[] = {
    {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
    {"TAB", VK_TAB},       {"SPACE", VK_SPACE},  {"BACK", VK_BACK},     {"BACKSPACE", VK_BACK},
    {"DELETE", VK_DELETE}, {"DEL", VK_DELETE},   {"INSERT", VK_INSERT}, {"HOME", VK_HOME},
    {"END", VK_END},       {"PAGEUP", VK_PRIOR}, {"PRIOR", VK_PRIOR},   {"PAGEDOWN", VK_NEXT},
    {"NEXT", VK_NEXT},     {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},   {"UP", VK_UP},
    {"DOWN", VK_DOWN},
};
} // namespace

bool ParseKeyName(const AnsiString& name, KeyStroke& stroke) {
  // The stroke is reset first so that flags from an earlier parse never carry over. On a false
  // return it may still hold modifiers set by the prefix loop.
  stroke = KeyStroke{};
  AnsiString rest = Trim(name);
  // Prefixes may repeat and come in any order, and they match in any case. "ctrl+Shift+F5" sets
  // Ctrl and Shift and leaves "F5". rest keeps its original case because only the test uses upper.
  for (;;) {
    AnsiString upper = UpperCase(rest);
    if (upper.rfind("SHIFT+", 0) == 0) {
      stroke.Shift = true;
      rest = rest.substr(6);
    } else if (upper.rfind("CTRL+", 0) == 0) {
      stroke.Ctrl = true;
      rest = rest.substr(5);
    } else if (upper.rfind("ALT+", 0) == 0) {
      stroke.Alt = true;
      rest = rest.substr(4);
    } else {
      break;
    }
  }
  AnsiString upper = UpperCase(rest);
  // A name made of prefixes alone, such as "Ctrl+", fails here.
  if (upper.empty()) return false;
  for (const auto& n : kNames)
    if (upper == n.Name) {
      stroke.VirtualKey = n.Key;
      return true;
    }
  // An F must be followed by digits only, with a value from 1 to 12. "F10" gives VK_F1+9, while
  // "F0", "F13" and "F1A" fail. A lone "F" is too short for this branch and becomes the letter key
  // F below.
  if (upper.size() >= 2 && upper[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < upper.size(); ++i) {
      if (upper[i] < '0' || upper[i] > '9') return false;
      n = n * 10 + (upper[i] - '0');
    }
    if (n < 1 || n > 12) return false;
    stroke.VirtualKey = VK_F1 + n - 1;
    return true;
  }
  // The original case decides the Shift flag. "a" gives key 'A', and "A" gives key 'A' plus Shift.
  // The virtual keys of letters and digits equal their upper-case ASCII codes.
  if (rest.size() == 1) {
    char c = rest[0];
    if (c >= 'a' && c <= 'z') {
      stroke.VirtualKey = c - 'a' + 'A';
      return true;
    }
    if (c >= 'A' && c <= 'Z') {
      stroke.VirtualKey = c;
      stroke.Shift = true;
      return true;
    }
    if (c >= '0' && c <= '9') {
      stroke.VirtualKey = c;
      return true;
    }
  }
  return false;
}

// Ctrl gives 0 whatever the key, and Alt is ignored. For letters, Shift picks the case: key 'A'
// without Shift gives 'a'. Digits ignore Shift.
char CharOfKey(const KeyStroke& s) {
  if (s.Ctrl) return 0;
  const int vk = s.VirtualKey;
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(s.Shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return static_cast<char>(vk);
  switch (vk) {
  case VK_SPACE:
    return ' ';
  case VK_RETURN:
    return '\r';
  case VK_ESCAPE:
    return 27;
  case VK_BACK:
    return 8;
  case VK_TAB:
    return 9;
  default:
    return 0;
  }
}

namespace {
struct Pair {
  int Qt;
  int Vk;
};
// Some virtual keys appear twice (Tab and Backtab, Return and Enter). QtKeyFromVirtualKey takes
// the first match in this order, so VK_TAB gives Key_Tab and VK_RETURN gives Key_Return.
const Pair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Tab, VK_TAB},           {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},     {Qt::Key_Enter, VK_RETURN},      {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},   {Qt::Key_Alt, VK_MENU},          {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},  {Qt::Key_Escape, VK_ESCAPE},     {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},      {Qt::Key_PageDown, VK_NEXT},     {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},         {Qt::Key_Left, VK_LEFT},         {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},         {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},     {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},         {Qt::Key_Menu, VK_APPS},         {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT},    {Qt::Key_Slash, VK_DIVIDE},      {Qt::Key_Clear, VK_CLEAR},
};
} // namespace

int VirtualKeyFromQt(int qtKey) {
  // Letters, digits and function keys are contiguous ranges on both sides, so they map by offset.
  // Qt::Key_F3 gives VK_F1+2.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  // German keyboards: the umlauts and sharp s have their OEM virtual keys.
  switch (qtKey) {
  case Qt::Key_Adiaeresis:
    return 0xDE;
  case Qt::Key_Odiaeresis:
    return 0xC0;
  case Qt::Key_Udiaeresis:
    return 0xBA;
  case Qt::Key_ssharp:
    return 0xDB;
  case Qt::Key_Comma:
    return 0xBC;
  case Qt::Key_Period:
    return 0xBE;
  default:
    break;
  }
  // Keys not handled above are looked up in kKeys, and unmatched keys give 0.
  for (const auto& p : kKeys)
    if (p.Qt == qtKey) return p.Vk;
  return 0;
}

int QtKeyFromVirtualKey(int vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  // Function keys map back only up to F12. Virtual keys outside these ranges and outside kKeys
  // give 0.
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  for (const auto& p : kKeys)
    if (p.Vk == vk) return p.Qt;
  return 0;
}

} // namespace key_pipeline
