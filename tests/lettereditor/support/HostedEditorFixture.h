#pragma once
// A letter editor registered with the controller as the price provider's host registers it: in
// library mode, with a host folder of its own that goes away with the test, its form as the
// provider's application window, and the test platform services (a clock that moves only when
// told). With a toolbar height the form gets the panel the toolbars go into, above the editor.
#include "lettereditor/controller/URVAPopupMenu.h"
#include "lettereditor/controller/URVTextReplacer.h"
#include "lettereditor/controller/uRVController.h"

#include "platform/richtext/RVEdit.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

struct HostedLayout {
  int Left = 40, Top = 40, Width = 600, Height = 400;
  int ToolbarHeight = 0; // no toolbar panel
};

class HostedEditorFixture : public ::testing::Test {
protected:
  explicit HostedEditorFixture(HostedLayout layout) : layout_(layout) {}

  // The form with the editor (and the toolbar panel), not yet registered nor shown.
  void SetUp() override {
    SetHostFolder(dir.System());
    SetLibraryMode(true);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(layout_.Left, layout_.Top, layout_.Width, layout_.Height);
    ProviderApplication = form.get();
    if (layout_.ToolbarHeight > 0) {
      panel = new TPanel(form.get());
      panel->SetParent(form.get());
      panel->SetAlign(alTop);
      panel->SetHeight(layout_.ToolbarHeight);
    }
    editor = new TRVEdit(form.get());
    editor->SetParent(form.get());
    editor->SetAlign(alClient);
    form->SetActiveControl(editor);
    ApplyEditorOptions(editor);
  }
  void TearDown() override {
    form.reset();
    ProviderApplication = nullptr;
    SetHostFolder("");
    QCoreApplication::processEvents();
  }
  // Registers the editor with the controller; with a toolbar panel, with toolbars of the options.
  TFRVController* Register(std::uint16_t toolbarOptions = DefaultToolbarOptions) {
    TRulerPair rulers;
    if (panel == nullptr)
      return RegisterEditors({editor}, {}, {}, {}, rulers, nullptr, form.get(), TTextBlockEvent(),
                             nullptr);
    return RegisterEditors({editor}, {nullptr}, {toolbarOptions}, {}, rulers, panel, form.get(),
                           TTextBlockEvent(), nullptr);
  }

  struct MenuEntry {
    AnsiString Caption;
    bool Enabled;
  };
  // Right-clicks at a client point of the editor and reads the entries of the context menu that
  // opens; the menu closes with nothing chosen.
  std::vector<MenuEntry> ContextMenuAt(int x, int y) {
    std::vector<MenuEntry> entries;
    ui_hooks::MenuOpened = [&](HMENU, TWinControl*) {
      if (!entries.empty()) return;
      TMenuItem* items = ExistingController()->RVAPopupMenu->Items();
      for (int i = 0; i < items->Count(); ++i)
        entries.push_back({items->Items(i)->Caption(), items->Items(i)->Enabled()});
      EndMenu();
    };
    ui_input::MouseDown(editor, x, y, true);
    ui_input::MouseUp(editor, x, y, true);
    ui_hooks::MenuOpened = nullptr;
    return entries;
  }

  const HostedLayout layout_;
  TestFolder dir;
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  std::unique_ptr<TForm> form;
  TPanel* panel = nullptr;
  TRVEdit* editor = nullptr;
};
