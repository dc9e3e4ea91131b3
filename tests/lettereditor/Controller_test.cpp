// The editor controller with registered editors driven by real input: library mode on the fake
// clock, switching between editors, editors and owners that go away, the key handling.
#include "lettereditor/controller/uRVController.h"

#include "common/DCChoice.h"
#include "lettereditor/controller/URVAPopupMenu.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/Files.h"
#include "platform/spell/RVSpell3.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/TestFolder.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form with a toolbar panel over an editor, as the letter editor's hosts build it.
struct EditorForm {
  // The form owns the panel and the editor, so they go when the form goes; the panel takes the top
  // 77 pixels and the editor fills the rest, and making the editor the active control lets showing
  // the form put the focus in it.
  explicit EditorForm(int left, const char* name) {
    form = std::make_unique<TForm>(nullptr);
    form->SetName(name);
    form->SetBounds(left, 40, 460, 360);
    panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetAlign(alTop);
    panel->SetHeight(77);
    editor = new TRVEdit(form.get());
    editor->SetName("Editor");
    editor->SetParent(form.get());
    editor->SetAlign(alClient);
    form->SetActiveControl(editor);
    ApplyEditorOptions(editor);
  }
  // Only the form is held by a smart pointer; panel and editor are raw pointers into it, so
  // resetting an EditorForm frees all three at once, which the destruction test relies on.
  std::unique_ptr<TForm> form;
  TPanel* panel = nullptr;
  TRVEdit* editor = nullptr;
};

class ControllerTest : public testing::Test {
protected:
  // Every test starts with library mode on and a named provider form in ProviderApplication; that
  // form becomes the owner of the controller and its actions module, so resetting `host` tears
  // them down.
  void SetUp() override {
    SetHostFolder(dir.System());
    SetLibraryMode(true);
    host = std::make_unique<TForm>(nullptr);
    host->SetName("ProviderHost");
    ProviderApplication = host.get();
  }
  // Editor forms go first, then the provider form with the controller, so no editor outlives its
  // controller. Clearing ProviderApplication and the host folder keeps state out of the next test,
  // and the event loop runs to handle whatever the teardown queued.
  void TearDown() override {
    a.reset();
    b.reset();
    host.reset();
    ProviderApplication = nullptr;
    SetHostFolder("");
    QCoreApplication::processEvents();
  }
  // Registers one editor with no separate toolbar host and empty rulers, the toolbar in the form's
  // top panel; the controller is returned, and a second call reuses the existing one.
  TFRVController* Register(EditorForm& f, std::uint16_t options = DefaultToolbarOptions,
                           TNotifyEventArray hooks = {}) {
    TRulerPair rulers;
    RulerPair(nullptr, nullptr, rulers);
    return RegisterEditors({f.editor}, {nullptr}, {options}, std::move(hooks), rulers, f.panel,
                           f.form.get(), TTextBlockEvent(), nullptr);
  }
  // Valid only after a registration, since it dereferences the existing controller.
  TrvActionsResource& Actions() { return *ExistingController()->ActionsModule; }

  // Declared before `host` so the folder and the fake platform services exist before the provider
  // form is built and are torn down after it.
  TestFolder dir;
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  std::unique_ptr<TForm> host;
  std::unique_ptr<EditorForm> a, b;
};

} // namespace

TEST_F(ControllerTest, TheTimerRefreshesEveryActionFromTheCurrentEditor) {
  a = std::make_unique<EditorForm>(0, "FormA");
  b = std::make_unique<EditorForm>(480, "FormB");
  Register(*a);
  Register(*b);
  a->editor->AddNL("nur Text", 0, 0);
  a->editor->Format();
  TFontInfo bold;
  bold.Style.Include(fsBold);
  // The bold style is added only to b's style sheet, so only b's text is bold and a has nothing to
  // check the bold button for.
  const int boldNo = b->editor->Style()->AddTextStyle(bold);
  b->editor->AddNL("fett markiert", boldNo, 0);
  b->editor->Format();
  // Only b has a selection, so copy is enabled for b and disabled for a.
  b->editor->SelectAll();
  a->form->Show();
  b->form->Show();
  auto* copyAction = dynamic_cast<TCustomAction*>(Actions().FindComponent("rvActionCopy1"));
  auto* boldAction = dynamic_cast<TCustomAction*>(Actions().FindComponent("rvActionFontBold1"));
  ASSERT_NE(copyAction, nullptr);
  ASSERT_NE(boldAction, nullptr);

  ActivateEditor(b->editor);
  // The fake clock moves 100 ms, enough for one timer tick to copy b's state into the actions.
  services->Advance(100);
  EXPECT_TRUE(copyAction->Enabled());
  EXPECT_TRUE(boldAction->Checked());
  ActivateEditor(a->editor);
  EXPECT_EQ(CurrentEditor(), a->editor);
  // The switch to a has already happened, but at 199 ms the actions still show b; at 200 ms the
  // next tick refreshes them from a.
  services->Advance(99);
  EXPECT_TRUE(copyAction->Enabled()); // nothing refreshes between the ticks
  services->Advance(1);
  EXPECT_FALSE(copyAction->Enabled());
  EXPECT_FALSE(boldAction->Checked());
}

TEST_F(ControllerTest, ShortcutsWorkWhileTheEditorHasTheFocus) {
  // The actions module's shortcuts work on the form that owns it (the provider's dialog).
  a = std::make_unique<EditorForm>(0, "FormA");
  // The module's shortcuts belong to the form that owns it, so here that is the editor's own form.
  ProviderApplication = a->form.get();
  Register(*a);
  a->form->Show();
  a->editor->SetFocus();
  // Ctrl+B between the two words makes the following text bold, so " Welt" becomes a second item
  // with a bold style.
  ui_input::Type(a->editor, "Hallo");
  ui_input::Key(a->editor, 'B', ui_input::Ctrl);
  ui_input::Type(a->editor, " Welt");
  ASSERT_EQ(a->editor->ItemCount(), 2);
  EXPECT_TRUE(a->editor->Style()->TextStyles(a->editor->GetItemStyle(1)).Style.Contains(fsBold));
}

TEST_F(ControllerTest, ShortcutsWorkInTheFormOfEveryRegisteredEditor) {
  // The module belongs to the provider's form; the editors stand on forms of their own, as the
  // setup dialog's help pane may. An editor nobody registered gets none of the module's keys.
  a = std::make_unique<EditorForm>(0, "FormA");
  b = std::make_unique<EditorForm>(480, "FormB");
  Register(*a);
  // Never registered: it stands for an editor outside the controller that must get no shortcuts.
  EditorForm plain(240, "FormPlain");
  // b is not registered yet, so Ctrl+A and Ctrl+B leave "Hallo" plain.
  b->form->Show();
  b->editor->SetFocus();
  ui_input::Type(b->editor, "Hallo");
  ui_input::Key(b->editor, 'A', ui_input::Ctrl);
  ui_input::Key(b->editor, 'B', ui_input::Ctrl);
  EXPECT_FALSE(b->editor->Style()->TextStyles(b->editor->GetItemStyle(0)).Style.Contains(fsBold));

  Register(*b);
  b->editor->SetFocus();
  ui_input::Key(b->editor, 'A', ui_input::Ctrl);
  ui_input::Key(b->editor, 'B', ui_input::Ctrl);
  // Select all then bold keeps "Hallo" in a single item, now bold.
  ASSERT_EQ(b->editor->ItemCount(), 1);
  EXPECT_TRUE(b->editor->Style()->TextStyles(b->editor->GetItemStyle(0)).Style.Contains(fsBold));
  // In a table cell the cell's editor has the focus; the keys still reach the module.
  b->editor->InsertTable(1, 1);
  ui_input::Type(b->editor, "Zelle");
  ui_input::Key(b->editor, VK_LEFT, ui_input::Shift);
  ui_input::Key(b->editor, 'I', ui_input::Ctrl);
  TCustomRVData& cell = b->editor->RVData().CaretData();
  // A different data object from the root shows the caret really is inside the table cell.
  ASSERT_NE(&cell, &b->editor->RVData());
  const int last = cell.ItemCount() - 1;
  EXPECT_TRUE(b->editor->Style()->TextStyles(cell.GetItemStyle(last)).Style.Contains(fsItalic));

  plain.form->Show();
  plain.editor->SetFocus();
  ui_input::Type(plain.editor, "frei");
  ui_input::Key(plain.editor, 'A', ui_input::Ctrl);
  ui_input::Key(plain.editor, 'B', ui_input::Ctrl);
  EXPECT_FALSE(
      plain.editor->Style()->TextStyles(plain.editor->GetItemStyle(0)).Style.Contains(fsBold));
}

TEST_F(ControllerTest, TwoEditorsSwitchTheCurrentEditorToolbarAndContextMenu) {
  a = std::make_unique<EditorForm>(0, "FormA");
  b = std::make_unique<EditorForm>(480, "FormB");
  int hooksA = 0, hooksB = 0;
  // Each editor gets a hook that counts its own calls, so the menu test can tell which editor's
  // hook ran.
  Register(*a, DefaultToolbarOptions, {TNotifyEvent(nullptr, [&](TObject*) { ++hooksA; })});
  Register(*b, DefaultToolbarOptions, {TNotifyEvent(nullptr, [&](TObject*) { ++hooksB; })});
  // Entries follow registration order: index 0 is a, index 1 is b.
  ASSERT_EQ(EditorRegistry().size(), 2u);
  TFToolbar* toolbarA = EditorRegistry()[0]->Toolbar;
  TFToolbar* toolbarB = EditorRegistry()[1]->Toolbar;
  ASSERT_NE(toolbarA, toolbarB);
  // A click in the editor makes it current (the screen's active-control notification).
  a->form->Show();
  ui_input::Click(a->editor, 40, 40);
  EXPECT_EQ(CurrentEditor(), a->editor);
  EXPECT_EQ(ActiveToolbar(), toolbarA);
  EXPECT_TRUE(toolbarA->Enabled());
  EXPECT_EQ(a->editor->PopupMenu(), ExistingController()->RVAPopupMenu);
  // Another form coming to the front makes its editor current (the active-form notification).
  b->form->Show();
  EXPECT_EQ(CurrentEditor(), b->editor);
  EXPECT_EQ(ActiveToolbar(), toolbarB);
  EXPECT_TRUE(toolbarA->Visible()); // disabled, not hidden
  EXPECT_FALSE(toolbarA->Enabled());
  EXPECT_TRUE(toolbarB->Enabled());
  // The context menu pops up over the current editor and calls its hook only.
  TRVAPopupMenu* menu = ExistingController()->RVAPopupMenu;
  // The popup is started by hand with b as its component instead of a right click.
  menu->SetPopupComponent(b->editor);
  menu->OnPopup(menu);
  EXPECT_EQ(hooksB, 1);
  EXPECT_EQ(hooksA, 0);
}

TEST_F(ControllerTest, AnEditorDestroyedWhileRegisteredLeavesNothingBehind) {
  a = std::make_unique<EditorForm>(0, "FormA");
  b = std::make_unique<EditorForm>(480, "FormB");
  Register(*a);
  Register(*b);
  ActivateEditor(b->editor);
  TFRVController* controller = ExistingController();
  ASSERT_EQ(controller->CurrentStyle, b->editor->Style());
  b.reset(); // its form frees the editor, the style and the toolbar
  // The freed editor's entry is gone and the current editor, style and toolbar that pointed into b
  // are all cleared.
  ASSERT_EQ(EditorRegistry().size(), 1u);
  EXPECT_EQ(EditorRegistry()[0]->Editor, a->editor);
  EXPECT_EQ(CurrentEditor(), nullptr);
  EXPECT_EQ(controller->CurrentStyle, nullptr);
  EXPECT_EQ(ActiveToolbar(), nullptr);
  // The timer, the key handling and a new editor (perhaps at the freed address) meet no stale
  // entry: the new one is not registered and activating it changes nothing.
  services->Advance(200);
  b = std::make_unique<EditorForm>(480, "FormB");
  // An unregistered editor is ignored, so the current editor stays empty.
  ActivateEditor(b->editor);
  EXPECT_EQ(CurrentEditor(), nullptr);
  ActivateEditor(a->editor);
  EXPECT_EQ(CurrentEditor(), a->editor);
  services->Advance(200);
}

TEST_F(ControllerTest, TheScreenNotificationsGoWithTheController) {
  a = std::make_unique<EditorForm>(0, "FormA");
  Register(*a);
  // Registration installs both screen handlers.
  EXPECT_TRUE(Screen()->OnActiveControlChange.Assigned());
  EXPECT_TRUE(Screen()->OnActiveFormChange.Assigned());
  host.reset(); // the provider's dialog takes the controller and the actions module with it
  EXPECT_EQ(ExistingController(), nullptr);
  EXPECT_FALSE(Screen()->OnActiveControlChange.Assigned());
  EXPECT_FALSE(Screen()->OnActiveFormChange.Assigned());
  a->form->Show();
  ui_input::Click(a->editor, 40, 40); // a focus change after it reaches nothing freed
  // Handlers someone else installed later are left alone.
  host = std::make_unique<TForm>(nullptr);
  ProviderApplication = host.get();
  Register(*a);
  int calls = 0;
  // Installed after the controller's own handler, so the controller must not remove it when it
  // goes.
  Screen()->OnActiveFormChange = TNotifyEvent(nullptr, [&](TObject*) { ++calls; });
  host.reset();
  EXPECT_TRUE(Screen()->OnActiveFormChange.Assigned());
  // Cleared by hand so the lambda that captures `calls` does not outlive this test.
  Screen()->OnActiveFormChange = nullptr;
}

TEST_F(ControllerTest, AControllerMadeAgainStartsOpenWithItsTimer) {
  a = std::make_unique<EditorForm>(0, "FormA");
  Register(*a);
  // The timer count with one live controller; destroying it must lower the count, and a new
  // controller must bring it back to the same number.
  const std::size_t timers = services->ActiveTimers();
  host.reset();
  EXPECT_LT(services->ActiveTimers(), timers);
  host = std::make_unique<TForm>(nullptr);
  ProviderApplication = host.get();
  TFRVController* controller = Register(*a);
  ASSERT_NE(controller, nullptr);
  // A controller made after one was destroyed must not inherit the closing flag and must start its
  // timer enabled.
  EXPECT_FALSE(controller->ControllerClosing);
  EXPECT_TRUE(controller->DLLTimer->Enabled());
  EXPECT_EQ(services->ActiveTimers(), timers);
}

TEST_F(ControllerTest, TheToolbarMovesIntoItsHostAndForgetsAHostThatWent) {
  a = std::make_unique<EditorForm>(0, "FormA");
  auto* hostPanel = new TPanel(a->form.get());
  hostPanel->SetParent(a->form.get());
  hostPanel->SetAlign(alBottom);
  hostPanel->SetHeight(80);
  TRulerPair rulers;
  // This registration passes `hostPanel` as the toolbar host, so activation moves the toolbar into
  // it.
  RegisterEditors({a->editor}, {hostPanel}, {DefaultToolbarOptions}, {}, rulers, a->panel,
                  a->form.get(), TTextBlockEvent(), nullptr);
  ActivateEditor(a->editor);
  TFToolbar* toolbar = ActiveToolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->Parent(), hostPanel);
  EXPECT_EQ(EditorRegistry()[0]->ToolbarHost, hostPanel);
  // The toolbar is moved off the host panel before the panel is deleted; the registry entry must
  // then drop its pointer to the panel.
  toolbar->SetParent(a->panel);
  delete hostPanel;
  EXPECT_EQ(EditorRegistry()[0]->ToolbarHost, nullptr);
  // Activating again must not move the toolbar back into the freed host, so it stays in the top
  // panel.
  ActivateEditor(a->editor);
  EXPECT_EQ(toolbar->Parent(), a->panel);
}

TEST_F(ControllerTest, ActionsActOnTheCurrentEditorWhereverTheFocusIs) {
  a = std::make_unique<EditorForm>(0, "FormA");
  Register(*a);
  auto* other = new TEdit(a->form.get());
  other->SetParent(a->form.get());
  other->SetAlign(alBottom);
  a->editor->AddNL("alles", 0, 0);
  a->editor->Format();
  a->form->Show();
  ActivateEditor(a->editor);
  // The focus moves to the plain edit box, but the current editor stays a, so the bold action
  // still acts on it.
  other->SetFocus();
  a->editor->SelectAll();
  Actions().rvActionFontBold1->Execute();
  EXPECT_TRUE(a->editor->Style()->TextStyles(a->editor->GetItemStyle(0)).Style.Contains(fsBold));
  // Without a current editor nothing happens.
  ExistingController()->RVAControlPanel->SetDefaultControl(nullptr);
  // Applying italic to the bold text would need a new text style, so an unchanged count shows the
  // action did nothing.
  const int styles = a->editor->Style()->TextStyleCount();
  Actions().rvActionFontItalic1->Execute();
  EXPECT_EQ(a->editor->Style()->TextStyleCount(), styles);
}

TEST_F(ControllerTest, TypingCorrectsWordsAndTurnsAddressesIntoLinks) {
  a = std::make_unique<EditorForm>(0, "FormA");
  ProviderApplication = a->form.get();
  Register(*a);
  auto* spell = ExistingController()->RVSpell31;
  // The correction fires when a word ends, here at the comma after "teh".
  spell->AddAutoCorrection("teh", "the");
  a->form->Show();
  a->editor->SetFocus();
  ui_input::Type(a->editor, "teh, www.example.com ok");
  EXPECT_EQ(a->editor->TextDocument()->toPlainText(), QString("the, www.example.com ok"));
  bool linked = false;
  // Only the item holding exactly the address is checked: its style must be a jump and its tag
  // must contain the address.
  for (int i = 0; i < a->editor->ItemCount(); ++i)
    if (a->editor->GetItemText(i) == "www.example.com") {
      linked = a->editor->Style()->TextStyles(a->editor->GetItemStyle(i)).Jump;
      EXPECT_NE(a->editor->GetItemTag(i).find("www.example.com"), std::string::npos);
    }
  EXPECT_TRUE(linked);
  // Typing goes on without the link style after it.
  const int last = a->editor->ItemCount() - 1;
  EXPECT_FALSE(a->editor->Style()->TextStyles(a->editor->GetItemStyle(last)).Jump);
}

TEST_F(ControllerTest, WithoutProviderTheRegistrationSaysSoAndStillWorks) {
  ProviderApplication = nullptr;
  std::vector<AnsiString> captured;
  // No provider means the registration shows a message box; the driver captures its text and
  // presses Return so the call goes on.
  auto driver = TModalDriver::FromText("TFSB_BOX: capture; key Return\n");
  driver->CaptureSink = [&](const AnsiString& line) { captured.push_back(line); };
  driver->Install();
  a = std::make_unique<EditorForm>(0, "FormA");
  TFRVController* controller = Register(*a);
  driver->Uninstall();
  ASSERT_NE(controller, nullptr);
  // Without a provider form the controller has no owner, so the test frees the actions module and
  // the controller itself at the end, after the editor's form.
  EXPECT_EQ(controller->Owner(), nullptr);
  EXPECT_EQ(CurrentEditor(), a->editor);
  bool said = false;
  for (const AnsiString& line : captured)
    said = said || line.find("ProviderApplication <b>nicht</b> gesetzt!") != AnsiString::npos;
  EXPECT_TRUE(said);
  a.reset();
  delete controller->ActionsModule;
  delete controller;
}
