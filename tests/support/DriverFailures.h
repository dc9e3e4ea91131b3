#pragma once
// The modal driver's failures and unexpected forms, one a line, for assertion messages (in UTF-8,
// as the test output is).
#include "platform/rtl/CodePages.h"
#include "platform/ui/ModalDriver.h"

#include <string>

inline std::string DriverFailures(const TModalDriver& driver) {
  std::string text;
  for (const AnsiString& f : driver.Failures())
    text += AnsiToUtf8(f) + "\n";
  for (const AnsiString& f : driver.UnexpectedForms())
    text += "unexpected " + AnsiToUtf8(f) + "\n";
  return text;
}
