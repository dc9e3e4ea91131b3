/*
 * Exercises the platform string routines with table-driven gtest cases: one-based substring
 * editing, trimming, ASCII-only and code-page case mapping, locale-aware comparison, searching,
 * replacing, quoting, delimiters and line wrapping. Most tests keep their inputs and expected
 * outputs in local struct arrays and loop over them, with SCOPED_TRACE or streamed labels naming
 * the failing case. The comparison tests check properties over all pairs or triples of a word list
 * rather than fixed results: sign agreement, antisymmetry, transitivity, and equality matching
 * case-folded equality. Adding a word therefore extends every check at once. The tests share no
 * state.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/CodePages.h"
#include "tests/platform/rtl/AnsiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Reduces a difference to -1, 0 or 1, so that expected results can be matched exactly against what
// the comparison routines return; for example Sign(-7) is 0 - 1 = -1.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

} // namespace

// The cases pin down clamping: an index below 1 acts as 1, and a count that runs past the end
// stops at the end. A zero or negative count, or an index past the length, gives empty text; for
// example Copy("abcdef", 5, 99) starts at 'e' and takes only the two remaining characters.
TEST(Strings, OneBasedSubstringRoutines) {
  struct CopyCase {
    const char* s;
    int index, count;
    const char* expected;
  } copies[] = {{"abcdef", 2, 3, "bcd"},     {"abcdef", 0, 2, "ab"}, {"abcdef", -5, 2, "ab"},
                {"abcdef", 5, 99, "ef"},     {"abcdef", 7, 1, ""},   {"abcdef", 6, 1, "f"},
                {"abcdef", 2, 0, ""},        {"abcdef", 2, -1, ""},  {"", 1, 1, ""},
                {"abc", 2, 2147483647, "bc"}};
  // The last case passes the largest int as count, so computing the end from index + count must
  // not overflow: {"abc", 2, 2147483647} still yields "bc".
  for (const CopyCase& c : copies) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.index << " " << c.count);
    EXPECT_EQ(Copy(c.s, c.index, c.count), c.expected);
  }

  // Delete edits a fresh "abcdef" in place on each iteration. Unlike Copy, index 0 is not clamped
  // to 1 here: index 0, like index 7 past the end, leaves the text unchanged.
  struct DeleteCase {
    int index, count;
    const char* expected;
  } deletes[] = {{2, 2, "adef"},  {0, 2, "abcdef"}, {7, 1, "abcdef"},
                 {5, 99, "abcd"}, {1, 0, "abcdef"}, {3, 2147483647, "ab"}};
  for (const DeleteCase& c : deletes) {
    AnsiString s = "abcdef";
    Delete(s, c.index, c.count);
    EXPECT_EQ(s, c.expected) << c.index << " " << c.count;
  }

  // Insert clamps the position: anything below 1 inserts at the front and anything past the end
  // appends. Position 4 on the three-character "abc" lies just past the last character and
  // appends.
  struct InsertCase {
    int index;
    const char* expected;
  } inserts[] = {{1, "XYabc"}, {0, "XYabc"}, {-3, "XYabc"},
                 {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}};
  for (const InsertCase& c : inserts) {
    AnsiString s = "abc";
    Insert("XY", s, c.index);
    EXPECT_EQ(s, c.expected) << c.index;
  }

  // Pos returns the one-based start of the first match. It returns 0 for no match, an empty
  // needle, an empty text or a needle longer than the text.
  EXPECT_EQ(Pos("cd", "abcdcd"), 3);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("x", ""), 0);
  EXPECT_EQ(Pos("abcd", "abc"), 0);
  // PosEx starts searching at its third argument: from 4 the "cd" at 3 is skipped and the one at 5
  // is found. Offset 0 and an offset past the length both give 0, while offset 4, equal to the
  // length, still finds the last character.
  EXPECT_EQ(PosEx("cd", "abcdcd", 4), 5);
  EXPECT_EQ(PosEx("cd", "abcdcd", 0), 0);
  EXPECT_EQ(PosEx("d", "abcd", 4), 4);
  EXPECT_EQ(PosEx("d", "abcd", 5), 0);
  // The char16_t overloads count positions in UTF-16 code units, so the single unit U+00E4 sits at
  // position 3.
  EXPECT_EQ(Pos(u"\u00E4", u"ba\u00E4"), 3);

  // SetLength pads with zero characters when growing, so the expected value is built with an
  // explicit length to keep the embedded zeros; shrinking simply truncates.
  AnsiString s = "abc";
  SetLength(s, 5);
  EXPECT_EQ(s, std::string("abc\0\0", 5));
  SetLength(s, 1);
  EXPECT_EQ(s, "a");
  EXPECT_EQ(Copy(u"h\u00E4llo", 2, 3), u"\u00E4ll");
}

// The trim routines drop every character whose code is at most the blank (0x20), including
// controls and the zero character, but only on the side being trimmed.
TEST(Strings, TrimRemovesCodesUpToBlank) {
  // The length 10 keeps the trailing zero character in the text. The literal is split after \x01
  // because a hex escape would otherwise swallow the following 'a' as another digit.
  const std::string text("\t\r\n \x01"
                         "a b\x1F \0",
                         10);
  EXPECT_EQ(Trim(text), "a b");
  EXPECT_EQ(TrimLeft(text), std::string("a b\x1F \0", 5));
  EXPECT_EQ(TrimRight(text), "\t\r\n \x01"
                             "a b");
  EXPECT_EQ(Trim(" \xA0x\xA0 "), "\xA0x\xA0"); // no-break space is not trimmed
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(u" \u00E4 "), u"\u00E4");
}

// UpperCase, LowerCase, SameText and CompareText change only the ASCII letters, so 8-bit letters
// such as ß, ä and Ä pass through unchanged and compare as different bytes.
TEST(Strings, AsciiRuleLeavesOtherBytesAlone) {
  EXPECT_EQ(UpperCase(A("straße äb")), A("STRAßE äB"));
  EXPECT_EQ(LowerCase(A("ÄBC")), A("Äbc"));
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText(A("ä"), A("Ä")));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("ABC", "abc"), 0);
  // When the start is equal, the longer text compares greater.
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  // CompareStr is plain byte order: upper case before lower, 8-bit letters last.
  EXPECT_LT(CompareStr("B", "a"), 0);
  EXPECT_GT(CompareStr(A("ä"), "z"), 0);
  EXPECT_EQ(CompareStr("abc", "abc"), 0);
}

// The ANSI routines map case through a 256-entry table that includes the code page's accented
// letters. ß, µ, ª, º, ÷ and × have no partner and stay as they are.
TEST(Strings, AnsiCaseTable) {
  EXPECT_EQ(AnsiUpperCase(A("äöüß àéîõ ÿ š œ ž µ ª º þ ÷ 1x")),
            A("ÄÖÜß ÀÉÎÕ Ÿ Š Œ Ž µ ª º Þ ÷ 1X"));
  EXPECT_EQ(AnsiLowerCase(A("ÄÖÜß ÀÉÎÕ Ÿ Š Œ Ž Þ × 1X")), A("äöüß àéîõ ÿ š œ ž þ × 1x"));
  // Each mapped pair maps back; nothing else is touched.
  const unsigned char* upper = AnsiUpperTable();
  const unsigned char* lower = AnsiLowerTable();
  // pairs counts bytes whose upper-case entry differs from the byte, one per mapped pair. Each
  // such mapping, and each lower-case mapping, must round-trip through the other table.
  int pairs = 0;
  for (int b = 0; b < 256; ++b) {
    if (upper[b] != b) {
      EXPECT_EQ(lower[upper[b]], b) << b;
      ++pairs;
    }
    if (lower[b] != b) {
      EXPECT_EQ(upper[lower[b]], b) << b;
    }
  }
  EXPECT_EQ(pairs, 26 + 30 + 4); // a-z, à-þ without ÷, š œ ž ÿ
}

// Every word is compared with every word, itself included. The expected sign for the
// case-insensitive routines comes from group indices, and for the case-sensitive routines from
// flat positions. Words within a group therefore tie under the text comparison but keep their
// listed order, lower case first, under the string comparison.
TEST(Strings, LocaleAwareComparisonOrder) {
  // Expected ascending order under AnsiCompareStr; neighbours joined by "=" are equal under
  // AnsiCompareText.
  const std::vector<std::vector<const char*>> groups = {
      {" "},
      {"!"},
      {"1"},
      {"10"},
      {"2"},
      {"a", "A"},
      {"ä", "Ä"},
      {"ab"},
      {"Äb"},
      {"Ärger"},
      {"Arzt"},
      {"coo"},
      {"co-op"}, // the hyphen weighs only after everything else
      {"coop"},
      {"Mueller"},
      {"Muller"},
      {"Müller", "MÜLLER"},
      {"Strasbourg"},
      {"strasse", "Strasse"},
      {"straße", "Straße"},
      {"Strast"},
      {"zebra"},
      {"Þorn"},
  };
  // ordered holds the converted words in listed order, and groupOf holds each word's group index
  // at the same position, so i and j index both vectors.
  std::vector<AnsiString> ordered;
  std::vector<int> groupOf;
  for (size_t g = 0; g < groups.size(); ++g)
    for (const char* word : groups[g]) {
      ordered.push_back(A(word));
      groupOf.push_back(static_cast<int>(g));
    }
  for (size_t i = 0; i < ordered.size(); ++i)
    for (size_t j = 0; j < ordered.size(); ++j) {
      // The words are traced through AnsiToUtf8 so that 8-bit characters print readably in failure
      // messages.
      SCOPED_TRACE(AnsiToUtf8(ordered[i]) + " vs " + AnsiToUtf8(ordered[j]));
      const int expectedText = Sign(groupOf[i] - groupOf[j]);
      EXPECT_EQ(AnsiCompareText(ordered[i], ordered[j]), expectedText);
      EXPECT_EQ(AnsiSameText(ordered[i], ordered[j]), expectedText == 0);
      const int expectedStr = Sign(static_cast<int>(i) - static_cast<int>(j));
      EXPECT_EQ(AnsiCompareStr(ordered[i], ordered[j]), expectedStr);
      EXPECT_EQ(AnsiSameStr(ordered[i], ordered[j]), expectedStr == 0);
      // The wide forms order 1252 text the same way.
      EXPECT_EQ(WideCompareText(AnsiToWide(ordered[i]), AnsiToWide(ordered[j])), expectedText);
      EXPECT_EQ(WideCompareStr(AnsiToWide(ordered[i]), AnsiToWide(ordered[j])), expectedStr);
    }
}

// 51 words give 132,651 ordered triples for the transitivity check, so the run time grows with the
// cube of the list length.
TEST(Strings, LocaleAwareComparisonIsATotalOrder) {
  // Sorting with it must be well defined: antisymmetric, transitive, equal only for texts that
  // the case table makes equal.
  std::vector<AnsiString> words;
  // The list mixes expansions, ligatures, superscript digits, controls, a soft hyphen, a no-break
  // space, the euro sign and punctuation.
  for (const char* w :
       {"",   "a",   "A",   "ä",        "Ä",  "á",    "ae",   "æ", "Æ",      "AE", "af", "ss", "ß",
        "sS", "s-s", "s's", "s\u00ADs", "oe", "œ",    "Œ",    "o", "ö",      "ø",  "y",  "ÿ",  "Ÿ",
        "²",  "2",   "1",   "¹",        "0",  "\x01", "\x7F", "-", "'",      "--", "é",  "è",  "e",
        "E",  "ÉA",  "Ea",  "µ",        "þ",  "z",    "€",    "$", "\u00A0", " "})
    words.push_back(A(w));
  // Words with embedded zero characters are added with explicit lengths, because a C string would
  // end at the zero.
  words.push_back(AnsiString(1, '\0'));
  words.push_back(AnsiString("a\0b", 3));
  for (const AnsiString& a : words)
    for (const AnsiString& b : words) {
      const int ab = AnsiCompareText(a, b);
      EXPECT_EQ(ab, -AnsiCompareText(b, a));
      // Text equality must coincide exactly with equal AnsiUpperCase forms. Since ß has no
      // upper-case partner in the table, "ss" and "ß" must not compare equal.
      EXPECT_EQ(ab == 0, AnsiUpperCase(a) == AnsiUpperCase(b));
      const int abStr = AnsiCompareStr(a, b);
      EXPECT_EQ(abStr, -AnsiCompareStr(b, a));
      // The case-sensitive comparison may return 0 only for identical byte strings.
      EXPECT_EQ(abStr == 0, a == b);
      for (const AnsiString& c : words) {
        // Only non-strict steps are chained (a <= b and b <= c implies a <= c), which covers ties
        // as well as strict order.
        if (ab <= 0 && AnsiCompareText(b, c) <= 0) {
          EXPECT_LE(AnsiCompareText(a, c), 0) << a << "|" << b << "|" << c;
        }
        if (abStr <= 0 && AnsiCompareStr(b, c) <= 0) {
          EXPECT_LE(AnsiCompareStr(a, c), 0) << a << "|" << b << "|" << c;
        }
      }
    }
}

// Each pair goes through both the ANSI entry points and the wide entry points after AnsiToWide,
// and the two results must be identical, not merely of the same sign.
TEST(Strings, AsciiComparisonAgreesWithTheFullRules) {
  // The 1252 forms take a short way through plain ASCII; the wide forms always read the
  // collation elements. Both must give the same order.
  auto expectSame = [](const AnsiString& a, const AnsiString& b) {
    SCOPED_TRACE("\"" + AnsiToUtf8(a) + "\" vs \"" + AnsiToUtf8(b) + "\"");
    EXPECT_EQ(AnsiCompareText(a, b), WideCompareText(AnsiToWide(a), AnsiToWide(b)));
    EXPECT_EQ(AnsiCompareStr(a, b), WideCompareStr(AnsiToWide(a), AnsiToWide(b)));
  };
  // All printable ASCII pairs from 0x20 to 0x7E run in three settings, 95 × 95 = 9,025 pairs each.
  for (int x = 0x20; x < 0x7F; ++x)
    for (int y = 0x20; y < 0x7F; ++y) {
      const AnsiString cx(1, static_cast<char>(x));
      const AnsiString cy(1, static_cast<char>(y));
      expectSame(cx, cy);
      // The character decides after a common start, against a longer text, and by case only.
      expectSame("item" + cx, "item" + cy + "0");
      expectSame("Ab" + cx, "aB" + cy);
    }
  // The list pairs ASCII-only words with words that share an ASCII start and then continue with an
  // 8-bit letter, such as "item" and "itemÄ".
  std::vector<AnsiString> words;
  for (const char* w :
       {"",       "a",       "A",      "item5",  "item50",  "item49999", "Item5", "ITEM5",
        "item-5", "item'5",  "item",   "item ",  "item-",   "itemä",     "itemÄ", "Müller",
        "Muller", "Mueller", "MÜLLER", "straße", "strasse", "co-op",     "coop",  "coo",
        "10",     "9",       "1a",     "1A",     "a1",      "z",         "Z",     "\x01",
        "\x7F",   "~",       "-",      "'",      "é",       "E",         "Ab-c",  "aB-C"})
    words.push_back(A(w));
  for (const AnsiString& a : words)
    for (const AnsiString& b : words)
      expectSame(a, b);
}

// Wide case mapping reaches letters beyond the code page: Latin Extended, Greek and Cyrillic. ß
// has no single-character upper case and stays. Final sigma U+03C2 upper-cases to U+03A3, which
// lower-cases back to the ordinary sigma U+03C3, and U+0130 lower-cases to plain i.
TEST(Strings, WideCaseAndComparison) {
  EXPECT_EQ(WideUpperCase(u"stra\u00DFe \u00E4\u00FF \u0101\u0142 \u03B1\u03C2 \u0436\u0451"),
            u"STRA\u00DFE \u00C4\u0178 \u0100\u0141 \u0391\u03A3 \u0416\u0401");
  EXPECT_EQ(WideLowerCase(u"\u00C4\u0178 \u0100\u0141 \u0391\u03A3 \u0416\u0401 \u0130"),
            u"\u00E4\u00FF \u0101\u0142 \u03B1\u03C3 \u0436\u0451 i");
  // Dotless i (U+0131) upper-cases to the ASCII letter I.
  EXPECT_EQ(WideUpperChar(0x131), u'I');
  EXPECT_TRUE(WideSameText(u"\u0416\u00C4b", u"\u0436\u00E4B"));
  EXPECT_EQ(WideCompareText(u"\u0436", u"\u0416"), 0);
  // Characters outside 1252 sort after every 1252 letter.
  EXPECT_GT(WideCompareText(u"\u0430", u"z"), 0);
  EXPECT_GT(WideCompareText(u"\u0430", u"\u00FE"), 0);
  // As in the ANSI tests, the case-sensitive wide comparison puts the lower-case letter first.
  EXPECT_LT(WideCompareStr(u"\u0436", u"\u0416"), 0);
  // Equality under the comparison is exactly WideSameText, also for characters whose case
  // partner lies in 1252 ("ı" and "I") or whose upper case does not map back ("İ").
  const std::u16string tricky[] = {u"i",      u"I",         u"\u0131", u"\u0130", u"\u017F",
                                   u"s",      u"S",         u"\u00FF", u"\u0178", u"\u0436",
                                   u"\u0416", u"\u00B5",    u"\u039C", u"\u03BC", u"\u0153",
                                   u"oe",     u"\U0001F600"};
  // The tricky set includes a character beyond U+FFFF, stored as a surrogate pair. For every pair,
  // text equality must agree with WideSameText and both comparisons must be antisymmetric.
  for (const auto& a : tricky)
    for (const auto& b : tricky) {
      SCOPED_TRACE(WideToUtf8(a) + " vs " + WideToUtf8(b));
      EXPECT_EQ(WideCompareText(a, b) == 0, WideSameText(a, b));
      EXPECT_EQ(WideCompareText(a, b), -WideCompareText(b, a));
      EXPECT_EQ(WideCompareStr(a, b) == 0, a == b);
      EXPECT_EQ(WideCompareStr(a, b), -WideCompareStr(b, a));
    }
  // "œ" is U+0153 in UTF-16 and still expands to "oe".
  EXPECT_GT(WideCompareText(u"\u0153", u"od"), 0);
  EXPECT_LT(WideCompareText(u"\u0153", u"of"), 0);
}

// Starts and Ends take the prefix or suffix first and the text second. Contains takes the text
// first and the part second. A needle longer than the text never matches.
TEST(Strings, PrefixSuffixAndContainment) {
  EXPECT_TRUE(AnsiStartsText(A("ÄB"), A("äbc")));
  EXPECT_FALSE(AnsiStartsText("abcd", "abc"));
  EXPECT_TRUE(AnsiEndsText(A("ÜR"), A("für")));
  // Containment goes through the case table: "ß" does not match "SS" here.
  EXPECT_TRUE(AnsiContainsText(A("Größe"), A("ÖßE")));
  EXPECT_FALSE(AnsiContainsText(A("Größe"), A("ÖSS")));
  EXPECT_TRUE(AnsiContainsText("abc", ""));
  EXPECT_TRUE(AnsiStartsStr("ab", "abc"));
  EXPECT_FALSE(AnsiStartsStr("AB", "abc"));
  EXPECT_TRUE(AnsiEndsStr("bc", "abc"));
  EXPECT_FALSE(AnsiEndsStr("abcd", "bc"));
  // The Index routines return the zero-based position of the first matching list entry, or -1.
  // AnsiIndexStr matches case-sensitively, so "Y" misses "y".
  EXPECT_EQ(AnsiIndexText(A("ÜBER"), {"x", A("über"), "y"}), 1);
  EXPECT_EQ(AnsiIndexText("z", {"x", "y"}), -1);
  EXPECT_EQ(AnsiIndexStr("Y", {"x", "y"}), -1);
}

// Without rfReplaceAll only the first match is replaced, and without rfIgnoreCase matching is
// case-sensitive. An empty search text, or one longer than the input, leaves the input unchanged.
TEST(Strings, StringReplace) {
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    TReplaceFlags flags;
    const char* expected;
  } cases[] = {
      {"a-b-c", "-", "+", rfNone, "a+b-c"},
      {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
      {"aXbxc", "x", "", rfReplaceAll, "aXbc"},
      {"aXbxc", "x", "", rfReplaceAll | rfIgnoreCase, "abc"},
      {"Äpfel äpfel", "äpfel", "Birnen", rfReplaceAll | rfIgnoreCase, "Birnen Birnen"},
      {"aaa", "aa", "a", rfReplaceAll, "aa"}, // no rescanning of replaced text
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"abc", "abcd", "x", rfReplaceAll, "abc"},
      {"<br><BR>", "<br>", "\r\n", rfReplaceAll | rfIgnoreCase, "\r\n\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringReplace(A(c.s), A(c.from), A(c.to), c.flags), A(c.expected)) << c.s;
  // AnsiReplaceText ignores case, so both "One" and "one" match "ONE". AnsiReplaceStr matches
  // case-sensitively and leaves "One" alone.
  EXPECT_EQ(AnsiReplaceText("One one", "ONE", "1"), "1 1");
  EXPECT_EQ(AnsiReplaceStr("One one", "one", "1"), "One 1");
  // With rfIgnoreCase the wide form matches the Cyrillic pair U+0416 and U+0436 as the same
  // letter.
  EXPECT_EQ(WideStringReplace(u"\u0416x\u0436", u"\u0436", u"y", rfReplaceAll | rfIgnoreCase),
            u"yxy");
}

// QuotedStr wraps text in single quotes and doubles each embedded quote. AnsiQuotedStr does the
// same with a chosen quote character.
TEST(Strings, Quoting) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");

  struct Case {
    const char* src;
    const char* value;
    const char* rest;
  } cases[] = {
      {"'it''s' tail", "it's", " tail"}, {"'open", "open", ""}, {"''", "", ""}, {"'a'''", "a'", ""},
      {"no quote", "", "no quote"},      {"", "", ""},
  };
  for (const Case& c : cases) {
    // AnsiExtractQuotedStr takes the view by reference, returns the unquoted value and advances
    // the view past the closing quote. An unterminated quote takes the rest of the text. Text that
    // does not start with the quote gives an empty value and leaves the view unchanged.
    std::string_view src = c.src;
    EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), c.value) << c.src;
    EXPECT_EQ(src, c.rest) << c.src;
  }
  // AnsiDequotedStr undoes doubled quotes and returns unquoted text as it is.
  EXPECT_EQ(AnsiDequotedStr("'x''y'", '\''), "x'y");
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "''"); // an empty result gives the text back
}

TEST(Strings, Delimiters) {
  // LastDelimiter returns the one-based position of the last character found in the delimiter set,
  // or 0. In "C:\dir\file.txt" the dot is the 12th character.
  EXPECT_EQ(LastDelimiter("\\.:", "C:\\dir\\file.txt"), 12);
  EXPECT_EQ(LastDelimiter("\\", "file"), 0);
  // A zero character in the set does not match the zero character in the text, so the result is 0.
  EXPECT_EQ(LastDelimiter(std::string_view("\0", 1), std::string_view("a\0b", 3)), 0);
  // IsDelimiter tests the character at a one-based index; index 0 and an index past the end give
  // false.
  EXPECT_TRUE(IsDelimiter("\\/", "a/b", 2));
  EXPECT_FALSE(IsDelimiter("\\/", "a/b", 1));
  EXPECT_FALSE(IsDelimiter("\\/", "a/b", 0));
  EXPECT_FALSE(IsDelimiter("\\/", "a/b", 4));
}

TEST(Strings, LineBreaks) {
  // Every lone CR, lone LF and CR LF becomes the target break, CR LF by default. "\n\r" counts as
  // two breaks, not one.
  EXPECT_EQ(AdjustLineBreaks("a\rb\nc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(AdjustLineBreaks("a\r\nb\rc", tlbsLF), "a\nb\nc");
  EXPECT_EQ(AdjustLineBreaks(""), "");

  // The arguments are the text, the break string, the characters after which a break may go, and
  // the maximum line length. Breaks follow the break character, so each line keeps its trailing
  // blank.
  EXPECT_EQ(WrapText("aaa bbb ccc", "\r\n", " ", 5), "aaa \r\nbbb \r\nccc");
  EXPECT_EQ(WrapText("short", "\r\n", " ", 45), "short");
  // A word longer than the line is not split; quoted text stays together.
  EXPECT_EQ(WrapText("abcdefgh ij", "\r\n", " ", 4), "abcdefgh \r\nij");
  // The blanks inside the quoted part are not used as break points, so it ends up on one line that
  // is longer than the limit.
  EXPECT_EQ(WrapText("x 'a b c d' y", "|", " ", 3), "x |'a b c d' |y");
  // An existing break restarts the column count.
  EXPECT_EQ(WrapText("ab\r\ncd ef", "\r\n", " ", 4), "ab\r\ncd \r\nef");
  // Blanks after the break do not indent the next line; trailing blanks end the text.
  EXPECT_EQ(WrapText("aa   bb", "\r\n", " ", 3), "aa  \r\nbb");
  EXPECT_EQ(WrapText("aaaa   ", "\r\n", " ", 3), "aaaa ");
}

// Negative counts give empty results for StringOfChar and RightStr, and counts past the length are
// clipped.
TEST(Strings, SmallRoutines) {
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
  EXPECT_EQ(StringOfChar(u'\u00E4', 2), u"\u00E4\u00E4");
  EXPECT_EQ(DupeString("ab", 3), "ababab");
  EXPECT_EQ(DupeString("ab", 0), "");
  EXPECT_EQ(ReverseString("abc"), "cba");
  EXPECT_EQ(LeftStr("abc", 2), "ab");
  EXPECT_EQ(RightStr("abc", 2), "bc");
  EXPECT_EQ(RightStr("abc", 9), "abc");
  EXPECT_EQ(RightStr("abc", -1), "");
  EXPECT_EQ(MidStr("abcde", 2, 2), "bc");
  // An identifier must start with a letter or underscore and may continue with letters, digits or
  // underscores. Only ASCII letters qualify.
  EXPECT_TRUE(IsValidIdent("_a1"));
  EXPECT_FALSE(IsValidIdent("1a"));
  EXPECT_FALSE(IsValidIdent("a-b"));
  EXPECT_FALSE(IsValidIdent(""));
  EXPECT_FALSE(IsValidIdent(A("ä")));
  EXPECT_EQ(AnsiLastChar("abc"), 'c');
  // The last character of empty text is the zero character, not an error.
  EXPECT_EQ(AnsiLastChar(""), '\0');
  EXPECT_EQ(UpCase('q'), 'Q');
  EXPECT_EQ(LowCase('Q'), 'q');
  // UpCase and LowCase handle ASCII letters, while AnsiUpperChar and AnsiLowerChar map through the
  // ANSI case table.
  EXPECT_EQ(AnsiUpperChar('\xE4'), '\xC4');
  EXPECT_EQ(AnsiLowerChar('\xC4'), '\xE4');
}

// A shared beginning never changes the order, whatever follows: expansions ("ß" = "ss"),
// characters that count only at the end ("-"), accents and case.
TEST(Strings, ASharedBeginningKeepsTheGermanOrder) {
  // Each pair is written as UTF-8 and converted with Utf8ToAnsi. It is compared bare and behind
  // four prefixes, and the sign must stay the same.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"ß", "ss"}, {"ß", "st"}, {"sr", "ß"}, {"a-b", "ab"}, {"ab", "a-c"},
      {"ä", "a"},  {"ä", "b"},  {"A", "a"},  {"Ä", "ä"},    {"æ", "ae"},
      {"1", "a"},  {"", "-"},   {"", "a"},   {"e'", "e"},   {"é", "e-"}};
  for (const std::string prefix : {"", "item", "Straße", "a-"}) {
    for (const auto& [a, b] : pairs) {
      const AnsiString pa = Utf8ToAnsi(prefix + a);
      const AnsiString pb = Utf8ToAnsi(prefix + b);
      const auto sign = [](int v) { return (v > 0) - (v < 0); };
      EXPECT_EQ(sign(AnsiCompareText(pa, pb)), sign(AnsiCompareText(Utf8ToAnsi(a), Utf8ToAnsi(b))))
          << prefix << " | " << a << " | " << b;
      EXPECT_EQ(sign(AnsiCompareStr(pa, pb)), sign(AnsiCompareStr(Utf8ToAnsi(a), Utf8ToAnsi(b))))
          << prefix << " | " << a << " | " << b;
      // The prefixed comparison must also be antisymmetric.
      EXPECT_EQ(sign(AnsiCompareText(pa, pb)), -sign(AnsiCompareText(pb, pa)));
    }
  }
}
