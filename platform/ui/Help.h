#pragma once
// Help: the application's help call and the help message of menu items. This platform has no
// help system of its own; the program that wants help answers the application's help hook.
#include "platform/rtl/Events.h"
#include "platform/ui/Controls.h"

#include <cstdint>

// Help commands of the application's help call.
enum : unsigned short { HELP_CONTEXT = 0x0001, HELP_QUIT = 0x0002, HELP_CONTEXTPOPUP = 0x0008 };

// The application's help hook: the command and its data (the help context). The handler answers
// True when it showed help; CallHelp (True on entry) would ask for a help system behind the
// application, of which there is none here.
using THelpEvent = TEvent<bool(unsigned short Command, std::intptr_t Data, bool& CallHelp)>;
THelpEvent& ApplicationOnHelp();

// The application's help call, answered by the hook; False when nobody showed any help.
bool ApplicationHelpCommand(unsigned short command, std::intptr_t data);
inline bool ApplicationHelpContext(int context) {
  return ApplicationHelpCommand(HELP_CONTEXT, context);
}

// F1 on a highlighted menu item sends WM_HELP to the menu's owner window with this as LParam:
// the item's command, or for an item that opens a submenu the submenu's handle.
enum : int { HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2 };
struct THelpInfo {
  int iContextType = HELPINFO_MENUITEM;
  unsigned iCtrlId = 0;
  HMENU hItemHandle = nullptr;
  TPoint MousePos;
};

// The popup list's answer to WM_HELP: the item's help context goes to the application's help
// call, as the short popup kind when the active form has the help button in its title. True
// when help was shown.
bool ShowMenuItemHelp(const THelpInfo& info);
