// The plain declaration reader must give every text it accepts exactly the meaning the
// tokenizing reader gives it: checked over every declaration the binding modules register and
// over texts at the edge of the plain shape.
#include "script/bindings/fs_iguiunits.h"
#include "script/fs_iclasses.h"
#include "script/fs_itypes.h"
#include "tests/script/ScriptRunSupport.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DeclarationReadersTest : public ::testing::Test {
protected:
  void SetUp() override { UseScriptGuiUnits(); }
  // Initialized during construction, so the test platform services are installed before SetUp
  // registers the GUI units; the Installed value is kept for the fixture's lifetime.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};

// Compares two parse results of one text field by field: the declaration's name, type code, type
// text and PassesSource, then each parameter's name, type, MayOmit, ByReference and default value,
// by position.
void ExpectSameMeaning(const TfsCustomVariable& plain, const TfsCustomVariable& tokenized) {
  EXPECT_EQ(plain.ItemName(), tokenized.ItemName());
  EXPECT_EQ(plain.TypeCode, tokenized.TypeCode);
  EXPECT_EQ(plain.TypeText, tokenized.TypeText);
  EXPECT_EQ(plain.PassesSource, tokenized.PassesSource);
  // ASSERT leaves only this helper, so differing counts end the comparison before ParamAt is asked
  // for an index the shorter list lacks; the calling test goes on with its next text.
  ASSERT_EQ(plain.ParamCount(), tokenized.ParamCount());
  for (int i = 0; i < plain.ParamCount(); ++i) {
    SCOPED_TRACE(i);
    const TfsParamItem* a = plain.ParamAt(i);
    const TfsParamItem* b = tokenized.ParamAt(i);
    EXPECT_EQ(a->ItemName(), b->ItemName());
    EXPECT_EQ(a->TypeCode, b->TypeCode);
    EXPECT_EQ(a->TypeText, b->TypeText);
    EXPECT_EQ(a->MayOmit, b->MayOmit);
    EXPECT_EQ(a->ByReference, b->ByReference);
    // Defaults are compared in two steps: whether each side has one, then the values only when
    // both do, so a default present on one side alone is reported once instead of as a value
    // mismatch.
    EXPECT_EQ(a->DefaultArg.IsNull(), b->DefaultArg.IsNull());
    if (!a->DefaultArg.IsNull() && !b->DefaultArg.IsNull()) {
      EXPECT_EQ(a->DefaultArg, b->DefaultArg);
    }
  }
}

// Every declaration text the global script holds: its functions and its classes' members.
std::vector<AnsiString> RegisteredDeclarations(const TfsScript& script) {
  std::vector<AnsiString> texts;
  const TfsItemTable& items = script.ItemTable();
  for (int i = 0; i < items.Count(); ++i) {
    // A table item may be a method of its own or a bound class; for a class only the members that
    // are method helpers give a declaration text.
    if (const auto* method = dynamic_cast<const TfsMethodHelper*>(items.At(i).Object))
      texts.push_back(method->DeclText);
    if (const auto* bound = dynamic_cast<const TfsClassVariable*>(items.At(i).Object))
      for (const auto& member : bound->MemberList())
        if (const auto* method = dynamic_cast<const TfsMethodHelper*>(member.get()))
          texts.push_back(method->DeclText);
  }
  return texts;
}

// Both readers run on each registered text; the tokenized result is dereferenced without a check,
// so the test relies on the tokenizing reader returning an object for every one.
TEST_F(DeclarationReadersTest, EveryRegisteredDeclarationMeansTheSameThroughBothReaders) {
  TfsScript* global = GlobalScriptUnit();
  const std::vector<AnsiString> texts = RegisteredDeclarations(*global);
  // An empty list would let the loop pass without comparing anything, so the registration itself
  // is checked first.
  ASSERT_FALSE(texts.empty());
  std::vector<AnsiString> refused;
  for (const AnsiString& text : texts) {
    SCOPED_TRACE(text);
    std::unique_ptr<TfsCustomVariable> tokenized = ParseTokenizedDeclaration(text, global);
    std::unique_ptr<TfsCustomVariable> plain = ParsePlainDeclaration(text, global);
    // A null result is the plain reader declining the text, not a failure; such texts are only
    // collected for the check below.
    if (plain == nullptr)
      refused.push_back(text);
    else
      ExpectSameMeaning(*plain, *tokenized);
  }
  // What the plain reader leaves to the tokenizer must be beyond its shape (a default value).
  for (const AnsiString& text : refused)
    EXPECT_NE(text.find('='), AnsiString::npos) << text;
}

// Every case, declined or not, must mean through ParseDeclaration what it means through the
// tokenizer, so a text the plain reader declines, such as one with a default value, still reaches
// the same result.
TEST_F(DeclarationReadersTest, EdgeTextsAreReadAlikeOrLeftToTheTokenizer) {
  TfsScript* global = GlobalScriptUnit();
  struct Case {
    const char* text;
    bool plain; // whether the plain reader takes it
  };
  // Accepted texts differ in letter case, blanks, tabs, CR LF, empty parentheses and a trailing
  // semicolon; declined ones include extra or trailing text, a function without a result type,
  // malformed or unclosed parameter lists and the empty text.
  const Case cases[] = {
      {"Procedure  Move2MultiMon(AForm: TForm)", true},
      {"function F(A,B:Integer;var C:String; const D: TObject):Boolean", true},
      {"macrofunction Show(e: String): String", true},
      {"PROCEDURE p ( a , b : integer ) ", true},
      {"function Pi: Extended", true},
      {"function F(): Integer", true},
      {"procedure P\t(\r\n  VAR A: Integer)\r\n", true},
      {"procedure Q", true},
      {"procedure Q;", true},
      {"function ReadString(const Section, Ident, Default: String): String;", true},
      {"procedure P(A: Integer);;", false},
      {"function F: Integer; x", false},
      {"procedure Inc(var i: Integer; incr: Integer = 1)", false},
      {"function F(a: Integer)", false},
      {"function F", false},
      {"procedure P(A: Integer) trailing", false},
      {"procedure P(A: Integer): Integer", false},
      {"procedure P(A: Integer;)", false},
      {"procedure P(A; B: Integer)", false},
      {"procedure P(out A: Integer)", false},
      {"procedure P(var: Integer)", false},
      {"procedure P(A: array of Integer)", false},
      {"procedure P(A: Integer { note })", false},
      {"procedure Größe(A: Integer)", false},
      {"constructor Create(AOwner: TComponent)", false},
      {"macro function M: Integer", false},
      {"procedure X(a: Integer; b c; ; d", false},
      {"procedure Y(", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<TfsCustomVariable> plain = ParsePlainDeclaration(c.text, global);
    // The acceptance must match the case's flag in both directions.
    EXPECT_EQ(plain != nullptr, c.plain);
    std::unique_ptr<TfsCustomVariable> tokenized = ParseTokenizedDeclaration(c.text, global);
    ExpectSameMeaning(*ParseDeclaration(c.text, global), *tokenized);
    if (plain) ExpectSameMeaning(*plain, *tokenized);
  }
}

} // namespace
