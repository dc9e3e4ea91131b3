// The edit mask compiler and the masked edit's text operations.
#include "common/IMaskTools.h"

#include <gtest/gtest.h>

namespace {

TCompiledMask Compile(const char* mask) {
  TCompiledMask compiled;
  CompileEditMask(mask, compiled);
  return compiled;
}

// Types the characters one by one at the end of the field, as a user does.
AnsiString Type(const TCompiledMask& mask, const AnsiString& keys) {
  int caret = 0;
  AnsiString text = MaskTemplate(mask, caret);
  for (char c : keys) {
    int selEnd = caret;
    InsertMasked(text, AnsiString(1, c), mask, selEnd, caret);
  }
  return text;
}

TEST(IMaskTools, CompilesPositions) {
  struct Case {
    const char* mask;
    const char* kinds; // i = optional input, I = required input, otherwise the literal
  } cases[] = {
      {"00!.00", "II.II"}, {"L{3}", "III"},        {"L{}", ""},          {"LLL", "III"},
      {"9a", "ii"},        {"0!(,.).0", "I.I"},    {"![ab#]c]", "ab]c"}, {"!#xy0", "xyI"},
      {"x y z", ""},       {"C(0123456789)", "I"}, {"<u>LLL", "III"},    {"c{2}!-", "ii-"},
  };
  for (const Case& c : cases) {
    const TCompiledMask mask = Compile(c.mask);
    AnsiString kinds;
    for (const TMaskPosition& p : mask.Positions)
      kinds += p.Kind == TMaskPosition::Literal ? char(p.Flags) : p.IsRequiredInput() ? 'I' : 'i';
    EXPECT_EQ(kinds, c.kinds) << c.mask;
  }
}

TEST(IMaskTools, TypingPastingAndTheExitCheck) {
  struct Case {
    const char* mask;
    const char* typed;
    const char* shown;
    bool fitsOnExit;
  } cases[] = {
      {"00!.00", "", "", false},      // no leading literal: the empty field shows nothing
      {"00!.00", "12", "12.", false}, // the literal follows at once
      {"00!.00", "1234", "12.34", true},
      {"00!.00", "123", "12.3", false}, // a required digit is missing
      {"00!.00", "1x2", "12.", false},  // a letter does not fit a digit
      {"<u>LLL", "ABC", "abc", true},
      {"<l>LLL", "abc", "ABC", true},
      {"<l/l>LLL", "abc", "abc", true},
      {"C(0123456789)", "x", "x", true},
      {"C(0123456789)", "5", "", false},
      {"C[xyz]", "y", "y", true},
      {"C[xyz]", "q", "", false},
      {"0!(,.).0", "1", "1.", false},
      {"0!(,.).0", "1,2", "1.2", true}, // the comma fits the alternatives, stored canonical
      {"!#(-0", "12", "(-1", true},     // leading literals are in the template
      {"9990", "7", "7", true},         // optional leading digits may stay empty
  };
  for (const Case& c : cases) {
    const TCompiledMask mask = Compile(c.mask);
    AnsiString text = Type(mask, c.typed);
    EXPECT_EQ(text, c.shown) << c.mask << " typing " << c.typed;
    EXPECT_EQ(MaskFitsOnExit(text, mask), c.fitsOnExit) << c.mask << " typing " << c.typed;
  }
}

TEST(IMaskTools, PasteInsertsWhatFits) {
  struct Case {
    const char* mask;
    const char* before;
    int selStart, selEnd;
    const char* pasted;
    const char* after;
    int caret;
  } cases[] = {
      {"000", "", 0, 0, "12345", "123", 3},       {"0!(,.).0", "", 0, 0, "1,2", "1.2", 3},
      {"00!.00", "12.34", 0, 1, "9", "92.34", 1}, // replaces the selection
      {"00!.00", "12.34", 0, 2, "9", "12.34", 0}, // "9.34" does not fit: nothing is lost
      {"LLL", "ab", 2, 2, "1", "ab", 2},          // nothing fits: the text stays
  };
  for (const Case& c : cases) {
    const TCompiledMask mask = Compile(c.mask);
    AnsiString text = c.before;
    int caret = c.selStart, selEnd = c.selEnd;
    InsertMasked(text, c.pasted, mask, selEnd, caret);
    EXPECT_EQ(text, c.after) << c.mask << " " << c.pasted;
    EXPECT_EQ(caret, c.caret) << c.mask << " " << c.pasted;
  }
}

TEST(IMaskTools, DeletingAndBackspace) {
  const TCompiledMask mask = Compile("00!.00");
  AnsiString text = "12.34";
  EXPECT_EQ(DeleteMasked(text, mask, 3, 5), 3);
  EXPECT_EQ(text, "12.");
  // Backspace right after a literal takes the literal and the digit before it.
  int caret = 3;
  BackspaceMasked(text, mask, caret);
  EXPECT_EQ(text, "1");
  EXPECT_EQ(caret, 1);
  BackspaceMasked(text, mask, caret);
  EXPECT_EQ(text, "");
  EXPECT_EQ(caret, 0);
  BackspaceMasked(text, mask, caret); // nothing before the caret
  EXPECT_EQ(text, "");
  // Deleting in the middle drops characters until the rest fits.
  text = "12.34";
  DeleteMasked(text, mask, 0, 1);
  EXPECT_EQ(text, "34");
}

TEST(IMaskTools, MalformedMasksCompileWithoutHarm) {
  for (const char* mask : {"!", "![", "!(ab", "0[", "0{", "0{99999999}", "<ul", "#", "C(#"}) {
    TCompiledMask compiled = Compile(mask);
    EXPECT_LE(compiled.Count(), 0x7FFF) << mask;
    AnsiString text = "abc";
    int end = 0;
    MatchMask(text, compiled, end, true);
  }
}

} // namespace
