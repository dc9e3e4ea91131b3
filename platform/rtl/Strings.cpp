/*
 * Implements the string routines under three rules: the ASCII rule (UpCase, CompareText), the 1252
 * case-table rule (kUpper and kLower, built at compile time) and a locale-aware collation. The
 * collation gives each 1252 byte, and each UTF-16 character through its 1252 counterpart, elements
 * with primary, secondary and tertiary weights. Collate skips the common start, tries a
 * one-element shortcut, then compares level by level through ElementReader and ends with a folded
 * character comparison. AnsiCompareText and AnsiCompareStr first try CompareAsciiKeys, which
 * answers plain ASCII differences from kAsciiPrimary and otherwise hands over to the full rules.
 * The rest are 1-based Pascal-style copy, delete, insert, search, replace, quote, trim and wrap
 * helpers.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/CodePages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using Byte = unsigned char;

// Goes through unsigned char so that bytes 0x80..0xFF index the 256-entry tables as 128..255 and
// not as negative values where char is signed.
constexpr Byte ToByte(char c) {
  return static_cast<Byte>(c);
}

// ---------------------------------------------------------------------------------------------
// The 1252 case tables: what the system's CharUpperBuff/CharLowerBuff give for the bytes 0..255.
constexpr Byte AnsiUpperOf(Byte b) {
  // Every byte not caught by one of these tests maps to itself; the static_assert below checks
  // that 0xDF is one of them.
  if (b >= 'a' && b <= 'z') return b - 0x20;
  if (b == 0x9A || b == 0x9C || b == 0x9E) return b - 0x10; // š œ ž
  if (b == 0xFF) return 0x9F;                               // ÿ -> Ÿ
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 0x20; // à..þ except ÷
  return b;
}

// Undoes each shift of AnsiUpperOf, e.g. 'A' (0x41) gives 'a' (0x61) and 0x9F gives 0xFF.
constexpr Byte AnsiLowerOf(Byte b) {
  if (b >= 'A' && b <= 'Z') return b + 0x20;
  if (b == 0x8A || b == 0x8C || b == 0x8E) return b + 0x10;
  if (b == 0x9F) return 0xFF;
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return b + 0x20;
  return b;
}

// Runs at compile time and calls map on all 256 byte values, so at run time one table lookup
// replaces the branches.
constexpr std::array<Byte, 256> MakeTable(Byte (*map)(Byte)) {
  std::array<Byte, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[i] = map(static_cast<Byte>(i));
  return t;
}

constexpr std::array<Byte, 256> kUpper = MakeTable(AnsiUpperOf);
constexpr std::array<Byte, 256> kLower = MakeTable(AnsiLowerOf);
// Checks three entries at compile time, so a change to the mapping functions that breaks them
// fails the build.
static_assert(kUpper[0xE4] == 0xC4 && kLower[0xC4] == 0xE4 && kUpper[0xDF] == 0xDF);

// ---------------------------------------------------------------------------------------------
// The locale-aware collation of 1252 bytes. Each byte gives one element (two for "ß", "æ", "œ"):
// a primary weight (the base character; 0 = weighs only in the final byte comparison), a
// secondary weight (the diacritic) and a tertiary weight (1 for upper case).
struct CollationEntry {
  // 0 means the element adds nothing to any level, because ElementReader drops such elements
  // altogether.
  Byte primary = 0;
  // Non-zero only for bytes that expand to two elements; Expands tests exactly this field.
  Byte primary2 = 0; // second element of an expansion
  Byte secondary = 0;
  // Compared only when the comparison keeps case.
  Byte tertiary = 0;
};

// Secondary weights. Their numeric order decides between letters with the same base, so the order
// of this list is the order of the marks: kAcute (1) sorts before kGrave (2).
enum Diacritic : Byte {
  kNone = 0,
  kAcute,
  kGrave,
  kCircumflex,
  kDiaeresis,
  kTilde,
  kRing,
  kCedilla,
  kCaron,
  kStroke,
  kLigature,
  kEth,
  kOrdinal,
  kSuperscript,
  kHook,
  kNoBreak,
};

struct CollationTable {
  std::array<CollationEntry, 256> entries{};
  Byte letterBase = 0; // primary weight of "a"; letters follow in alphabetical order
};

// Hands out primary weights by counting up from 1 in the order of the groups below, so every group
// sorts before all later ones. Counted through: the controls take 1..33, blanks 34, the ASCII
// symbols 35..64, the listed high symbols 65..114, '0'..'9' 115..124, 'a'..'z' 125..150, then two
// single weights 151 and 152. Entries that are never assigned keep primary 0.
constexpr CollationTable MakeCollation() {
  CollationTable table;
  auto& e = table.entries;
  Byte next = 1;
  // Controls first, in byte order.
  for (int b = 0; b < 0x20; ++b)
    e[b].primary = next++;
  e[0x7F].primary = next++;
  // Blanks, then punctuation and symbols (ASCII, then the 1252 ones) in byte order.
  e[' '].primary = next;
  // 0xA0 shares the space's primary weight and differs from it only at the secondary level,
  // through kNoBreak.
  e[0xA0] = {next, 0, kNoBreak, 0};
  ++next;
  // True for the printable ASCII bytes that are neither digits nor letters.
  auto isAsciiSymbol = [](int b) {
    return b > 0x20 && b < 0x7F && !(b >= '0' && b <= '9') && !(b >= 'A' && b <= 'Z') &&
           !(b >= 'a' && b <= 'z');
  };
  // '-' and '\'' are passed over here and keep primary 0; see the note above the digits.
  for (int b = 0x21; b < 0x7F; ++b)
    if (isAsciiSymbol(b) && b != '-' && b != '\'') e[b].primary = next++;
  // Listed in ascending byte order, so these symbols sort by byte value and after every ASCII
  // symbol.
  constexpr Byte kHighSymbols[] = {0x80, 0x81, 0x82, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B,
                                   0x8D, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
                                   0x98, 0x99, 0x9B, 0x9D, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
                                   0xA7, 0xA8, 0xA9, 0xAB, 0xAC, 0xAE, 0xAF, 0xB0, 0xB1, 0xB4,
                                   0xB6, 0xB7, 0xB8, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xD7, 0xF7};
  for (Byte b : kHighSymbols)
    e[b].primary = next++;
  // Hyphen, apostrophe and soft hyphen keep primary 0: "co-op" sorts with "coop".
  const Byte digitBase = next;
  // Ten consecutive weights, so '0'..'9' order like the values they show.
  for (int d = 0; d < 10; ++d)
    e['0' + d].primary = next++;
  // These three bytes take the weights of the digits 1, 2 and 3 and differ from them only at the
  // secondary level, through kSuperscript.
  e[0xB9] = {Byte(digitBase + 1), 0, kSuperscript, 0};
  e[0xB2] = {Byte(digitBase + 2), 0, kSuperscript, 0};
  e[0xB3] = {Byte(digitBase + 3), 0, kSuperscript, 0};
  table.letterBase = next;
  const Byte a = next;
  // Both cases of a letter share one primary weight and have no mark; only the tertiary weight
  // tells them apart. For example 'b' is {126, 0, 0, 0} and 'B' is {126, 0, 0, 1}.
  for (int l = 0; l < 26; ++l) {
    e['a' + l] = {Byte(a + l), 0, kNone, 0};
    e['A' + l] = {Byte(a + l), 0, kNone, 1};
  }
  next += 26;
  // Two weights after 'z' for letters without a base among a..z; both cases of the first one take
  // it and differ by tertiary weight.
  const Byte thorn = next++;
  const Byte micro = next++;
  // Gives an accented letter its base letter's primary weight and the mark as secondary weight. A
  // 0 byte means that case has no form here and is left alone.
  auto letter = [&](Byte upper, Byte lower, char base, Diacritic mark) {
    const Byte weight = Byte(a + (base - 'a'));
    if (upper) e[upper] = {weight, 0, mark, 1};
    if (lower) e[lower] = {weight, 0, mark, 0};
  };
  letter(0xC0, 0xE0, 'a', kGrave);
  letter(0xC1, 0xE1, 'a', kAcute);
  letter(0xC2, 0xE2, 'a', kCircumflex);
  letter(0xC3, 0xE3, 'a', kTilde);
  letter(0xC4, 0xE4, 'a', kDiaeresis);
  letter(0xC5, 0xE5, 'a', kRing);
  letter(0, 0xAA, 'a', kOrdinal);
  letter(0xC7, 0xE7, 'c', kCedilla);
  letter(0xD0, 0xF0, 'd', kEth);
  letter(0xC8, 0xE8, 'e', kGrave);
  letter(0xC9, 0xE9, 'e', kAcute);
  letter(0xCA, 0xEA, 'e', kCircumflex);
  letter(0xCB, 0xEB, 'e', kDiaeresis);
  letter(0, 0x83, 'f', kHook);
  letter(0xCC, 0xEC, 'i', kGrave);
  letter(0xCD, 0xED, 'i', kAcute);
  letter(0xCE, 0xEE, 'i', kCircumflex);
  letter(0xCF, 0xEF, 'i', kDiaeresis);
  letter(0xD1, 0xF1, 'n', kTilde);
  letter(0xD2, 0xF2, 'o', kGrave);
  letter(0xD3, 0xF3, 'o', kAcute);
  letter(0xD4, 0xF4, 'o', kCircumflex);
  letter(0xD5, 0xF5, 'o', kTilde);
  letter(0xD6, 0xF6, 'o', kDiaeresis);
  letter(0xD8, 0xF8, 'o', kStroke);
  letter(0, 0xBA, 'o', kOrdinal);
  letter(0x8A, 0x9A, 's', kCaron);
  letter(0xD9, 0xF9, 'u', kGrave);
  letter(0xDA, 0xFA, 'u', kAcute);
  letter(0xDB, 0xFB, 'u', kCircumflex);
  letter(0xDC, 0xFC, 'u', kDiaeresis);
  letter(0xDD, 0xFD, 'y', kAcute);
  letter(0x9F, 0xFF, 'y', kDiaeresis);
  letter(0x8E, 0x9E, 'z', kCaron);
  e[0xDE] = {thorn, 0, kNone, 1};
  e[0xFE] = {thorn, 0, kNone, 0};
  e[0xB5] = {micro, 0, kNone, 0};
  // Expansions: the first element carries the mark that tells them from the spelled-out pair.
  e[0xDF] = {Byte(a + ('s' - 'a')), Byte(a + ('s' - 'a')), kLigature, 0};
  // The upper and lower forms of each expansion differ only in the tertiary weight, which
  // ElementOf also passes on to the second element.
  e[0xC6] = {a, Byte(a + ('e' - 'a')), kLigature, 1};
  e[0xE6] = {a, Byte(a + ('e' - 'a')), kLigature, 0};
  e[0x8C] = {Byte(a + ('o' - 'a')), Byte(a + ('e' - 'a')), kLigature, 1};
  e[0x9C] = {Byte(a + ('o' - 'a')), Byte(a + ('e' - 'a')), kLigature, 0};
  return table;
}

constexpr CollationTable kCollation = MakeCollation();
// Letter weights end at letterBase + 25, and the two extra weights follow them. The assert keeps
// all of these within a Byte; with the counts above it is 125 + 28 = 153.
static_assert(kCollation.letterBase + 28 < 256, "primary weights must fit a byte");

// primary is unsigned and not Byte, so that characters outside 1252 can weigh kForeignBase plus
// their code point.
struct Element {
  unsigned primary;
  Byte secondary;
  Byte tertiary;
};

// Weight of a character outside 1252: after every 1252 weight, by its upper-case code point.
constexpr unsigned kForeignBase = 0x100;

// second selects the second element of an expansion: its primary2 weight, no mark, and the same
// case weight as the first element.
Element ElementOf(Byte b, bool second) {
  const CollationEntry& c = kCollation.entries[b];
  if (second) return {c.primary2, kNone, c.tertiary};
  return {c.primary, c.secondary, c.tertiary};
}

// The 1252 byte whose collation a UTF-16 character takes: its own, or for a character outside
// 1252 whose upper case is in 1252 ("ı" -> "I"), that one, so that the comparison agrees with
// WideSameText.
bool CollationByteOf(char16_t w, Byte& byte, bool& folded) {
  AnsiChar c;
  folded = false;
  if (WideCharToAnsi(w, c)) {
    byte = ToByte(c);
    return true;
  }
  const char16_t upper = WideUpperChar(w);
  if (upper != w && WideCharToAnsi(upper, c)) {
    byte = ToByte(c);
    folded = true;
    return true;
  }
  return false;
}

// A character reached through its upper case gets tertiary 0, as if it were lower case. A
// character with no 1252 byte weighs 0x100 plus its upper-case code point, after every 1252
// weight, e.g. 0x430 becomes 0x410 and weighs 0x510 when WideCharToAnsi maps neither. Its tertiary
// weight is 1 when the character is its own upper case.
Element ElementOf(char16_t w, bool second) {
  Byte byte;
  bool folded;
  if (CollationByteOf(w, byte, folded)) {
    Element e = ElementOf(byte, second);
    if (folded) e.tertiary = 0;
    return e;
  }
  const char16_t upper = WideUpperChar(w);
  return {kForeignBase + upper, kNone, Byte(upper == w ? 1 : 0)};
}

bool Expands(Byte b) {
  return kCollation.entries[b].primary2 != 0;
}
bool Expands(char16_t w) {
  Byte byte;
  bool folded;
  return CollationByteOf(w, byte, folded) && Expands(byte);
}

// Reads the collation elements of a text one by one, skipping elements without primary weight.
template <class Char> class ElementReader {
public:
  explicit ElementReader(std::basic_string_view<Char> s) : s_(s) {}
  // Yields the next element with a non-zero primary weight. An expanding character is read twice:
  // the first call returns its first element and leaves index_ on it with pendingSecond_ set, and
  // the next call returns its primary2 element and steps past it.
  bool Next(Element& out) {
    for (;;) {
      if (pendingSecond_) {
        pendingSecond_ = false;
        out = ElementOf(Key(s_[index_++]), true);
        return true;
      }
      if (index_ >= s_.size()) return false;
      const Char c = s_[index_];
      out = ElementOf(Key(c), false);
      if (HasSecond(c)) {
        pendingSecond_ = true;
      } else {
        ++index_;
      }
      // Elements with primary 0, such as the '-' in "co-op", are dropped and the loop moves on, so
      // "co-op" and "coop" give the same elements.
      if (out.primary != 0) return true;
    }
  }

private:
  static Byte Key(char c) { return ToByte(c); }
  static char16_t Key(char16_t c) { return c; }
  static bool HasSecond(char c) { return Expands(ToByte(c)); }
  static bool HasSecond(char16_t c) { return Expands(c); }

  std::basic_string_view<Char> s_;
  size_t index_ = 0;
  bool pendingSecond_ = false;
};

int Sign(long long v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

enum class Level { Primary, Secondary, Tertiary };

// Walks both texts' elements in step and compares one level; the first difference decides. When
// one text runs out first, the longer one sorts after, e.g. "ab" before "abc". Characters without
// primary weight are never seen, so "co-op" and "coop" tie on every level.
template <class Char>
int CompareLevel(std::basic_string_view<Char> a, std::basic_string_view<Char> b, Level level) {
  ElementReader<Char> ra(a);
  ElementReader<Char> rb(b);
  Element ea;
  Element eb;
  for (;;) {
    const bool hasA = ra.Next(ea);
    const bool hasB = rb.Next(eb);
    if (!hasA || !hasB) return hasA ? 1 : (hasB ? -1 : 0);
    long long diff = 0;
    switch (level) {
    case Level::Primary:
      diff = static_cast<long long>(ea.primary) - eb.primary;
      break;
    case Level::Secondary:
      diff = static_cast<long long>(ea.secondary) - eb.secondary;
      break;
    case Level::Tertiary:
      diff = static_cast<long long>(ea.tertiary) - eb.tertiary;
      break;
    }
    if (diff != 0) return Sign(diff);
  }
}

// The last tie-break: character by character through fold, then by length. It separates texts that
// every level found equal. "co-op" against "coop" meets '-' (0x2D) against folded 'O' (0x4F) and
// gives -1.
template <class Char, class Fold>
int CompareFolded(std::basic_string_view<Char> a, std::basic_string_view<Char> b, Fold fold) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const long long diff = static_cast<long long>(fold(a[i])) - fold(b[i]);
    if (diff != 0) return Sign(diff);
  }
  return Sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

// Folds for Collate and FindFolded: the Ansi one uses the 1252 upper table, the Wide one
// UpperOfWide; the Raw ones keep the character for comparisons that keep case.
Byte FoldAnsi(char c) {
  return kUpper[ToByte(c)];
}
Byte RawAnsi(char c) {
  return ToByte(c);
}
char16_t FoldWide(char16_t c) {
  return WideUpperChar(c);
}
char16_t RawWide(char16_t c) {
  return c;
}

// The collation key of one character that stands for itself (no expansion).
inline Byte CollationKey(char c) {
  return ToByte(c);
}
inline char16_t CollationKey(char16_t c) {
  return c;
}

// Returns -1, 0 or 1. withCase adds the tertiary level, so case decides only after primaries and
// marks agree: "a" against "B" gives -1 from 125 < 126, while "a" against "A" gives -1 only at the
// tertiary level, and 0 without case.
template <class Char, class Fold>
int Collate(std::basic_string_view<Char> a, std::basic_string_view<Char> b, bool withCase,
            Fold fold) {
  // Equal leading characters weigh the same on every level and in the final comparison of the
  // folded characters, so the comparison starts after them.
  const size_t shorter = std::min(a.size(), b.size());
  size_t same = 0;
  while (same < shorter && a[same] == b[same])
    ++same;
  // Identical texts stop here with 0.
  if (same == a.size() && same == b.size()) return 0;
  a.remove_prefix(same);
  b.remove_prefix(same);
  // The usual case: the first differing characters each make one element of their own with
  // different first-level weights, and that decides.
  if (!a.empty() && !b.empty() && !Expands(CollationKey(a[0])) && !Expands(CollationKey(b[0]))) {
    const unsigned pa = ElementOf(CollationKey(a[0]), false).primary;
    const unsigned pb = ElementOf(CollationKey(b[0]), false).primary;
    if (pa != 0 && pb != 0 && pa != pb) return pa < pb ? -1 : 1;
  }
  // Each level runs only when all earlier levels tie: "e" against 0xE9 (base 'e', kAcute) ties at
  // 129 and gives -1 at the secondary level.
  if (int r = CompareLevel(a, b, Level::Primary)) return r;
  if (int r = CompareLevel(a, b, Level::Secondary)) return r;
  if (withCase)
    if (int r = CompareLevel(a, b, Level::Tertiary)) return r;
  return CompareFolded(a, b, fold);
}

// Plain ASCII text compares without reading collation elements: apart from hyphen and
// apostrophe (no primary weight) every ASCII byte is one element of its own, the letters of both
// cases share a primary weight and nothing else does, and no ASCII byte carries a diacritic. Such
// text therefore orders by its primary weights and length first, then (with case) by the first
// difference of case. kAsciiPrimary holds those weights, taken from the collation table itself,
// and 0 for every byte that needs the full rules.
constexpr std::array<Byte, 256> MakeAsciiPrimary() {
  // Keeps the weight of each ASCII byte that is one plain element with no mark. Bytes 0x80..0xFF,
  // '-' and '\'' stay 0 and so send a comparison to the full rules.
  std::array<Byte, 256> keys{};
  for (int b = 0; b < 0x80; ++b) {
    const CollationEntry& c = kCollation.entries[b];
    if (c.primary2 == 0 && c.secondary == kNone) keys[b] = c.primary;
  }
  return keys;
}
constexpr std::array<Byte, 256> kAsciiPrimary = MakeAsciiPrimary();
// Checks the properties the fast path relies on: bytes without weight map to 0, high bytes are
// left out, both cases share a weight, and letters sort after digits.
static_assert(kAsciiPrimary['-'] == 0 && kAsciiPrimary['\''] == 0 && kAsciiPrimary[0xE4] == 0 &&
              kAsciiPrimary['a'] == kAsciiPrimary['A'] && kAsciiPrimary['a'] > kAsciiPrimary['9']);

// Never a comparison result (those are -1, 0 and 1), so it can tell the caller that the fast path
// could not decide.
constexpr int kNeedsFullRules = 2;

// The length of the common start of two texts, found eight bytes at a time: texts of a sorted
// list often share a long start.
inline size_t CommonStart(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x;
      std::uint64_t y;
      // memcpy reads eight bytes at any alignment without breaking aliasing rules.
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      // On little-endian machines the first differing byte is the lowest set bit of x ^ y divided
      // by 8; a difference at bit 19 means byte 2.
      if (x != y) return i + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
    }
  }
  // Compares the tail of fewer than eight bytes, and every byte on big-endian machines, one at a
  // time.
  while (i < n && a[i] == b[i])
    ++i;
  return i;
}

// The comparison of two texts when every differing byte and the first byte that outlasts the
// shorter text are plain ASCII with a weight of their own, else kNeedsFullRules. Equal bytes weigh
// the same on every level, whatever they are.
[[gnu::always_inline]] inline int CompareAsciiKeys(std::string_view a, std::string_view b,
                                                   bool withCase) {
  const size_t n = std::min(a.size(), b.size());
  int caseOrder = 0;
  // Starting after the common start is sound because equal bytes weigh the same on every level.
  for (size_t i = CommonStart(a, b); i < n; ++i) {
    const Byte ca = ToByte(a[i]);
    const Byte cb = ToByte(b[i]);
    if (ca == cb) continue;
    const Byte ka = kAsciiPrimary[ca];
    const Byte kb = kAsciiPrimary[cb];
    // A byte without its own weight (hyphen, apostrophe or any byte above 0x7F) can change how
    // elements line up, so the full collation decides.
    if (ka == 0 || kb == 0) return kNeedsFullRules;
    if (ka != kb) return ka < kb ? -1 : 1;
    // Bytes with the same weight that differ are the two cases of one letter. The first such place
    // is kept, but any later primary difference still wins: "Ab" against "ac" gives -1 from 'b' <
    // 'c', not 1 from case.
    if (caseOrder == 0)
      caseOrder = kCollation.entries[ca].tertiary < kCollation.entries[cb].tertiary ? -1 : 1;
  }
  if (a.size() != b.size()) {
    // The longer text has one more element when its rest starts with a weighing byte.
    const std::string_view& longer = a.size() > b.size() ? a : b;
    // "ab" against "ab-": the extra '-' has no weight, so the full rules decide; there every level
    // ties and the final length comparison puts "ab" first.
    if (kAsciiPrimary[ToByte(longer[n])] == 0) return kNeedsFullRules;
    return a.size() > b.size() ? 1 : -1;
  }
  // Without case, texts of equal length with no primary difference are equal, e.g. "ABC" and "abc"
  // give 0.
  return withCase ? caseOrder : 0;
}

// A blank is any code unit up to ' ', control characters included; left and right choose which
// ends are trimmed.
template <class Char>
std::basic_string_view<Char> TrimView(std::basic_string_view<Char> s, bool left, bool right) {
  size_t begin = 0;
  size_t end = s.size();
  if (left)
    while (begin < end && static_cast<unsigned>(s[begin]) <= ' ')
      ++begin;
  if (right)
    while (end > begin && static_cast<unsigned>(s[end - 1]) <= ' ')
      --end;
  return s.substr(begin, end - begin);
}

// 1-based like Pascal's Copy. An index below 1 counts as 1 and the count is cut at the end, so
// Copy("hello", 4, 10) gives "lo". A count below 1 or an index past the end gives an empty string.
template <class Char>
std::basic_string<Char> CopyImpl(std::basic_string_view<Char> s, int index, int count) {
  if (index < 1) index = 1;
  const auto size = static_cast<long long>(s.size());
  if (count < 1 || index > size) return {};
  const long long available = size - index + 1;
  return std::basic_string<Char>(s.substr(index - 1, std::min<long long>(count, available)));
}

// Does nothing for an index outside 1..length or a count below 1; a count past the end deletes up
// to the end.
template <class Char> void DeleteImpl(std::basic_string<Char>& s, int index, int count) {
  const auto size = static_cast<long long>(s.size());
  if (index < 1 || index > size || count < 1) return;
  s.erase(index - 1, std::min<long long>(count, size - index + 1));
}

// An index below 1 inserts at the front; one past the end or beyond appends.
template <class Char>
void InsertImpl(std::basic_string_view<Char> source, std::basic_string<Char>& s, int index) {
  if (index < 1) index = 1;
  const size_t at = std::min<size_t>(static_cast<size_t>(index) - 1, s.size());
  s.insert(at, source);
}

// 1-based position of the first match at or after from; 0 when there is none or when sub is empty.
template <class Char>
int PosImpl(std::basic_string_view<Char> sub, std::basic_string_view<Char> s, size_t from) {
  if (sub.empty()) return 0;
  const size_t at = s.find(sub, from);
  return at == std::basic_string_view<Char>::npos ? 0 : static_cast<int>(at + 1);
}

// Finds pattern in s from 'from' on, comparing through fold.
template <class Char, class Fold>
size_t FindFolded(std::basic_string_view<Char> s, std::basic_string_view<Char> pattern, size_t from,
                  Fold fold) {
  // pattern must not be empty, since pattern[0] is read; both callers here check that first. This
  // test also covers an empty s.
  if (pattern.size() > s.size()) return std::basic_string_view<Char>::npos;
  const auto first = fold(pattern[0]);
  for (size_t i = from; i + pattern.size() <= s.size(); ++i) {
    if (fold(s[i]) != first) continue;
    size_t k = 1;
    while (k < pattern.size() && fold(s[i + k]) == fold(pattern[k]))
      ++k;
    if (k == pattern.size()) return i;
  }
  return std::basic_string_view<Char>::npos;
}

template <class Char, class Fold>
std::basic_string<Char>
ReplaceImpl(std::basic_string_view<Char> s, std::basic_string_view<Char> oldPattern,
            std::basic_string_view<Char> newPattern, TReplaceFlags flags, Fold fold) {
  // An empty pattern returns s unchanged, which also keeps the loop from matching forever at one
  // place.
  if (oldPattern.empty()) return std::basic_string<Char>(s);
  std::basic_string<Char> out;
  out.reserve(s.size());
  size_t from = 0;
  for (;;) {
    const size_t at =
        (flags & rfIgnoreCase) ? FindFolded(s, oldPattern, from, fold) : s.find(oldPattern, from);
    if (at == std::basic_string_view<Char>::npos) break;
    out.append(s.substr(from, at - from));
    out.append(newPattern);
    // Searching goes on after the replaced text, so a replacement that contains the pattern is not
    // replaced again: "a" to "aa" in "aa" gives "aaaa".
    from = at + oldPattern.size();
    // Without rfReplaceAll only the first match is replaced.
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s.substr(from));
  return out;
}

// Unicode simple case mapping for the scripts the system meets.
char16_t UpperOfWide(char16_t c) {
  // Where upper and lower forms alternate, the code either clears bit 0 (0x101 gives 0x100) or
  // keeps odd points and steps even ones down (0x13A gives 0x139). The other ranges shift by a
  // fixed offset, and anything not listed maps to itself.
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c < 0x100) {
    // "µ" stays, as in the 1252 case table, so that both rules agree on 1252 text.
    if (c == 0xFF) return 0x0178;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
  }
  if (c < 0x180) {
    if (c == 0x131) return 'I';
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c == 0x17F) return 'S';
    return c;
  }
  if (c >= 0x3AC && c <= 0x3CE) {
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    return c;
  }
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF))
    return c & ~1u;
  if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F)) return c & ~1u;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
  return c;
}

char16_t LowerOfWide(char16_t c) {
  // The inverse pairing: setting bit 0 gives the partner (0x100 gives 0x101), and in the ranges
  // where the odd point is upper it steps up by one.
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if (c < 0x100) return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
  if (c < 0x180) {
    if (c == 0x130) return 'i';
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1u;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    return c;
  }
  if (c >= 0x386 && c <= 0x3AB) {
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    return c;
  }
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF))
    return c | 1u;
  if (c >= 0x1E00 && c <= 0x1EFF && !(c >= 0x1E96 && c <= 0x1E9F)) return c | 1u;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ASCII rule

AnsiChar UpCase(AnsiChar c) {
  // Only 'a'..'z' change; bytes above 0x7F stay as they are, unlike AnsiUpperChar.
  return (c >= 'a' && c <= 'z') ? static_cast<AnsiChar>(c - 0x20) : c;
}
AnsiChar LowCase(AnsiChar c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<AnsiChar>(c + 0x20) : c;
}

AnsiString UpperCase(std::string_view s) {
  AnsiString out(s);
  for (char& c : out)
    c = UpCase(c);
  return out;
}

AnsiString LowerCase(std::string_view s) {
  AnsiString out(s);
  for (char& c : out)
    c = LowCase(c);
  return out;
}

// Byte by byte: the difference of the first differing unsigned bytes, else of the lengths, so any
// int may come back, not only -1, 0 and 1. For example ("b", "a") gives 1 and ("ab", "a") gives 1.
int CompareStr(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return int(ToByte(a[i])) - int(ToByte(b[i]));
  return static_cast<int>(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

// Like CompareStr after ASCII upper-casing, so "a" and "A" give 0, while high bytes compare by raw
// value.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = ToByte(UpCase(a[i]));
    const int cb = ToByte(UpCase(b[i]));
    if (ca != cb) return ca - cb;
  }
  return static_cast<int>(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

// The size test spares the loop when the lengths differ.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// ---------------------------------------------------------------------------------------------
// 1252 case table rule

AnsiChar AnsiUpperChar(AnsiChar c) {
  return static_cast<AnsiChar>(kUpper[ToByte(c)]);
}
AnsiChar AnsiLowerChar(AnsiChar c) {
  return static_cast<AnsiChar>(kLower[ToByte(c)]);
}
const unsigned char* AnsiUpperTable() {
  return kUpper.data();
}
const unsigned char* AnsiLowerTable() {
  return kLower.data();
}

AnsiString AnsiUpperCase(std::string_view s) {
  AnsiString out(s);
  for (char& c : out)
    c = static_cast<char>(kUpper[ToByte(c)]);
  return out;
}

AnsiString AnsiLowerCase(std::string_view s) {
  AnsiString out(s);
  for (char& c : out)
    c = static_cast<char>(kLower[ToByte(c)]);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Locale-aware rule

namespace {
// Kept as a separate call, while the always_inline CompareAsciiKeys is expanded into each caller.
// With case the final tie-break is raw; without case it goes through the 1252 upper table.
[[gnu::noinline]] int CollateAnsi(std::string_view a, std::string_view b, bool withCase) {
  return withCase ? Collate(a, b, true, RawAnsi) : Collate(a, b, false, FoldAnsi);
}
} // namespace

// The fast path answers first, and only kNeedsFullRules reaches the full collation, so both routes
// must agree on every input the fast path decides.
int AnsiCompareText(std::string_view a, std::string_view b) {
  const int r = CompareAsciiKeys(a, b, false);
  return r != kNeedsFullRules ? r : CollateAnsi(a, b, false);
}
int AnsiCompareStr(std::string_view a, std::string_view b) {
  const int r = CompareAsciiKeys(a, b, true);
  return r != kNeedsFullRules ? r : CollateAnsi(a, b, true);
}

// Byte for byte through the 1252 upper table, with no collation: texts of different length are
// never the same.
bool AnsiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (kUpper[ToByte(a[i])] != kUpper[ToByte(b[i])]) return false;
  return true;
}

bool AnsiSameStr(std::string_view a, std::string_view b) {
  return a == b;
}

// No fast path: every UTF-16 comparison goes through Collate with the UpperOfWide fold.
int WideCompareText(std::u16string_view a, std::u16string_view b) {
  return Collate(a, b, false, FoldWide);
}
int WideCompareStr(std::u16string_view a, std::u16string_view b) {
  // Identical texts return at once without building elements.
  if (a == b) return 0;
  return Collate(a, b, true, RawWide);
}
bool WideSameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (WideUpperChar(a[i]) != WideUpperChar(b[i])) return false;
  return true;
}

WideChar WideUpperChar(WideChar c) {
  return UpperOfWide(c);
}

WideString WideUpperCase(std::u16string_view s) {
  WideString out(s);
  for (char16_t& c : out)
    c = UpperOfWide(c);
  return out;
}

WideString WideLowerCase(std::u16string_view s) {
  WideString out(s);
  for (char16_t& c : out)
    c = LowerOfWide(c);
  return out;
}

// Prefix test through the 1252 case table; a subText longer than text is never a prefix.
bool AnsiStartsText(std::string_view subText, std::string_view text) {
  return subText.size() <= text.size() && AnsiSameText(subText, text.substr(0, subText.size()));
}
bool AnsiEndsText(std::string_view subText, std::string_view text) {
  return subText.size() <= text.size() &&
         AnsiSameText(subText, text.substr(text.size() - subText.size()));
}
bool AnsiContainsText(std::string_view text, std::string_view subText) {
  // An empty subText is found in any text; it must return here because FindFolded reads the
  // pattern's first character.
  if (subText.empty()) return true;
  return FindFolded(text, subText, 0, FoldAnsi) != std::string_view::npos;
}
bool AnsiStartsStr(std::string_view subText, std::string_view text) {
  // substr cuts at text's length, so a longer subText compares unequal.
  return text.substr(0, subText.size()) == subText;
}
bool AnsiEndsStr(std::string_view subText, std::string_view text) {
  return subText.size() <= text.size() && text.substr(text.size() - subText.size()) == subText;
}

// Index in values of the first entry equal by AnsiSameText; -1 when none is.
int AnsiIndexText(std::string_view text, std::initializer_list<std::string_view> values) {
  int index = 0;
  for (std::string_view v : values) {
    if (AnsiSameText(text, v)) return index;
    ++index;
  }
  return -1;
}

int AnsiIndexStr(std::string_view text, std::initializer_list<std::string_view> values) {
  int index = 0;
  for (std::string_view v : values) {
    if (text == v) return index;
    ++index;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// String routines

AnsiString Trim(std::string_view s) {
  return AnsiString(TrimView(s, true, true));
}
AnsiString TrimLeft(std::string_view s) {
  return AnsiString(TrimView(s, true, false));
}
AnsiString TrimRight(std::string_view s) {
  return AnsiString(TrimView(s, false, true));
}
WideString Trim(std::u16string_view s) {
  return WideString(TrimView(s, true, true));
}

int Pos(std::string_view subStr, std::string_view s) {
  return PosImpl(subStr, s, 0);
}
int Pos(std::u16string_view subStr, std::u16string_view s) {
  return PosImpl(subStr, s, 0);
}
int PosEx(std::string_view subStr, std::string_view s, int offset) {
  // offset is 1-based; outside 1..length of s the result is 0, as it is for an empty subStr.
  if (offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  return PosImpl(subStr, s, static_cast<size_t>(offset) - 1);
}

AnsiString Copy(std::string_view s, int index, int count) {
  return CopyImpl(s, index, count);
}
WideString Copy(std::u16string_view s, int index, int count) {
  return CopyImpl(s, index, count);
}
void Delete(AnsiString& s, int index, int count) {
  DeleteImpl(s, index, count);
}
void Insert(std::string_view source, AnsiString& s, int index) {
  InsertImpl(source, s, index);
}
void SetLength(AnsiString& s, int length) {
  // Added characters are zero bytes; a negative length empties the string.
  s.resize(length < 0 ? 0 : length, '\0');
}

AnsiString LeftStr(std::string_view s, int count) {
  return CopyImpl(s, 1, count);
}
AnsiString RightStr(std::string_view s, int count) {
  // The last count characters, or all of s when count is larger than its length.
  if (count < 1) return {};
  const size_t n = std::min<size_t>(static_cast<size_t>(count), s.size());
  return AnsiString(s.substr(s.size() - n));
}
AnsiString MidStr(std::string_view s, int index, int count) {
  return CopyImpl(s, index, count);
}

AnsiString StringOfChar(AnsiChar c, int count) {
  return count > 0 ? AnsiString(static_cast<size_t>(count), c) : AnsiString();
}
WideString StringOfChar(WideChar c, int count) {
  return count > 0 ? WideString(static_cast<size_t>(count), c) : WideString();
}

AnsiString DupeString(std::string_view s, int count) {
  AnsiString out;
  if (count < 1) return out;
  // Reserves the final size at once; a count below 1 has already returned an empty string.
  out.reserve(s.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    out.append(s);
  return out;
}

AnsiString ReverseString(std::string_view s) {
  return AnsiString(s.rbegin(), s.rend());
}

AnsiString StringReplace(std::string_view s, std::string_view oldPattern,
                         std::string_view newPattern, TReplaceFlags flags) {
  return ReplaceImpl(s, oldPattern, newPattern, flags, FoldAnsi);
}

WideString WideStringReplace(std::u16string_view s, std::u16string_view oldPattern,
                             std::u16string_view newPattern, TReplaceFlags flags) {
  return ReplaceImpl(s, oldPattern, newPattern, flags, FoldWide);
}

AnsiString AnsiReplaceText(std::string_view text, std::string_view fromText,
                           std::string_view toText) {
  return StringReplace(text, fromText, toText, rfReplaceAll | rfIgnoreCase);
}

AnsiString AnsiReplaceStr(std::string_view text, std::string_view fromText,
                          std::string_view toText) {
  return StringReplace(text, fromText, toText, rfReplaceAll);
}

AnsiString QuotedStr(std::string_view s) {
  return AnsiQuotedStr(s, '\'');
}

// Each quote inside is doubled: AnsiQuotedStr("it's", '\'') gives 'it''s'.
AnsiString AnsiQuotedStr(std::string_view s, AnsiChar quote) {
  AnsiString out;
  out.reserve(s.size() + 2);
  out += quote;
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

// Reads a quoted text at the start of src and moves src past the closing quote; a doubled quote
// yields one quote. Without a leading quote, src is left as it is and the result is empty. When no
// closing quote comes, the rest is taken and src ends empty.
AnsiString AnsiExtractQuotedStr(std::string_view& src, AnsiChar quote) {
  if (src.empty() || src.front() != quote) return {};
  AnsiString out;
  size_t i = 1;
  while (i < src.size()) {
    const char c = src[i++];
    if (c == quote) {
      if (i < src.size() && src[i] == quote) {
        out += quote;
        ++i;
        continue;
      }
      break;
    }
    out += c;
  }
  src.remove_prefix(i);
  return out;
}

AnsiString AnsiDequotedStr(std::string_view s, AnsiChar quote) {
  std::string_view rest = s;
  AnsiString out = AnsiExtractQuotedStr(rest, quote);
  // An empty result gives back s itself, both for text without a leading quote and for '' (two
  // quotes), which returns unchanged.
  return out.empty() ? AnsiString(s) : out;
}

int LastDelimiter(std::string_view delimiters, std::string_view s) {
  // 1-based position of the last byte of s that appears in delimiters, 0 when none does; a NUL
  // byte never counts, even when delimiters holds one.
  for (size_t i = s.size(); i > 0; --i) {
    const char c = s[i - 1];
    if (c != '\0' && delimiters.find(c) != std::string_view::npos) return static_cast<int>(i);
  }
  return 0;
}

bool IsDelimiter(std::string_view delimiters, std::string_view s, int index) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return false;
  const char c = s[index - 1];
  return c != '\0' && delimiters.find(c) != std::string_view::npos;
}

// Each CR, LF or CR LF becomes one break of the chosen style, so with tlbsCRLF "a\nb\r\nc" becomes
// "a\r\nb\r\nc".
AnsiString AdjustLineBreaks(std::string_view s, TTextLineBreakStyle style) {
  const std::string_view lineBreak = style == tlbsCRLF ? std::string_view("\r\n") : "\n";
  AnsiString out;
  out.reserve(s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r') {
      out += lineBreak;
      // Steps over the LF of a CR LF pair so that the pair gives one break, not two.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += lineBreak;
    } else {
      out += c;
    }
  }
  return out;
}

// Walks line once and remembers the last break character outside quotes. Once the column passes
// maxCol, it emits the text up to and including that character and adds breakStr when more text
// follows. Quotes (' or ") stop breaking until they close, and a stretch with no break character
// stays longer than maxCol. For example "aa bb cc" with breakStr "\n", breakChars " " and maxCol 4
// gives "aa \nbb \ncc".
AnsiString WrapText(std::string_view line, std::string_view breakStr, std::string_view breakChars,
                    int maxCol) {
  AnsiString out;
  out.reserve(line.size() + line.size() / 8);
  size_t lineStart = 0;
  size_t breakAt = std::string_view::npos;
  long long col = 0;
  char quote = 0;
  size_t pos = 0;
  while (pos < line.size()) {
    const char c = line[pos];
    if (quote == 0 && !breakStr.empty() && line.substr(pos, breakStr.size()) == breakStr) {
      // A break already in the text ends the line where it is.
      pos += breakStr.size();
      out.append(line.substr(lineStart, pos - lineStart));
      lineStart = pos;
      breakAt = std::string_view::npos;
      col = 0;
      continue;
    }
    if (quote == 0 && breakChars.find(c) != std::string_view::npos) {
      breakAt = pos;
    } else if (c == '\'' || c == '"') {
      if (quote == c)
        quote = 0;
      else if (quote == 0)
        quote = c;
    }
    ++pos;
    ++col;
    if (quote == 0 && col > maxCol && breakAt != std::string_view::npos) {
      out.append(line.substr(lineStart, breakAt + 1 - lineStart));
      size_t next = breakAt + 1;
      // Blanks after the break would only indent the next line.
      while (next < line.size() && static_cast<unsigned char>(line[next]) <= ' ' &&
             breakChars.find(line[next]) != std::string_view::npos)
        ++next;
      if (next < line.size()) out.append(breakStr);
      lineStart = next;
      // pos never moves back, so the characters already read after the break count toward the new
      // column.
      pos = std::max(pos, next);
      col = static_cast<long long>(pos - lineStart);
      breakAt = std::string_view::npos;
    }
  }
  // Whatever follows the last break is appended as it is.
  out.append(line.substr(std::min(lineStart, line.size())));
  return out;
}

// ASCII letters, digits and '_' only, not starting with a digit; an empty text is not an
// identifier.
bool IsValidIdent(std::string_view ident) {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (ident.empty() || !alpha(ident[0])) return false;
  for (char c : ident.substr(1))
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

AnsiChar AnsiLastChar(std::string_view s) {
  // NUL for an empty text, else the last byte.
  return s.empty() ? '\0' : s.back();
}

bool AnsiSameUpperCase(std::string_view a, std::string_view b) {
  // Gives the same result as AnsiSameText, read through the exported table pointer.
  if (a.size() != b.size()) return false;
  const unsigned char* upper = AnsiUpperTable();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])])
      return false;
  return true;
}
