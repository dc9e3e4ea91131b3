// The letter editor's context menu opened with a right click over a registered editor: its
// entries per caret situation (text, selection, link, read-only).
#include "lettereditor/controller/URVAPopupMenu.h"
#include "tests/lettereditor/support/HostedEditorFixture.h"

#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/support/UiInput.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

namespace {

class ContextMenuTest : public HostedEditorFixture {
protected:
  ContextMenuTest() : HostedEditorFixture({.Width = 500, .Height = 300}) {}
  void SetUp() override {
    HostedEditorFixture::SetUp();
    Register();
    TFontInfo link;
    link.Jump = true;
    const int linkNo = editor->Style()->AddTextStyle(link);
    editor->AddNL("Sehr geehrte Damen, siehe ", 0, 0);
    editor->AddNL("Preisliste", linkNo, -1, "https://example.com/preise");
    editor->Format();
    form->Show();
    ui_input::Click(editor, 5, 5);
  }
  // Right-clicks at a document position and reads the entries of the menu that opens
  // ("caption" or "caption (grey)").
  std::vector<std::string> RightClickAt(int position) {
    const TRect at = editor->PositionRect(position);
    std::vector<std::string> entries;
    for (const MenuEntry& e : ContextMenuAt(at.Left + 1, at.Top + 3))
      entries.push_back(e.Caption + (e.Enabled ? "" : " (grey)"));
    return entries;
  }
};

} // namespace

TEST_F(ContextMenuTest, EntriesFollowTheCaretSituation) {
  struct Case {
    const char* situation;
    bool readOnly;
    int selFrom, selTo; // item 0 offsets; equal: no selection
    int clickAt;        // document position
  };
  const Case cases[] = {
      {"text", false, 1, 1, 3},
      {"selection", false, 1, 5, 2},
      {"link", false, 1, 1, 30},
      {"read-only", true, 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    editor->SetReadOnly(c.readOnly);
    editor->SetSelectionBounds(0, c.selFrom, 0, c.selTo);
    services->Advance(100); // the library-mode refresh of the actions' states
    const std::vector<std::string> entries = RightClickAt(c.clickAt);
    ASSERT_FALSE(entries.empty());
    const auto has = [&](const std::string& prefix) {
      for (const std::string& e : entries)
        if (e.rfind(prefix, 0) == 0) return e;
      return std::string();
    };
    // Cut and paste only where the text can change; copy, select all and the link entry always.
    EXPECT_EQ(!has("Ausschnei").empty(), !c.readOnly);
    EXPECT_EQ(!has("E&inf").empty(), !c.readOnly);
    EXPECT_FALSE(has("&Kopieren").empty());
    EXPECT_FALSE(has("&Alles markieren").empty());
    EXPECT_NE(entries.back(), "-");
    // Copy is offered enabled only over a selection (a right click inside it keeps it).
    EXPECT_EQ(has("&Kopieren").find("(grey)") == std::string::npos, c.selFrom != c.selTo);
  }
}

TEST_F(ContextMenuTest, TheKeyboardOpensTheMenuAtTheCaret) {
  struct Case {
    const char* keys;
    int key;
    unsigned modifiers;
  };
  const Case cases[] = {{"Shift+F10", VK_F10, ui_input::Shift}, {"menu key", VK_APPS, 0}};
  int position = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    editor->SetSelectionBounds(0, position, 0, position);
    const TRect caret = editor->PositionRect(editor->TextCursor().position());
    TPoint opened{-1, -1};
    ui_hooks::MenuOpened = [&](HMENU, TWinControl* window) {
      opened = Point(window->Left(), window->Top());
      EndMenu();
    };
    ui_input::Key(editor, c.key, c.modifiers);
    ui_hooks::MenuOpened = nullptr;
    EXPECT_EQ(opened.X, editor->ClientToScreen(Point(caret.Left, caret.Bottom)).X);
    EXPECT_EQ(opened.Y, editor->ClientToScreen(Point(caret.Left, caret.Bottom)).Y);
    EXPECT_GT(caret.Left, 20); // not the corner
    position += 6;
  }
}
