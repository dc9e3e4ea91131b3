#include "common/UserPrompts.h"

#include "common/TextRoutines.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PlatformServices.h"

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

AnsiString HtmlToPlainText(const AnsiString& html) {
  AnsiString text = BrToLineBreaks(html, "<br>");
  AnsiString result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != AnsiString::npos) {
        i = close;
        continue;
      }
    }
    if (text[i] == '&') {
      static const struct {
        const char* entity;
        char character;
      } entities[] = {
          {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
      bool replaced = false;
      for (const auto& e : entities) {
        if (text.compare(i, std::char_traits<char>::length(e.entity), e.entity) == 0) {
          result += e.character;
          i += std::char_traits<char>::length(e.entity) - 1;
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    result += text[i];
  }
  return result;
}

bool TUserPrompts::AskHtmlQuestion(const AnsiString& msg, const AnsiString& helpText,
                                   const AnsiString& caption) {
  AnsiString text = HtmlToPlainText(msg);
  if (!helpText.empty()) text += "\r\n\r\n" + HtmlToPlainText(helpText);
  return PlatformServices().MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TUserPrompts::ShowHtmlMessage(const AnsiString& msg, const AnsiString& helpText,
                                   const AnsiString& caption) {
  AnsiString text = HtmlToPlainText(msg);
  if (!helpText.empty()) text += "\r\n\r\n" + HtmlToPlainText(helpText);
  PlatformServices().MessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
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
