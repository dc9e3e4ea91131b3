/*
 * Builds the spell-check settings form in code and fills it from the spell component once the
 * dialog controller reports that its configuration is available. ConfigurationAvailable sets the
 * captions, shows or enables controls from the controller's visible and enabled command sets, and
 * then runs FillMainList, FillCustomCombo and FillOptions. Each user change to a main dictionary
 * check box, the custom combo or an option box is written into the spell configuration or the
 * controller, followed by ApplyConfiguration. The filling_ and LoadingOptions flags stay raised
 * while code fills controls, so the change events this fires do nothing. mainFiles_ and
 * mainChecked_ hold one entry per list row, in row order.
 */
#include "lettereditor/spelling/Uad3ConfigurationDialog.h"

#include "common/DCChoice.h"
#include "common/TextRoutinesWindows.h"
#include "common/MonitorPlacement.h"
#include "common/sCtrls.h"
#include "common/sb.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"

#include <algorithm>

RP_IMPLEMENT_CLASS(TFSpellCheckConfigDialog, TForm) {}

namespace {
using Ctrl = TConfigurationDialogCtrl;
} // namespace

TFSpellCheckConfigDialog::TFSpellCheckConfigDialog(TComponent* owner) : TForm(owner) {
  SetName("FSpellCheckConfigDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(570, 372);
  SetKeyPreview(true);
  OptionsGroup = new TGroupBox(this);
  OptionsGroup->SetName("OptionsGroup");
  OptionsGroup->SetParent(this);
  OptionsGroup->SetBounds(8, 4, 554, 142);
  // Ten option boxes in two columns of five: box i goes to column i/5 and row i%5. For example,
  // i=7 lands at x=10+272=282, y=20+2*23=66. The captions stay empty here; FillOptions captions
  // only the boxes it uses, and OptionClick ignores boxes without a caption.
  for (int i = 0; i < 10; ++i) {
    auto* box = new TsCheckBox(this);
    box->SetName("Option" + std::to_string(i + 1));
    box->SetParent(OptionsGroup);
    box->SetBounds(10 + (i / 5) * 272, 20 + (i % 5) * 23, 266, 19);
    box->SetCaption("");
    box->OnClick = TNotifyEvent(this, &TFSpellCheckConfigDialog::OptionClick);
    Options[i] = box;
  }
  DictionariesGroup = new TGroupBox(this);
  DictionariesGroup->SetName("DictionariesGroup");
  DictionariesGroup->SetParent(this);
  DictionariesGroup->SetBounds(8, 150, 554, 184);
  MainDictionaries = new TListView(this);
  MainDictionaries->SetName("MainDictionaries");
  MainDictionaries->SetParent(DictionariesGroup);
  MainDictionaries->SetBounds(10, 20, 534, 96);
  MainDictionaries->SetViewStyle(vsReport);
  MainDictionaries->SetCheckboxes(true);
  MainDictionaries->SetRowSelect(true);
  MainDictionaries->SetReadOnly(true);
  // Name column, then file column; FillMainList recomputes the second width for the rows it adds.
  MainDictionaries->Columns()->Add()->SetWidth(150);
  MainDictionaries->Columns()->Add()->SetWidth(260);
  MainDictionaries->OnChange = TLVChangeEvent(this, &TFSpellCheckConfigDialog::MainChange);
  CustomLabel = new TLabel(this);
  CustomLabel->SetName("CustomLabel");
  CustomLabel->SetParent(DictionariesGroup);
  CustomLabel->SetBounds(10, 126, 200, 14);
  CustomCombo = new TDCComboBox(this);
  CustomCombo->SetName("CustomCombo");
  CustomCombo->SetParent(DictionariesGroup);
  CustomCombo->SetBounds(10, 144, 260, 21);
  CustomCombo->SetStyle(csDropDownList);
  CustomCombo->OnChange = TNotifyEvent(this, &TFSpellCheckConfigDialog::CustomChange);
  CustomLabel->SetFocusControl(CustomCombo);
  DictionariesButton = new TSpeedButton(this);
  DictionariesButton->SetName("DictionariesButton");
  DictionariesButton->SetParent(DictionariesGroup);
  DictionariesButton->SetFlat(true);
  DictionariesButton->SetBounds(390, 143, 154, 23);
  DictionariesButton->OnClick = TNotifyEvent(this, &TFSpellCheckConfigDialog::DictionariesClick);
  ResetButton = new TButton(this);
  ResetButton->SetName("ResetButton");
  ResetButton->SetParent(this);
  ResetButton->SetBounds(8, 341, 100, 25);
  // Utf8ToAnsi turns the UTF-8 literal, which holds a non-ASCII letter, into the ANSI string the
  // control takes.
  ResetButton->SetCaption(Utf8ToAnsi("Zurücksetzen"));
  ResetButton->OnClick = TNotifyEvent(this, &TFSpellCheckConfigDialog::ResetClick);
  CloseButton = new TButton(this);
  CloseButton->SetName("CloseButton");
  CloseButton->SetParent(this);
  CloseButton->SetBounds(462, 341, 100, 25);
  CloseButton->SetCaption("Schliessen");
  // Close answers both Esc (cancel) and Enter (default), and either ends the modal loop with mrOk.
  CloseButton->SetCancel(true);
  CloseButton->SetModalResult(mrOk);
  CloseButton->SetDefault(true);
  DialogCtrl = new TConfigurationDialogCtrl(this);
  DialogCtrl->SetName("DialogCtrl");
  // Captions, visibility and list contents are all set in this callback, not in the constructor.
  DialogCtrl->OnConfigurationAvailable =
      TNotifyEvent(this, &TFSpellCheckConfigDialog::ConfigurationAvailable);
  OnShow = TNotifyEvent(this, &TFSpellCheckConfigDialog::FormShow);
  DoCreate();
  DefaultFormSetup(this, true);
}

// Runs when the controller has a configuration; the captions come from the controller's text
// table.
void TFSpellCheckConfigDialog::ConfigurationAvailable(TObject*) {
  SetCaption(Ctrl::Text(15));
  OptionsGroup->SetCaption(Ctrl::Text(34));
  DictionariesGroup->SetCaption(Ctrl::Text(35));
  MainDictionaries->Columns()->Items(0)->SetCaption(Ctrl::Text(36));
  MainDictionaries->Columns()->Items(1)->SetCaption(Ctrl::Text(37));
  CustomLabel->SetCaption(Ctrl::Text(38));
  DictionariesButton->SetCaption(Ctrl::Text(39));
  const TSpellDialogCommands& visible = DialogCtrl->VisibleCommands;
  const TSpellDialogCommands& enabled = DialogCtrl->EnabledCommands;
  DictionariesButton->SetVisible(visible.Contains(sdcDictionaries));
  DictionariesButton->SetEnabled(enabled.Contains(sdcDictionaries));
  CustomCombo->SetVisible(visible.Contains(sdcCustomCombo));
  CustomCombo->SetEnabled(enabled.Contains(sdcCustomCombo));
  CustomLabel->SetVisible(CustomCombo->Visible());
  ResetButton->SetVisible(visible.Contains(sdcReset));
  ResetButton->SetEnabled(enabled.Contains(sdcReset));
  CloseButton->SetVisible(visible.Contains(sdcClose));
  CloseButton->SetEnabled(enabled.Contains(sdcClose));
  // With neither the dictionaries button nor the combo shown, the list grows down to the button's
  // bottom edge: 143+23-20 = 146 pixels instead of 96.
  if (!DictionariesButton->Visible() && !CustomCombo->Visible())
    MainDictionaries->SetHeight(DictionariesButton->Top() + DictionariesButton->Height() -
                                MainDictionaries->Top());
  // Without a close button, the group reaches down to where that button would end: 341+25-150 =
  // 216 pixels instead of 184.
  if (!CloseButton->Visible())
    DictionariesGroup->SetHeight(CloseButton->Top() + CloseButton->Height() -
                                 DictionariesGroup->Top());
  FillMainList();
  FillCustomCombo();
  FillOptions();
}

// Rebuilds one row per available main dictionary, checked when its file is in the configuration's
// MainDictionaries. An extra row, only when sdcNoMainDictionary is visible, has an empty file and
// is checked exactly when that list is empty.
void TFSpellCheckConfigDialog::FillMainList() {
  TRVSpell3* spell = DialogCtrl->Spell();
  if (spell == nullptr) return;
  // SetChecked on the new rows raises change events; filling_ makes MainChange skip them.
  filling_ = true;
  MainDictionaries->Items()->Clear();
  mainFiles_.clear();
  mainChecked_.clear();
  const std::vector<AnsiString>& active = spell->Configuration().MainDictionaries;
  const auto addRow = [&](const AnsiString& name, const AnsiString& file, bool checked) {
    TListItem* item = MainDictionaries->Items()->Add();
    item->SetCaption(name);
    item->SubItems()->Add(file);
    item->SetChecked(checked);
    mainFiles_.push_back(file);
    mainChecked_.push_back(checked);
  };
  for (const AnsiString& file : spell->AvailableMainDictionaries())
    addRow(spell->MainDictionaryName(file), file,
           std::find(active.begin(), active.end(), file) != active.end());
  if (DialogCtrl->VisibleCommands.Contains(sdcNoMainDictionary))
    addRow(Ctrl::Text(40), "", active.empty());
  // The file column takes the rest of the width (less a scroll bar when the rows scroll).
  int second = MainDictionaries->ClientWidth() - MainDictionaries->Columns()->Items(0)->Width() - 4;
  // More than four rows is taken to mean the list scrolls. For example, with a client width of 530
  // and a first column of 150, the file column gets 376, less the system scroll bar width, and
  // never less than 20.
  if (MainDictionaries->Items()->Count() > 4) second -= GetSystemMetrics(SM_CXVSCROLL);
  MainDictionaries->Columns()->Items(1)->SetWidth(std::max(20, second));
  filling_ = false;
}

// Acts only on state changes of a row whose check differs from mainChecked_. Rows re-checked by
// code therefore do not loop back into the configuration.
void TFSpellCheckConfigDialog::MainChange(TObject*, TListItem* item, TItemChange change) {
  TRVSpell3* spell = DialogCtrl->Spell();
  if (filling_ || change != ctState || spell == nullptr) return;
  const int row = item->Index();
  if (row < 0 || row >= static_cast<int>(mainFiles_.size()) ||
      item->Checked() == mainChecked_[static_cast<std::size_t>(row)])
    return;
  mainChecked_[static_cast<std::size_t>(row)] = item->Checked();
  std::vector<AnsiString>& active = spell->Configuration().MainDictionaries;
  const AnsiString& file = mainFiles_[static_cast<std::size_t>(row)];
  // Unchecking the "no main dictionary" row leaves the list alone. If that list is still empty,
  // the loop below checks the row again.
  if (file.empty()) {
    // "No main dictionary" clears the others.
    if (item->Checked()) active.clear();
  } else {
    // Removing every copy before appending keeps the file at most once, moved to the end when
    // checked.
    active.erase(std::remove(active.begin(), active.end(), file), active.end());
    if (item->Checked()) active.push_back(file);
  }
  // The configuration is applied first; the check marks are then taken from it.
  DialogCtrl->ApplyConfiguration();
  // The rows follow the configuration (the list is not rebuilt inside its own notification).
  filling_ = true;
  // Example: checking a dictionary while the "none" row is checked makes the list hold that file,
  // so the "none" row turns unchecked here.
  for (std::size_t i = 0; i < mainFiles_.size(); ++i) {
    const bool checked = mainFiles_[i].empty() ? active.empty()
                                               : std::find(active.begin(), active.end(),
                                                           mainFiles_[i]) != active.end();
    mainChecked_[i] = checked;
    MainDictionaries->Items()->Item(static_cast<int>(i))->SetChecked(checked);
  }
  filling_ = false;
}

// Selects the entry that equals the spell component's active custom dictionary; if none matches,
// no index is set here.
void TFSpellCheckConfigDialog::FillCustomCombo() {
  TRVSpell3* spell = DialogCtrl->Spell();
  if (spell == nullptr) return;
  filling_ = true;
  CustomCombo->Items()->Clear();
  const AnsiString active = spell->ActiveCustomDictionary();
  for (const AnsiString& name : spell->CustomDictionaries()) {
    CustomCombo->Items()->Add(name);
    if (name == active) CustomCombo->SetItemIndex(CustomCombo->Items()->Count() - 1);
  }
  filling_ = false;
}

void TFSpellCheckConfigDialog::CustomChange(TObject*) {
  TRVSpell3* spell = DialogCtrl->Spell();
  const int index = CustomCombo->ItemIndex();
  // An index below zero means nothing is picked, so the configuration stays as it is.
  if (filling_ || spell == nullptr || index < 0) return;
  spell->Configuration().ActiveCustom = CustomCombo->Items()->Strings(index);
  DialogCtrl->ApplyConfiguration();
}

// Walks option numbers 0 to 14 and gives each available option the next free box, stopping after
// ten boxes. Tag keeps the option number for OptionClick. For example, if options 0, 2 and 3 are
// available, boxes 0, 1 and 2 get tags 0, 2 and 3.
void TFSpellCheckConfigDialog::FillOptions() {
  LoadingOptions = true;
  int box = 0;
  for (int option = 0; option <= 14 && box < 10; ++option) {
    if (!DialogCtrl->OptionAvailable(option)) continue;
    Options[box]->SetCaption(DialogCtrl->OptionText(option));
    Options[box]->SetTag(option);
    Options[box]->SetChecked(DialogCtrl->OptionChecked(option));
    ++box;
  }
  LoadingOptions = false;
}

void TFSpellCheckConfigDialog::OptionClick(TObject* sender) {
  auto* box = dynamic_cast<TsCheckBox*>(sender);
  // Boxes with an empty caption carry no option, and clicks during FillOptions are ignored.
  if (LoadingOptions || box == nullptr || box->Caption().empty()) return;
  DialogCtrl->SetOption(box->Tag(), box->Checked());
}

void TFSpellCheckConfigDialog::ResetClick(TObject*) {
  // The reset needs a yes to the HTML question; afterwards all three sections are refilled from
  // the reset configuration.
  if (!AskHtmlQuestion(Utf8ToAnsi("<B>Alle Einstellungen zurücksetzen?"))) return;
  DialogCtrl->ResetConfiguration();
  FillMainList();
  FillCustomCombo();
  FillOptions();
}

void TFSpellCheckConfigDialog::DictionariesClick(TObject*) {
  TRVSpell3* spell = DialogCtrl->Spell();
  // The custom dictionary list is shown only through the spell component's handler. The combo is
  // refilled afterwards whether or not a handler ran.
  if (spell != nullptr && spell->OnShowCustomDictionariesDialog)
    spell->OnShowCustomDictionariesDialog(*spell, this);
  FillCustomCombo();
}

// The main list is rebuilt on every show, and the window is pushed to the foreground once it has a
// handle.
void TFSpellCheckConfigDialog::FormShow(TObject*) {
  FillMainList();
  if (HandleAllocated()) ForceForegroundWindow(Handle());
}
