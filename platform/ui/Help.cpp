/*
 * Keeps one process-wide help hook and passes each help command to it.
 */
#include "platform/ui/Help.h"

THelpEvent& ApplicationOnHelp() {
  static THelpEvent hook;
  return hook;
}

bool ApplicationHelpCommand(unsigned short command, std::intptr_t data) {
  bool callHelp = true;
  const THelpEvent& hook = ApplicationOnHelp();
  return hook ? hook(command, data, callHelp) : false;
}
