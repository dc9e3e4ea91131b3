/*
 * Turns free text into a name a file system takes, and gives folder names a closing backslash.
 */
#include "common/FileNames.h"

#include <cstring>

AnsiString SanitizeFileName(const AnsiString& text, int maxLength) {
  AnsiString result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both characters of a CR LF pair are dropped; a lone CR or lone LF is kept.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c == '\t') continue;
    // Without the NUL test, strchr would match the terminator and turn NUL into "_".
    result += (c != '\0' && std::strchr("\\?|><:/*\"", c)) ? '_' : c;
  }
  if (maxLength > 0 && result.size() > static_cast<size_t>(maxLength)) result.resize(maxLength);
  return result;
}

AnsiString AddTrailingBackslash(const AnsiString& folder) {
  if (folder.empty()) return folder;
  const char last = folder.back();
  if (last == ':' || last == '\\' || last == '/') return folder;
  // "c" becomes "c:\".
  if (folder.size() == 1 && ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z')))
    return folder + ":\\";
  return folder + "\\";
}
