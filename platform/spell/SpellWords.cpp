/*
 * Splits a UTF-16 paragraph into the words handed to the dictionaries, in one left-to-right scan
 * by SpellingWords. Small classifiers decide what is a letter, digit, blank, line break or joiner.
 * AddressLength and MarkupLength measure an address or a piece of markup at the current place, so
 * it can be taken whole or skipped. NarrowTo1252 converts a stretch to the 1252 text that is
 * checked and rejects stretches the code page cannot hold. State carried between stretches (line
 * start, blanks since the last word, a number just before) drives quoted-line skipping,
 * repeated-word flags and unit skipping.
 */
#include "platform/spell/SpellWords.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <array>

namespace {

constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kNonBreakingHyphen = 0x2011;
constexpr char16_t kRightQuote = 0x2019;

// Letters are recognized only by the fixed code-point ranges below; anything outside them is no
// word character and ends or splits a word.
bool IsLetter(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
  // Latin extended, Greek, Cyrillic and the Latin additions: letters, even where 1252 lacks them.
  return (c >= 0x100 && c <= 0x24F) || (c >= 0x370 && c <= 0x3FF && c != 0x37E && c != 0x387) ||
         (c >= 0x400 && c <= 0x4FF) || (c >= 0x1E00 && c <= 0x1EFF);
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// These count as word characters, so a unit like "m²" is read as one stretch, which SpellingWords
// then drops whole.
bool IsSuperscriptDigit(char16_t c) {
  return c == 0xB2 || c == 0xB3 || c == 0xB9;
}

bool IsWordChar(char16_t c) {
  return IsLetter(c) || IsDigit(c) || IsSuperscriptDigit(c);
}

bool IsHyphen(char16_t c) {
  return c == u'-' || c == kNonBreakingHyphen;
}

// Characters that join two parts of one word when a letter or digit stands on either side.
bool IsJoiner(char16_t c) {
  return IsHyphen(c) || c == u'\'' || c == kRightQuote || c == u'.' || c == kSoftHyphen;
}

bool IsLineBreak(char16_t c) {
  return c == u'\n' || c == u'\r' || c == u'\v' || c == 0x2028 || c == 0x2029;
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0xA0 || c == 0x202F || c == 0x2009;
}

// Units written after a number.
bool IsUnit(const AnsiString& word) {
  // Matched case-sensitively against the narrowed stretch before any dot is appended, so "min."
  // after a number still matches "min".
  static const std::array<const char*, 37> units{
      "mm", "cm", "dm", "m",  "km", "qm",  "cbm", "g",   "mg",  "kg",  "t",  "ml",  "cl",
      "dl", "l",  "s",  "ms", "h",  "min", "Hz",  "kHz", "MHz", "W",   "kW", "kWh", "MWh",
      "V",  "A",  "mA", "KB", "kB", "MB",  "GB",  "TB",  "lfm", "Stk", "Pkt"};
  return std::find(units.begin(), units.end(), word) != units.end();
}

bool IsAddressChar(char16_t c) {
  // ASCII only, so a non-ASCII letter ends an address run.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || IsDigit(c) ||
         std::u16string_view(u"-._~:/?#@!$&'*+,;=%").find(c) != std::u16string_view::npos;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    // Only ASCII capitals are folded, so the prefix must be given in lower case.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The length of the e-mail or web address starting at the text's beginning, 0 when none does:
// "scheme://...", "www.", or "name@domain.tld"; marks that end a sentence are not part of it.
std::size_t AddressLength(std::u16string_view text) {
  std::size_t end = 0;
  while (end < text.size() && IsAddressChar(text[end]))
    ++end;
  while (end > 0 &&
         std::u16string_view(u".,;:!?'").find(text[end - 1]) != std::u16string_view::npos)
    --end;
  const std::u16string_view chunk = text.substr(0, end);
  const std::size_t scheme = chunk.find(u"://");
  if (scheme != std::u16string_view::npos && scheme > 0 && scheme + 3 < chunk.size()) {
    bool letters = true;
    for (std::size_t i = 0; i < scheme; ++i)
      letters = letters && IsLetter(chunk[i]);
    if (letters) return end;
  }
  if (StartsWithNoCase(chunk, u"www.") && chunk.size() > 4) return end;
  const std::size_t at = chunk.find(u'@');
  if (at != std::u16string_view::npos && at > 0) {
    const std::size_t dot = chunk.find(u'.', at + 2);
    if (dot != std::u16string_view::npos && dot + 1 < chunk.size() && IsLetter(chunk[dot + 1]))
      return end;
  }
  return 0;
}

// The length of the HTML or XML tag or character entity at the text's beginning, 0 when none.
std::size_t MarkupLength(std::u16string_view text) {
  // Fewer than three units cannot hold a tag or an entity, the shortest being "<b>" and "&x;".
  if (text.size() < 3) return 0;
  if (text[0] == u'<' &&
      (IsLetter(text[1]) || text[1] == u'/' || text[1] == u'!' || text[1] == u'?')) {
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] == u'>') return i + 1;
      // A second '<' or a line break before the closing '>' means no tag; a tag left open to the
      // paragraph's end is rejected too.
      if (text[i] == u'<' || IsLineBreak(text[i])) return 0;
    }
    return 0;
  }
  if (text[0] == u'&') {
    std::size_t i = text[1] == u'#' ? 2 : 1;
    const std::size_t start = i;
    // The name scan stops at index 12, so longer names are no entity: "&amp;" stops at i = 4 on
    // the ';' and yields 5.
    while (i < text.size() && (IsLetter(text[i]) || IsDigit(text[i])) && i < 12)
      ++i;
    if (i > start && i < text.size() && text[i] == u';') return i + 1;
  }
  return 0;
}

bool NarrowTo1252(std::u16string_view text, AnsiString& out) {
  out.clear();
  out.reserve(text.size());
  for (const char16_t c : text) {
    // Soft hyphens are dropped from the text, so a word's Text can be shorter than its Length in
    // the paragraph.
    if (c == kSoftHyphen) continue;
    AnsiChar narrow = 0;
    // The non-breaking hyphen becomes an ASCII hyphen; any other unit WideCharToAnsi cannot map
    // rejects the whole stretch.
    if (c == kNonBreakingHyphen)
      narrow = '-';
    else if (!WideCharToAnsi(c, narrow))
      return false;
    out += narrow;
  }
  return true;
}

} // namespace

std::vector<TSpellWord> SpellingWords(std::u16string_view paragraph, const TSpellOptions& options,
                                      const AnsiString& quoteChars) {
  std::vector<TSpellWord> words;
  const std::size_t n = paragraph.size();
  // Starts true so the paragraph's first non-blank character is tested for a quote character.
  bool lineStart = true;
  // The last stretch was a word and only blanks stand between it and the place reached.
  bool blanksSinceWord = false;
  // The last word was a number (its unit may follow).
  bool afterNumber = false;
  std::size_t i = 0;
  while (i < n) {
    const char16_t c = paragraph[i];
    if (IsLineBreak(c)) {
      lineStart = true;
      blanksSinceWord = false;
      ++i;
      continue;
    }
    // Blanks leave blanksSinceWord and afterNumber as they are, which lets a repeat or a unit be
    // recognized across them.
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    // Only the first non-blank character of a line is tested. With soQuoted and a quote character
    // there, everything up to the next line break is skipped.
    if (lineStart) {
      lineStart = false;
      AnsiChar narrow = 0;
      if (options.Contains(soQuoted) && WideCharToAnsi(c, narrow) &&
          quoteChars.find(narrow) != AnsiString::npos) {
        while (i < n && !IsLineBreak(paragraph[i]))
          ++i;
        continue;
      }
    }
    const std::u16string_view rest = paragraph.substr(i);
    // Markup clears both flags, so a word repeated across a tag is not flagged and a unit after a
    // tag is checked.
    if (options.Contains(soHTML)) {
      if (const std::size_t markup = MarkupLength(rest)) {
        i += markup;
        blanksSinceWord = false;
        afterNumber = false;
        continue;
      }
    }
    // Any other mark or symbol breaks the repeated-word and number-unit links as well.
    if (!IsWordChar(c)) {
      ++i;
      blanksSinceWord = false;
      afterNumber = false;
      continue;
    }
    // The flags are read for this stretch and cleared; they are set again below according to what
    // the stretch turns out to be.
    const bool repeatedPlace = blanksSinceWord;
    const bool numberBefore = afterNumber;
    blanksSinceWord = false;
    afterNumber = false;
    TSpellWord word;
    word.Offset = static_cast<int>(i);
    if (const std::size_t address = AddressLength(rest)) {
      word.Length = static_cast<int>(address);
      i += address;
      if (NarrowTo1252(paragraph.substr(static_cast<std::size_t>(word.Offset), address), word.Text))
        words.push_back(std::move(word));
      blanksSinceWord = true;
      continue;
    }
    std::size_t end = i + 1;
    // Extends over word characters and over a single joiner between two of them: in "z.B." the
    // scan takes "z.B" and stops before the last dot, which no word character follows.
    for (;;) {
      while (end < n && IsWordChar(paragraph[end]))
        ++end;
      if (end + 1 < n && IsJoiner(paragraph[end]) && IsWordChar(paragraph[end + 1])) {
        end += 2;
        continue;
      }
      break;
    }
    const std::u16string_view stretch = paragraph.substr(i, end - i);
    i = end;
    const bool letters = std::any_of(stretch.begin(), stretch.end(), IsLetter);
    // A stretch with no letter is a number. It sets afterNumber and leaves blanksSinceWord false,
    // so a number never counts as the first half of a repeat.
    if (!letters) {
      afterNumber = true;
      continue;
    }
    // Dropped stretches here and below leave blanksSinceWord false, so the next word cannot be
    // flagged as repeating an earlier one.
    if (std::any_of(stretch.begin(), stretch.end(), IsSuperscriptDigit)) continue;
    if (!NarrowTo1252(stretch, word.Text)) continue;
    // In "30 min", "30" sets afterNumber, the blank keeps it, and "min" is skipped here.
    if (numberBefore && IsUnit(word.Text)) continue;
    // Length covers the stretch only; a dot or hyphen appended below belongs to Text but not to
    // the word's place.
    word.Length = static_cast<int>(stretch.size());
    // The dot or hyphen after the word, unless another word goes on behind it.
    if (end < n &&
        ((paragraph[end] == u'.' && options.Contains(soAbbreviations)) ||
         IsHyphen(paragraph[end])) &&
        (end + 1 >= n || !IsWordChar(paragraph[end + 1])))
      word.Text += paragraph[end] == u'.' ? '.' : '-';
    // Compared without a trailing dot or hyphen and case-insensitively, so in "Die die" the second
    // word is flagged.
    if (options.Contains(soRepeated) && repeatedPlace && !words.empty() &&
        AnsiLowerCase(ShownSpellingWord(words.back().Text)) ==
            AnsiLowerCase(ShownSpellingWord(word.Text)))
      word.Repeated = true;
    words.push_back(std::move(word));
    blanksSinceWord = true;
  }
  return words;
}

AnsiString ShownSpellingWord(const AnsiString& text) {
  // A one-character text is kept whole, so the result is never empty for a non-empty text.
  if (text.size() > 1 && (text.back() == '.' || text.back() == '-'))
    return text.substr(0, text.size() - 1);
  return text;
}
