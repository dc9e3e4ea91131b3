// The editor controller with registered editors driven by real input: library mode on the fake
// clock, switching between editors, editors and owners that go away, the key handling.
#include "lettereditor/uRVController.h"

#include "common/DCChoice.h"
#include "lettereditor/URVAPopupMenu.h"
#include "lettereditor/URVActions.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/Files.h"
#include "platform/spell/RVSpell3.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/StdCtrls.h"
#include "tests/common/support/TestFolder.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form with a toolbar panel over an editor, as the letter editor's hosts build it.
struct EditorForm {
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
    ApplyEditorOptions(editor);
  }
  std::unique_ptr<TForm> form;
  TPanel* panel = nullptr;
  TRVEdit* editor = nullptr;
};

class ControllerTest : public testing::Test {
protected:
  void SetUp() override {
    SetHostFolder(dir.System());
    SetLibraryMode(true);
    host = std::make_unique<TForm>(nullptr);
    host->SetName("ProviderHost");
    ProviderApplication = host.get();
  }
  void TearDown() override {
    a.reset();
    b.reset();
    host.reset();
    ProviderApplication = nullptr;
    SetHostFolder("");
    QCoreApplication::processEvents();
  }
  TFRVController* Register(EditorForm& f, std::uint16_t options = DefaultToolbarOptions,
                           TNotifyEventArray hooks = {}) {
    TRulerPair rulers;
    RulerPair(nullptr, nullptr, rulers);
    return RegisterEditors({f.editor}, {nullptr}, {options}, std::move(hooks), rulers, f.panel,
                           f.form.get(), TTextBlockEvent(), nullptr);
  }
  TrvActionsResource& Actions() { return *ExistingController()->ActionsModule; }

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
  const int boldNo = b->editor->Style()->AddTextStyle(bold);
  b->editor->AddNL("fett markiert", boldNo, 0);
  b->editor->Format();
  b->editor->SelectAll();
  a->form->Show();
  b->form->Show();
  auto* copyAction = dynamic_cast<TCustomAction*>(Actions().FindComponent("rvActionCopy1"));
  auto* boldAction = dynamic_cast<TCustomAction*>(Actions().FindComponent("rvActionFontBold1"));
  ASSERT_NE(copyAction, nullptr);
  ASSERT_NE(boldAction, nullptr);

  ActivateEditor(b->editor);
  services->Advance(100);
  EXPECT_TRUE(copyAction->Enabled());
  EXPECT_TRUE(boldAction->Checked());
  ActivateEditor(a->editor);
  EXPECT_EQ(CurrentEditor(), a->editor);
  services->Advance(99);
  EXPECT_TRUE(copyAction->Enabled()); // nothing refreshes between the ticks
  services->Advance(1);
  EXPECT_FALSE(copyAction->Enabled());
  EXPECT_FALSE(boldAction->Checked());
}

TEST_F(ControllerTest, ShortcutsWorkWhileTheEditorHasTheFocus) {
  // The actions module's shortcuts work on the form that owns it (the provider's dialog).
  a = std::make_unique<EditorForm>(0, "FormA");
  ProviderApplication = a->form.get();
  Register(*a);
  a->form->Show();
  a->editor->SetFocus();
  ui_input::Type(a->editor, "Hallo");
  ui_input::Key(a->editor, 'B', ui_input::Ctrl);
  ui_input::Type(a->editor, " Welt");
  ASSERT_EQ(a->editor->ItemCount(), 2);
  EXPECT_TRUE(a->editor->Style()->TextStyles(a->editor->GetItemStyle(1)).Style.Contains(fsBold));
}
