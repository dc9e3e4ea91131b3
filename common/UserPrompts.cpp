#include "common/UserPrompts.h"

#include "common/sb.h"
#include "platform/ui/Forms.h"

namespace {
std::unique_ptr<TUserPrompts>& CurrentPrompts() {
  static std::unique_ptr<TUserPrompts> prompts;
  return prompts;
}

// The numbers the busy-cursor unit installs its animated cursors under.
constexpr int kFirstAnimatedCursor = -4997;
constexpr int kLastAnimatedCursor = -4994;
} // namespace

TUserPrompts& UserPrompts() {
  auto& prompts = CurrentPrompts();
  if (!prompts) prompts = std::make_unique<TUserPrompts>();
  return *prompts;
}

std::unique_ptr<TUserPrompts> SetUserPrompts(std::unique_ptr<TUserPrompts> prompts) {
  auto previous = std::move(CurrentPrompts());
  CurrentPrompts() = std::move(prompts);
  return previous;
}

bool TUserPrompts::AskHtmlQuestion(const AnsiString& msg, const AnsiString& helpText,
                                   const AnsiString& caption) {
  return ::AskHtmlQuestion(msg, helpText, caption);
}

void TUserPrompts::ShowHtmlMessage(const AnsiString& msg, const AnsiString& helpText,
                                   const AnsiString& caption) {
  ::ShowHtmlMessage(msg, helpText, caption);
}

void TUserPrompts::SetScreenCursor(int cursor) {
  cursor_ = cursor;
  if (cursor == 0) {
    if (TScreen* screen = ExistingScreen()) screen->SetCursor(crDefault);
    return;
  }
  // The animated cursors of the original have no counterpart here; the desktop's busy cursor
  // stands in for all four.
  const bool animated = cursor >= kFirstAnimatedCursor && cursor <= kLastAnimatedCursor;
  Screen()->SetCursor(animated ? crAppStart : crHourGlass);
}
