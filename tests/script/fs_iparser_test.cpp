/*
 * Exercises TfsParser, the character-level reader beneath the grammar walker: blank and comment
 * skipping, line:column reporting, words and keywords, numbers, strings, raw text, and line ends
 * as tokens. Each test loads text through On, sets options such as hex sequence, quotes or comment
 * markers, then reads tokens one after another and checks both the token and where reading
 * stopped. Positions are 1-based offsets into the text.
 */
#include "script/fs_iparser.h"

#include <gtest/gtest.h>

namespace {

// Builds a parser already loaded with text. Tests reassign p from it to restart on new text.
TfsParser On(const std::string& text) {
  TfsParser p;
  p.SetSourceText(text);
  return p;
}

TEST(FsParser, SkipsBlanksAndAllCommentKindsAndTracksLineAndColumn) {
  TfsParser p = On("  {brace} (* paren *) // line\r\nx");
  EXPECT_EQ(p.ReadWord(), "x");
  EXPECT_EQ(p.PositionText(), "2:2");

  p = On("ab\ncd");
  EXPECT_EQ(p.PositionText(), "1:1");
  p.SetPosition(4);
  EXPECT_EQ(p.PositionText(), "2:1");
  p.SetPosition(3); // the line feed belongs to the line it ends
  EXPECT_EQ(p.PositionText(), "1:3");
  EXPECT_EQ(p.LineColToOffset(2, 2), 5);
  EXPECT_EQ(p.LineColToOffset(1, 3), -1);
  EXPECT_EQ(p.LineColToOffset(1, 0), -1);

  // "(*)" does not close itself; block comments do not nest.
  p = On("(*) still *) {a {b} c");
  // "(*)" opens a comment that runs to the next "*)". The inner "{b}" ends the brace comment
  // early, which leaves only c to read.
  EXPECT_EQ(p.ReadWord(), "c");
  // An unterminated block comment runs to the end.
  p = On("{ open");
  EXPECT_EQ(p.ReadWord(), "");
  // A marker in the last character of the text is not a comment.
  p = On("x {");
  EXPECT_EQ(p.ReadWord(), "x");
  p.SkipBlanks();
  EXPECT_EQ(p.ReadPunctuation(), "{");
}

TEST(FsParser, WordsIdentifiersAndKeywords) {
  TfsParser p = On("_a1 b");
  EXPECT_EQ(p.ReadWord(), "_a1");
  EXPECT_EQ(p.ReadWord(), "b");
  // A word cannot start with a digit, so nothing is read.
  EXPECT_EQ(On("1a").ReadWord(), "");

  p = On("BEGIN");
  p.AddKeyword("begin");
  EXPECT_TRUE(p.IsKeyword("Begin"));
  // ReadIdentifier refuses a keyword and leaves the position at 1, while ReadWord reads the same
  // text regardless.
  EXPECT_EQ(p.ReadIdentifier(), "");
  EXPECT_EQ(p.Position(), 1);
  EXPECT_EQ(p.ReadWord(), "BEGIN");
  p.SetCaseSensitive(true);
  EXPECT_FALSE(p.IsKeyword("BEGIN"));
  EXPECT_TRUE(p.IsKeyword("begin"));
  p.SetPosition(1);
  // Once case-sensitive, "BEGIN" no longer matches the keyword "begin" and is read as an
  // identifier.
  EXPECT_EQ(p.ReadIdentifier(), "BEGIN");

  // ResetDefaults clears the keywords but keeps the case mode and the second line comment.
  p.SetCommentLine2("rem");
  p.ResetDefaults();
  EXPECT_TRUE(p.CaseSensitive());
  EXPECT_EQ(p.CommentLine2(), "rem");
  EXPECT_FALSE(p.IsKeyword("begin"));

  p = On("a.b");
  p.SetIdentChars("ab.");
  EXPECT_EQ(p.ReadWord(), "a.b");
}

TEST(FsParser, KeywordListIsSortedWithoutDuplicates) {
  TfsParser p;
  for (const char* word : {"then", "begin", "End", "BEGIN", "case"})
    p.AddKeyword(word);
  // A duplicate is detected without regard to case and the first spelling wins, so "BEGIN" is
  // dropped and "End" keeps its case. The order is sorted ignoring case.
  EXPECT_EQ(p.Keywords(), (std::vector<AnsiString>{"begin", "case", "End", "then"}));
  p.ClearKeywords();
  EXPECT_TRUE(p.Keywords().empty());
}

TEST(FsParser, Numbers) {
  struct Case {
    const char* hex;
    const char* text;
    const char* token;
    const char* rest; // the word or punctuation that follows
  } cases[] = {
      {"$", "12 x", "12", "x"},
      {"$", "$ff x", "$ff", "x"},
      {"$", "1..5", "1", "."},
      {"$", "1.5e x", "1.5", "e"},
      {"$", "1.5e+3 x", "1.5e+3", "x"},
      {"$", "2E5 x", "2E5", "x"},
      {"$", "$ x", "", "$"},
      {"0x", "0x1F x", "$1F", "x"},
      {"0x", "0X1F", "0", "X1F"},
      {"0x", "0xg", "", ""},
      {"$", "a", "", "a"},
  };
  for (const Case& c : cases) {
    TfsParser p = On(c.text);
    p.SetHexSequence(c.hex);
    EXPECT_EQ(p.ReadNumber(), c.token) << c.text;
    // The following token is looked for as a word, then as punctuation, then as a number.
    AnsiString rest = p.ReadWord();
    if (rest.empty()) {
      p.SkipBlanks();
      rest = p.ReadPunctuation();
    }
    if (rest.empty()) rest = p.ReadNumber();
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST(FsParser, Strings) {
  struct Case {
    const char* quotes;
    const char* text;
    const char* token;
    int position; // after the call
  } cases[] = {
      {"'", "'a'b", "'a'", 4},
      {"'", "'it''s'#13#10'ok'", "'it's\r\nok'", 18},
      {"'", "#$41#66", "'AB'", 8},
      {"'", "'abc\r\n'", "", 1},
      {"'", "'a'#13'b\r\n", "'a\r'", 7},
      {"'", "'tab\there'", "'tab\there'", 11},
      {"'", "#x", "", 1},
      {"\"", R"("a\"b")", "'a\"b'", 7},
      {"\"", R"("\x41\x\n\r\\")", "'A\n\r\\'", 15},
      {"\"", R"("it's")", "'it's'", 7},
  };
  for (const Case& c : cases) {
    TfsParser p = On(c.text);
    p.SetStringQuotes(c.quotes);
    EXPECT_EQ(p.ReadString(), c.token) << c.text;
    EXPECT_EQ(p.Position(), c.position) << c.text;
  }
}

TEST(FsParser, RawTextLineEndsAndContinuation) {
  TfsParser p = On("Customer.Name>rest");
  // Raw text stops before the closing ">" and leaves it unread.
  EXPECT_EQ(p.ReadRawText(), "Customer.Name");
  EXPECT_EQ(p.ReadPunctuation(), ">");
  p = On("a<b>[c] '>' \">\"]>x");
  // Nested angle brackets, square brackets and a ">" inside either kind of quote do not end the
  // raw text.
  EXPECT_EQ(p.ReadRawText(), "a<b>[c] '>' \">\"");

  // With line ends as tokens only CR stops being a blank.
  p = On("a \r\n\r\nb\nc");
  p.SetSkipEOL(false);
  EXPECT_EQ(p.ReadWord(), "a");
  // One ReadLineEnd consumes both CRLF pairs. After b, a lone LF is skipped as a blank, so no line
  // end is seen.
  EXPECT_TRUE(p.ReadLineEnd());
  EXPECT_EQ(p.ReadWord(), "b");
  EXPECT_FALSE(p.ReadLineEnd());
  EXPECT_EQ(p.ReadWord(), "c");

  // A continuation character joins two lines.
  p = On("a _\r\nb\r\n");
  p.SetSkipEOL(false);
  p.SetSkipChar("_");
  EXPECT_EQ(p.ReadWord(), "a");
  // "_" before the line break joins the lines, so no line end follows a. The CRLF after b is still
  // reported.
  EXPECT_FALSE(p.ReadLineEnd());
  EXPECT_EQ(p.ReadWord(), "b");
  EXPECT_TRUE(p.ReadLineEnd());
}

TEST(FsParser, WordLikeLineCommentNeedsAWordBoundaryAndKeepsTheLineEnd) {
  TfsParser p = On("remainder rem note\r\nx REM");
  p.SetSkipEOL(false);
  p.SetCommentLine2("rem");
  // "rem" inside "remainder" is not a comment because the marker must stand as a word of its own.
  EXPECT_EQ(p.ReadWord(), "remainder");
  EXPECT_TRUE(p.ReadLineEnd()); // the comment stops before the CR
  EXPECT_EQ(p.ReadWord(), "x");
  EXPECT_EQ(p.ReadWord(), "REM"); // markers compare case-sensitively
}

} // namespace
