#pragma once
// The modal driver's failures and unexpected forms, one a line, for assertion messages.
#include "platform/ui/ModalDriver.h"

#include <string>

inline std::string DriverFailures(const TModalDriver& driver) {
  std::string text;
  for (const AnsiString& f : driver.Failures())
    text += f + "\n";
  for (const AnsiString& f : driver.UnexpectedForms())
    text += "unexpected " + f + "\n";
  return text;
}
