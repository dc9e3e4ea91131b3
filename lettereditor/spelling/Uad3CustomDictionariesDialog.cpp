/*
 * Builds a dialog listing the dictionaries the spell component can use, each with a check box that
 * switches it on or off, plus buttons to create, edit and delete. FillList builds rows_ and the
 * list items in the same order, so an item's Index() is the position of its TRow. Every handler
 * maps items to rows this way and ignores indices outside rows_. Changes go to the spell component
 * and are followed by ApplyConfiguration. filling_ silences the list's change and select handlers
 * while code sets items.
 */
#include "lettereditor/spelling/Uad3CustomDictionariesDialog.h"

#include "common/MonitorPlacement.h"
#include "lettereditor/spelling/USpellConfig.h"
#include "lettereditor/spelling/Uad3NewCustomDictionaryDialog.h"
#include "platform/rtl/Files.h"
#include "platform/ui/PlatformServices.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"

RP_IMPLEMENT_CLASS(TFCustomDictionariesDialog, TForm) {}

namespace {
using Ctrl = TConfigurationDialogCtrl;
} // namespace

TFCustomDictionariesDialog::TFCustomDictionariesDialog(TComponent* owner) : TForm(owner) {
  SetName("FCustomDictionariesDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(400, 250);
  CustomGroup = new TGroupBox(this);
  CustomGroup->SetName("CustomGroup");
  CustomGroup->SetParent(this);
  CustomGroup->SetBounds(8, 4, 384, 206);
  CustomDictionaries = new TListView(this);
  CustomDictionaries->SetName("CustomDictionaries");
  CustomDictionaries->SetParent(CustomGroup);
  CustomDictionaries->SetBounds(10, 20, 270, 176);
  CustomDictionaries->SetViewStyle(vsReport);
  CustomDictionaries->SetCheckboxes(true);
  CustomDictionaries->SetRowSelect(true);
  CustomDictionaries->Columns()->Add()->SetWidth(250);
  CustomDictionaries->OnChange = TLVChangeEvent(this, &TFCustomDictionariesDialog::ListChange);
  CustomDictionaries->OnSelectItem =
      TLVSelectItemEvent(this, &TFCustomDictionariesDialog::ListSelect);
  CustomDictionaries->OnEditing = TLVEditingEvent(this, &TFCustomDictionariesDialog::ListEditing);
  CustomDictionaries->OnEdited = TLVEditedEvent(this, &TFCustomDictionariesDialog::ListEdited);
  // Creates a button in the column right of the list, 30 pixels below the previous one; the
  // captions come in ConfigurationAvailable.
  const auto button = [this](const char* name, int top,
                             void (TFCustomDictionariesDialog::*click)(TObject*)) {
    auto* b = new TButton(this);
    b->SetName(name);
    b->SetParent(CustomGroup);
    b->SetBounds(290, top, 84, 25);
    if (click != nullptr) b->OnClick = TNotifyEvent(this, click);
    return b;
  };
  NewButton = button("NewButton", 20, &TFCustomDictionariesDialog::NewClick);
  EditButton = button("EditButton", 50, &TFCustomDictionariesDialog::EditClick);
  DeleteButton = button("DeleteButton", 80, &TFCustomDictionariesDialog::DeleteClick);
  CloseButton = new TButton(this);
  CloseButton->SetName("CloseButton");
  CloseButton->SetParent(this);
  CloseButton->SetBounds(308, 218, 84, 25);
  CloseButton->SetCaption("Schliessen");
  CloseButton->SetCancel(true);
  CloseButton->SetModalResult(mrOk);
  DialogCtrl = new TConfigurationDialogCtrl(this);
  DialogCtrl->SetName("DialogCtrl");
  DialogCtrl->OnConfigurationAvailable =
      TNotifyEvent(this, &TFCustomDictionariesDialog::ConfigurationAvailable);
  DoCreate();
  DefaultFormSetup(this, true);
}

// Sets the captions from the controller's text table, then builds the list.
void TFCustomDictionariesDialog::ConfigurationAvailable(TObject*) {
  SetCaption(Ctrl::Text(16));
  CustomGroup->SetCaption(Ctrl::Text(42));
  CustomDictionaries->Columns()->Items(0)->SetCaption(Ctrl::Text(37));
  EditButton->SetCaption(Ctrl::Text(43));
  DeleteButton->SetCaption(Ctrl::Text(44));
  NewButton->SetCaption(Ctrl::Text(45));
  FillList();
}

// Row order: the internal dictionary, then the custom dictionaries, then the configured word lists
// with expanded paths, then the file at GermanWordListPath() if it exists. The internal row
// appears only when sdcEditInternal is visible and that dictionary has words or autocorrect pairs.
void TFCustomDictionariesDialog::FillList(const AnsiString& select) {
  TRVSpell3* spell = DialogCtrl->Spell();
  if (spell == nullptr) return;
  filling_ = true;
  rows_.clear();
  const TSpellDictionary internal = spell->OpenDictionary(spell->InternalDictionaryPath());
  if (DialogCtrl->VisibleCommands.Contains(sdcEditInternal) &&
      (!internal.Words.empty() || !internal.AutoCorrect.empty()))
    rows_.push_back({true, true, false, false, {}});
  for (const AnsiString& name : spell->CustomDictionaries())
    rows_.push_back(
        {spell->IsDictionaryActive(name), false, false, ExtractFileName(name) == name, name});
  for (const AnsiString& list : spell->Configuration().WordLists)
    rows_.push_back({spell->IsDictionaryActive(list), false, true, false, spell->Expand(list)});
  if (FileExists(GermanWordListPath()))
    rows_.push_back({spell->IsDictionaryActive(GermanWordListPath()), false, true, false,
                     GermanWordListPath()});
  CustomDictionaries->Items()->Clear();
  TListItem* selected = nullptr;
  for (const TRow& row : rows_) {
    TListItem* item = CustomDictionaries->Items()->Add();
    item->SetCaption(row.IsInternal ? Ctrl::Text(13) : row.FileName);
    item->SetChecked(row.Checked);
    // The row whose file equals select is selected afterwards; NewClick passes the new name here.
    if (!select.empty() && row.FileName == select) selected = item;
  }
  filling_ = false;
  // Selection happens after filling_ is cleared. UpdateButtons then runs either way, which also
  // covers the case with no selection.
  if (selected != nullptr) CustomDictionaries->SetSelected(selected);
  UpdateButtons();
}

// Returns the TRow behind the selected item, or null when nothing is selected or the index lies
// outside rows_.
TFCustomDictionariesDialog::TRow* TFCustomDictionariesDialog::SelectedRow() {
  TListItem* item = CustomDictionaries->Selected();
  const int index = item == nullptr ? -1 : item->Index();
  return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[std::size_t(index)]
                                                              : nullptr;
}

// Edit needs a checked row; Delete also excludes the internal row and word lists.
void TFCustomDictionariesDialog::UpdateButtons() {
  const TRow* row = SelectedRow();
  EditButton->SetEnabled(row != nullptr && row->Checked);
  DeleteButton->SetEnabled(row != nullptr && row->Checked && !row->IsInternal && !row->IsWordList);
}

void TFCustomDictionariesDialog::ListSelect(TObject*, TListItem*, bool) {
  if (!filling_) UpdateButtons();
}

void TFCustomDictionariesDialog::ListChange(TObject*, TListItem* item, TItemChange change) {
  TRVSpell3* spell = DialogCtrl->Spell();
  // Only check-state changes matter, and only those that differ from the row's stored Checked.
  if (filling_ || change != ctState || spell == nullptr) return;
  const int index = item->Index();
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  TRow& row = rows_[std::size_t(index)];
  if (item->Checked() == row.Checked) return;
  // The internal row is set back to checked under filling_, so the event this raises is ignored.
  if (row.IsInternal) {
    // The internal dictionary is always in use.
    filling_ = true;
    item->SetChecked(true);
    filling_ = false;
    return;
  }
  row.Checked = item->Checked();
  spell->SetDictionaryActive(row.FileName, row.Checked);
  DialogCtrl->ApplyConfiguration();
  UpdateButtons();
}

// In-place editing of a caption is allowed only for rows with MayRename.
void TFCustomDictionariesDialog::ListEditing(TObject*, TListItem* item, bool& allowEdit) {
  const int index = item->Index();
  allowEdit =
      index >= 0 && index < static_cast<int>(rows_.size()) && rows_[std::size_t(index)].MayRename;
}

// text is passed back: if it is reset to the old name, the item keeps its old caption.
void TFCustomDictionariesDialog::ListEdited(TObject*, TListItem* item, AnsiString& text) {
  TRVSpell3* spell = DialogCtrl->Spell();
  const int index = item->Index();
  if (spell == nullptr || index < 0 || index >= static_cast<int>(rows_.size())) return;
  TRow& row = rows_[std::size_t(index)];
  // An unchanged name needs no rename.
  if (text == row.FileName) return;
  if (!row.MayRename || !spell->RenameCustomDictionary(row.FileName, text)) {
    text = row.FileName; // the old name comes back
    return;
  }
  row.FileName = text;
  DialogCtrl->ApplyConfiguration();
}

// Asks for a name, makes a custom dictionary of it, applies the configuration and selects the new
// row.
void TFCustomDictionariesDialog::NewClick(TObject*) {
  TRVSpell3* spell = DialogCtrl->Spell();
  if (spell == nullptr) return;
  TFNewCustomDictionary prompt(this);
  if (prompt.ShowModal() != mrOk) return;
  // The input is trimmed, stripped of folders and given the extension .adu. For example, "
  // Briefe.txt " becomes "Briefe.adu", and empty input becomes just ".adu", which the next line
  // drops.
  const AnsiString name = ChangeFileExt(ExtractFileName(Trim(prompt.NameEdit->Text())), ".adu");
  if (name == ".adu") return;
  // Names already in the list, compared without regard to case, are not created again.
  for (const TRow& row : rows_)
    if (!row.IsInternal && SameText(row.FileName, name)) return;
  if (!spell->CreateCustomDictionary(name)) return;
  DialogCtrl->ApplyConfiguration();
  FillList(name);
  if (CustomDictionaries->CanFocus()) CustomDictionaries->SetFocus();
}

void TFCustomDictionariesDialog::EditClick(TObject*) {
  TRVSpell3* spell = DialogCtrl->Spell();
  const TRow* row = SelectedRow();
  if (spell == nullptr || row == nullptr) return;
  // Word lists open in the desktop's associated program, with the file's folder as working
  // directory.
  if (row->IsWordList) {
    // The desktop's program for the file, given the file name as one argument: no command line
    // is put together from it.
    PlatformServices().ShellExecute("open", row->FileName, "", ExtractFilePath(row->FileName),
                                    SW_SHOWNORMAL);
    return;
  }
  // Other rows go to the spell component's edit handler, if one is set; the internal dictionary is
  // passed as an empty name.
  if (spell->OnShowEditCustomDictionaryDialog)
    spell->OnShowEditCustomDictionaryDialog(*spell, this, row->IsInternal ? "" : row->FileName);
}

void TFCustomDictionariesDialog::DeleteClick(TObject*) {
  TRVSpell3* spell = DialogCtrl->Spell();
  const TRow* row = SelectedRow();
  if (spell == nullptr || row == nullptr || row->IsInternal || row->IsWordList) return;
  // Deletion needs a Yes in the message box. The list is then rebuilt with no row selected.
  if (Application()->MessageBox(Ctrl::Text(12), Ctrl::Text(11), MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return;
  spell->DeleteCustomDictionary(row->FileName);
  DialogCtrl->ApplyConfiguration();
  FillList();
}
