// The source editor proposes what the script engine declares: a "." typed after a variable
// lists the members of its class, and the chosen one is written into the script.
#include "platform/ui/Forms.h"
#include "platform/ui/ScriptEdits.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_iproposals.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ScriptMemoProposals, DotListsTheMembersTheEngineDeclares) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TfsScript script(nullptr);
  script.ParentScript = GlobalScriptUnit();
  script.DeclareScriptVariable("Prices", "TStringList", Variant(0));
  TForm form(nullptr);
  form.SetBounds(100, 100, 400, 300);
  auto* memo = new TScriptMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(10, 10, 360, 240);
  memo->OnProposals = TScriptProposalsEvent(
      &script, [&](TObject*, const AnsiString& designator, TStrings* proposals) {
        ScriptProposals(&script, designator, proposals);
      });
  form.Show();
  memo->SetFocus();

  ui_input::Type(memo, "Prices.");
  ASSERT_TRUE(memo->ProposalsShowing());
  const std::vector<AnsiString> items = memo->ProposalItems();
  for (const char* name : {"Add", "Sort", "Sorted", "Count", "Free"})
    EXPECT_NE(std::find(items.begin(), items.end(), AnsiString(name)), items.end()) << name;
  ui_input::Type(memo, "sorte");
  ui_input::Key(memo, VK_RETURN);
  EXPECT_EQ(memo->Text(), "Prices.Sorted");
  // Ctrl+Space proposes the script's names and the keywords for the word being typed.
  ui_input::Type(memo, "\nPri");
  ui_input::Key(memo, VK_SPACE, ui_input::Ctrl);
  ASSERT_TRUE(memo->ProposalsShowing());
  ui_input::Key(memo, VK_RETURN);
  EXPECT_EQ(memo->Lines()->Strings(1), "Prices");
  form.Hide();
}

} // namespace
