// The data-aware controls and the navigator.
#include "platform/ui/DBCtrls.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Published.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The characters a field's text may hold, as the platform's numeric fields restrict typing.
bool IsValidChar(const TField* field, char key) {
  // Numeric fields take digits and both signs at any position; the text is not checked as a whole
  // number here, only each typed character.
  const auto digit = [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; };
  switch (field->DataType()) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
  case ftLargeint:
    // Integer kinds take only digits and signs, so '5' and '-' pass while '.' or 'x' is refused.
    return digit(key);
  case ftFloat:
  case ftCurrency:
  case ftBCD:
  case ftFMTBcd:
    // Floating and decimal kinds also take the locale's decimal separator and an exponent mark, so
    // typing "1,5E3" in a comma-separator locale passes character by character.
    return digit(key) || key == FormatSettings().DecimalSeparator || key == 'E' || key == 'e';
  default:
    // Every other field type (strings, dates, booleans and so on) accepts any character.
    return true;
  }
}

// Characters that change a field's text: Backspace, Ctrl+V, Ctrl+X and the printable ones.
bool ChangesText(char key) {
  // The cast makes characters above 127 count as printable; as a signed char they would compare
  // below 32.
  const auto c = static_cast<unsigned char>(key);
  // 8 is Backspace, 22 is Ctrl+V and 24 is Ctrl+X; other control characters such as Esc (27) are
  // below 32 but not listed, so they do not start editing.
  return c == 8 || c == 22 || c == 24 || c >= 32;
}

// A printable character the field refuses beeps and types nothing.
void RefuseInvalidChar(const TFieldDataLink& link, char& key) {
  // Only printable characters are checked, so Backspace and the control shortcuts always pass; a
  // link without a field refuses nothing.
  if (static_cast<unsigned char>(key) >= 32 && link.Field() != nullptr &&
      !IsValidChar(link.Field(), key)) {
    MessageBeep(0);
    // Clearing the key makes the callers' later checks see 0, so a refused character never puts
    // the data set into edit state.
    key = 0;
  }
}

// The control's pending input goes into the field when the focus leaves it; a value the field
// refuses keeps the focus on the control and the error goes on.
void UpdateRecordOnExit(TWinControl* control, TFieldDataLink& link) {
  // UpdateRecord is expected to hand the control's text to the field through the control's
  // UpdateData; a refused value raises out of it.
  try {
    link.UpdateRecord();
  } catch (...) {
    // Selecting the whole text lets the user retype the refused value at once; only edit-style
    // controls have a selection.
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) edit->SelectAll();
    control->SetFocus();
    // Rethrowing makes the caller skip the rest of its exit handling, so the control's focused
    // state and the base class's exit processing do not happen for a refused value.
    throw;
  }
}

// The published members every data control shares.
template <class T> void PublishDataLink(TClassBuilder<T>& c) {
  // Every data control exposes the field name and data source under the same names, so the form
  // loader treats them alike.
  c.Property("DataField", &T::DataField, &T::SetDataField);
  c.Property("DataSource", &T::DataSource, &T::SetDataSource);
}
template <class T> void PublishEditableDataLink(TClassBuilder<T>& c) {
  // Editable controls add ReadOnly on top of the shared pair; TDBText and the navigator use
  // neither helper or only the first.
  PublishDataLink(c);
  c.Property("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
}

// "a;b;c" contains value (the locale-aware comparison, blanks around each entry ignored).
bool ValueMatch(const AnsiString& list, const AnsiString& value) {
  // The loop runs once more when start equals the size, so an empty list, or a list ending in ';',
  // yields one last empty entry.
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    // With no further ';' the entry runs to the end of the list.
    if (end == AnsiString::npos) end = list.size();
    // Each entry is trimmed before the case-insensitive comparison, so "Yes; Y" matches the value
    // "y" on its second entry.
    if (AnsiSameText(Trim(std::string_view(list).substr(start, end - start)), value)) return true;
    // Stepping past the ';' moves to the next entry; after the final entry start exceeds the size
    // and the loop ends.
    start = end + 1;
  }
  return false;
}

AnsiString FirstValue(const AnsiString& list) {
  // find returns npos when there is no ';', and min turns that into the full length; "Yes; Y"
  // gives "Yes" and "On" gives "On".
  return Trim(std::string_view(list).substr(0, std::min(list.find(';'), list.size())));
}

} // namespace

// Each data control owns its own field link, created here and told which control it serves.
TFieldControlLink::TFieldControlLink(TComponent* control)
    : dataLink_(std::make_unique<TFieldDataLink>()) {
  // The link is given the control so it can reach it when it notifies; the control wires its own
  // handlers after this.
  dataLink_->SetControl(control);
}

TFieldControlLink::~TFieldControlLink() = default;

// =============================================================================================
// TDBEdit

RP_IMPLEMENT_CLASS(TDBEdit, TCustomEdit) {
  // The published helpers run in the order the form loader lists properties: geometry, look,
  // mouse, focus and keys, then the data link.
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  PublishEditableDataLink(c);
  c.Property("AutoSelect", &TDBEdit::AutoSelect, &TDBEdit::SetAutoSelect);
  c.Property("CharCase", &TDBEdit::CharCase, &TDBEdit::SetCharCase, "TEditCharCase",
             {"ecNormal", "ecUpperCase", "ecLowerCase"});
  c.Property("MaxLength", &TDBEdit::MaxLength, &TDBEdit::SetMaxLength);
  c.Property("PasswordChar", &TDBEdit::PasswordChar, &TDBEdit::SetPasswordChar);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TDBEdit::OnChange);
}

TDBEdit::TDBEdit(TComponent* owner) : TCustomEdit(owner), TFieldControlLink(this) {
  // The qualified call sets the inherited edit's read-only state directly; the edit stays
  // read-only until the link reports editing through EditingChange.
  TCustomEdit::SetReadOnly(true);
  // The link calls back here when the record or field changes, when editing starts or stops, and
  // when the record is about to be written.
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBEdit::DataChange);
  dataLink_->OnEditingChange = TNotifyEvent(this, &TDBEdit::EditingChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBEdit::UpdateData);
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::DataChange(TObject*) {
  // With no field bound (no data source, no field name or no matching field) the edit is emptied.
  TField* field = dataLink_->Field();
  if (field == nullptr) {
    SetText("");
    return;
  }
  // A string field's size limits what can be typed unless the form set a length of its own.
  if ((field->DataType() == ftString || field->DataType() == ftWideString) && MaxLength() == 0)
    SetMaxLength(field->Size());
  // While focused on a modifiable field the raw edit text is shown; otherwise the formatted
  // display text, so a currency field may show "1.234,50 €" unfocused and "1234,5" focused.
  SetText(focused_ && dataLink_->CanModify() ? field->Text() : field->DisplayText());
}

void TDBEdit::EditingChange(TObject*) {
  // The edit accepts typing only while the data set is in an editing state; entering edit mode
  // through the link lifts the read-only state here.
  TCustomEdit::SetReadOnly(!dataLink_->Editing());
}

void TDBEdit::UpdateData(TObject*) {
  // Runs when the link writes the record; the field parses the text itself and raises on a value
  // it refuses, which UpdateRecordOnExit turns into kept focus.
  dataLink_->Field()->SetText(Text());
}

void TDBEdit::Change() {
  // Marking the link modified first makes the next UpdateRecord write this text back before the
  // control's own change event runs.
  dataLink_->Modified();
  TCustomEdit::Change();
}

void TDBEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomEdit::KeyDown(key, shift);
  // Delete and Shift+Insert change the text without arriving as a character in KeyPress, so they
  // start editing here.
  if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) dataLink_->Edit();
}

void TDBEdit::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  // Refusal runs before the edit check so a refused character never starts editing.
  RefuseInvalidChar(*dataLink_, key);
  // Esc restores the field's stored value, selects it for retyping and is consumed so it does not
  // reach the form.
  if (key == 27) {
    dataLink_->Reset();
    SelectAll();
    key = 0;
  } else if (key != 0 && ChangesText(key)) {
    // Only characters that change the text start editing; arrow keys and the like do not.
    dataLink_->Edit();
  }
}

void TDBEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_ENTER:
    // Focused, the edit shows the field's edit text instead of its display text.
    focused_ = true;
    dataLink_->Reset();
    TCustomEdit::Dispatch(m);
    return;
  case CM_EXIT:
    // If the field refuses the text this throws, and focused_ and the base exit handling are
    // skipped, leaving the edit in its focused state.
    UpdateRecordOnExit(this, *dataLink_);
    focused_ = false;
    // Leaving resets after focused_ is cleared, so the formatted display text comes back.
    dataLink_->Reset();
    TCustomEdit::Dispatch(m);
    return;
  default:
    TCustomEdit::Dispatch(m);
    return;
  }
}

// =============================================================================================
// TDBText

RP_IMPLEMENT_CLASS(TDBText, TCustomLabel) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  PublishDataLink(c);
  c.Property("Alignment", &TDBText::Alignment, &TDBText::SetAlignment, "TAlignment",
             {"taLeftJustify", "taRightJustify", "taCenter"});
  c.Property("AutoSize", &TDBText::AutoSize, &TDBText::SetAutoSize);
  c.Property("Layout", &TDBText::Layout, &TDBText::SetLayout, "TTextLayout",
             {"tlTop", "tlCenter", "tlBottom"});
  c.Property("Transparent", &TDBText::Transparent, &TDBText::SetTransparent);
  c.Property("WordWrap", &TDBText::WordWrap, &TDBText::SetWordWrap);
}

TDBText::TDBText(TComponent* owner) : TCustomLabel(owner), TFieldControlLink(this) {
  // A data label keeps the size set on the form rather than resizing to each record's text.
  SetAutoSize(false);
  // With accelerator characters off, an '&' in the data shows as itself rather than underlining
  // the next character.
  SetShowAccelChar(false);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBText::DataChange);
}

TDBText::~TDBText() = default;

void TDBText::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  // With no field the label shows an empty caption.
  SetCaption(field != nullptr ? field->DisplayText() : AnsiString());
}

// =============================================================================================
// TDBCheckBox

RP_IMPLEMENT_CLASS(TDBCheckBox, TCustomCheckBox) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  PublishEditableDataLink(c);
  c.Property("Alignment", &TDBCheckBox::Alignment, &TDBCheckBox::SetAlignment, "TLeftRight",
             {"taLeftJustify", "taRightJustify"});
  c.Property("AllowGrayed", &TDBCheckBox::AllowGrayed, &TDBCheckBox::SetAllowGrayed);
  c.Property("Checked", &TDBCheckBox::Checked);
  c.Property("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked);
  c.Property("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked);
}

TDBCheckBox::TDBCheckBox(TComponent* owner)
    : TCustomCheckBox(owner), TFieldControlLink(this), valueChecked_("True"),
      valueUnchecked_("False") {
  // The check box registers no editing handler; editing is started by Toggle and KeyPress instead.
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBCheckBox::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBCheckBox::UpdateData);
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::SetValueChecked(const AnsiString& value) {
  valueChecked_ = value;
  // Re-running DataChange shows the current record under the new mapping at once; the same holds
  // for the unchecked list.
  DataChange(nullptr);
}

void TDBCheckBox::SetValueUnchecked(const AnsiString& value) {
  valueUnchecked_ = value;
  DataChange(nullptr);
}

TCheckBoxState TDBCheckBox::FieldState() const {
  TField* field = dataLink_->Field();
  // An unbound check box shows unchecked rather than grayed.
  if (field == nullptr) return cbUnchecked;
  // A null value shows grayed for every field type, before the type-specific checks.
  if (field->IsNull()) return cbGrayed;
  // Boolean fields ignore ValueChecked and ValueUnchecked entirely.
  if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
  const AnsiString text = field->Text();
  // The checked list is tried first, so a text that appears in both lists counts as checked.
  if (ValueMatch(valueChecked_, text)) return cbChecked;
  if (ValueMatch(valueUnchecked_, text)) return cbUnchecked;
  // Text that matches neither list shows grayed, the same as null; with the defaults a text of
  // "Maybe" shows grayed.
  return cbGrayed;
}

void TDBCheckBox::DataChange(TObject*) {
  SetState(FieldState());
}

void TDBCheckBox::UpdateData(TObject*) {
  TField* field = dataLink_->Field();
  // Grayed writes null whatever the field's type; this is the only way the check box stores null.
  if (State() == cbGrayed)
    field->Clear();
  else if (field->DataType() == ftBoolean)
    field->SetAsBoolean(Checked());
  else
    field->SetText(FirstValue(Checked() ? valueChecked_ : valueUnchecked_));
}

void TDBCheckBox::Toggle() {
  // If the data set cannot enter edit state the click leaves the box unchanged.
  if (!dataLink_->Edit()) return;
  TCustomCheckBox::Toggle();
  // Marking modified after the toggle makes the next record update write the new state through
  // UpdateData.
  dataLink_->Modified();
}

void TDBCheckBox::KeyPress(char& key) {
  TCustomCheckBox::KeyPress(key);
  // Space toggles the box and 8 is Backspace; both put the data set into edit state ahead of the
  // toggle.
  if (key == 8 || key == ' ') {
    dataLink_->Edit();
  } else if (key == 27) {
    // Esc reverts to the field's stored value; unlike TDBEdit the key is not consumed.
    dataLink_->Reset();
  }
}

void TDBCheckBox::Dispatch(TMessage& m) {
  // The pending state is written before the base class handles the exit; a refused value throws
  // past the base call.
  if (m.Msg == CM_EXIT) UpdateRecordOnExit(this, *dataLink_);
  TCustomCheckBox::Dispatch(m);
}

// =============================================================================================
// TDBComboBox

RP_IMPLEMENT_CLASS(TDBComboBox, TCustomComboBox) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  PublishEditableDataLink(c);
  c.Property("DropDownCount", &TDBComboBox::DropDownCount, &TDBComboBox::SetDropDownCount);
  c.Property("Items", &TDBComboBox::Items, &TDBComboBox::SetItems);
  c.Property("MaxLength", &TDBComboBox::MaxLength, &TDBComboBox::SetMaxLength);
  c.Property("Sorted", &TDBComboBox::Sorted, &TDBComboBox::SetSorted);
  c.Property(
      "Style", &TDBComboBox::Style, &TDBComboBox::SetStyle, "TComboBoxStyle",
      {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TDBComboBox::OnChange);
  c.template Event<void(TObject*)>("OnDropDown", "TNotifyEvent", &TDBComboBox::OnDropDown);
  c.template Event<void(TObject*)>("OnCloseUp", "TNotifyEvent", &TDBComboBox::OnCloseUp);
}

TDBComboBox::TDBComboBox(TComponent* owner) : TCustomComboBox(owner), TFieldControlLink(this) {
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBComboBox::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBComboBox::UpdateData);
}

TDBComboBox::~TDBComboBox() = default;

AnsiString TDBComboBox::ComboText() {
  // Styles with an edit part report their typed text; list-only styles report the selected item,
  // or empty when nothing is selected.
  if (Style() == csDropDown || Style() == csSimple) return Text();
  const int index = ItemIndex();
  return index < 0 ? AnsiString() : Items()->Get(index);
}

void TDBComboBox::SetComboText(const AnsiString& value) {
  // Skipping an unchanged value avoids setting the text or selection again when a record change
  // leaves the field's text the same.
  if (value == ComboText()) return;
  if (Style() == csDropDown || Style() == csSimple)
    SetText(value);
  else
    SetItemIndex(Items()->IndexOf(value));
}

void TDBComboBox::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  // With no field the combo box shows empty text or no selection.
  SetComboText(field != nullptr ? field->Text() : AnsiString());
}

void TDBComboBox::UpdateData(TObject*) {
  // The field receives the typed text or selected item; an empty selection writes empty text.
  dataLink_->Field()->SetText(ComboText());
}

void TDBComboBox::Change() {
  // The link is marked modified before the base change event, as in TDBEdit.
  dataLink_->Modified();
  TCustomComboBox::Change();
}

void TDBComboBox::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomComboBox::KeyDown(key, shift);
  // The edit part has no read-only state of its own here: keys that would change the text or
  // the choice go through only once the field is being edited.
  if ((key == VK_BACK || key == VK_DELETE || key == VK_UP || key == VK_DOWN) && !dataLink_->Edit())
    key = 0;
}

void TDBComboBox::KeyPress(char& key) {
  TCustomComboBox::KeyPress(key);
  RefuseInvalidChar(*dataLink_, key);
  // Esc restores the field's value and is consumed; unlike TDBEdit no text is selected.
  if (key == 27) {
    dataLink_->Reset();
    key = 0;
  } else if (key != 0 && ChangesText(key) && !dataLink_->Edit()) {
    key = 0;
  }
}

void TDBComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CN_COMMAND:
    // A choice from the list that the field cannot take is undone.
    if (m.WParamHi() == CBN_SELCHANGE && !dataLink_->Edit()) {
      dataLink_->Reset();
      return;
    }
    TCustomComboBox::Dispatch(m);
    return;
  case CM_EXIT:
    // The current text or selection is written before the base exit handling, as in the other
    // controls.
    UpdateRecordOnExit(this, *dataLink_);
    TCustomComboBox::Dispatch(m);
    return;
  default:
    TCustomComboBox::Dispatch(m);
    return;
  }
}

// =============================================================================================
// TDBListBox

RP_IMPLEMENT_CLASS(TDBListBox, TCustomListBox) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  PublishEditableDataLink(c);
  c.Property("ItemHeight", &TDBListBox::ItemHeight, &TDBListBox::SetItemHeight);
  c.Property("Items", &TDBListBox::Items, &TDBListBox::SetItems);
  c.Property("Style", &TDBListBox::Style, &TDBListBox::SetStyle, "TListBoxStyle",
             {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"});
}

TDBListBox::TDBListBox(TComponent* owner) : TCustomListBox(owner), TFieldControlLink(this) {
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBListBox::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBListBox::UpdateData);
}

TDBListBox::~TDBListBox() = default;

void TDBListBox::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  // The item whose text equals the field's text is selected; with no field or no matching item,
  // IndexOf gives -1 and nothing is selected.
  SetItemIndex(field != nullptr ? Items()->IndexOf(field->Text()) : -1);
}

void TDBListBox::UpdateData(TObject*) {
  const int index = ItemIndex();
  // With no selection the field gets empty text.
  dataLink_->Field()->SetText(index >= 0 ? Items()->Get(index) : AnsiString());
}

void TDBListBox::Click() {
  // A click that cannot start editing does nothing, not even the base click handling.
  if (!dataLink_->Edit()) return;
  TCustomListBox::Click();
  // The selection made by the base click is marked modified so the next record update stores it.
  dataLink_->Modified();
}

void TDBListBox::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomListBox::KeyDown(key, shift);
  // These keys move the selection, which would change the field's value, so they need the data set
  // in edit state.
  switch (key) {
  case VK_PRIOR:
  case VK_NEXT:
  case VK_END:
  case VK_HOME:
  case VK_LEFT:
  case VK_UP:
  case VK_RIGHT:
  case VK_DOWN:
    // Zeroing the key keeps the base list box from moving the selection.
    if (!dataLink_->Edit()) key = 0;
    break;
  default:
    break;
  }
}

void TDBListBox::KeyPress(char& key) {
  TCustomListBox::KeyPress(key);
  // Esc reverts to the stored value and is passed on, not consumed.
  if (key == 27)
    dataLink_->Reset();
  else if (static_cast<unsigned char>(key) >= 32 && !dataLink_->Edit())
    key = 0;
}

void TDBListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    // A click that cannot change the field only takes the focus.
    if (!dataLink_->Edit()) {
      if (CanFocus() && !Focused()) SetFocus();
      return;
    }
    TCustomListBox::Dispatch(m);
    return;
  case CM_EXIT:
    // The selection is written before the base exit handling, as in the other controls.
    UpdateRecordOnExit(this, *dataLink_);
    TCustomListBox::Dispatch(m);
    return;
  default:
    TCustomListBox::Dispatch(m);
    return;
  }
}

// =============================================================================================
// TDBMemo

RP_IMPLEMENT_CLASS(TDBMemo, TCustomMemo) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  PublishEditableDataLink(c);
  c.Property("Alignment", &TDBMemo::Alignment, &TDBMemo::SetAlignment, "TAlignment",
             {"taLeftJustify", "taRightJustify", "taCenter"});
  c.Property("AutoDisplay", &TDBMemo::AutoDisplay, &TDBMemo::SetAutoDisplay);
  c.Property("MaxLength", &TDBMemo::MaxLength, &TDBMemo::SetMaxLength);
  c.Property("ScrollBars", &TDBMemo::ScrollBars, &TDBMemo::SetScrollBars, "TScrollStyle",
             {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  c.Property("WantReturns", &TDBMemo::WantReturns, &TDBMemo::SetWantReturns);
  c.Property("WantTabs", &TDBMemo::WantTabs, &TDBMemo::SetWantTabs);
  c.Property("WordWrap", &TDBMemo::WordWrap, &TDBMemo::SetWordWrap);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TDBMemo::OnChange);
}

TDBMemo::TDBMemo(TComponent* owner) : TCustomMemo(owner), TFieldControlLink(this) {
  // As in TDBEdit, the memo starts read-only and only EditingChange makes it writable.
  TCustomEdit::SetReadOnly(true);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBMemo::DataChange);
  dataLink_->OnEditingChange = TNotifyEvent(this, &TDBMemo::EditingChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBMemo::UpdateData);
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::SetAutoDisplay(bool value) {
  // Unchanged values do nothing; switching AutoDisplay off keeps whatever is currently shown.
  if (autoDisplay_ == value) return;
  autoDisplay_ = value;
  // Switching AutoDisplay on loads the current blob at once.
  if (value) LoadMemo();
}

void TDBMemo::LoadMemo() {
  TField* field = dataLink_->Field();
  // Loading happens once per record and only for blob fields; non-blob fields are shown by
  // DataChange instead.
  if (memoLoaded_ || field == nullptr || !field->IsBlob()) return;
  SetText(field->AsString());
  // memoLoaded_ marks that the text is the field's value rather than a placeholder; Change,
  // KeyDown and KeyPress rely on it before editing.
  memoLoaded_ = true;
  // A memo loaded while the data set is already editing becomes writable immediately.
  EditingChange(nullptr);
}

void TDBMemo::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  if (field == nullptr) {
    SetText("");
    // An unbound memo is empty and not loaded, so it stays read-only and ignores keys.
    memoLoaded_ = false;
  } else if (field->IsBlob()) {
    // A blob reloads when AutoDisplay is on, or when the data set is editing and the text was
    // already loaded, so an edited memo keeps showing real text.
    if (autoDisplay_ || (dataLink_->Editing() && memoLoaded_)) {
      // The flag is cleared first because LoadMemo returns early when it is already set.
      memoLoaded_ = false;
      LoadMemo();
    } else {
      // Without loading, the field's label in parentheses stands in for the value, for example
      // "(Notes)", and the memo stays read-only.
      SetText("(" + field->DisplayLabel() + ")");
      memoLoaded_ = false;
    }
  } else {
    // Non-blob fields behave as in TDBEdit: edit text when focused and modifiable, display text
    // otherwise, and they count as loaded.
    SetText(focused_ && dataLink_->CanModify() ? field->Text() : field->DisplayText());
    memoLoaded_ = true;
  }
  // Every branch ends here so the read-only state follows the new memoLoaded_ value.
  EditingChange(nullptr);
}

void TDBMemo::EditingChange(TObject*) {
  // The memo is writable only when the data set is editing and the text is the field's value; a
  // placeholder is never writable.
  TCustomEdit::SetReadOnly(!(dataLink_->Editing() && memoLoaded_));
}

void TDBMemo::UpdateData(TObject*) {
  // Blob fields and text fields alike receive the memo's whole text as a string.
  dataLink_->Field()->SetAsString(Text());
}

void TDBMemo::Change() {
  // Text changes while the memo is not loaded never mark the record modified.
  if (memoLoaded_) dataLink_->Modified();
  TCustomMemo::Change();
}

void TDBMemo::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomMemo::KeyDown(key, shift);
  // Delete and Shift+Insert start editing only once the value is loaded.
  if (memoLoaded_ && (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))))
    dataLink_->Edit();
}

void TDBMemo::KeyPress(char& key) {
  TCustomMemo::KeyPress(key);
  if (!memoLoaded_) {
    // An unloaded memo field loads on Return and types nothing.
    if (key == '\r') LoadMemo();
    // Every key on an unloaded memo is consumed, including Return after it triggers the load.
    key = 0;
    return;
  }
  // From here on the memo handles keys like TDBEdit, with refusal before the edit check.
  RefuseInvalidChar(*dataLink_, key);
  if (key == 27)
    dataLink_->Reset();
  else if (key != 0 && (ChangesText(key) || key == '\t' || key == '\n' || key == '\r'))
    dataLink_->Edit();
}

void TDBMemo::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDBLCLK:
    // A double click on an unloaded memo loads it and is consumed, so it does not also select a
    // word.
    if (!memoLoaded_) {
      LoadMemo();
      return;
    }
    TCustomMemo::Dispatch(m);
    return;
  case CM_ENTER:
    focused_ = true;
    // Only non-blob fields switch between edit and display text, so only they are reset on
    // entering.
    if (dataLink_->Field() != nullptr && !dataLink_->Field()->IsBlob()) dataLink_->Reset();
    TCustomMemo::Dispatch(m);
    return;
  case CM_EXIT:
    UpdateRecordOnExit(this, *dataLink_);
    focused_ = false;
    // A refused value throws out of UpdateRecordOnExit before focused_ is cleared, as in TDBEdit.
    if (dataLink_->Field() != nullptr && !dataLink_->Field()->IsBlob()) dataLink_->Reset();
    TCustomMemo::Dispatch(m);
    return;
  default:
    TCustomMemo::Dispatch(m);
    return;
  }
}

// =============================================================================================
// TDBImage

RP_IMPLEMENT_CLASS(TDBImage, TCustomControl) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  ui_published::FocusAndKeys(c);
  PublishEditableDataLink(c);
  c.Property("AutoDisplay", &TDBImage::AutoDisplay, &TDBImage::SetAutoDisplay);
  c.Property("Center", &TDBImage::Center, &TDBImage::SetCenter);
  c.Property("Picture", &TDBImage::Picture, &TDBImage::SetPicture);
  c.Property("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch);
}

TDBImage::TDBImage(TComponent* owner)
    : TCustomControl(owner), TFieldControlLink(this), picture_(std::make_unique<TPicture>()) {
  // The control paints its whole area itself and asks for double-click messages, which load the
  // picture.
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csDoubleClicks});
  // A new image is 105 by 105 pixels until the form sets its bounds.
  SetBounds(0, 0, 105, 105);
  SetTabStop(true);
  SetParentColor(false);
  TControl::SetColor(clWindow);
  SetBorderStyle(bsSingle);
  // Picture changes are routed to PictureChanged, which decides whether they mark the record
  // modified.
  picture_->OnChange = TNotifyEvent(this, &TDBImage::PictureChanged);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBImage::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBImage::UpdateData);
}

TDBImage::~TDBImage() {
  // Unhooking the picture's event here means that destroying picture_ after this body cannot call
  // PictureChanged on a control being torn down.
  picture_->OnChange = TNotifyEvent();
}

void TDBImage::SetAutoDisplay(bool value) {
  if (autoDisplay_ == value) return;
  // Unchanged values do nothing; switching on loads the current picture at once.
  autoDisplay_ = value;
  if (value) LoadPicture();
}

void TDBImage::SetCenter(bool value) {
  if (center_ == value) return;
  center_ = value;
  // Center and Stretch only change how Paint places the graphic, so a repaint is enough.
  Invalidate();
}

void TDBImage::SetStretch(bool value) {
  if (stretch_ == value) return;
  stretch_ = value;
  Invalidate();
}

void TDBImage::PictureChanged(TObject*) {
  // A change while pictureLoaded_ is false is the load itself and does not mark the record; later
  // changes, such as assigning a new picture, do.
  if (pictureLoaded_) dataLink_->Modified();
  // Any picture change counts as loaded from here on.
  pictureLoaded_ = true;
  Invalidate();
}

void TDBImage::LoadPicture() {
  TField* field = dataLink_->Field();
  // As for the memo, loading happens once per record and only for blob fields.
  if (pictureLoaded_ || field == nullptr || !field->IsBlob()) return;
  const AnsiString bytes = field->AsString();
  if (bytes.empty()) {
    // An empty value shows no picture.
    picture_->SetGraphic(nullptr);
  } else {
    // A value that is no bitmap shows as an empty picture: raising here would break off the
    // data set's scrolling in the middle of its notifications.
    try {
      TBitmap bitmap;
      TStringStream stream(bytes);
      bitmap.LoadFromStream(&stream);
      picture_->SetGraphic(&bitmap);
    } catch (const EInvalidGraphic&) {
      picture_->SetGraphic(nullptr);
    }
  }
  // The flag is set even when the value could not be read, so a broken value is not retried on
  // each double click.
  pictureLoaded_ = true;
  Invalidate();
}

void TDBImage::DataChange(TObject*) {
  // The old picture is cleared before the flag is reset, because the clearing itself runs
  // PictureChanged, which sets the flag again.
  picture_->SetGraphic(nullptr);
  pictureLoaded_ = false;
  // With AutoDisplay off, the picture stays empty and Paint shows the field's label until the user
  // loads it.
  if (autoDisplay_) LoadPicture();
  Invalidate();
}

void TDBImage::UpdateData(TObject*) {
  TField* field = dataLink_->Field();
  TGraphic* graphic = picture_->Graphic();
  // An empty picture stores null in the field.
  if (graphic == nullptr || graphic->Empty()) {
    field->Clear();
    return;
  }
  // The field holds a bitmap; a picture of another kind is stored as the bitmap it draws
  // rather than dropped.
  TBitmap bitmap;
  // The bitmap takes the graphic's size so nothing is cropped or scaled.
  bitmap.SetSize(graphic->Width(), graphic->Height());
  bitmap.Canvas()->Draw(0, 0, graphic);
  TStringStream stream;
  bitmap.SaveToStream(&stream);
  // The saved bitmap bytes become the field's string value, the same form LoadPicture reads back.
  field->SetAsString(stream.DataString());
}

void TDBImage::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  // The whole client area is filled with the control's colour first, since the control is opaque.
  canvas->FillRect(client);
  TGraphic* graphic = picture_->Graphic();
  if (graphic != nullptr && !graphic->Empty()) {
    TRect r = Rect(0, 0, graphic->Width(), graphic->Height());
    // Stretch wins over Center: the graphic is scaled to fill the client area.
    if (stretch_)
      r = client;
    else if (center_)
      OffsetRect(r, (client.Right - r.Right) / 2, (client.Bottom - r.Bottom) / 2);
    // Without Stretch the target rectangle has the graphic's own size, so drawing is unscaled.
    canvas->StretchDraw(r, graphic);
  } else if (!pictureLoaded_ && dataLink_->Field() != nullptr) {
    // Not loaded yet (AutoDisplay off): the field's label stands in for the picture.
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    TRect text = client;
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    // The label is centred on one line over the whole client area, as "(Photo)" for a field
    // labelled Photo.
    DrawText(canvas->Handle(), "(" + dataLink_->Field()->DisplayLabel() + ")", text,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The focus is shown as a frame around the client area; focus changes repaint through Dispatch.
  if (Focused()) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWindowFrame);
    canvas->FrameRect(client);
  }
}

void TDBImage::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == '\r') {
    // Return loads the picture when AutoDisplay is off; LoadPicture does nothing if it is already
    // loaded.
    LoadPicture();
  } else if (key == 27) {
    // Esc restores the field's stored picture; the key is passed on.
    dataLink_->Reset();
  }
}

void TDBImage::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDOWN:
    // A click focuses the image, which is what makes it show the focus frame and receive keys.
    if (CanFocus() && !Focused()) SetFocus();
    TCustomControl::Dispatch(m);
    return;
  case WM_LBUTTONDBLCLK:
    // A double click loads the picture when AutoDisplay is off, then reaches the base handler as
    // usual.
    LoadPicture();
    TCustomControl::Dispatch(m);
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    // Gaining or losing focus repaints so the focus frame appears or disappears.
    Invalidate();
    TCustomControl::Dispatch(m);
    return;
  case WM_GETDLGCODE:
    // Asking for arrows and characters keeps the dialog from using them for navigation, so Return
    // and Esc reach KeyPress; the base handler is skipped.
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  case CM_EXIT:
    // A changed picture is written to the field before the base exit handling.
    UpdateRecordOnExit(this, *dataLink_);
    TCustomControl::Dispatch(m);
    return;
  default:
    TCustomControl::Dispatch(m);
    return;
  }
}

// =============================================================================================
// The navigator

namespace {

// The names follow TNavigateBtn's order and serve as the element names of the published
// VisibleButtons set.
const char* const kNavigateBtnNames[] = {"nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                                         "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};

// One default hint per button, in TNavigateBtn order, stored as UTF-8 and converted with
// Utf8ToAnsi when assigned.
const char* const kDefaultHints[] = {
    "Erster Datensatz",     "Vorheriger Datensatz", "Nächster Datensatz",   "Letzter Datensatz",
    "Datensatz einfügen",   "Datensatz löschen",    "Datensatz bearbeiten", "Daten übernehmen",
    "Bearbeiten abbrechen", "Daten aktualisieren"};

// Prior and Next repeat after this pause while held, then at the shorter one.
constexpr unsigned kInitRepeatPause = 400;
constexpr unsigned kRepeatPause = 100;

// The button's symbol, about 9 pixels square, centred on (cx, cy).
void DrawNavGlyph(TCanvas* canvas, TNavigateBtn button, int cx, int cy, TColor colour) {
  // Pen and brush share the colour, so triangles, bars and strokes come out in one colour.
  canvas->Pen()->SetColor(colour);
  canvas->Pen()->SetWidth(1);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(colour);
  const auto triangle = [&](int x, int y, int dx, int dy) {
    // A solid triangle with its point at (x, y) looking along (dx, dy), 4 deep and 9 wide.
    if (dx != 0)
      canvas->Polygon({Point(x, y), Point(x - 4 * dx, y - 4), Point(x - 4 * dx, y + 4)});
    else
      canvas->Polygon({Point(x, y), Point(x - 4, y - 4 * dy), Point(x + 4, y - 4 * dy)});
  };
  // Bars are filled with the brush colour set above; the right and bottom edges are exclusive, so
  // (cx - 4, cx - 2) is 2 pixels wide.
  const auto bar = [&](int x1, int y1, int x2, int y2) { canvas->FillRect(Rect(x1, y1, x2, y2)); };
  switch (button) {
  case nbFirst:
    // First is a bar at the left edge followed by a left-pointing triangle; Last mirrors it.
    bar(cx - 4, cy - 4, cx - 2, cy + 5);
    triangle(cx - 1, cy, -1, 0);
    break;
  case nbPrior:
    triangle(cx - 2, cy, -1, 0);
    break;
  case nbNext:
    triangle(cx + 2, cy, 1, 0);
    break;
  case nbLast:
    triangle(cx + 1, cy, 1, 0);
    bar(cx + 3, cy - 4, cx + 5, cy + 5);
    break;
  case nbInsert:
    // Insert is a horizontal and a vertical bar crossing at the centre; Delete is the horizontal
    // bar alone.
    bar(cx - 4, cy - 1, cx + 5, cy + 1);
    bar(cx - 1, cy - 4, cx + 1, cy + 5);
    break;
  case nbDelete:
    bar(cx - 4, cy - 1, cx + 5, cy + 1);
    break;
  case nbEdit:
    // Edit is a single upward triangle with its tip 2 pixels above the centre.
    triangle(cx, cy - 2, 0, -1);
    break;
  case nbPost:
    // A tick of two-pixel strokes.
    for (int i = 0; i < 2; ++i) {
      canvas->MoveTo(cx - 4, cy + i - 1);
      canvas->LineTo(cx - 1, cy + i + 2);
      canvas->LineTo(cx + 5, cy + i - 4);
    }
    break;
  case nbCancel:
    for (int i = 0; i < 2; ++i) {
      // Cancel draws two diagonals, each twice with a one-pixel shift, for a thicker cross.
      canvas->MoveTo(cx - 4 + i, cy - 4);
      canvas->LineTo(cx + 5 + i, cy + 5);
      canvas->MoveTo(cx + 4 + i, cy - 4);
      canvas->LineTo(cx - 5 + i, cy + 5);
    }
    break;
  case nbRefresh: {
    // Three quarters of a circle with an arrow head at its open end.
    std::vector<TPoint> arc;
    // Angles 60 to 330 degrees in 15-degree steps give 19 points on a circle of radius 4, leaving
    // the top-right quarter open.
    for (int a = 60; a <= 330; a += 15) {
      const double rad = a * 3.14159265358979 / 180.0;
      // y is subtracted because screen y grows downward; at 90 degrees the point is (cx, cy - 4),
      // above the centre.
      arc.push_back(Point(cx + static_cast<int>(std::lround(4 * std::cos(rad))),
                          cy - static_cast<int>(std::lround(4 * std::sin(rad)))));
    }
    canvas->Polyline(arc);
    // The arrow head fills the corner from (cx, cy - 5) to (cx + 5, cy), where the arc is open.
    canvas->Polygon({Point(cx + 5, cy - 5), Point(cx + 5, cy), Point(cx, cy - 5)});
    break;
  }
  }
}

} // namespace

// The navigator's link: it follows the data set's position, state and activity.
class TNavDataLink : public TDataLink {
public:
  explicit TNavDataLink(TDBNavigator* navigator) : navigator_(navigator) {}

protected:
  // Each link notification goes straight to the navigator; data set changes and editing changes
  // update separate groups of buttons.
  void EditingChanged() override { navigator_->EditingChanged(); }
  void DataSetChanged() override { navigator_->DataChanged(); }
  void ActiveChanged() override { navigator_->ActiveChanged(); }

private:
  // The navigator owns the link and resets it first in its destructor, so this pointer stays valid
  // while the link exists.
  TDBNavigator* navigator_;
};

RP_IMPLEMENT_CLASS(TNavButton, TGraphicControl) {}

TNavButton::TNavButton(TComponent* owner) : TGraphicControl(owner) {
  // Capturing the mouse keeps MouseMove and MouseUp coming after the pointer leaves the button,
  // which the pressed tracking needs.
  SetControlStyle({csCaptureMouse, csDoubleClicks, csOpaque});
}

TNavButton::~TNavButton() = default;

void TNavButton::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(r);
  // A pressed button has a flat shadow frame; a released one has a raised 3D edge.
  if (pressed_) {
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->FrameRect(r);
  } else {
    TRect edge = r;
    DrawEdge(canvas->Handle(), edge, EDGE_RAISED, BF_RECT);
  }
  const int shift = pressed_ ? 1 : 0;
  // Pressed, the glyph moves one pixel right and down, so the button looks pushed in.
  const int cx = r.Width() / 2 + shift, cy = r.Height() / 2 + shift;
  if (Enabled()) {
    DrawNavGlyph(canvas, index_, cx, cy, clBtnText);
  } else {
    // A disabled glyph is drawn twice, once in the highlight colour offset by a pixel and once in
    // shadow, giving an etched look.
    DrawNavGlyph(canvas, index_, cx + 1, cy + 1, clBtnHighlight);
    DrawNavGlyph(canvas, index_, cx, cy, clBtnShadow);
  }
  if (focused_) {
    TRect focus = r;
    // The focus rectangle sits 3 pixels inside the button's edge.
    InflateRect(focus, -3, -3);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->DrawFocusRect(focus);
  }
}

void TNavButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  // The parent is always the navigator that created the button, so the cast relies on that
  // ownership.
  auto* navigator = static_cast<TDBNavigator*>(Parent());
  // The navigator takes the keyboard focus only when it is a tab stop, then marks this button as
  // the focused one.
  if (navigator->TabStop() && navigator->CanFocus() && !navigator->Focused()) navigator->SetFocus();
  navigator->SetFocusedButton(index_);
  mouseDown_ = true;
  pressed_ = true;
  Invalidate();
  // Only Prior and Next repeat; the navigator sets repeats_ for those two.
  if (repeats_) {
    if (!repeatTimer_) {
      // The timer is created on first use and owned by the button alone, with no component owner.
      repeatTimer_ = std::make_unique<TTimer>(nullptr);
      repeatTimer_->SetEnabled(false);
      repeatTimer_->OnTimer = TNotifyEvent(this, &TNavButton::TimerExpired);
    }
    // Each press restarts with the long pause; TimerExpired then switches to the short one.
    repeatTimer_->SetInterval(kInitRepeatPause);
    repeatTimer_->SetEnabled(true);
  }
}

void TNavButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!mouseDown_) return;
  const bool inside = PtInRect(ClientRect(), Point(x, y));
  // pressed_ follows whether the pointer is inside, so dragging out pops the button up and
  // dragging back pushes it in; repaint only on a change.
  if (inside == pressed_) return;
  pressed_ = inside;
  Invalidate();
}

void TNavButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || !mouseDown_) return;
  // A press counts as a click only if the pointer is still inside on release.
  const bool completed = pressed_;
  mouseDown_ = false;
  pressed_ = false;
  // Releasing stops repetition whether or not the click counts.
  if (repeatTimer_) repeatTimer_->SetEnabled(false);
  Invalidate();
  // The click goes to the navigator, which runs the action and the events; a button disabled
  // meanwhile does nothing.
  if (completed && Enabled()) static_cast<TDBNavigator*>(Parent())->BtnClick(index_);
}

void TNavButton::TimerExpired(TObject*) {
  // After the first tick the interval drops, so holding Next for about a second gives ticks near
  // 400, 500 up to 1000 ms, seven steps, plus one more on release inside.
  repeatTimer_->SetInterval(kRepeatPause);
  // While the pointer is outside the button, ticks keep coming but do not step.
  if (pressed_ && Enabled()) static_cast<TDBNavigator*>(Parent())->BtnClick(index_);
}

RP_IMPLEMENT_CLASS(TDBNavigator, TCustomPanel) {
  ui_published::Geometry(c);
  ui_published::FocusAndKeys(c);
  c.Property("ConfirmDelete", &TDBNavigator::ConfirmDelete, &TDBNavigator::SetConfirmDelete);
  c.Property("DataSource", &TDBNavigator::DataSource, &TDBNavigator::SetDataSource);
  c.Property("Enabled", &TDBNavigator::Enabled, &TDBNavigator::SetEnabled);
  c.Property("Hints", &TDBNavigator::Hints, &TDBNavigator::SetHints);
  c.Property("ParentShowHint", &TDBNavigator::ParentShowHint, &TDBNavigator::SetParentShowHint);
  c.Property("ShowHint", &TDBNavigator::ShowHint, &TDBNavigator::SetShowHint);
  c.Property("Visible", &TDBNavigator::Visible, &TDBNavigator::SetVisible);
  c.Property("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons,
             "TButtonSet",
             {kNavigateBtnNames[0], kNavigateBtnNames[1], kNavigateBtnNames[2],
              kNavigateBtnNames[3], kNavigateBtnNames[4], kNavigateBtnNames[5],
              kNavigateBtnNames[6], kNavigateBtnNames[7], kNavigateBtnNames[8],
              kNavigateBtnNames[9]});
  c.template Event<void(TObject*, TNavigateBtn)>("BeforeAction", "ENavClick",
                                                 &TDBNavigator::BeforeAction);
  c.template Event<void(TObject*, TNavigateBtn)>("OnClick", "ENavClick", &TDBNavigator::OnClick);
}

TDBNavigator::TDBNavigator(TComponent* owner)
    : TCustomPanel(owner), dataLink_(std::make_unique<TNavDataLink>(this)),
      hints_(std::make_unique<TStringList>()) {
  // No child controls can be dropped onto the navigator and it gets no caption from its name; it
  // paints its whole area.
  SetControlStyle(ControlStyle() - TControlStyle{csAcceptsControls, csSetCaption} +
                  TControlStyle{csOpaque});
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  // The loop relies on nbFirst to nbRefresh being consecutive values used directly as indexes into
  // buttons_.
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    auto* button = new TNavButton(this);
    button->index_ = static_cast<TNavigateBtn>(i);
    // Only Prior and Next auto-repeat while held.
    button->repeats_ = i == nbPrior || i == nbNext;
    button->SetHint(Utf8ToAnsi(kDefaultHints[i]));
    // All buttons start disabled; ActiveChanged enables them once a data source is active.
    button->SetEnabled(false);
    button->SetParent(this);
    buttons_[static_cast<std::size_t>(i)] = button;
    // Every button is visible by default.
    visibleButtons_.Include(static_cast<TNavigateBtn>(i));
  }
  // Editing the Hints list in any way refreshes every button's hint.
  hints_->OnChange = TNotifyEvent(this, &TDBNavigator::HintsChanged);
  // 241 pixels across 10 visible buttons is cut to 240 by SetBounds, 24 pixels per button.
  SetBounds(0, 0, 241, 25);
}

TDBNavigator::~TDBNavigator() {
  // Unhooking the hints list's event keeps its destruction from calling HintsChanged.
  hints_->OnChange = TNotifyEvent();
  // The link goes first: destroying the buttons must not reach a half-destroyed navigator.
  dataLink_.reset();
}

TDataSource* TDBNavigator::DataSource() const {
  return dataLink_->DataSource();
}

void TDBNavigator::SetDataSource(TDataSource* value) {
  dataLink_->SetDataSource(value);
  // The buttons are brought up to date at once, including when the source is removed.
  ActiveChanged();
}

void TDBNavigator::SetVisibleButtons(TButtonSet value) {
  visibleButtons_ = value;
  for (TNavButton* button : buttons_)
    button->SetVisible(value.Contains(button->Index()));
  // If the focused button is hidden, the focus moves to the first visible button from the left;
  // with none visible it stays.
  if (!value.Contains(focusedButton_))
    for (TNavButton* button : buttons_)
      if (button->Visible()) {
        SetFocusedButton(button->Index());
        break;
      }
  // Calling SetBounds with the current bounds re-snaps the width to the new count and lays the
  // buttons out again.
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TDBNavigator::SetHints(TStrings* value) {
  // Assign changes the list, which runs HintsChanged to update the buttons.
  hints_->Assign(value);
}

void TDBNavigator::HintsChanged(TObject*) {
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    // Line i of Hints belongs to button i; a missing or empty line keeps the default, so a list of
    // three lines only changes the first three hints.
    AnsiString hint = i < hints_->Count() ? hints_->Get(i) : AnsiString();
    buttons_[static_cast<std::size_t>(i)]->SetHint(hint.empty() ? Utf8ToAnsi(kDefaultHints[i])
                                                                : hint);
  }
}

int TDBNavigator::VisibleCount() const {
  int count = 0;
  for (TNavButton* button : buttons_)
    if (button != nullptr && button->Visible()) ++count;
  return count;
}

void TDBNavigator::SetBounds(int left, int top, int width, int height) {
  // The count is taken before sizing, so hidden buttons take no room.
  const int count = VisibleCount();
  // Unaligned, the navigator keeps the width its buttons share evenly.
  if (count > 0 && Align() == alNone && width >= count) width = width / count * count;
  TCustomPanel::SetBounds(left, top, width, height);
  // Layout uses the width the panel actually took, which may differ from the one requested.
  LayOutButtons(Width(), Height());
}

void TDBNavigator::LayOutButtons(int width, int height) {
  const int count = VisibleCount();
  // The last slot being filled means every button exists; before that, layout is skipped.
  if (count == 0 || buttons_[nbRefresh] == nullptr) return;
  // Example: 243 pixels over 10 visible buttons gives each 24 with 3 left, so the first three
  // visible buttons are 25 wide.
  const int each = width / count;
  int extra = width - each * count; // aligned navigators share what is left from the left on
  int x = 0;
  for (TNavButton* button : buttons_) {
    // Hidden buttons keep their old bounds and take no room.
    if (!button->Visible()) continue;
    const int w = each + (extra > 0 ? 1 : 0);
    if (extra > 0) --extra;
    // Every visible button spans the full height.
    button->SetBounds(x, 0, w, height);
    x += w;
  }
}

void TDBNavigator::DataChanged() {
  TDataSet* dataSet = dataLink_->DataSet();
  // The navigator's own Enabled state gates everything; the data set is only touched when this is
  // true.
  const bool active = Enabled() && dataLink_->Active();
  // First and Prior are off at the beginning of the data set, Next and Last at its end.
  const bool up = active && !dataSet->Bof();
  const bool down = active && !dataSet->Eof();
  buttons_[nbFirst]->SetEnabled(up);
  buttons_[nbPrior]->SetEnabled(up);
  buttons_[nbNext]->SetEnabled(down);
  buttons_[nbLast]->SetEnabled(down);
  // Delete also needs the data set to be modifiable and non-empty; at both beginning and end at
  // once the data set holds no records.
  buttons_[nbDelete]->SetEnabled(active && dataSet->CanModify() &&
                                 !(dataSet->Bof() && dataSet->Eof()));
}

void TDBNavigator::EditingChanged() {
  // Modifying buttons need the navigator enabled, an active link and a modifiable data set.
  const bool canModify = Enabled() && dataLink_->Active() && dataLink_->DataSet()->CanModify();
  const bool editing = dataLink_->Editing();
  buttons_[nbInsert]->SetEnabled(canModify);
  // Edit is offered only when not yet editing, Post and Cancel only while editing.
  buttons_[nbEdit]->SetEnabled(canModify && !editing);
  buttons_[nbPost]->SetEnabled(canModify && editing);
  buttons_[nbCancel]->SetEnabled(canModify && editing);
  // Refresh needs only an active data set, even a read-only one.
  buttons_[nbRefresh]->SetEnabled(Enabled() && dataLink_->Active());
}

void TDBNavigator::ActiveChanged() {
  // A disabled navigator or an inactive source turns every button off.
  if (!(Enabled() && dataLink_->Active())) {
    for (TNavButton* button : buttons_)
      button->SetEnabled(false);
    return;
  }
  // Both groups are refreshed because activation changes position and editing state together.
  DataChanged();
  EditingChanged();
}

void TDBNavigator::BtnClick(TNavigateBtn index) {
  TDataSource* source = DataSource();
  // Without a source or with an inactive one, no action and no BeforeAction event run.
  if (source != nullptr && source->State() != dsInactive) {
    // BeforeAction runs before the data set acts, so it sees the record as it was.
    BeforeAction(this, index);
    TDataSet* dataSet = source->DataSet();
    switch (index) {
    case nbFirst:
      dataSet->First();
      break;
    case nbPrior:
      dataSet->Prior();
      break;
    case nbNext:
      dataSet->Next();
      break;
    case nbLast:
      dataSet->Last();
      break;
    case nbInsert:
      dataSet->Insert();
      break;
    case nbDelete:
      if (!confirmDelete_ ||
          Application()->MessageBox(Utf8ToAnsi("Datensatz löschen?"), Utf8ToAnsi("Bestätigen"),
                                    MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL)
        dataSet->Delete();
      break;
    case nbEdit:
      dataSet->Edit();
      break;
    case nbPost:
      dataSet->Post();
      break;
    case nbCancel:
      dataSet->Cancel();
      break;
    case nbRefresh:
      dataSet->Refresh();
      break;
    }
  }
  // OnClick runs after the action, and also when there was no active source and nothing happened.
  OnClick(this, index);
}

void TDBNavigator::SetFocusedButton(TNavigateBtn index) {
  // Nothing changes when the same button is already marked and its focus flag matches the
  // navigator's focus.
  if (index == focusedButton_ && buttons_[index]->focused_ == Focused()) return;
  // The old button loses its mark and repaints before the new one is marked.
  buttons_[focusedButton_]->focused_ = false;
  buttons_[focusedButton_]->Invalidate();
  focusedButton_ = index;
  // The new button shows the focus rectangle only while the navigator itself has the keyboard
  // focus.
  buttons_[index]->focused_ = Focused();
  buttons_[index]->Invalidate();
}

void TDBNavigator::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomPanel::KeyDown(key, shift);
  const auto step = [&](int direction) {
    // Stepping skips hidden buttons; with none visible in that direction the focus stays where it
    // is.
    for (int i = focusedButton_ + direction; i >= nbFirst && i <= nbRefresh; i += direction)
      if (buttons_[static_cast<std::size_t>(i)]->Visible()) {
        SetFocusedButton(static_cast<TNavigateBtn>(i));
        return;
      }
  };
  switch (key) {
  case VK_RIGHT:
    step(1);
    break;
  case VK_LEFT:
    step(-1);
    break;
  case VK_SPACE:
    // Space clicks the focused button only when it is enabled, as a mouse click would.
    if (buttons_[focusedButton_]->Enabled()) BtnClick(focusedButton_);
    break;
  default:
    break;
  }
}

void TDBNavigator::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_GETDLGCODE:
    // Asking only for arrows lets the base handling keep Tab and the rest for dialog navigation;
    // the base handler is skipped.
    m.Result = DLGC_WANTARROWS;
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    TCustomPanel::Dispatch(m);
    // The base handler runs first, then the focused button shows or hides its focus rectangle to
    // match.
    buttons_[focusedButton_]->focused_ = m.Msg == WM_SETFOCUS;
    buttons_[focusedButton_]->Invalidate();
    return;
  case CM_ENABLEDCHANGED:
    TCustomPanel::Dispatch(m);
    // Enabling or disabling the navigator re-runs ActiveChanged, which turns all buttons off or
    // recomputes each one.
    ActiveChanged();
    return;
  default:
    TCustomPanel::Dispatch(m);
    return;
  }
}
