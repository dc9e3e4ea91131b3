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
  return Utf8ToAnsi("Das Dokument würde zu lang, um es anzuzeigen.");
}

AnsiString TooLongParagraphMessage() {
  return Utf8ToAnsi("Ein Absatz kann höchstens 500.000 Zeichen haben.");
}

} // namespace rv_limits
