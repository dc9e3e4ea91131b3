/*
 * Replaces text without regard to ASCII letter case, converts between a line-break token and CRLF,
 * and parses text leniently.
 */
#include "common/TextRoutines.h"

#include "platform/rtl/Convert.h"

#include <cmath>

namespace {
// Only ASCII letters are folded; other bytes must match exactly.
inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
} // namespace

void ReplaceAllText(AnsiString& text, const AnsiString& find, const AnsiString& repl) {
  // Empty text or an empty search string leaves the text unchanged.
  if (text.empty() || find.empty()) return;
  AnsiString upperFind = find;
  for (char& c : upperFind)
    c = AsciiUpper(c);

  // The end of the text is its first NUL, as for the platform's null-terminated scan.
  const size_t end = std::min(text.size(), text.find('\0'));
  const size_t findLength = upperFind.size();
  AnsiString result;
  // One reservation that covers the worst case, so long request values never reallocate.
  if (repl.size() <= findLength)
    result.reserve(end);
  else
    result.reserve((end / findLength + 1) * repl.size());
  size_t i = 0;
  while (i < end) {
    // Comparison starts only when enough characters remain, so text[i + k] stays within end.
    if (AsciiUpper(text[i]) == upperFind[0] && end - i >= findLength) {
      size_t k = 1;
      while (k < findLength && AsciiUpper(text[i + k]) == upperFind[k])
        ++k;
      if (k == findLength) {
        result += repl;
        i += findLength;
        continue;
      }
    }
    result += text[i++];
  }
  text = std::move(result);
}

AnsiString BrToLineBreaks(const AnsiString& text, const AnsiString& token) {
  AnsiString result = text;
  ReplaceAllText(result, token, "\r\n");
  return result;
}

AnsiString LineBreaksToBr(const AnsiString& text, const AnsiString& token) {
  AnsiString result = text;
  ReplaceAllText(result, "\r\n", token);
  return result;
}

bool IsOneText(const AnsiString& text) {
  return text == "1";
}

double StrToFloatOrZero(const AnsiString& text) {
  try {
    double value = 0;
    // Unparsable, infinite or NaN input and any thrown exception all give 0.
    if (!TryStrToFloat(text, value) || !std::isfinite(value)) return 0;
    return value;
  } catch (...) {
    return 0;
  }
}
