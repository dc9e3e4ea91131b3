#pragma once
// The few window steps of the common services — a yes/no question, a message, the busy cursor —
// go through one replaceable object (SetUserPrompts). The default shows them in the library's
// HTML message box and sets the screen's cursor.
#include "platform/rtl/Strings.h"

#include <memory>

class TUserPrompts {
public:
  virtual ~TUserPrompts() = default;
  // True when the user answered yes.
  virtual bool AskHtmlQuestion(const AnsiString& msg, const AnsiString& helpText,
                               const AnsiString& caption);
  virtual void ShowHtmlMessage(const AnsiString& msg, const AnsiString& helpText,
                               const AnsiString& caption);
  // Sets the screen cursor: crDefault, or one of the installed cursor numbers.
  virtual void SetScreenCursor(int cursor);
  int ScreenCursor() const { return cursor_; }

protected:
  int cursor_ = 0;
};

TUserPrompts& UserPrompts();
// Installs other prompts and returns the previous ones; nullptr restores the default.
std::unique_ptr<TUserPrompts> SetUserPrompts(std::unique_ptr<TUserPrompts> prompts);
