// Completion proposals from the engine's own declarations: the global unit's names, a script's
// variables and a compiled script's procedures, and the members of the class a dotted
// designator resolves to (ancestors included).
#include "script/fs_iinterpreter.h"
#include "script/fs_iproposals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ProposalsTest : public ::testing::Test {
protected:
  void SetUp() override {
    script.ParentScript = GlobalScriptUnit();
    script.DeclareScriptVariable("Prices", "TStringList", Variant(0));
    script.DeclareScriptVariable("Amount", "Integer", Variant(0));
  }
  std::vector<AnsiString> Proposals(const AnsiString& designator) {
    TStringList list;
    ScriptProposals(&script, designator, &list);
    std::vector<AnsiString> names;
    for (int i = 0; i < list.Count(); ++i)
      names.push_back(list[i]);
    return names;
  }
  static bool Has(const std::vector<AnsiString>& names, const char* name) {
    return std::find(names.begin(), names.end(), AnsiString(name)) != names.end();
  }
  TfsScript script{nullptr};
};

TEST_F(ProposalsTest, MembersOfTheDesignatorsClassWithItsAncestors) {
  struct Case {
    const char* Designator;
    std::vector<const char*> Present, Absent;
  } cases[] = {
      // A variable: its type's members, the ancestors' too (TStrings.Add, TObject.Free).
      {"Prices", {"Sort", "Sorted", "Add", "Count", "Text", "Free"}, {"Prices", "Amount"}},
      // A class name: the class itself, its constructor included.
      {"TStringList", {"Create", "Sort", "Add"}, {}},
      // Letter case does not count; a property's type leads on.
      {"prices.text", {}, {"Add"}},
      // Names that resolve to no class propose nothing.
      {"Amount", {}, {"Add"}},
      {"Nothing", {}, {"Add"}},
      {"Prices.Nothing", {}, {"Add"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Designator);
    const std::vector<AnsiString> names = Proposals(c.Designator);
    for (const char* name : c.Present)
      EXPECT_TRUE(Has(names, name)) << name;
    for (const char* name : c.Absent)
      EXPECT_FALSE(Has(names, name)) << name;
    for (const AnsiString& name : names)
      EXPECT_EQ(name.find('.'), AnsiString::npos) << name; // no internal accessors
  }
}

TEST_F(ProposalsTest, NamesTheScriptKnows) {
  script.Lines()->SetText("procedure Round2; begin end;\r\nbegin end.");
  ASSERT_TRUE(script.CompileSource()) << script.CompileErrorText;
  const std::vector<AnsiString> names = Proposals("");
  for (const char* name : {"Prices", "Amount", "Round2", "IntToStr", "TStringList", "Integer"})
    EXPECT_TRUE(Has(names, name)) << name;
}

} // namespace
