/*
 * Sets up the letter editor's main window and fills its menu bar from the controller's actions.
 * The constructor stacks the menu bar, toolbar panel and ruler at the top and gives the editor the
 * rest. Register must be called next: it hands the editor to the controller and keeps the
 * controller's actions module in actions_. BuildActionMenus and UpdateTitle then read that module,
 * and the controller calls UpdateTitle again on each document file change. CloseQuery relies on
 * the same actions_.
 */
#include "tools/support/LetterEditWindow.h"

#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVRuler.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/MenuBar.h"

#include <string_view>

namespace {

constexpr const char* kProgramTitle = "Brief";

// The menus in their order and the action categories each gathers; what no menu names goes
// into the last.
struct MenuOfCategories {
  const char* Caption;
  std::initializer_list<std::string_view> Categories;
};
// Each custom action gets one item in exactly one top menu, in the order of the action list.
const MenuOfCategories kMenus[] = {
    {"&Datei", {"RVE File"}},
    {"&Bearbeiten", {"RVE Edit"}},
    {"&Text", {"RVE Text"}},
    {"&Absatz", {"RVE Paragraph"}},
    {"&Listen", {"RVE List"}},
    {"&Einfügen", {"RVE Insert"}},
    {"Ta&belle", {"RVE Table"}},
    {"Schreib&richtung", {"RVE BiDi"}},
    {"E&xtras", {"RVE Miscellaneous", "RVE Tools", "RVE Spell Check"}},
};

std::size_t MenuIndexOf(const AnsiString& category) {
  constexpr std::size_t last = std::size(kMenus) - 1;
  // The loop leaves out the last menu: its own categories and any unknown category both land
  // there.
  for (std::size_t i = 0; i < last; ++i)
    for (std::string_view name : kMenus[i].Categories)
      if (name == category) return i;
  return last;
}

} // namespace

void BuildActionMenus(TMainMenu* menu, TrvActionsResource* actions) {
  // Existing items are dropped first, so building again does not double the menus.
  menu->Items()->Clear();
  menu->SetImages(actions->ImageList1);
  TMenuItem* tops[std::size(kMenus)];
  for (std::size_t i = 0; i < std::size(kMenus); ++i) {
    tops[i] = new TMenuItem(menu);
    tops[i]->SetCaption(Utf8ToAnsi(kMenus[i].Caption));
    menu->Items()->Add(tops[i]);
  }
  TActionList* list = actions->ActionList1;
  for (int i = 0; i < list->ActionCount(); ++i) {
    auto* action = dynamic_cast<TCustomAction*>(list->Actions(i));
    // Entries that are not custom actions get no menu item.
    if (action == nullptr) continue;
    auto* item = new TMenuItem(menu);
    item->SetAction(action);
    tops[MenuIndexOf(action->Category())]->Add(item);
  }
}

RP_IMPLEMENT_CLASS(TLetterEditForm, TForm) {}

TLetterEditForm::TLetterEditForm(TComponent* owner) : TForm(owner) {
  SetName("LetterEditForm");
  SetCaption(kProgramTitle);
  SetPosition(poScreenCenter);
  SetClientSize(780, 580);
  MainMenu = new TMainMenu(this);
  MainMenu->SetName("MainMenu");
  MenuBar = new TMenuBar(this);
  MenuBar->SetName("MenuBar");
  MenuBar->SetParent(this);
  MenuBar->SetMenu(MainMenu);
  ToolbarPanel = new TPanel(this);
  ToolbarPanel->SetName("ToolbarPanel");
  ToolbarPanel->SetParent(this);
  ToolbarPanel->SetBevelOuter(bvNone);
  ToolbarPanel->SetCaption("");
  // The toolbar is placed below the menu bar, and the ruler below the toolbar, before each is
  // aligned to the top, which fixes their order there.
  ToolbarPanel->SetBounds(0, MenuBar->Height(), ClientWidth(), 77);
  ToolbarPanel->SetAlign(alTop);
  Ruler = new TRVRuler(this);
  Ruler->SetName("Ruler");
  Ruler->SetParent(this);
  Ruler->SetBounds(0, ToolbarPanel->Top() + ToolbarPanel->Height(), ClientWidth(), 26);
  Ruler->SetAlign(alTop);
  Editor = new TRVEdit(this);
  Editor->SetName("Editor");
  Editor->SetParent(this);
  Editor->SetAlign(alClient);
  Editor->SetColor(clWindow);
  SetActiveControl(Editor);
  // With key preview on, the form sees keys before the editor, so FormKeyDown can take F10.
  SetKeyPreview(true);
  OnKeyDown = TKeyEvent(this, &TLetterEditForm::FormKeyDown);
  // Comes last, once every control above exists.
  DoCreate();
}

TLetterEditForm::~TLetterEditForm() = default;

TFRVController* TLetterEditForm::Register(std::uint16_t toolbarWord, bool withToolbar) {
  ProviderApplication = this;
  ApplyEditorOptions(Editor);
  TRulerPair rulers;
  RulerPair(Ruler, nullptr, rulers);
  // With withToolbar false no panel is passed, so the toolbar panel stays empty.
  TFRVController* controller =
      RegisterEditors({Editor}, {nullptr}, {toolbarWord}, {}, rulers,
                      withToolbar ? ToolbarPanel : nullptr, this, TTextBlockEvent(), nullptr);
  // actions_ must be set before the menus are built and the title is updated, as both read it.
  actions_ = controller->ActionsModule;
  BuildActionMenus(MainMenu, actions_);
  // The editor is current from the start (the ruler follows it before the first focus change).
  ActivateEditor(Editor);
  // Each file change the controller reports for the editor refreshes the title.
  controller->OnDocumentFileChange =
      TRVFileChangeEvent(this, [this](TObject*, TCustomRVEdit*, const AnsiString&,
                                      TrvFileSaveFilter, bool) { UpdateTitle(); });
  UpdateTitle();
  return controller;
}

void TLetterEditForm::UpdateTitle() {
  TrvActionSave* save = actions_ != nullptr ? actions_->rvActionSave1 : nullptr;
  const int index = save != nullptr ? save->FindDocument(Editor) : -1;
  // Without a known document for the editor the caption is just "Brief"; for a document
  // Angebot.rvf it reads "Angebot.rvf - Brief".
  const AnsiString name = index >= 0 ? ExtractFileName(save->Documents(index).FileName) : "";
  SetCaption(name.empty() ? AnsiString(kProgramTitle) : name + " - " + kProgramTitle);
}

bool TLetterEditForm::CloseQuery() {
  // "OK" (a driver's "result 1") ends the window as its rules left it; any other close is the
  // user's and must not lose changes without a word.
  if (ModalResult() != mrOk && actions_ != nullptr && !actions_->rvActionSave1->AskToSave(Editor))
    return false;
  // Reached only when the close was OK'd or the save question let it go on.
  return TForm::CloseQuery();
}

void TLetterEditForm::FormKeyDown(TObject*, std::uint16_t& key, TShiftState shift) {
  // F10 opens the first menu, as the platform's menu bar does.
  if (key == VK_F10 && shift.Empty()) {
    MenuBar->OpenMenuLater(0);
    // Clearing key keeps the editor from handling F10 as well.
    key = 0;
  }
}
