#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

namespace {

AnsiString AllBytes() {
  AnsiString all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  return all;
}

} // namespace

TEST(CodePages, Every1252ByteRoundTripsThroughUtf16AndUtf8) {
  const AnsiString all = AllBytes();
  EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_TRUE(IsValidUtf8(AnsiToUtf8(all)));
}

TEST(CodePages, Ansi1252Table) {
  struct Case {
    unsigned char byte;
    char16_t wide;
  } cases[] = {{0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160},
               {0x8C, 0x0152}, {0x96, 0x2013}, {0x9F, 0x0178}, {0xA0, 0x00A0},
               {0xC4, 0x00C4}, {0xDF, 0x00DF}, {0xE4, 0x00E4}, {0xFF, 0x00FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(AnsiCharToWide(static_cast<char>(c.byte)), c.wide);
    AnsiChar back = 0;
    ASSERT_TRUE(WideCharToAnsi(c.wide, back));
    EXPECT_EQ(static_cast<unsigned char>(back), c.byte);
  }
}

TEST(CodePages, UnmappableCharactersBecomeQuestionMarks) {
  struct Case {
    std::u16string wide;
    AnsiString ansi;
  } cases[] = {
      {u"\u20AC", "\x80"},
      {u"a\u0100b", "a?b"},     // Latin Extended-A is outside 1252
      {u"\u0080", "?"},         // a C1 control that 1252 uses for the euro sign
      {u"x\U0001F600y", "x?y"}, // a surrogate pair is one character
      {std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b"}, // unpaired surrogate
      {std::u16string(1, char16_t(0xDC00)), "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToAnsi(c.wide), c.ansi);
    EXPECT_EQ(Utf8ToAnsi(WideToUtf8(c.wide)), c.ansi);
  }
}

TEST(CodePages, MalformedUtf8GivesOneQuestionMarkPerBrokenSequence) {
  struct Case {
    std::string utf8;
    AnsiString ansi;
  } cases[] = {
      {"M\xC3\xB6glich", "M\xF6glich"},
      {"\xC3", "?"},                // cut off at the end
      {"\xC3(", "?("},              // continuation byte missing
      {"\xC0\xAF", "??"},           // overlong "/"
      {"\xE0\x80\xAF", "???"},      // overlong three-byte form
      {"\xED\xA0\x80", "???"},      // encoded surrogate
      {"\xF4\x90\x80\x80", "????"}, // past U+10FFFF
      {"\xE2\x82", "?"},            // cut off three-byte sequence
      {"\xE2\x82\xAC", "\x80"},     // the euro sign
      {"\xFF\xFE", "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    const bool valid = c.ansi.find('?') == AnsiString::npos;
    EXPECT_EQ(IsValidUtf8(c.utf8), valid);
    WideString strict = u"unchanged";
    EXPECT_EQ(TryUtf8ToWide(c.utf8, strict), valid);
    if (!valid) {
      EXPECT_EQ(strict, u"unchanged");
    }
    EXPECT_EQ(WideToAnsi(Utf8ToWide(c.utf8)), c.ansi);
  }
}

TEST(CodePages, SupplementaryCharactersBecomeSurrogatePairs) {
  const std::string utf8 = "a\xF0\x9F\x98\x80z"; // U+1F600
  const WideString wide = Utf8ToWide(utf8);
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[1], 0xD83D);
  EXPECT_EQ(wide[2], 0xDE00);
  EXPECT_EQ(WideToUtf8(wide), utf8);
}

TEST(CodePages, Utf8LiteralHelper) {
  EXPECT_EQ(Utf8ToAnsi("Möglicher Fehler"), "M\xF6glicher Fehler");
  EXPECT_EQ(Utf8ToAnsi("Größe: 5 €"), "Gr\xF6\xDF"
                                      "e: 5 \x80");
  EXPECT_EQ(AnsiToUtf8("Gr\xF6\xDF"
                       "e"),
            "Größe");
}

TEST(CodePages, Cp850) {
  struct Case {
    unsigned char oem;
    unsigned char ansi; // '?' when 1252 has no such character
  } cases[] = {{'A', 'A'},   {0x81, 0xFC}, {0x84, 0xE4}, {0x8E, 0xC4}, {0x94, 0xF6},
               {0x99, 0xD6}, {0x9A, 0xDC}, {0xE1, 0xDF}, {0x9C, 0xA3}, {0xF8, 0xB0},
               {0xFF, 0xA0}, {0xB3, '?'},  {0xC4, '?'},  {0xD5, '?'},  {0xDB, '?'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.oem));
    const AnsiString oem(1, static_cast<char>(c.oem));
    EXPECT_EQ(Cp850ToAnsi(oem), AnsiString(1, static_cast<char>(c.ansi)));
    if (c.ansi != '?') {
      EXPECT_EQ(AnsiToCp850(AnsiString(1, static_cast<char>(c.ansi))), oem);
    }
  }
  // 1252 characters that 850 lacks.
  EXPECT_EQ(AnsiToCp850("\x80\x8A\x93"), "???");
  // The same length both ways, even with unmappable characters.
  const AnsiString all = AllBytes();
  EXPECT_EQ(Cp850ToAnsi(all).size(), 256u);
  EXPECT_EQ(AnsiToCp850(all).size(), 256u);
  // Every character both code pages share survives the round trip.
  const AnsiString back = Cp850ToAnsi(AnsiToCp850(all));
  for (int b = 0; b < 256; ++b) {
    AnsiChar oem;
    if (WideCharToCp850(AnsiCharToWide(static_cast<char>(b)), oem)) {
      EXPECT_EQ(static_cast<unsigned char>(back[b]), b);
    }
  }
}

TEST(CodePages, GenericForms) {
  EXPECT_EQ(CodePageToWide(CP_850, "\x84"), u"\u00E4");
  EXPECT_EQ(CodePageToWide(CP_OEMCP, "\x84"), u"\u00E4");
  EXPECT_EQ(CodePageToWide(CP_ACP, "\x84"), u"\u201E");
  EXPECT_EQ(CodePageToWide(CP_UTF8, "\xC3\xA4"), u"\u00E4");
  EXPECT_EQ(WideToCodePage(CP_850, u"\u00E4\u20AC"), "\x84?");
  EXPECT_EQ(WideToCodePage(CP_1252, u"\u00E4\u20AC"), "\xE4\x80");
  EXPECT_EQ(WideToCodePage(CP_UTF8, u"\u00E4"), "\xC3\xA4");
}

TEST(CodePages, ByteByByteNarrowingTakesExactlyTheLatinTexts) {
  // Every length around the eight-character steps, with one character of each kind at every
  // position: the narrowing must agree with the code page's own conversion where it takes a
  // text, and refuse exactly the texts that hold a character outside 0x00..0x7F and 0xA0..0xFF
  // (NarrowLatinText also a NUL).
  const char16_t kinds[] = {u'a', 0x7F, 0xA0, 0xFF, 0x80, 0x9F, 0x100, 0x20AC, 0xFFFF, 0};
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at < std::max<std::size_t>(length, 1); ++at) {
      for (char16_t kind : kinds) {
        WideString wide(length, u'x');
        if (length > 0) wide[at] = kind;
        const bool latin = std::all_of(wide.begin(), wide.end(), [](char16_t c) {
          return c <= 0xFF && (c < 0x80 || c >= 0xA0);
        });
        const bool noNul = wide.find(char16_t(0)) == WideString::npos;
        SCOPED_TRACE(testing::Message()
                     << "length " << length << " at " << at << " char " << static_cast<int>(kind));
        AnsiString out;
        EXPECT_EQ(NarrowLatin(wide, out), latin);
        if (latin) {
          EXPECT_EQ(out, WideToAnsi(wide));
        }
        std::string text(length, '?');
        EXPECT_EQ(NarrowLatinText(wide, text.data()), latin && noNul);
        if (latin) {
          EXPECT_EQ(text, WideToAnsi(wide));
        }
      }
    }
  }
}
