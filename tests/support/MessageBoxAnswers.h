#pragma once
// Answers the library's HTML message boxes (form class TFSB_BOX) in a test through the modal
// driver, as a user would: each box shown takes the next of the given answers (driver actions
// such as "click FB_OK" or "key Escape"); boxes beyond them are closed with Esc, which answers a
// question with No. The caption and message of every box are recorded.
#include "platform/rtl/Strings.h"
#include "platform/ui/ModalDriver.h"

#include <memory>
#include <string>
#include <vector>

class TMessageBoxAnswers {
public:
  explicit TMessageBoxAnswers(const std::vector<std::string>& answers = {});

  struct Box {
    AnsiString Caption;
    AnsiString Text; // the message's markup as the box shows it
  };
  const std::vector<Box>& Boxes() const { return boxes_; }
  // No failed action and no form other than the message box.
  bool Succeeded() const;

private:
  std::unique_ptr<TModalDriver> driver_;
  std::vector<Box> boxes_;
};
