// Actions and action lists: clients that follow their action, clicks and shortcuts that execute
// it, the target chain of the focused control, and the idle update with its switch.
#include "platform/ui/ActnList.h"

#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

// An action that serves edit boxes as its targets, as the editor actions serve editors.
class TEditTargetAction : public TAction {
public:
  using TAction::TAction;
  // Only edit boxes are accepted; the casts in UpdateTarget and ExecuteTarget assume their target
  // passed this check.
  bool HandlesTarget(TObject* target) override { return dynamic_cast<TEdit*>(target) != nullptr; }
  void UpdateTarget(TObject* target) override {
    // The action is enabled only while the edit holds text, so an empty box leaves it disabled and
    // its shortcut has no effect.
    SetEnabled(!static_cast<TEdit*>(target)->Text().empty());
  }
  // Writing "ok" lets a test see that execution reached the edit as its target.
  void ExecuteTarget(TObject* target) override { static_cast<TEdit*>(target)->SetText("ok"); }
};

// Each test starts with a shown form and a focused edit box, plus one action in a list that
// carries a caption, a two-part hint, the Ctrl+B shortcut and the bold image; every execution of
// that action adds one to executed.
class ActnListTest : public ::testing::Test {
protected:
  ActnListTest() {
    form.SetBounds(100, 100, 400, 240);
    edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(8, 60, 120, 21);
    list = new TActionList(&form);
    action = new TAction(&form);
    action->SetActionList(list);
    action->SetCaption("&Fett");
    action->SetHint("Fett|Formatiert fett");
    action->SetShortCut(ShortCut('B', {ssCtrl}));
    action->SetImageIndex(tiBold);
    // The counter lets tests compare executions against the clicks and keys they send.
    action->OnExecute = TNotifyEvent(nullptr, [this](TObject*) { ++executed; });
    form.Show();
    // The focused edit receives the keys in the shortcut tests and is the control the target chain
    // starts from.
    edit->SetFocus();
  }
  ~ActnListTest() override {
    // SetActionIdleUpdate is a free function, so a test that switches the idle update off would
    // otherwise leave it off for later tests.
    SetActionIdleUpdate(true);
    form.Hide();
  }

  // Declared first, the services are constructed before the form and destroyed after it.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TEdit* edit = nullptr;
  TActionList* list = nullptr;
  TAction* action = nullptr;
  int executed = 0;
};

TEST_F(ActnListTest, ClientsFollowTheirActionAndClicksExecuteIt) {
  auto* item = new TMenuItem(&form);
  item->SetAction(action);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(0, 0, 300, 30);
  auto* tool = new TToolButton(&form);
  tool->SetParent(bar);
  tool->SetStyle(tbsCheck);
  tool->SetAction(action);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(8, 100, 80, 25);
  button->SetAction(action);

  // Bound clients copy caption, shortcut, image and hint from the action.
  EXPECT_EQ(item->Caption(), "&Fett");
  EXPECT_EQ(item->ShortCut(), ShortCut('B', {ssCtrl}));
  EXPECT_EQ(item->ImageIndex(), tiBold);
  EXPECT_EQ(tool->ImageIndex(), tiBold);
  EXPECT_EQ(tool->Hint(), "Fett|Formatiert fett");
  EXPECT_EQ(button->Caption(), "&Fett");

  // The checked state shows as the item's check mark and, because of its check style, as the tool
  // button being down.
  action->SetChecked(true);
  action->SetEnabled(false);
  EXPECT_TRUE(item->Checked());
  EXPECT_TRUE(tool->Down());
  EXPECT_FALSE(item->Enabled());
  EXPECT_FALSE(tool->Enabled());
  EXPECT_FALSE(button->Enabled());
  action->SetEnabled(true);
  action->SetCaption("&Kursiv");
  EXPECT_EQ(button->Caption(), "&Kursiv");

  // A menu click, a tool button click and a button click each execute the action once, giving 3.
  item->Click();
  ui_input::Click(bar, tool->Left() + 5, tool->Top() + 5);
  ui_input::Click(button, 10, 10);
  EXPECT_EQ(executed, 3);
  // A client's own click handler wins over the action's.
  int own = 0;
  button->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++own; });
  // Only the button's own handler runs, so executed stays at 3.
  ui_input::Click(button, 10, 10);
  EXPECT_EQ(own, 1);
  EXPECT_EQ(executed, 3);

  // The action's end leaves the clients alone, without their action.
  delete action;
  // Deleting the action clears it from each client, so the later click must not reach freed
  // memory.
  EXPECT_EQ(item->Action(), nullptr);
  EXPECT_EQ(tool->Action(), nullptr);
  EXPECT_EQ(button->Action(), nullptr);
  item->Click();
}

TEST_F(ActnListTest, ShortcutsWorkWhileAControlOfTheFormHasTheFocus) {
  ui_input::Key(edit, 'B', ui_input::Ctrl);
  EXPECT_EQ(executed, 1);
  // With the action disabled, the second Ctrl+B must not execute it, and executed stays at 1.
  action->SetEnabled(false);
  action->SetDisableIfNoHandler(false);
  action->OnUpdate = TNotifyEvent(nullptr, [](TObject*) {});
  ui_input::Key(edit, 'B', ui_input::Ctrl);
  EXPECT_EQ(executed, 1);
  // A list on another form does not take the keys of this one.
  TForm other(nullptr);
  auto* otherList = new TActionList(&other);
  auto* foreign = new TAction(&other);
  foreign->SetActionList(otherList);
  foreign->SetShortCut(ShortCut('K', {ssCtrl}));
  int foreignRuns = 0;
  foreign->OnExecute = TNotifyEvent(nullptr, [&](TObject*) { ++foreignRuns; });
  // The foreign action's list belongs to a form that was never shown, so Ctrl+K sent to this edit
  // leaves foreignRuns at 0.
  ui_input::Key(edit, 'K', ui_input::Ctrl);
  EXPECT_EQ(foreignRuns, 0);
}

TEST_F(ActnListTest, WithoutHandlersTheFocusedControlIsTheTarget) {
  auto* target = new TEditTargetAction(&form);
  target->SetActionList(list);
  target->SetShortCut(ShortCut('T', {ssCtrl}));
  // An empty edit box disables the action in its update; the shortcut does nothing then.
  ui_input::Key(edit, 'T', ui_input::Ctrl);
  EXPECT_FALSE(target->Enabled());
  EXPECT_EQ(edit->Text(), "");
  edit->SetText("x");
  // After "x" is entered, the update enables the action and ExecuteTarget replaces the text with
  // "ok".
  ui_input::Key(edit, 'T', ui_input::Ctrl);
  EXPECT_EQ(edit->Text(), "ok");
  // A plain action nobody serves turns itself off.
  auto* orphan = new TAction(&form);
  orphan->SetActionList(list);
  // With no handler and no control serving it, Update returns false and the action disables
  // itself.
  EXPECT_FALSE(orphan->Update());
  EXPECT_FALSE(orphan->Enabled());
}

TEST_F(ActnListTest, TheIdleUpdateRunsUnlessSwitchedOff) {
  int updates = 0;
  action->OnUpdate = TNotifyEvent(nullptr, [&](TObject*) { ++updates; });
  Application()->ProcessMessages();
  EXPECT_GT(updates, 0);
  SetActionIdleUpdate(false);
  const int before = updates;
  Application()->ProcessMessages();
  EXPECT_EQ(updates, before);
  // Opening a popup menu updates the actions of its items all the same.
  auto* menu = new TPopupMenu(&form);
  auto* item = new TMenuItem(&form);
  item->SetAction(action);
  menu->Items()->Add(item);
  // The hook closes the menu as soon as it opens so that Popup returns; it is reset right
  // afterwards.
  ui_hooks::MenuOpened = [](HMENU, TWinControl*) { EndMenu(); };
  menu->Popup(120, 120);
  ui_hooks::MenuOpened = nullptr;
  // Opening the menu runs exactly one update, even with the idle update switched off.
  EXPECT_EQ(updates, before + 1);
}

TEST_F(ActnListTest, ToolbarImagesHaveANormalAndADisabledLook) {
  TImageList normal(nullptr), disabled(nullptr);
  FillToolbarImages(&normal, &disabled);
  ASSERT_EQ(normal.Count(), tiToolbarImageCount);
  ASSERT_EQ(disabled.Count(), tiToolbarImageCount);
  for (int i = 0; i < tiToolbarImageCount; ++i) {
    TBitmap a, b;
    normal.GetBitmap(i, &a);
    disabled.GetBitmap(i, &b);
    int drawn = 0, coloured = 0, differing = 0;
    // Only the top-left 16 by 16 pixels of each image are compared.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const TColor p = a.Canvas()->Pixels(x, y), q = b.Canvas()->Pixels(x, y);
        if (p != clWhite) ++drawn;
        // Red is the low byte, then green, then blue; for example 0x808080 gives equal channels
        // and counts as grey, while 0x0000FF counts as coloured.
        const int r = q & 0xFF, g = (q >> 8) & 0xFF, bl = (q >> 16) & 0xFF;
        if (r != g || g != bl) ++coloured;
        if (p != q) ++differing;
      }
    // More than 8 non-white pixels show that the normal image is drawn; the disabled image must be
    // all grey and must differ from the normal one.
    EXPECT_GT(drawn, 8) << i;
    EXPECT_EQ(coloured, 0) << i;
    EXPECT_GT(differing, 0) << i;
  }
}

} // namespace

namespace {

TEST(ClipboardFormatsTest, FormatsByNumberMapOntoQtsClipboard) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TClipboard* clipboard = Clipboard();
  const unsigned rtf = RegisterClipboardFormat("Rich Text Format");
  const unsigned html = RegisterClipboardFormat("HTML Format");
  const unsigned own = RegisterClipboardFormat("Eigenes Format");
  // Format names are matched without regard to case, so the same number comes back.
  EXPECT_EQ(RegisterClipboardFormat("rich text format"), rtf);
  EXPECT_GE(own, 0xC000u);
  EXPECT_EQ(ClipboardFormatMimeType(rtf), "text/rtf");
  EXPECT_EQ(ClipboardFormatMimeType(html), "text/html");

  // The literal is split so that the "e" is not read as another hex digit of the escape before it.
  clipboard->SetFormats({{CF_TEXT, "Gr\xFC\xDF"
                                   "e"},
                         {rtf, "{\\rtf1 x}"},
                         {own, AnsiString("\0\1", 2)}});
  EXPECT_TRUE(clipboard->HasFormat(CF_TEXT));
  // Plain text set as CF_TEXT is also reported as CF_UNICODETEXT, and the AsTextW check below
  // reads it back as a wide string.
  EXPECT_TRUE(clipboard->HasFormat(CF_UNICODETEXT));
  EXPECT_TRUE(clipboard->HasFormat(rtf));
  EXPECT_TRUE(clipboard->HasFormat(own));
  EXPECT_FALSE(clipboard->HasFormat(html));
  EXPECT_FALSE(clipboard->HasFormat(CF_BITMAP));
  EXPECT_FALSE(clipboard->HasFormat(CF_HDROP));
  EXPECT_EQ(clipboard->AsText(), "Gr\xFC\xDF"
                                 "e");
  EXPECT_EQ(clipboard->AsTextW(), u"Grüße");
  EXPECT_EQ(clipboard->GetBytes(rtf), "{\\rtf1 x}");
  EXPECT_EQ(clipboard->GetBytes(own), AnsiString("\0\1", 2));

  clipboard->SetFiles({"/tmp/a.txt", "/tmp/b.rvf"});
  EXPECT_TRUE(clipboard->HasFormat(CF_HDROP));
  EXPECT_EQ(clipboard->Files(), (std::vector<AnsiString>{"/tmp/a.txt", "/tmp/b.rvf"}));
  // Clear removes the file list along with its format.
  clipboard->Clear();
  EXPECT_FALSE(clipboard->HasFormat(CF_HDROP));
  EXPECT_TRUE(clipboard->Files().empty());
}

} // namespace
