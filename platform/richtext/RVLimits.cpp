#include "platform/richtext/RVLimits.h"

#include "platform/rtl/CodePages.h"

#include <string>

namespace rv_limits {

AnsiString TooDeepMessage() {
  return Utf8ToAnsi("Tabellen lassen sich höchstens " + std::to_string(kMaxTableDepth) +
                    " Ebenen tief verschachteln.");
}

AnsiString TooManyTableCellsMessage() {
  return Utf8ToAnsi("Eine Tabelle kann höchstens 10.000 Zellen haben.");
}

AnsiString TooManyDocumentCellsMessage() {
  return Utf8ToAnsi("Ein Dokument kann höchstens 200.000 Tabellenzellen enthalten.");
}

AnsiString TooManyTablesMessage() {
  return Utf8ToAnsi("Ein Dokument kann höchstens 2.000 Tabellen enthalten.");
}

AnsiString TooLongMessage() {
  // The bound is a height; pages of A4 at 96 pixels per inch are what a user can picture.
  return Utf8ToAnsi("Das Dokument wäre zu lang, um es anzuzeigen: höchstens 5.000.000 Pixel "
                    "Höhe (etwa 4.400 Seiten).");
}

AnsiString TooLongParagraphMessage() {
  return Utf8ToAnsi("Ein Absatz kann höchstens 500.000 Zeichen haben.");
}

bool IsLimitMessage(const AnsiString& error) {
  for (AnsiString (*message)() :
       {TooDeepMessage, TooManyTableCellsMessage, TooManyDocumentCellsMessage, TooManyTablesMessage,
        TooLongMessage, TooLongParagraphMessage})
    if (!error.empty() && error == message()) return true;
  return false;
}

std::u16string KeepableText(std::u16string text) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == 0) continue;
    const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      text[out++] = c;
      text[out++] = text[++i];
      continue;
    }
    // U+FFFE is no character, and Qt's conversion from UTF-16 takes it, at the start of a text,
    // for a byte-swapped byte order mark and swaps every character after it.
    text[out++] = high || low || c == 0xFFFE ? char16_t{0xFFFD} : c;
  }
  text.resize(out);
  return text;
}

} // namespace rv_limits
