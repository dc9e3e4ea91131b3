/*
 * Formats a double or Currency value through a picture string with up to three ';'-separated
 * sections. FormatPicture picks a section by sign and has ScanSection measure its placeholders. It
 * then asks the caller's producer for rounded decimal digits. ApplySection walks the section
 * again, filling placeholders and copying literals. A value that rounds to zero is retried once
 * with the zero section.
 */
#include "platform/rtl/PictureFormat.h"
#include "platform/rtl/NumberDigits.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
using namespace number_digits;

namespace {

// ---- the picture format of FormatFloat --------------------------------------------------------
// At most three sections (positive; negative; zero), kept without a heap allocation.
struct FormatSections {
  std::array<std::string_view, 3> items;
  std::size_t count = 0;
  std::size_t size() const { return count; }
  std::string_view operator[](std::size_t i) const { return items[i]; }
  // Has no bounds check; callers must never push more than three sections, which SplitSections
  // ensures by returning at the third separator.
  void push_back(std::string_view section) { items[count++] = section; }
};

// A ';' inside quotes does not split. Text after the third separator is dropped. A trailing
// separator adds an empty section, so "0;" yields "0" and "".
FormatSections SplitSections(std::string_view format) {
  FormatSections sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
      // Stopping here keeps push_back within the three slots.
      if (sections.size() == 3) return sections;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

struct SectionLayout {
  int digitCount = 0;    // placeholders in total
  int decimalIndex = -1; // placeholders before the decimal point
  int firstZero = -1;    // index of the first '0' placeholder
  int lastZero = -1;     // index after the last '0' placeholder
  bool thousands = false;
  bool scientific = false;
};

// For "#,##0.00" this gives digitCount 6, decimalIndex 4, firstZero 3 and lastZero 6.
SectionLayout ScanSection(std::string_view section) {
  SectionLayout layout;
  char quote = 0;
  for (std::size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
    case '"':
    case '\'':
      quote = c;
      break;
    case '0':
    case '#':
      if (c == '0') {
        if (layout.firstZero < 0) layout.firstZero = layout.digitCount;
        layout.lastZero = layout.digitCount + 1;
      }
      ++layout.digitCount;
      break;
    case '.':
      if (layout.decimalIndex < 0) layout.decimalIndex = layout.digitCount;
      break;
    case ',':
      layout.thousands = true;
      break;
    case 'E':
    case 'e':
      // The exponent's sign and its '0's are skipped, so they are not counted as placeholders. An
      // 'E' with no sign after it stays a literal.
      if (i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-')) {
        layout.scientific = true;
        i += 1;
        while (i + 1 < section.size() && section[i + 1] == '0')
          ++i;
      }
      break;
    default:
      break;
    }
  }
  // Without a point every placeholder is an integer place.
  if (layout.decimalIndex < 0) layout.decimalIndex = layout.digitCount;
  return layout;
}

AnsiString ApplySection(std::string_view section, const SectionLayout& layout, const FloatRec& rec,
                        bool writeMinus, int exponentValue) {
  const TFormatSettings& fs = FormatSettings();
  int integerPlaces = layout.decimalIndex;
  int fractionPlaces = layout.digitCount - layout.decimalIndex;

  // Integer digits to print, padded to the forced '0' placeholders.
  AnsiString integerDigits;
  if (rec.Exponent > 0) integerDigits = DigitsBeforePoint(rec);
  // Integer places from the first '0' onward must show a digit. With "#,##0.00", 4 - 3 = 1 forced
  // digit, so 0.5 prints "0.50".
  int forcedInteger = (layout.firstZero >= 0 && layout.firstZero < integerPlaces)
                          ? integerPlaces - layout.firstZero
                          : 0;
  if (static_cast<int>(integerDigits.size()) < forcedInteger)
    integerDigits.insert(0, static_cast<std::size_t>(forcedInteger) - integerDigits.size(), '0');

  // Fraction digits: the forced ones always, the optional ones when they are not zero.
  int forcedFraction =
      layout.lastZero > layout.decimalIndex ? layout.lastZero - layout.decimalIndex : 0;
  AnsiString fractionDigits = DigitsAfterPoint(rec, fractionPlaces);
  int keep = static_cast<int>(fractionDigits.size());
  // Trailing zeros are trimmed only down to the forced fraction places: 1.5 with "0.0#" keeps "5",
  // while 1.50 with "0.00" keeps both zeros.
  while (keep > forcedFraction && fractionDigits[static_cast<std::size_t>(keep) - 1] == '0')
    --keep;
  fractionDigits.resize(static_cast<std::size_t>(keep));

  AnsiString out;
  if (writeMinus) out.push_back('-');
  int integerLength = static_cast<int>(integerDigits.size());
  int placeIndex = 0; // placeholders seen so far
  int emitted = 0;    // integer digits written so far
  bool pointWritten = false;
  // Separators follow the count of digits still to come, not the ',' positions in the picture,
  // which are skipped below.
  auto emitIntegerDigit = [&](int count) {
    for (int k = 0; k < count; ++k) {
      out.push_back(integerDigits[static_cast<std::size_t>(emitted)]);
      ++emitted;
      int remaining = integerLength - emitted;
      if (layout.thousands && remaining > 0 && remaining % 3 == 0)
        out.push_back(fs.ThousandSeparator);
    }
  };
  char quote = 0;
  for (std::size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out.push_back(c);
      continue;
    }
    switch (c) {
    case '"':
    case '\'':
      quote = c;
      break;
    case '0':
    case '#':
      if (placeIndex < integerPlaces) {
        // When the digits outnumber the integer placeholders, the first placeholder writes the
        // surplus. 12345 with "#,##0" has offset -1, so it writes "12," and the other three
        // placeholders write "345".
        int offset = integerPlaces - integerLength; // placeholders left of the first digit
        if (placeIndex == 0 && offset < 0)
          emitIntegerDigit(1 - offset);
        else if (placeIndex >= offset)
          emitIntegerDigit(1);
      } else {
        int k = placeIndex - integerPlaces;
        if (k < static_cast<int>(fractionDigits.size()))
          out.push_back(fractionDigits[static_cast<std::size_t>(k)]);
      }
      ++placeIndex;
      break;
    case '.':
      if (!pointWritten) {
        pointWritten = true;
        // The point is written only if fraction digits survive, so 3 with "0.##" prints "3".
        if (!fractionDigits.empty()) out.push_back(fs.DecimalSeparator);
      }
      break;
    case ',':
      break;
    case 'E':
    case 'e':
      if (layout.scientific && i + 1 < section.size() &&
          (section[i + 1] == '+' || section[i + 1] == '-')) {
        bool plus = section[i + 1] == '+';
        i += 1;
        int zeros = 0;
        while (i + 1 < section.size() && section[i + 1] == '0') {
          ++i;
          ++zeros;
        }
        out.push_back(c);
        // At most four exponent zeros set the minimum exponent width.
        out += ExponentText(exponentValue, std::min(zeros, 4), plus);
      } else {
        out.push_back(c);
      }
      break;
    default:
      out.push_back(c);
      break;
    }
  }
  return out;
}

template <typename Producer>
AnsiString FormatPicture(std::string_view format, int sign, Producer produce, int maxPrecision) {
  // An empty picture falls back to general format with 15 digits.
  if (format.empty()) return FloatToTextWith(produce, ffGeneral, 15, 0);
  FormatSections sections = SplitSections(format);
  std::size_t index = 0;
  // The negative and zero sections are used only when present and non-empty; otherwise the first
  // section serves.
  if (sign < 0 && sections.size() > 1 && !sections[1].empty()) index = 1;
  if (sign == 0 && sections.size() > 2 && !sections[2].empty()) index = 2;
  // An empty section for positive values formats like an empty format (the platform's rule).
  if (sections[index].empty()) return FloatToTextWith(produce, ffGeneral, 15, 0);

  // At most two passes run: the second only after switching to the zero section, which cannot
  // switch again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string_view section = sections[index];
    SectionLayout layout = ScanSection(section);
    FloatRec rec;
    int exponentValue = 0;
    if (layout.scientific) {
      // Scientific output rounds to as many significant digits as there are placeholders, limited
      // to 1..maxPrecision.
      rec = produce(std::clamp(layout.digitCount, 1, maxPrecision), 9999);
      if (rec.Nan || rec.Infinite) return SpecialText(rec);
      if (!rec.IsZero()) {
        // The decimal exponent is moved so that exactly decimalIndex digits fall before the point.
        // The shift becomes the printed exponent.
        exponentValue = rec.Exponent - layout.decimalIndex;
        rec.Exponent = layout.decimalIndex;
      }
    } else {
      rec = produce(maxPrecision, layout.digitCount - layout.decimalIndex);
      if (rec.Nan || rec.Infinite) return SpecialText(rec);
      // Values with more than 18 integer digits are printed in general format instead.
      if (rec.Exponent > 18) return FloatToTextWith(produce, ffGeneral, 15, 0);
    }
    // A value that rounds to zero takes the zero section when there is one.
    if (rec.IsZero() && index != 2 && sections.size() > 2 && !sections[2].empty()) {
      index = 2;
      continue;
    }
    // Only the first section writes a minus; the negative section's own literals supply any sign.
    // A negative value that rounds to zero gets no minus.
    bool writeMinus = index == 0 && rec.Negative && !rec.IsZero();
    return ApplySection(section, layout, rec, writeMinus, exponentValue);
  }
  return AnsiString();
}

} // namespace

AnsiString FormatFloat(const AnsiString& format, double value) {
  auto produce = [value](int p, int d) { return FloatToDecimal(value, p, d); };
  int sign = value > 0 ? 1 : (value < 0 ? -1 : 0);
  // NaN compares false both ways, so it is given the positive section; SpecialText then formats
  // it.
  if (std::isnan(value)) sign = 1;
  return FormatPicture(format, sign, produce, 15);
}

AnsiString FormatCurr(const AnsiString& format, Currency value) {
  // Currency ignores the precision argument and rounds only to the requested decimals.
  auto produce = [value](int, int d) { return CurrencyToDecimal(value, d); };
  int sign = value.Value > 0 ? 1 : (value.Value < 0 ? -1 : 0);
  return FormatPicture(format, sign, produce, 18);
}
