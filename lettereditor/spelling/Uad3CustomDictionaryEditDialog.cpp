/*
 * Edits one dictionary of the spell component on three tabs: added words, autocorrect pairs and
 * excluded words. When the controller reports the dictionary, DictionaryAvailable opens it into
 * dictionary_, sets tab visibility and captions, and Fill copies its three collections into the
 * lists. Each add, delete or replacement edit changes dictionary_ and saves it through the spell
 * component at once; adds and deletes also refill the lists. EditChange keeps the list selection
 * and the add and delete buttons in step with the text in the edits. FormShow cancels the dialog
 * when no dictionary arrived before it was shown.
 */
#include "lettereditor/spelling/Uad3CustomDictionaryEditDialog.h"

#include "common/FileRoutines.h"
#include "common/MonitorPlacement.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/ListViews.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"

RP_IMPLEMENT_CLASS(TFCustomDictionaryEditDialog, TForm) {}

namespace {
using Ctrl = TConfigurationDialogCtrl;

// Linear search for an exact, case-sensitive match; returns -1 when the text is absent or the list
// is empty.
int IndexOf(TListBox* list, const AnsiString& text) {
  for (int i = 0; i < list->Items()->Count(); ++i)
    if (list->Items()->Strings(i) == text) return i;
  return -1;
}
} // namespace

TFCustomDictionaryEditDialog::TFCustomDictionaryEditDialog(TComponent* owner) : TForm(owner) {
  SetName("FCustomDictionaryEditDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(420, 330);
  Pages = new TPageControl(this);
  Pages->SetName("Pages");
  Pages->SetParent(this);
  Pages->SetBounds(8, 8, 404, 282);
  const auto page = [this](const char* name) {
    auto* sheet = new TTabSheet(this);
    sheet->SetName(name);
    sheet->SetPageControl(Pages);
    return sheet;
  };
  const auto label = [this](TTabSheet* parent, const char* name, int left, int top, int width) {
    auto* l = new TLabel(this);
    l->SetName(name);
    l->SetParent(parent);
    l->SetBounds(left, top, width, 14);
    return l;
  };
  // Every edit shares EditChange and EditKeyPress, which tell the edits apart by sender.
  const auto edit = [this](TTabSheet* parent, const char* name, int left, int top, int width) {
    auto* e = new TEdit(this);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(left, top, width, 21);
    e->OnChange = TNotifyEvent(this, &TFCustomDictionaryEditDialog::EditChange);
    e->OnKeyPress = TKeyPressEvent(this, &TFCustomDictionaryEditDialog::EditKeyPress);
    return e;
  };
  // Add buttons sit beside the edit (top 49), delete buttons beside the list (top 78). All start
  // disabled until EditChange enables them.
  const auto button = [this](TTabSheet* parent, const char* name, int top, bool add) {
    auto* b = new TButton(this);
    b->SetName(name);
    b->SetParent(parent);
    b->SetBounds(300, top, 88, 25);
    b->SetCaption(Ctrl::Text(add ? 29 : 44));
    b->SetEnabled(false);
    b->OnClick = TNotifyEvent(this, add ? &TFCustomDictionaryEditDialog::AddClick
                                        : &TFCustomDictionaryEditDialog::DeleteClick);
    return b;
  };
  const auto list = [this](TTabSheet* parent, const char* name) {
    auto* l = new TListBox(this);
    l->SetName(name);
    l->SetParent(parent);
    l->SetBounds(8, 78, 284, 170);
    l->OnClick = TNotifyEvent(this, &TFCustomDictionaryEditDialog::ListClick);
    return l;
  };
  AddedPage = page("AddedPage");
  AddedExplanation = label(AddedPage, "AddedExplanation", 8, 8, 380);
  AddedLabel = label(AddedPage, "AddedLabel", 8, 34, 200);
  AddedEdit = edit(AddedPage, "AddedEdit", 8, 50, 284);
  AddedList = list(AddedPage, "AddedList");
  AddedAddButton = button(AddedPage, "AddedAddButton", 49, true);
  AddedDeleteButton = button(AddedPage, "AddedDeleteButton", 78, false);

  AutoCorrectPage = page("AutoCorrectPage");
  AutoCorrectExplanation = label(AutoCorrectPage, "AutoCorrectExplanation", 8, 8, 380);
  ReplaceLabel = label(AutoCorrectPage, "ReplaceLabel", 8, 34, 138);
  WithLabel = label(AutoCorrectPage, "WithLabel", 154, 34, 138);
  ReplaceEdit = edit(AutoCorrectPage, "ReplaceEdit", 8, 50, 138);
  WithEdit = edit(AutoCorrectPage, "WithEdit", 154, 50, 138);
  AutoCorrectList = new TListView(this);
  AutoCorrectList->SetName("AutoCorrectList");
  AutoCorrectList->SetParent(AutoCorrectPage);
  AutoCorrectList->SetBounds(8, 78, 284, 170);
  AutoCorrectList->SetViewStyle(vsReport);
  AutoCorrectList->SetRowSelect(true);
  AutoCorrectList->SetReadOnly(true);
  // The first column as wide as the distance between the two edits.
  AutoCorrectList->Columns()->Add()->SetWidth(WithEdit->Left() - ReplaceEdit->Left());
  // The replacement column has a fixed width of 130.
  AutoCorrectList->Columns()->Add()->SetWidth(130);
  AutoCorrectList->OnClick = TNotifyEvent(this, &TFCustomDictionaryEditDialog::ListClick);
  AutoCorrectAddButton = button(AutoCorrectPage, "AutoCorrectAddButton", 49, true);
  AutoCorrectDeleteButton = button(AutoCorrectPage, "AutoCorrectDeleteButton", 78, false);

  ExcludedPage = page("ExcludedPage");
  ExcludedExplanation = label(ExcludedPage, "ExcludedExplanation", 8, 8, 380);
  ExcludedLabel = label(ExcludedPage, "ExcludedLabel", 8, 34, 200);
  ExcludedEdit = edit(ExcludedPage, "ExcludedEdit", 8, 50, 284);
  ExcludedList = list(ExcludedPage, "ExcludedList");
  ExcludedAddButton = button(ExcludedPage, "ExcludedAddButton", 49, true);
  ExcludedDeleteButton = button(ExcludedPage, "ExcludedDeleteButton", 78, false);

  CloseButton = new TButton(this);
  CloseButton->SetName("CloseButton");
  CloseButton->SetParent(this);
  CloseButton->SetBounds(324, 298, 88, 25);
  CloseButton->SetCaption("Schliessen");
  CloseButton->SetCancel(true);
  CloseButton->SetModalResult(mrOk);
  DialogCtrl = new TConfigurationDialogCtrl(this);
  DialogCtrl->SetName("DialogCtrl");
  // Only the dictionary callback is wired, so captions and contents wait for it.
  DialogCtrl->OnDictionaryAvailable =
      TNotifyEvent(this, &TFCustomDictionaryEditDialog::DictionaryAvailable);
  OnShow = TNotifyEvent(this, &TFCustomDictionaryEditDialog::FormShow);
  DoCreate();
  DefaultFormSetup(this, true);
}

void TFCustomDictionaryEditDialog::DictionaryAvailable(TObject*) {
  TRVSpell3* spell = DialogCtrl->Spell();
  if (spell == nullptr) return;
  // The internal dictionary is opened from its own path; otherwise the controller's custom
  // dictionary name is turned into a path.
  const bool internal = DialogCtrl->CustomDictionaryIsInternal();
  dictionary_ =
      spell->OpenDictionary(internal ? spell->InternalDictionaryPath()
                                     : spell->CustomDictionaryPath(DialogCtrl->CustomDictionary()));
  // available_ tells FormShow that a dictionary was loaded.
  available_ = true;
  const TSpellDialogCommands& visible = DialogCtrl->VisibleCommands;
  AddedPage->SetTabVisible(visible.Contains(sdcAddedWords));
  AutoCorrectPage->SetTabVisible(visible.Contains(sdcAutoCorrectPairs));
  // The excluded tab shows only for a custom dictionary, when exclusion is supported and the
  // command is visible.
  ExcludedPage->SetTabVisible(!internal && DialogCtrl->SupportsExclusion() &&
                              visible.Contains(sdcExcludedWords));
  // A custom dictionary's title is its file name without the folder.
  SetCaption(internal ? Ctrl::Text(17) : ExtractFileName(dictionary_.FileName()));
  AddedPage->SetCaption(Ctrl::Text(internal ? 25 : 48));
  AutoCorrectPage->SetCaption(Ctrl::Text(internal ? 27 : 51));
  ExcludedPage->SetCaption(Ctrl::Text(55));
  AddedExplanation->SetCaption(Ctrl::Text(49));
  AddedLabel->SetCaption(Ctrl::Text(50));
  AutoCorrectExplanation->SetCaption(Ctrl::Text(52));
  ReplaceLabel->SetCaption(Ctrl::Text(53));
  WithLabel->SetCaption(Ctrl::Text(54));
  ExcludedExplanation->SetCaption(Ctrl::Text(56));
  ExcludedLabel->SetCaption(Ctrl::Text(57));
  Fill();
}

void TFCustomDictionaryEditDialog::FormShow(TObject*) {
  // Shown without a dictionary, the dialog ends at once with mrCancel.
  if (!available_) SetModalResult(mrCancel);
}

// Replaces all three lists with dictionary_'s current contents under a busy cursor.
void TFCustomDictionaryEditDialog::Fill() {
  const auto busy = BusyCursorScope();
  filling_ = true;
  AddedList->Items()->Clear();
  for (const AnsiString& word : dictionary_.Words)
    AddedList->Items()->Add(word);
  AutoCorrectList->Items()->Clear();
  for (const auto& [word, correction] : dictionary_.AutoCorrect) {
    TListItem* item = AutoCorrectList->Items()->Add();
    item->SetCaption(word);
    item->SubItems()->Add(correction);
  }
  ExcludedList->Items()->Clear();
  for (const AnsiString& word : dictionary_.Excluded)
    ExcludedList->Items()->Add(word);
  filling_ = false;
  // These calls refresh the selection and buttons against the new contents. Passing ReplaceEdit
  // rather than WithEdit means no pair is rewritten.
  EditChange(AddedEdit);
  EditChange(ReplaceEdit);
  EditChange(ExcludedEdit);
}

void TFCustomDictionaryEditDialog::EditChange(TObject* sender) {
  if (filling_) return;
  if (sender == AddedEdit || sender == ExcludedEdit) {
    const bool added = sender == AddedEdit;
    TEdit* edit = added ? AddedEdit : ExcludedEdit;
    TListBox* list = added ? AddedList : ExcludedList;
    const AnsiString word = Trim(edit->Text());
    // Selects the list row equal to the trimmed word, or clears the selection with -1.
    const int index = IndexOf(list, word);
    list->SetItemIndex(index);
    // A word the dictionary holds in another form cannot be added here as well.
    const bool elsewhere = dictionary_.AutoCorrect.count(word) != 0 ||
                           (added ? dictionary_.Excluded : dictionary_.Words).count(word) != 0;
    (added ? AddedAddButton : ExcludedAddButton)
        ->SetEnabled(index < 0 && !word.empty() && !elsewhere);
    (added ? AddedDeleteButton : ExcludedDeleteButton)->SetEnabled(index >= 0);
    return;
  }
  // The autocorrect branch, reached from ReplaceEdit or WithEdit.
  const AnsiString word = Trim(ReplaceEdit->Text());
  const auto found = dictionary_.AutoCorrect.find(word);
  TListItem* selected = nullptr;
  for (int i = 0; i < AutoCorrectList->Items()->Count(); ++i)
    if (AutoCorrectList->Items()->Item(i)->Caption() == word)
      selected = AutoCorrectList->Items()->Item(i);
  filling_ = true;
  AutoCorrectList->SetSelected(selected);
  filling_ = false;
  // A key that is an added or excluded word cannot become an autocorrect pair.
  const bool elsewhere =
      dictionary_.Words.count(word) != 0 || dictionary_.Excluded.count(word) != 0;
  // The replacement is taken untrimmed, unlike the key.
  const AnsiString with = WithEdit->Text();
  // A selected pair whose replacement is edited is replaced in the dictionary.
  if (found != dictionary_.AutoCorrect.end() && sender == WithEdit && !with.empty() &&
      found->second != with) {
    dictionary_.AddPair(word, with);
    Save();
    selected->SubItems()->SetStrings(0, with);
  }
  // Adding needs a new key, a non-empty replacement and no conflict with the word sets.
  AutoCorrectAddButton->SetEnabled(found == dictionary_.AutoCorrect.end() && !word.empty() &&
                                   !with.empty() && !elsewhere);
  AutoCorrectDeleteButton->SetEnabled(found != dictionary_.AutoCorrect.end());
}

void TFCustomDictionaryEditDialog::EditKeyPress(TObject* sender, char& key) {
  // Enter is swallowed by setting key to 0. In ReplaceEdit it moves focus to WithEdit; in any
  // other edit it triggers that page's add button, if enabled.
  if (key != '\r') return;
  key = 0;
  if (sender == ReplaceEdit) {
    if (WithEdit->CanFocus()) WithEdit->SetFocus();
    return;
  }
  TButton* add = sender == AddedEdit      ? AddedAddButton
                 : sender == ExcludedEdit ? ExcludedAddButton
                                          : AutoCorrectAddButton;
  if (add->Enabled()) AddClick(add);
}

// Copies the clicked entry into the page's edits. For a pair, the replacement is read from the
// item before either edit is set.
void TFCustomDictionaryEditDialog::ListClick(TObject* sender) {
  if (sender == AddedList && AddedList->ItemIndex() >= 0)
    AddedEdit->SetText(AddedList->Items()->Strings(AddedList->ItemIndex()));
  else if (sender == ExcludedList && ExcludedList->ItemIndex() >= 0)
    ExcludedEdit->SetText(ExcludedList->Items()->Strings(ExcludedList->ItemIndex()));
  else if (sender == AutoCorrectList && AutoCorrectList->Selected() != nullptr) {
    TListItem* item = AutoCorrectList->Selected();
    const AnsiString with = item->SubItems()->Strings(0);
    ReplaceEdit->SetText(item->Caption());
    WithEdit->SetText(with);
  }
}

void TFCustomDictionaryEditDialog::Save() {
  // With no spell component, nothing is saved.
  if (TRVSpell3* spell = DialogCtrl->Spell()) spell->SaveDictionary(dictionary_);
}

// The Add calls report whether dictionary_ changed; without a change, nothing is saved or
// refilled. The pair's replacement is not trimmed.
void TFCustomDictionaryEditDialog::AddClick(TObject* sender) {
  bool changed = false;
  if (sender == AddedAddButton)
    changed = dictionary_.AddWord(Trim(AddedEdit->Text()));
  else if (sender == ExcludedAddButton)
    changed = dictionary_.AddExcluded(Trim(ExcludedEdit->Text()));
  else
    changed = dictionary_.AddPair(Trim(ReplaceEdit->Text()), WithEdit->Text());
  if (!changed) return;
  Save();
  Fill();
}

void TFCustomDictionaryEditDialog::DeleteClick(TObject* sender) {
  // A null list stands for the autocorrect page, whose delete button matches neither of the list
  // boxes.
  TListBox* list = sender == AddedDeleteButton      ? AddedList
                   : sender == ExcludedDeleteButton ? ExcludedList
                                                    : nullptr;
  // row keeps the deleted position so a neighbour can be selected after Fill.
  int row = 0;
  if (list != nullptr) {
    row = list->ItemIndex();
    if (row < 0) return;
    (list == AddedList ? dictionary_.Words : dictionary_.Excluded)
        .erase(list->Items()->Strings(row));
  } else {
    TListItem* item = AutoCorrectList->Selected();
    if (item == nullptr) return;
    row = item->Index();
    dictionary_.AutoCorrect.erase(item->Caption());
  }
  Save();
  Fill();
  // A neighbouring row stays selected.
  if (list != nullptr && list->Items()->Count() > 0) {
    // The same index is kept, capped at the last row. For example, deleting row 4 of 5 selects the
    // new row 3, while deleting row 1 selects the entry that moved up into row 1.
    list->SetItemIndex(std::min(row, list->Items()->Count() - 1));
    // ListClick copies the newly selected entry into the edit.
    ListClick(list);
  } else if (list == nullptr && AutoCorrectList->Items()->Count() > 0) {
    AutoCorrectList->SetSelected(
        AutoCorrectList->Items()->Item(std::min(row, AutoCorrectList->Items()->Count() - 1)));
    ListClick(AutoCorrectList);
  }
}
