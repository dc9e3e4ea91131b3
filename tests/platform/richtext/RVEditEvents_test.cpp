// What the letter editor asks of the editor, driven by real input: every character (Return
// included) reaches OnKeyPress before it goes in, and a link's target is found by its number.
#include "platform/richtext/RVEdit.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fixture with an empty, shown and focused editor, so typed keys go straight into it.
class EditEventsTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 420, 320);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 400, 280);
    form.Show();
    editor->SetFocus();
  }
  void TearDown() override { form.Hide(); }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRVEdit* editor = nullptr;
};

} // namespace

TEST_F(EditEventsTest, KeyPressSeesEachCharacterBeforeItGoesIn) {
  std::vector<std::pair<char, QString>> seen;
  // Records each key together with the text as it stood before that key took effect; setting the
  // key to 0 keeps it out of the text.
  editor->OnKeyPress = TKeyPressEvent(nullptr, [&](TObject*, char& key) {
    seen.emplace_back(key, editor->TextDocument()->toPlainText());
    if (key == 'x') key = 0; // swallowed: not typed
  });
  ui_input::Type(editor, "ax b\n");
  // Five calls, one per key including the swallowed 'x', so the swallowing happens after the
  // handler sees the key.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], std::make_pair('a', QString()));
  // The space sees only "a" because the 'x' before it was swallowed.
  EXPECT_EQ(seen[2], std::make_pair(' ', QString("a")));
  EXPECT_EQ(seen[4], std::make_pair('\r', QString("a b"))); // Return before the paragraph
  EXPECT_EQ(editor->TextDocument()->toPlainText(), QString("a b\n"));
}

// Link numbers count link items in document order: 0 is "Preise", 1 is "Kontakt", and 2 has no
// link.
TEST_F(EditEventsTest, JumpTargetsAreFoundByTheirNumber) {
  TRVStyle style(nullptr);
  TFontInfo link;
  link.Jump = true;
  const int l = style.AddTextStyle(link);
  editor->SetStyle(&style);
  editor->AddNL("Siehe ", 0, 0);
  editor->AddNL("Preise", l, -1, "https://example.com/preise");
  editor->AddNL(" und ", 0, -1);
  editor->AddNL("Kontakt", l, -1, "mailto:info@example.com");
  editor->Format();
  AnsiString target;
  ASSERT_TRUE(editor->GetJumpTarget(1, target));
  EXPECT_EQ(target, "mailto:info@example.com");
  ASSERT_TRUE(editor->GetJumpTarget(0, target));
  EXPECT_EQ(target, "https://example.com/preise");
  EXPECT_FALSE(editor->GetJumpTarget(2, target));
  // The style object is local to this test, so the editor is detached from it before it goes out
  // of scope.
  editor->SetStyle(nullptr);
}
