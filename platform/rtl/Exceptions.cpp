/*
 * Implements the helpers declared in the header: a small printf-like formatter for message
 * patterns, the Abort and OS-error raisers, and the German message texts. FormatErrorText walks
 * the pattern once, copying plain characters and taking one argument for each placeholder it
 * recognises. AppendNumber does the digit work for %d, %u and %x, and for numbers passed to %s.
 * RaiseLastOSError builds its message through FormatErrorText from SOSError and SysErrorMessage.
 */
#include "platform/rtl/Exceptions.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/MessageText.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

// The default message comes from the accessor, so a bare Abort() carries the platform's
// cancellation text.
EAbort::EAbort() : Exception(SOperationAborted()) {}

namespace {

// Writes value into out, padded to width. Digits are collected least significant first into digits
// and then copied in reverse. Padding goes after the sign, so -5 with width 4 and zeroPad gives
// "-005".
void AppendNumber(AnsiString& out, long long value, bool hex, int width, bool zeroPad) {
  char digits[32];
  int count = 0;
  unsigned long long magnitude;
  bool negative = false;
  if (hex) {
    // Negative 32-bit numbers show as their 32-bit two's complement, as on the platform.
    magnitude = value < 0 && value >= INT32_MIN
                    ? static_cast<unsigned long long>(static_cast<std::uint32_t>(value))
                    : static_cast<unsigned long long>(value);
  } else {
    negative = value < 0;
    // Negating in unsigned arithmetic also covers LLONG_MIN, whose magnitude does not fit in a
    // signed long long.
    magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                         : static_cast<unsigned long long>(value);
  }
  const unsigned base = hex ? 16 : 10;
  // The do-while emits at least one digit, so zero prints as "0" rather than as an empty string.
  do {
    digits[count++] = "0123456789ABCDEF"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  // The sign counts toward width, so the padding loop stops when sign, padding and digits together
  // reach it.
  int length = count + (negative ? 1 : 0);
  if (negative) out += '-';
  for (; length < width; ++length)
    out += zeroPad ? '0' : ' ';
  while (count > 0)
    out += digits[--count];
}

} // namespace

// Unrecognised or unfilled placeholders are copied literally. Only the '%' is emitted there, and
// the loop resumes at the next character, so "%5q" comes out as "%5q".
AnsiString FormatErrorText(std::string_view pattern, std::initializer_list<ErrorTextArg> args) {
  AnsiString out;
  out.reserve(pattern.size() + 16);
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    // "%%" yields one '%' and consumes no argument.
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[0][width][.precision](s|d|u|x)
    size_t j = i + 1;
    bool zeroPad = false;
    int width = 0;
    int precision = -1;
    // A leading '0' only sets zeroPad. The width loop then reads it as a digit worth 0, so "%08x"
    // gives width 8.
    if (j < pattern.size() && pattern[j] == '0') zeroPad = true;
    // The width < 1000 test stops reading digits once the width is that large. Any digit after
    // that is taken as the conversion letter, and the placeholder is then copied literally.
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 1000)
      width = width * 10 + (pattern[j++] - '0');
    if (j < pattern.size() && pattern[j] == '.') {
      precision = 0;
      ++j;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && precision < 1000)
        precision = precision * 10 + (pattern[j++] - '0');
    }
    // With arguments used up or the pattern ended, the placeholder stays as written, e.g. "%d"
    // with no argument gives "%d".
    if (j >= pattern.size() || next == args.end()) {
      out += c;
      continue;
    }
    // OR-ing 0x20 folds ASCII upper case to lower, so "%D" and "%X" are accepted too.
    const char kind = static_cast<char>(pattern[j] | 0x20);
    if (kind != 's' && kind != 'd' && kind != 'u' && kind != 'x') {
      out += c;
      continue;
    }
    // Each recognised placeholder consumes exactly one argument, in order, whatever its kind.
    const ErrorTextArg& arg = *next++;
    // %s takes text or a number rendered in decimal. Precision truncates and width right-aligns
    // with spaces: "%5s" of "ab" gives "   ab" and "%.2s" of "abcd" gives "ab".
    if (kind == 's') {
      std::string_view text = arg.isText ? arg.text : std::string_view();
      AnsiString number;
      if (!arg.isText) {
        AppendNumber(number, arg.number, false, 0, false);
        text = number;
      }
      if (precision >= 0 && text.size() > static_cast<size_t>(precision))
        text = text.substr(0, precision);
      for (int pad = static_cast<int>(text.size()); pad < width; ++pad)
        out += ' ';
      out += text;
    } else if (arg.isText) {
      // Text given to a numeric placeholder is inserted as it stands, with no width or padding.
      out += arg.text;
    } else {
      // The platform's precision on integers is a minimum digit count, padded with zeros.
      if (precision > width) width = precision;
      // Example: "%.8x" with 255 sets width 8 with zero padding and gives "000000FF". "%u" goes
      // through the same signed path as "%d".
      AppendNumber(out, arg.number, kind == 'x', width, zeroPad || precision >= 0);
    }
    // Resume after the conversion letter; the loop's ++i steps past it.
    i = j;
  }
  return out;
}

void Abort() {
  throw EAbort();
}

AnsiString SysErrorMessage(int errorCode) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errorCode, buffer, sizeof buffer);
  // A null result becomes an empty message, so the conversion always receives a valid string.
  return Utf8ToAnsi(text ? text : "");
}

void RaiseLastOSError(int errorCode) {
  // Code 0 has no system text, so the generic message is raised with code 0.
  if (errorCode == 0) throw EOSError(SUnkOSError(), 0);
  // The code fills %d and the system text fills %s in SOSError's pattern.
  throw EOSError(FormatErrorText(SOSError(), {errorCode, SysErrorMessage(errorCode)}), errorCode);
}

void RaiseLastOSError() {
  // errno is read at the call, so any call between the failure and this one can change what gets
  // reported.
  RaiseLastOSError(errno);
}

// Each entry defines one of the S...() accessors declared in the header, from the UTF-8 text given
// here.
RP_MESSAGE(SOperationAborted, "Operation abgebrochen")
RP_MESSAGE(SInvalidInteger, "'%s' ist kein gültiger Integerwert")
RP_MESSAGE(SInvalidFloat, "'%s' ist kein gültiger Gleitkommawert")
RP_MESSAGE(SInvalidDate, "'%s' ist kein gültiges Datum")
RP_MESSAGE(SInvalidTime, "'%s' ist keine gültige Zeit")
RP_MESSAGE(SInvalidDateTime, "'%s' ist kein gültiges Datum und Uhrzeit")
RP_MESSAGE(SInvalidBoolean, "'%s' ist kein gültiger boolescher Wert")
RP_MESSAGE(SDateEncodeError, "Ungültiges Argument zum Codieren des Datums")
RP_MESSAGE(STimeEncodeError, "Ungültiges Argument zum Codieren der Uhrzeit")
RP_MESSAGE(SInvalidFormat, "Format '%s' ungültig oder nicht kompatibel mit Argument")
RP_MESSAGE(SArgumentMissing, "Kein Argument für Format '%s'")
RP_MESSAGE(SInvalidCast, "Ungültige Typumwandlung")
RP_MESSAGE(SDivByZero, "Division durch Null")
RP_MESSAGE(SRangeError, "Fehler bei Bereichsprüfung")
RP_MESSAGE(SIntOverflow, "Integerüberlauf")
RP_MESSAGE(SInvalidOp, "Ungültige Gleitkommaoperation")
RP_MESSAGE(SZeroDivide, "Gleitkommadivision durch Null")
RP_MESSAGE(SOverflow, "Gleitkommaüberlauf")
RP_MESSAGE(SInvalidPointer, "Ungültige Zeigeroperation")
RP_MESSAGE(SOutOfMemory, "Zu wenig Arbeitsspeicher")
RP_MESSAGE(SAccessViolation, "Zugriffsverletzung")
RP_MESSAGE(SOSError, "Systemfehler. Code: %d.\r\n%s")
RP_MESSAGE(SUnkOSError, "Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen")
RP_MESSAGE(SCannotCreateDir, "Verzeichnis kann nicht erstellt werden")
RP_MESSAGE(SListIndexError, "Der Index der Liste überschreitet das Maximum (%d)")
RP_MESSAGE(SListCapacityError, "Die Kapazität der Liste ist erschöpft (%d)")
RP_MESSAGE(SListCountError, "Zu viele Einträge in der Liste (%d)")
RP_MESSAGE(SDuplicateString, "Stringliste lässt keine Duplikate zu")
RP_MESSAGE(SSortedListError, "Operation bei sortierten Stringlisten nicht erlaubt")
RP_MESSAGE(SFCreateError, "Datei %s kann nicht erstellt werden")
RP_MESSAGE(SFOpenError, "Datei %s kann nicht geöffnet werden")
RP_MESSAGE(SReadError, "Stream-Lesefehler")
RP_MESSAGE(SWriteError, "Stream-Schreibfehler")
RP_MESSAGE(SMemoryStreamError, "Kein Speicher beim Erweitern eines Memory-Streams")
RP_MESSAGE(SClassNotFound, "Klasse %s nicht gefunden")
RP_MESSAGE(SDuplicateClass, "Eine Klasse mit der Bezeichnung %s existiert bereits")
RP_MESSAGE(SDuplicateName, "Eine Komponente mit der Bezeichnung %s existiert bereits")
RP_MESSAGE(SInvalidName, "'%s' ist kein gültiger Komponentenname")
RP_MESSAGE(SUnknownProperty, "Eigenschaft %s existiert nicht")
RP_MESSAGE(SReadOnlyProperty, "Eigenschaft kann nur gelesen werden")
RP_MESSAGE(SInvalidPropertyValue, "Ungültiger Eigenschaftswert")
RP_MESSAGE(SInvalidVarCast, "Ungültige Variant-Typumwandlung")
RP_MESSAGE(SInvalidVarOp, "Ungültige Variant-Operation")
RP_MESSAGE(SVarOverflow, "Variant-Überlauf")
RP_MESSAGE(SVarArrayCreate, "Fehler beim Erzeugen eines Variant-Arrays")
RP_MESSAGE(SVarArrayBounds, "Variant- oder sicherer Array-Index außerhalb des gültigen Bereichs")
RP_MESSAGE(SVarNotArray, "Variante ist kein Array")
