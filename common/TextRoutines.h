#pragma once
// Small free routines used everywhere in the library and the plug-in: the case-insensitive
// replace-all behind the "<br>" coding of request values, and the flag and number parsers that
// never fail. The unit's two window helpers are in TextRoutinesWindows.h, so that these routines
// build without the GUI layer.
#include "platform/rtl/Strings.h"

#include <utility>

// Replaces every occurrence of find in text by repl. ASCII letters match in any case, every
// other byte (umlauts included) only exactly; matches do not overlap and replaced text is not
// scanned again. The scan ends at the first NUL of text: what follows it is dropped.
void ReplaceAllText(AnsiString& text, const AnsiString& find, const AnsiString& repl);
// Every occurrence of token (any letter case) becomes CR LF; callers pass "<br>".
AnsiString BrToLineBreaks(const AnsiString& text, const AnsiString& token);
// Every CR LF pair becomes token; a lone CR or LF stays.
AnsiString LineBreaksToBr(const AnsiString& text, const AnsiString& token);
// True exactly when text is "1".
bool IsOneText(const AnsiString& text);
// The number in text read with the library's decimal separator (no thousands separators), or 0
// when text is no number.
double StrToFloatOrZero(const AnsiString& text);

// Clears the variable first, then frees the bitmap it held.
template <class TBitmapClass> void FreeAndNilBitmap(TBitmapClass*& bitmap) {
  TBitmapClass* doomed = std::exchange(bitmap, nullptr);
  delete doomed;
}
