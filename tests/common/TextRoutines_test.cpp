/*
 * Table-driven checks of the text helpers: find-and-replace that ignores ASCII case, conversion
 * between CRLF and a break tag, the exact "1" test, and float parsing under the current format
 * settings. The parser yields zero for any text it cannot read whole. Each case list pairs an
 * input with its expected result.
 */
#include "common/TextRoutines.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

TEST(TextRoutines, ReplaceAllText) {
  struct Case {
    std::string text, find, repl, expected;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},             // no overlap
      {"abc", "", "x", "abc"},              // empty find
      {"", "a", "x", ""},                   // empty text
      {"aXa", "a", "aa", "aaXaa"},          // replaced text is not scanned again
      {"xXxX", "x", "abc", "abcabcabcabc"}, // longer replacement, ASCII case ignored
      {Utf8ToAnsi("Ärger ärger"), Utf8ToAnsi("ärger"), "X", Utf8ToAnsi("Ärger X")}, // umlauts exact
      {std::string("ab\0cd", 5), "b", "X", "aX"}, // a NUL ends the text
      {"a<BR>b", "<br>", "", "ab"},
  };
  for (const Case& c : cases) {
    // Copied into an AnsiString because ReplaceAllText changes its argument in place.
    AnsiString text = c.text;
    ReplaceAllText(text, c.find, c.repl);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.find;
  }
}

TEST(TextRoutines, LineBreakCoding) {
  EXPECT_EQ(BrToLineBreaks("a<BR>b<br>c<Br>", "<br>"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(LineBreaksToBr("a\r\nb\nc\rd", "<br>"), "a<br>b\nc\rd"); // lone LF and CR stay
  EXPECT_EQ(BrToLineBreaks(LineBreaksToBr("x\r\ny", "<br>"), "<br>"), "x\r\ny");
}

TEST(TextRoutines, IsOneTextAndStrToFloatOrZero) {
  EXPECT_TRUE(IsOneText("1"));
  for (const char* text : {" 1", "01", "1.0", "", "true"})
    EXPECT_FALSE(IsOneText(text)) << text;

  FormatSettingsGuard guard;
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  // With a decimal comma and a thousands dot, "1.000,5" still gives 0, so thousands separators are
  // not accepted. "12.5" fails because the dot is not the decimal separator.
  struct Case {
    const char* text;
    double expected;
  } cases[] = {{"12,5", 12.5}, {" -1,5E2 ", -150}, {"12.5", 0}, {"1.000,5", 0},
               {"abc", 0},     {"12a", 0},         {"", 0},     {"1e99999", 0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StrToFloatOrZero(c.text), c.expected) << c.text;
  // Switching back to a dot makes the same "12.5" parse, so the separator is read on each call.
  FormatSettings().DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(StrToFloatOrZero("12.5"), 12.5);
}
