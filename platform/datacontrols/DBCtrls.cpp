// The data-aware controls and the navigator.
#include "platform/datacontrols/DBCtrls.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Published.h"
#include "platform/ui/ScrollBars.h"

#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The characters a field's text may hold, as the platform's numeric fields restrict typing.
bool IsValidChar(const TField* field, char key) {
  // Signs count as digits here, so '+' and '-' pass wherever they are typed; only single
  // characters are checked, never their position in the text.
  const auto digit = [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; };
  switch (field->DataType()) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftAutoInc:
  case ftLargeint:
    return digit(key);
  case ftFloat:
  case ftCurrency:
  case ftBCD:
  case ftFMTBcd:
    // The decimal separator comes from the current format settings, and 'E' or 'e' allow exponent
    // notation such as 1.5E3.
    return digit(key) || key == FormatSettings().DecimalSeparator || key == 'E' || key == 'e';
  // Strings, dates, booleans and all other types accept any character.
  default:
    return true;
  }
}

// Characters that change a field's text: Backspace, Ctrl+V, Ctrl+X and the printable ones.
bool ChangesText(char key) {
  // The cast makes characters above 127 count as printable instead of negative.
  const auto c = static_cast<unsigned char>(key);
  return c == 8 || c == 22 || c == 24 || c >= 32;
}

// A printable character the field refuses beeps and types nothing.
void RefuseInvalidChar(const TFieldDataLink& link, char& key) {
  // Control characters below 32 are never refused, so Backspace, Escape and Return keep their
  // meaning.
  if (static_cast<unsigned char>(key) >= 32 && link.Field() != nullptr &&
      !IsValidChar(link.Field(), key)) {
    MessageBeep(0);
    // A key of 0 tells the callers the character was swallowed; their key != 0 tests then skip
    // starting an edit.
    key = 0;
  }
}

// The control's pending input goes into the field when the focus leaves it; a value the field
// refuses keeps the focus on the control and the error goes on.
void UpdateRecordOnExit(TWinControl* control, TFieldDataLink& link) {
  // UpdateRecord writes the control's pending value into the field. When that throws, the text is
  // selected and the focus is pulled back before the same exception goes on, so the caller's
  // remaining exit steps are skipped.
  try {
    link.UpdateRecord();
  } catch (...) {
    if (auto* edit = dynamic_cast<TCustomEdit*>(control)) edit->SelectAll();
    control->SetFocus();
    throw;
  }
}

// The published members every data control shares.
template <class T> void PublishDataLink(TClassBuilder<T>& c) {
  // These templates give every data control the same published names for its link; the editable
  // variant adds ReadOnly.
  c.Property("DataField", &T::DataField, &T::SetDataField);
  c.Property("DataSource", &T::DataSource, &T::SetDataSource);
}
template <class T> void PublishEditableDataLink(TClassBuilder<T>& c) {
  PublishDataLink(c);
  c.Property("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
}

// The entries of "a;b;c", blanks around each removed (empty entries kept).
std::vector<AnsiString> SplitList(const AnsiString& list) {
  // Example: "a; b;;" gives "a", "b", "", "". An empty list gives a single empty entry.
  std::vector<AnsiString> entries;
  std::size_t start = 0;
  // The loop runs while start <= size, so a trailing ';' still yields a final empty entry.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == AnsiString::npos) end = list.size();
    entries.push_back(Trim(std::string_view(list).substr(start, end - start)));
    start = end + 1;
  }
  return entries;
}

// "a;b;c" contains value (the locale-aware comparison).
bool ValueMatch(const AnsiString& list, const AnsiString& value) {
  // Because an empty list splits into one empty entry, an empty list matches an empty text.
  const auto entries = SplitList(list);
  return std::any_of(entries.begin(), entries.end(),
                     [&](const AnsiString& entry) { return AnsiSameText(entry, value); });
}

AnsiString FirstValue(const AnsiString& list) {
  // std::min turns a missing ';' (npos) into the whole length: "Yes;Y" gives "Yes" and "Yes" gives
  // "Yes".
  return Trim(std::string_view(list).substr(0, std::min(list.find(';'), list.size())));
}

} // namespace

// Each data control owns its TFieldDataLink through this base, with the control itself set as the
// link's control.
TFieldControlLink::TFieldControlLink(TComponent* control)
    : dataLink_(std::make_unique<TFieldDataLink>()) {
  dataLink_->SetControl(control);
}

TFieldControlLink::~TFieldControlLink() = default;

// =============================================================================================
// TDBEdit

RP_IMPLEMENT_CLASS(TDBEdit, TCustomEdit) {
  ui_published::Control(c);
  PublishEditableDataLink(c);
  c.Property("AutoSelect", &TDBEdit::AutoSelect, &TDBEdit::SetAutoSelect);
  c.Property("CharCase", &TDBEdit::CharCase, &TDBEdit::SetCharCase, kEditCharCaseNames);
  c.Property("MaxLength", &TDBEdit::MaxLength, &TDBEdit::SetMaxLength);
  c.Property("PasswordChar", &TDBEdit::PasswordChar, &TDBEdit::SetPasswordChar);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TDBEdit::OnChange);
}

// The edit starts read-only; EditingChange lifts that only while the data set is editing.
TDBEdit::TDBEdit(TComponent* owner) : TCustomEdit(owner), TFieldControlLink(this) {
  TCustomEdit::SetReadOnly(true);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBEdit::DataChange);
  dataLink_->OnEditingChange = TNotifyEvent(this, &TDBEdit::EditingChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBEdit::UpdateData);
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  if (field == nullptr) {
    SetText("");
    return;
  }
  // A string field's size limits what can be typed unless the form set a length of its own.
  if (MaxLength() == 0 || fieldMaxLength_) {
    const bool text = field->DataType() == ftString || field->DataType() == ftWideString;
    const int length = text ? field->Size() : 0;
    // Setting the native limit drops the selection: only a new length is set.
    if (length != MaxLength()) TCustomEdit::SetMaxLength(length);
    fieldMaxLength_ = text;
  }
  // Focused and modifiable, the edit shows the field's edit text; otherwise it shows the display
  // text, which may be formatted.
  SetText(focused_ && dataLink_->CanModify() ? field->Text() : field->DisplayText());
  ApplyAlignment();
}

// Without the focus the value stands as the field aligns it (numbers to the right); focused,
// it is edited from the left, as on the platform.
void TDBEdit::ApplyAlignment() {
  auto* edit = qobject_cast<QLineEdit*>(Widget());
  if (edit == nullptr) return;
  const TAlignment alignment =
      !focused_ && Field() != nullptr ? Field()->Alignment() : taLeftJustify;
  const Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
                                   : alignment == taCenter     ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
  // The vertical centring is kept with every horizontal choice.
  edit->setAlignment(horizontal | Qt::AlignVCenter);
}

// A recreated window loses the alignment, so it is applied again.
void TDBEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  ApplyAlignment();
}

// A length set from outside is the form's own, so the field no longer overrides it in DataChange.
void TDBEdit::SetMaxLength(int value) {
  fieldMaxLength_ = false;
  TCustomEdit::SetMaxLength(value);
}

void TDBEdit::EditingChange(TObject*) {
  // This is the only place where the native read-only state is lifted, and only while the link is
  // editing.
  TCustomEdit::SetReadOnly(!dataLink_->Editing());
}

void TDBEdit::UpdateData(TObject*) {
  // The whole text goes through the field's SetText, so the field parses and checks it; a refusal
  // raises back through UpdateRecord.
  dataLink_->Field()->SetText(Text());
}

void TDBEdit::Change() {
  // The link is marked modified before the base Change runs the OnChange handlers.
  dataLink_->Modified();
  TCustomEdit::Change();
}

void TDBEdit::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomEdit::KeyDown(key, shift);
  // Delete and Shift+Insert change the text without producing a character in KeyPress, so they
  // start the edit here.
  if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) dataLink_->Edit();
}

void TDBEdit::KeyPress(char& key) {
  // The base runs first, so OnKeyPress handlers see and can swallow the key before it is checked
  // against the field.
  TCustomEdit::KeyPress(key);
  RefuseInvalidChar(*dataLink_, key);
  // Escape reverts to the field's value: Reset makes the link refresh the control, and the key is
  // swallowed.
  if (key == 27) {
    dataLink_->Reset();
    SelectAll();
    key = 0;
  } else if (key != 0 && ChangesText(key)) {
    // Any key that changes the text puts the data set into edit mode; EditingChange then makes the
    // edit writable.
    dataLink_->Edit();
  }
}

void TDBEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case CM_ENTER:
    // Focused, the edit shows the field's edit text instead of its display text.
    focused_ = true;
    // With focused_ set first, the DataChange that Reset triggers shows the edit text.
    dataLink_->Reset();
    TCustomEdit::Dispatch(m);
    return;
  case CM_EXIT:
    // If this throws, the lines below do not run: focused_ stays true and the edit text stays
    // shown.
    UpdateRecordOnExit(this, *dataLink_);
    // The pending input goes into the field first; only then does the control switch back to
    // display text.
    focused_ = false;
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
  c.Property("Alignment", &TDBText::Alignment, &TDBText::SetAlignment, kAlignmentNames);
  c.Property("AutoSize", &TDBText::AutoSize, &TDBText::SetAutoSize);
  c.Property("Layout", &TDBText::Layout, &TDBText::SetLayout, kTextLayoutNames);
  c.Property("Transparent", &TDBText::Transparent, &TDBText::SetTransparent);
  c.Property("WordWrap", &TDBText::WordWrap, &TDBText::SetWordWrap);
}

TDBText::TDBText(TComponent* owner) : TCustomLabel(owner), TFieldControlLink(this) {
  // Accelerator characters are off, so an '&' in a field value shows as it is.
  SetAutoSize(false);
  SetShowAccelChar(false);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBText::DataChange);
}

TDBText::~TDBText() = default;

void TDBText::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  // With no field, the caption is emptied.
  SetCaption(field != nullptr ? field->DisplayText() : AnsiString());
}

// =============================================================================================
// TDBCheckBox

RP_IMPLEMENT_CLASS(TDBCheckBox, TCustomCheckBox) {
  ui_published::Control(c);
  PublishEditableDataLink(c);
  c.Property("Alignment", &TDBCheckBox::Alignment, &TDBCheckBox::SetAlignment, kLeftRightNames);
  c.Property("AllowGrayed", &TDBCheckBox::AllowGrayed, &TDBCheckBox::SetAllowGrayed);
  c.Property("Checked", &TDBCheckBox::Checked);
  c.Property("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked);
  c.Property("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked);
}

// The default values suit boolean-like text, and each may hold several entries separated by ';'.
TDBCheckBox::TDBCheckBox(TComponent* owner)
    : TCustomCheckBox(owner), TFieldControlLink(this), valueChecked_("True"),
      valueUnchecked_("False") {
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBCheckBox::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBCheckBox::UpdateData);
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::SetValueChecked(const AnsiString& value) {
  valueChecked_ = value;
  // The new list takes effect at once, because the state is worked out again from the current
  // field.
  DataChange(nullptr);
}

void TDBCheckBox::SetValueUnchecked(const AnsiString& value) {
  valueUnchecked_ = value;
  DataChange(nullptr);
}

// The cases are tried in order: no field gives unchecked and a null field gives grayed. A boolean
// field is read directly. Any other field compares its text with ValueChecked first, so a text in
// both lists checks the box. Example: with ValueChecked "Ja;J", the text "j" checks the box.
TCheckBoxState TDBCheckBox::FieldState() const {
  TField* field = dataLink_->Field();
  if (field == nullptr) return cbUnchecked;
  if (field->IsNull()) return cbGrayed;
  if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
  const AnsiString text = field->Text();
  if (ValueMatch(valueChecked_, text)) return cbChecked;
  if (ValueMatch(valueUnchecked_, text)) return cbUnchecked;
  return cbGrayed;
}

void TDBCheckBox::DataChange(TObject*) {
  SetState(FieldState());
}

void TDBCheckBox::UpdateData(TObject*) {
  TField* field = dataLink_->Field();
  // Grayed writes null, a boolean field takes Checked, and any other field takes the first entry
  // of the matching list: with ValueUnchecked "N;No", unchecked writes "N".
  if (State() == cbGrayed)
    field->Clear();
  else if (field->DataType() == ftBoolean)
    field->SetAsBoolean(Checked());
  else
    field->SetText(FirstValue(Checked() ? valueChecked_ : valueUnchecked_));
}

void TDBCheckBox::Toggle() {
  // When the data set cannot edit, the box keeps its state and nothing is marked modified.
  if (!dataLink_->Edit()) return;
  TCustomCheckBox::Toggle();
  dataLink_->Modified();
}

void TDBCheckBox::KeyPress(char& key) {
  TCustomCheckBox::KeyPress(key);
  // Backspace and space start the edit, since space toggles the box.
  if (key == 8 || key == ' ') {
    dataLink_->Edit();
  } else if (key == 27) {
    dataLink_->Reset();
  }
}

void TDBCheckBox::Dispatch(TMessage& m) {
  // The value is written before the base class handles the exit.
  if (m.Msg == CM_EXIT) UpdateRecordOnExit(this, *dataLink_);
  TCustomCheckBox::Dispatch(m);
}

// =============================================================================================
// TDBComboBox

RP_IMPLEMENT_CLASS(TDBComboBox, TCustomComboBox) {
  ui_published::Control(c);
  PublishEditableDataLink(c);
  c.Property("DropDownCount", &TDBComboBox::DropDownCount, &TDBComboBox::SetDropDownCount);
  c.Property("Items", &TDBComboBox::Items, &TDBComboBox::SetItems);
  c.Property("MaxLength", &TDBComboBox::MaxLength, &TDBComboBox::SetMaxLength);
  c.Property("Sorted", &TDBComboBox::Sorted, &TDBComboBox::SetSorted);
  c.Property("Style", &TDBComboBox::Style, &TDBComboBox::SetStyle, kComboBoxStyleNames);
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
  // Styles with an edit part give its free text; list-only styles give the selected item, or an
  // empty text with nothing selected.
  if (Style() == csDropDown || Style() == csSimple) return Text();
  const int index = ItemIndex();
  return index < 0 ? AnsiString() : Items()->Get(index);
}

void TDBComboBox::SetComboText(const AnsiString& value) {
  // An equal text is left alone, so the edit part is not rewritten.
  if (value == ComboText()) return;
  // In a list-only style, a value missing from the items gives IndexOf -1, which clears the
  // selection.
  if (Style() == csDropDown || Style() == csSimple)
    SetText(value);
  else
    SetItemIndex(Items()->IndexOf(value));
}

void TDBComboBox::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  SetComboText(field != nullptr ? field->Text() : AnsiString());
}

void TDBComboBox::UpdateData(TObject*) {
  // The field parses the text, so a list entry the field refuses raises through UpdateRecord.
  dataLink_->Field()->SetText(ComboText());
}

void TDBComboBox::Change() {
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
  if (key == 27) {
    dataLink_->Reset();
    key = 0;
  } else if (key != 0 && ChangesText(key) && !dataLink_->Edit()) {
    // A key that would change the text is dropped when the data set refuses to edit.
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
  ui_published::Control(c);
  PublishEditableDataLink(c);
  c.Property("ItemHeight", &TDBListBox::ItemHeight, &TDBListBox::SetItemHeight);
  c.Property("Items", &TDBListBox::Items, &TDBListBox::SetItems);
  c.Property("Style", &TDBListBox::Style, &TDBListBox::SetStyle, kListBoxStyleNames);
}

TDBListBox::TDBListBox(TComponent* owner) : TCustomListBox(owner), TFieldControlLink(this) {
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBListBox::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBListBox::UpdateData);
}

TDBListBox::~TDBListBox() = default;

void TDBListBox::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  // A field text that is not among the items gives -1, which selects nothing.
  SetItemIndex(field != nullptr ? Items()->IndexOf(field->Text()) : -1);
}

void TDBListBox::UpdateData(TObject*) {
  const int index = ItemIndex();
  // With nothing selected, the field gets an empty text.
  dataLink_->Field()->SetText(index >= 0 ? Items()->Get(index) : AnsiString());
}

void TDBListBox::Click() {
  // When the data set refuses to edit, the base Click and its handlers do not run either.
  if (!dataLink_->Edit()) return;
  TCustomListBox::Click();
  dataLink_->Modified();
}

void TDBListBox::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomListBox::KeyDown(key, shift);
  switch (key) {
  case VK_PRIOR:
  case VK_NEXT:
  case VK_END:
  case VK_HOME:
  case VK_LEFT:
  case VK_UP:
  case VK_RIGHT:
  case VK_DOWN:
    // These keys move the selection, which here means changing the field, so each needs a
    // successful Edit.
    if (!dataLink_->Edit()) key = 0;
    break;
  default:
    break;
  }
}

void TDBListBox::KeyPress(char& key) {
  TCustomListBox::KeyPress(key);
  // Printable keys select by their first letter in a list box, so they too need the edit.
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
      // The click is dropped, but the list box still takes the focus.
      if (CanFocus() && !Focused()) SetFocus();
      return;
    }
    TCustomListBox::Dispatch(m);
    return;
  case CM_EXIT:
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
  ui_published::Control(c);
  PublishEditableDataLink(c);
  c.Property("Alignment", &TDBMemo::Alignment, &TDBMemo::SetAlignment, kAlignmentNames);
  c.Property("AutoDisplay", &TDBMemo::AutoDisplay, &TDBMemo::SetAutoDisplay);
  c.Property("MaxLength", &TDBMemo::MaxLength, &TDBMemo::SetMaxLength);
  c.Property("ScrollBars", &TDBMemo::ScrollBars, &TDBMemo::SetScrollBars, kScrollStyleNames);
  c.Property("WantReturns", &TDBMemo::WantReturns, &TDBMemo::SetWantReturns);
  c.Property("WantTabs", &TDBMemo::WantTabs, &TDBMemo::SetWantTabs);
  c.Property("WordWrap", &TDBMemo::WordWrap, &TDBMemo::SetWordWrap);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TDBMemo::OnChange);
}

TDBMemo::TDBMemo(TComponent* owner) : TCustomMemo(owner), TFieldControlLink(this) {
  // The memo starts read-only; EditingChange lifts that only for loaded text while the data set
  // edits.
  TCustomEdit::SetReadOnly(true);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBMemo::DataChange);
  dataLink_->OnEditingChange = TNotifyEvent(this, &TDBMemo::EditingChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBMemo::UpdateData);
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::SetAutoDisplay(bool value) {
  // Turning AutoDisplay on loads the current value now; turning it off leaves loaded text in
  // place.
  if (autoDisplay_ == value) return;
  autoDisplay_ = value;
  if (value) LoadMemo();
}

void TDBMemo::LoadMemo() {
  TField* field = dataLink_->Field();
  // Only blob fields load here, and only once per record, until DataChange clears memoLoaded_.
  if (memoLoaded_ || field == nullptr || !field->IsBlob()) return;
  SetText(field->AsString());
  memoLoaded_ = true;
  // After loading, the memo becomes writable if the data set is already editing.
  EditingChange(nullptr);
}

void TDBMemo::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  if (field == nullptr) {
    SetText("");
    memoLoaded_ = false;
  } else if (field->IsBlob()) {
    // A blob reloads when AutoDisplay is on, or when it was loaded during an edit, so text being
    // edited stays visible after a refresh. Otherwise the field's label in parentheses stands in,
    // and the memo stays read-only.
    if (autoDisplay_ || (dataLink_->Editing() && memoLoaded_)) {
      // The flag is cleared first, because LoadMemo does nothing while it is set.
      memoLoaded_ = false;
      LoadMemo();
    } else {
      SetText("(" + field->DisplayLabel() + ")");
      memoLoaded_ = false;
    }
  } else {
    // A field that is not a blob behaves as in TDBEdit and counts as loaded at once.
    SetText(focused_ && dataLink_->CanModify() ? field->Text() : field->DisplayText());
    memoLoaded_ = true;
  }
  // The read-only state is worked out again after every data change, since memoLoaded_ may have
  // changed.
  EditingChange(nullptr);
}

void TDBMemo::EditingChange(TObject*) {
  // Writing needs both an editing data set and loaded text, so a placeholder can never be edited.
  TCustomEdit::SetReadOnly(!(dataLink_->Editing() && memoLoaded_));
}

void TDBMemo::UpdateData(TObject*) {
  dataLink_->Field()->SetAsString(Text());
}

void TDBMemo::Change() {
  // Change also runs when the placeholder text is set; only changes to loaded text mark the link
  // modified.
  if (memoLoaded_) dataLink_->Modified();
  TCustomMemo::Change();
}

void TDBMemo::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomMemo::KeyDown(key, shift);
  // As in TDBEdit, Delete and Shift+Insert start the edit, but only for loaded text.
  if (memoLoaded_ && (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))))
    dataLink_->Edit();
}

void TDBMemo::KeyPress(char& key) {
  TCustomMemo::KeyPress(key);
  // Every key is swallowed while the value is not loaded, Return included.
  if (!memoLoaded_) {
    // An unloaded memo field loads on Return and types nothing.
    if (key == '\r') LoadMemo();
    key = 0;
    return;
  }
  RefuseInvalidChar(*dataLink_, key);
  // In a memo, Tab and line breaks change the text as well, so they start the edit too.
  if (key == 27)
    dataLink_->Reset();
  else if (key != 0 && (ChangesText(key) || key == '\t' || key == '\n' || key == '\r'))
    dataLink_->Edit();
}

void TDBMemo::Dispatch(TMessage& m) {
  switch (m.Msg) {
  // Double-clicking an unloaded memo loads it instead of selecting a word.
  case WM_LBUTTONDBLCLK:
    if (!memoLoaded_) {
      LoadMemo();
      return;
    }
    TCustomMemo::Dispatch(m);
    return;
  case CM_ENTER:
    focused_ = true;
    // Blobs are not reset on focus changes. With AutoDisplay off and no edit running, DataChange
    // would replace loaded text with the placeholder.
    if (dataLink_->Field() != nullptr && !dataLink_->Field()->IsBlob()) dataLink_->Reset();
    TCustomMemo::Dispatch(m);
    return;
  case CM_EXIT:
    UpdateRecordOnExit(this, *dataLink_);
    focused_ = false;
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
  ui_published::Control(c);
  PublishEditableDataLink(c);
  c.Property("AutoDisplay", &TDBImage::AutoDisplay, &TDBImage::SetAutoDisplay);
  c.Property("Center", &TDBImage::Center, &TDBImage::SetCenter);
  c.Property("Picture", &TDBImage::Picture, &TDBImage::SetPicture);
  c.Property("Stretch", &TDBImage::Stretch, &TDBImage::SetStretch);
}

// The image is opaque, takes double-clicks and starts as a 105 by 105 box with a single border.
TDBImage::TDBImage(TComponent* owner)
    : TCustomControl(owner), TFieldControlLink(this), picture_(std::make_unique<TPicture>()) {
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csDoubleClicks});
  SetBounds(0, 0, 105, 105);
  SetTabStop(true);
  SetParentColor(false);
  TControl::SetColor(clWindow);
  SetBorderStyle(bsSingle);
  // Every change of the picture, loading included, passes through PictureChanged.
  picture_->OnChange = TNotifyEvent(this, &TDBImage::PictureChanged);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBImage::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBImage::UpdateData);
}

TDBImage::~TDBImage() {
  // picture_ is destroyed after this body; clearing the handler keeps a last change from reaching
  // the control.
  picture_->OnChange = TNotifyEvent();
}

void TDBImage::SetAutoDisplay(bool value) {
  if (autoDisplay_ == value) return;
  autoDisplay_ = value;
  if (value) LoadPicture();
}

void TDBImage::SetCenter(bool value) {
  if (center_ == value) return;
  center_ = value;
  Invalidate();
}

void TDBImage::SetStretch(bool value) {
  if (stretch_ == value) return;
  stretch_ = value;
  Invalidate();
}

void TDBImage::PictureChanged(TObject*) {
  // A change to a loaded picture marks the link modified; the change that loads one, with
  // pictureLoaded_ still false, does not.
  if (pictureLoaded_) dataLink_->Modified();
  pictureLoaded_ = true;
  Invalidate();
}

void TDBImage::LoadPicture() {
  TField* field = dataLink_->Field();
  if (pictureLoaded_ || field == nullptr || !field->IsBlob()) return;
  // The blob's bytes are read as a string and then parsed as a bitmap stream.
  const AnsiString bytes = field->AsString();
  // An empty blob shows no picture.
  if (bytes.empty()) {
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
  // A value that failed to load also counts as loaded, so it is not tried again until the next
  // DataChange.
  pictureLoaded_ = true;
  Invalidate();
}

void TDBImage::DataChange(TObject*) {
  // Every record change drops the old picture; the new one loads only with AutoDisplay, or later
  // on Return or a double-click.
  picture_->SetGraphic(nullptr);
  pictureLoaded_ = false;
  if (autoDisplay_) LoadPicture();
  Invalidate();
}

void TDBImage::UpdateData(TObject*) {
  TField* field = dataLink_->Field();
  TGraphic* graphic = picture_->Graphic();
  // An empty picture makes the field null rather than an empty blob.
  if (graphic == nullptr || graphic->Empty()) {
    field->Clear();
    return;
  }
  // The field holds a bitmap; a picture of another kind is stored as the bitmap it draws
  // rather than dropped.
  TBitmap bitmap;
  // The bitmap takes the graphic's own size, so drawing at (0, 0) copies it whole.
  bitmap.SetSize(graphic->Width(), graphic->Height());
  bitmap.Canvas()->Draw(0, 0, graphic);
  TStringStream stream;
  bitmap.SaveToStream(&stream);
  field->SetAsString(stream.DataString());
}

void TDBImage::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  TGraphic* graphic = picture_->Graphic();
  if (graphic != nullptr && !graphic->Empty()) {
    // The picture keeps its own size at the top left. Stretch fills the client area; Center shifts
    // it by half the spare room. Example: a 45 by 25 picture in a 105 by 105 client moves by (30,
    // 40).
    TRect r = Rect(0, 0, graphic->Width(), graphic->Height());
    if (stretch_)
      r = client;
    else if (center_)
      OffsetRect(r, (client.Right - r.Right) / 2, (client.Bottom - r.Bottom) / 2);
    canvas->StretchDraw(r, graphic);
  } else if (!pictureLoaded_ && dataLink_->Field() != nullptr) {
    // Not loaded yet (AutoDisplay off): the field's label stands in for the picture.
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    TRect text = client;
    // The canvas handle, font and brush must be valid before the raw DrawText call on the handle.
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    DrawText(canvas->Handle(), "(" + dataLink_->Field()->DisplayLabel() + ")", text,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The focus frame is drawn last, over the picture.
  if (Focused()) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWindowFrame);
    canvas->FrameRect(client);
  }
}

void TDBImage::CopyToClipboard() {
  TGraphic* graphic = picture_->Graphic();
  if (graphic != nullptr && !graphic->Empty()) SetClipboardPicture(graphic);
}

void TDBImage::CutToClipboard() {
  TGraphic* graphic = picture_->Graphic();
  // Cut needs a picture and a successful Edit. pictureLoaded_ is set before clearing, so the
  // removal counts as a modification.
  if (graphic == nullptr || graphic->Empty() || !dataLink_->Edit()) return;
  CopyToClipboard();
  pictureLoaded_ = true;
  picture_->SetGraphic(nullptr);
}

void TDBImage::PasteFromClipboard() {
  TBitmap bitmap;
  // The checks run in order: first the clipboard's content, then the Edit, and only then is the
  // picture read.
  if (!ClipboardHasPicture() || !dataLink_->Edit() || !GetClipboardPicture(bitmap)) return;
  // A picture pasted over one not loaded yet (AutoDisplay off) replaces it all the same: it
  // counts as loaded, so that the change reaches the field.
  pictureLoaded_ = true;
  picture_->SetGraphic(&bitmap);
}

void TDBImage::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // Shift+Insert pastes, Ctrl+Insert copies and Shift+Delete cuts, as in edit controls.
  const bool ctrl = shift.Contains(ssCtrl), shifted = shift.Contains(ssShift);
  // Ctrl with a letter types no character in the layer, so Ctrl+X/C/V are taken as keys here.
  if (key == VK_INSERT && shifted)
    PasteFromClipboard();
  else if (key == VK_INSERT && ctrl)
    CopyToClipboard();
  else if (key == VK_DELETE && shifted)
    CutToClipboard();
  else if (key == 'X' && ctrl)
    CutToClipboard();
  else if (key == 'C' && ctrl)
    CopyToClipboard();
  else if (key == 'V' && ctrl)
    PasteFromClipboard();
}

void TDBImage::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  switch (key) {
  case 24: // Ctrl+X
    CutToClipboard();
    break;
  case 3: // Ctrl+C
    CopyToClipboard();
    break;
  case 22: // Ctrl+V
    PasteFromClipboard();
    break;
  // Return loads a picture not shown yet, and Escape reverts to the field's value.
  case '\r':
    LoadPicture();
    break;
  case 27:
    dataLink_->Reset();
    break;
  default:
    break;
  }
}

void TDBImage::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_LBUTTONDOWN:
    // A click first moves the focus here, so the keyboard commands work.
    if (CanFocus() && !Focused()) SetFocus();
    TCustomControl::Dispatch(m);
    return;
  case WM_LBUTTONDBLCLK:
    LoadPicture();
    TCustomControl::Dispatch(m);
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    Invalidate();
    TCustomControl::Dispatch(m);
    return;
  case WM_GETDLGCODE:
    // The image asks for arrows and characters, so dialog navigation does not consume them; the
    // base is not asked.
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  case CM_EXIT:
    UpdateRecordOnExit(this, *dataLink_);
    TCustomControl::Dispatch(m);
    return;
  default:
    TCustomControl::Dispatch(m);
    return;
  }
}

// =============================================================================================
// TDBRadioGroup

RP_IMPLEMENT_CLASS(TDBRadioGroup, TCustomRadioGroup) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::FocusAndKeys(c);
  PublishEditableDataLink(c);
  c.Property("Columns", &TDBRadioGroup::Columns, &TDBRadioGroup::SetColumns);
  c.Property("Items", &TDBRadioGroup::Items, &TDBRadioGroup::SetItems);
  c.Property("Values", &TDBRadioGroup::Values, &TDBRadioGroup::SetValues);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TDBRadioGroup::OnChange);
  c.template Event<void(TObject*)>("OnClick", "TNotifyEvent", &TDBRadioGroup::OnClick);
}

// values_ holds the text each button stands for in the field, by position in Items.
TDBRadioGroup::TDBRadioGroup(TComponent* owner)
    : TCustomRadioGroup(owner), TFieldControlLink(this), values_(std::make_unique<TStringList>()) {
  values_->OnChange = TNotifyEvent(this, &TDBRadioGroup::ValuesChanged);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBRadioGroup::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBRadioGroup::UpdateData);
}

TDBRadioGroup::~TDBRadioGroup() {
  // values_ outlives this body, so its handler is detached first.
  values_->OnChange = TNotifyEvent();
}

AnsiString TDBRadioGroup::ButtonValue(int index) const {
  // A non-empty Values entry wins; otherwise the button's caption is its value. Example: Items
  // "Yes","No" with Values "Y","" gives "Y" and "No". An index beyond the items gives an empty
  // value.
  if (index < values_->Count() && !values_->Get(index).empty()) return values_->Get(index);
  return index >= 0 && index < Items()->Count() ? Items()->Get(index) : AnsiString();
}

void TDBRadioGroup::SetValue(const AnsiString& value) {
  const bool changed = value != value_;
  value_ = value;
  int found = -1;
  // The first button with a matching value is selected; with no match, no button is.
  for (int i = 0; i < Items()->Count() && found < 0; ++i)
    if (ButtonValue(i) == value) found = i;
  // inSetValue_ makes Click ignore the selection change that SetItemIndex causes, so showing a
  // value never marks the link modified.
  inSetValue_ = true;
  SetItemIndex(found);
  inSetValue_ = false;
  // OnChange fires for a new value even when no button matches it.
  if (changed) OnChange(this);
}

void TDBRadioGroup::ValuesChanged(TObject*) {
  // A change to Values matches the current field value against the new list.
  DataChange(nullptr);
}

void TDBRadioGroup::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  SetValue(field != nullptr ? field->Text() : AnsiString());
}

void TDBRadioGroup::UpdateData(TObject*) {
  // The stored value is written, whichever button shows, even when none matches.
  dataLink_->Field()->SetText(value_);
}

void TDBRadioGroup::Click() {
  if (inSetValue_) return;
  TCustomRadioGroup::Click();
  if (ItemIndex() >= 0) {
    const AnsiString value = ButtonValue(ItemIndex());
    if (value != value_) {
      value_ = value;
      OnChange(this);
    }
  }
  // Click does not start an edit itself; it only marks the link modified while the data set edits.
  if (dataLink_->Editing()) dataLink_->Modified();
}

void TDBRadioGroup::KeyPress(char& key) {
  TCustomRadioGroup::KeyPress(key);
  if (key == 27) {
    dataLink_->Reset();
    key = 0;
  }
}

void TDBRadioGroup::Dispatch(TMessage& m) {
  if (m.Msg == CM_EXIT) UpdateRecordOnExit(this, *dataLink_);
  TCustomRadioGroup::Dispatch(m);
}

// =============================================================================================
// The lookup controls

namespace {

// Keys are equal when both are values (Null and empty match nothing) that compare equal; keys of
// kinds that cannot be compared are different.
bool SameKey(const Variant& a, const Variant& b) {
  // Null and Empty never match, not even each other; callers that need Null to equal Null test it
  // separately.
  if (a.IsNull() || a.IsEmpty() || b.IsNull() || b.IsEmpty()) return false;
  try {
    // Comparing Variants of incompatible kinds can throw, which here means the keys differ.
    return a == b;
  } catch (const Exception&) {
    return false;
  }
}

std::vector<AnsiString> FieldNames(const AnsiString& list) {
  std::vector<AnsiString> names = SplitList(list);
  // Blank entries are dropped: "Name;;City" gives Name and City.
  std::erase(names, AnsiString());
  return names;
}

// The list's fields of a lookup control, raising for a name the open data set lacks.
void CheckListFields(TDataSet* dataSet, const AnsiString& names) {
  if (dataSet == nullptr || !dataSet->Active()) return;
  // FieldByName raises for an unknown name, so the setters below raise before they store the new
  // text.
  for (const AnsiString& name : FieldNames(names))
    dataSet->FieldByName(name);
}

} // namespace

// The lookup control's link to its list: the list is read again when the data set opens, closes
// or changes, not when it only moves.
class TLookupListLink : public TDataLink {
public:
  explicit TLookupListLink(TDBLookupControl* control) : control_(control) {}

protected:
  // The list is reread whenever the list's data set opens, closes, changes or changes layout;
  // scrolling is ignored.
  void ActiveChanged() override { control_->LoadRows(); }
  void DataSetChanged() override { control_->LoadRows(); }
  void LayoutChanged() override { control_->LoadRows(); }
  void DataSetScrolled(int) override {}

private:
  TDBLookupControl* control_;
};

RP_IMPLEMENT_CLASS(TDBLookupControl, TCustomControl) {}

// keyValue_ starts Null, so nothing is chosen until a field value or a choice arrives.
TDBLookupControl::TDBLookupControl(TComponent* owner)
    : TCustomControl(owner), TFieldControlLink(this),
      listLink_(std::make_unique<TLookupListLink>(this)), keyValue_(Null()) {
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csDoubleClicks});
  SetTabStop(true);
  SetParentColor(false);
  TControl::SetColor(clWindow);
  dataLink_->OnDataChange = TNotifyEvent(this, &TDBLookupControl::DataChange);
  dataLink_->OnUpdateData = TNotifyEvent(this, &TDBLookupControl::UpdateData);
}

TDBLookupControl::~TDBLookupControl() {
  // The list link is detached from its source before the members are destroyed.
  listLink_->SetDataSource(nullptr);
}

TDataSource* TDBLookupControl::ListSource() const {
  return listLink_->DataSource();
}

void TDBLookupControl::SetListSource(TDataSource* value) {
  listLink_->SetDataSource(value);
  // A new source rereads the rows at once.
  LoadRows();
}

void TDBLookupControl::SetKeyField(const AnsiString& value) {
  // Field names are checked against the open data set before they are stored.
  CheckListFields(listLink_->DataSet(), value);
  keyField_ = value;
  LoadRows();
}

void TDBLookupControl::SetListField(const AnsiString& value) {
  CheckListFields(listLink_->DataSet(), value);
  listField_ = value;
  LoadRows();
}

void TDBLookupControl::SetListFieldIndex(int value) {
  // Negative indexes become 0; an index past the last field is limited when the text is read.
  listFieldIndex_ = std::max(0, value);
  ListChanged();
}

int TDBLookupControl::ListFieldCount() const {
  // Every row holds one text per list field, so the first row gives the column count.
  return rows_.empty() ? 0 : static_cast<int>(rows_.front().texts.size());
}

void TDBLookupControl::SetKeyValue(const Variant& value) {
  // Null to Null counts as no change too, since SameKey never matches Nulls, so KeyValueChanged is
  // not called for it.
  if (SameKey(value, keyValue_) || (value.IsNull() && keyValue_.IsNull())) return;
  keyValue_ = value;
  KeyValueChanged();
}

// This is a linear search by key; a Null key, or a key not in the rows, gives -1.
int TDBLookupControl::KeyIndex() const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (SameKey(rows_[i].key, keyValue_)) return static_cast<int>(i);
  return -1;
}

AnsiString TDBLookupControl::RowText(int row) const {
  if (row < 0 || row >= RowCountAll()) return {};
  const auto& texts = rows_[static_cast<std::size_t>(row)].texts;
  // The index is limited to the last text: ListFieldIndex 5 with two list fields shows the second
  // field.
  return texts[std::min(static_cast<std::size_t>(listFieldIndex_), texts.size() - 1)];
}

int TDBLookupControl::RowStartingWith(char key, int from) const {
  const AnsiString letter(1, key);
  const int count = RowCountAll();
  for (int step = 1; step <= count; ++step) {
    // Adding count keeps the index non-negative when from is -1. With 4 rows and from 2, rows 3,
    // 0, 1, 2 are tried, so the current row comes last and repeated presses cycle. With no rows
    // the loop never runs.
    const int row = (from + step + count) % count;
    const AnsiString text = RowText(row);
    if (!text.empty() && AnsiSameText(text.substr(0, 1), letter)) return row;
  }
  return -1;
}

void TDBLookupControl::CopyListFrom(const TDBLookupControl& other) {
  // The rows are copied as they are, without reading the data set again.
  rows_ = other.rows_;
  listFieldIndex_ = other.listFieldIndex_;
  listActive_ = other.listActive_;
  keyValue_ = other.keyValue_;
  ListChanged();
}

int TDBLookupControl::ItemHeight() {
  // The height is measured on a scratch bitmap, so it works before the control has a window: text
  // height of "Wg" plus 2 pixels.
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.Canvas()->Font()->Assign(Font());
  return scratch.Canvas()->TextHeight("Wg") + 2;
}

void TDBLookupControl::LoadRows() {
  // Reading moves the list's data set, which can notify this control again; loading_ stops that
  // nested reload.
  if (loading_) return;
  TDataSet* dataSet = listLink_->Active() ? listLink_->DataSet() : nullptr;
  TField* key = dataSet != nullptr && !keyField_.empty() ? dataSet->FindField(keyField_) : nullptr;
  std::vector<TField*> shown;
  for (const AnsiString& name : FieldNames(listField_)) {
    TField* field = dataSet != nullptr ? dataSet->FindField(name) : nullptr;
    // One missing list field empties the whole list, which then counts as inactive.
    if (field == nullptr) {
      shown.clear();
      break;
    }
    shown.push_back(field);
  }
  // The list is active only with a key field and at least one list field.
  listActive_ = key != nullptr && !shown.empty();
  if (!listActive_) {
    rows_.clear();
  } else if (dataSet->State() == dsBrowse) {
    // While the list is being edited its records stay as they were read last.
    std::vector<Row> rows;
    // An empty data set leaves rows empty, so the old rows are dropped all the same.
    if (!dataSet->IsEmpty()) {
      // Reading moves the list's data set: its consumers hear nothing, and it goes back.
      loading_ = true;
      dataSet->DisableControls();
      dataSet->BeginQuietScroll();
      try {
        // The bookmark lets the data set go back to the record it was on before reading.
        const TBookmark mark = dataSet->GetBookmark();
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
          Row row{key->Value(), {}};
          for (TField* field : shown)
            row.texts.push_back(field->DisplayText());
          rows.push_back(std::move(row));
        }
        dataSet->GotoBookmark(mark);
      } catch (...) {
        dataSet->EndQuietScroll();
        dataSet->EnableControls();
        loading_ = false;
        throw;
      }
      // The cleanup runs in the reverse order of setup.
      dataSet->EndQuietScroll();
      dataSet->EnableControls();
      loading_ = false;
    }
    rows_ = std::move(rows);
  }
  // ListChanged runs in every case, so the views repaint even when the rows are kept.
  ListChanged();
}

void TDBLookupControl::DataChange(TObject*) {
  TField* field = dataLink_->Field();
  // A null field gives a Null key. With a DataField named but no field found, for example while
  // the data set is closed, the key becomes Null too. With no DataField, the key keeps what the
  // user chose.
  if (field != nullptr)
    SetKeyValue(field->IsNull() ? Null() : field->Value());
  else if (!DataField().empty())
    SetKeyValue(Null());
}

void TDBLookupControl::UpdateData(TObject*) {
  TField* field = dataLink_->Field();
  // A missing key makes the field null.
  if (keyValue_.IsNull() || keyValue_.IsEmpty())
    field->Clear();
  else
    field->SetValue(keyValue_);
}

void TDBLookupControl::SelectKeyValue(const Variant& value) {
  if (!DataField().empty()) {
    // Bound to a field, the choice needs the data set in edit mode; when refused, nothing changes
    // and Click does not run.
    if (!dataLink_->Edit()) return;
    SetKeyValue(value);
    dataLink_->Modified();
    // The field takes the key at once, so that its own consumers show the choice.
    dataLink_->UpdateRecord();
  } else {
    SetKeyValue(value);
  }
  // Click runs both for bound and for unbound use.
  Click();
}

// ---------------------------------------------------------------------------------------------
// TDBLookupListBox

RP_IMPLEMENT_CLASS(TDBLookupListBox, TDBLookupControl) {
  ui_published::Control(c);
  PublishEditableDataLink(c);
  c.Property("KeyField", &TDBLookupListBox::KeyField, &TDBLookupListBox::SetKeyField);
  c.Property("ListField", &TDBLookupListBox::ListField, &TDBLookupListBox::SetListField);
  c.Property("ListFieldIndex", &TDBLookupListBox::ListFieldIndex,
             &TDBLookupListBox::SetListFieldIndex);
  c.Property("ListSource", &TDBLookupListBox::ListSource, &TDBLookupListBox::SetListSource);
  c.Property("RowCount", &TDBLookupListBox::RowCount, &TDBLookupListBox::SetRowCount);
}

TDBLookupListBox::TDBLookupListBox(TComponent* owner) : TDBLookupControl(owner) {
  SetBounds(0, 0, 121, 97);
  SetBorderStyle(bsSingle);
}

TDBLookupListBox::~TDBLookupListBox() = default;

int TDBLookupListBox::VisibleRows() {
  // At least one row counts as visible, even when the box is lower than an item.
  return std::max(1, ClientHeight() / ItemHeight());
}

int TDBLookupListBox::RowCount() {
  return VisibleRows();
}

void TDBLookupListBox::SetRowCount(int value) {
  // The row count is limited to 1 through 100, and the height becomes the border plus the rows.
  // Example: border 4 and item height 15 with 5 rows give 79.
  value = std::clamp(value, 1, 100);
  SetHeight(Height() - ClientHeight() + value * ItemHeight());
}

bool TDBLookupListBox::ScrollBarShown() {
  return RowCountAll() > VisibleRows();
}

TRect TDBLookupListBox::ScrollBarRect() {
  const TRect client = ClientRect();
  // The bar takes the system's width for vertical scroll bars, at the right edge.
  return Rect(client.Right - GetSystemMetrics(SM_CXVSCROLL), 0, client.Right, client.Bottom);
}

ui_scroll::ScrollState TDBLookupListBox::BarState() {
  // The scroll state is the first row shown, the visible rows and all rows.
  return {topRow_, VisibleRows(), RowCountAll()};
}

bool TDBLookupListBox::OnScrollBar(int x) {
  return ScrollBarShown() && x >= ScrollBarRect().Left;
}

int TDBLookupListBox::RowAt(int x, int y) {
  // Points above the top, on the scroll bar or below the last row give -1.
  if (y < 0 || OnScrollBar(x)) return -1;
  const int row = topRow_ + y / ItemHeight();
  return row < RowCountAll() ? row : -1;
}

void TDBLookupListBox::ScrollTo(int top) {
  // The top row is limited so the last page stays full: 20 rows with 6 visible allow tops from 0
  // to 14.
  top = std::clamp(top, 0, std::max(0, RowCountAll() - VisibleRows()));
  if (top == topRow_) return;
  topRow_ = top;
  Invalidate();
}

void TDBLookupListBox::MakeVisible(int row) {
  if (row < 0) return;
  // The list scrolls only as far as needed: a row above comes to the top, a row below comes to the
  // bottom.
  if (row < topRow_)
    ScrollTo(row);
  else if (row >= topRow_ + VisibleRows())
    ScrollTo(row - VisibleRows() + 1);
}

void TDBLookupListBox::ChooseRow(int row) {
  if (RowCountAll() == 0) return;
  // The row is limited to the list, so Up on the first row and End on an empty list do not go past
  // it.
  row = std::clamp(row, 0, RowCountAll() - 1);
  SelectKeyValue(Rows()[static_cast<std::size_t>(row)].key);
  // KeyIndex is read again after the choice, since a refused edit leaves the old key.
  MakeVisible(KeyIndex());
}

void TDBLookupListBox::KeyValueChanged() {
  MakeVisible(KeyIndex());
  Invalidate();
}

void TDBLookupListBox::ListChanged() {
  // Scrolling to the same top limits it again after the row count changed.
  ScrollTo(topRow_);
  MakeVisible(KeyIndex());
  Invalidate();
}

void TDBLookupListBox::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  const TRect client = ClientRect();
  const bool bar = ScrollBarShown();
  const int right = bar ? ScrollBarRect().Left : client.Right;
  const int height = ItemHeight();
  const int selected = KeyIndex();
  const int columns = std::max(1, ListFieldCount());
  // Columns share the width equally; the last one also takes the rest.
  const int columnWidth = right / columns;
  // Painting goes down to the bottom of the client area; slots past the last row are only filled
  // with the background.
  for (int y = 0, row = topRow_; y < client.Bottom; y += height, ++row) {
    const TRect r = Rect(0, y, right, y + height);
    const bool chosen = row == selected && row < RowCountAll();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(chosen ? clHighlight : Color());
    canvas->Font()->SetColor(chosen ? clHighlightText : Font()->Color());
    canvas->FillRect(r);
    if (row >= RowCountAll()) continue;
    // Several list fields stand in columns, divided by a line.
    const auto& texts = Rows()[static_cast<std::size_t>(row)].texts;
    for (int c = 0; c < static_cast<int>(texts.size()); ++c) {
      const int left = c * columnWidth;
      // The divider line sits on each column's last pixel, so the text is clipped one pixel short
      // of it.
      const int cellRight = c + 1 == columns ? right : left + columnWidth;
      canvas->TextRect(Rect(left, r.Top, cellRight - 1, r.Bottom), left + 2, r.Top + 1,
                       texts[static_cast<std::size_t>(c)]);
      if (c + 1 < columns) {
        canvas->Pen()->SetColor(chosen ? clHighlightText : clBtnFace);
        canvas->MoveTo(cellRight - 1, r.Top);
        canvas->LineTo(cellRight - 1, r.Bottom);
      }
    }
    // The focus rectangle marks the chosen row only while the box has the focus.
    if (chosen && Focused()) canvas->DrawFocusRect(r);
  }
  if (bar) {
    canvas->RequiredState({csHandleValid});
    // The scroll bar is drawn on the canvas handle, which must be valid first.
    ui_scroll::DrawScrollBar(canvas->Handle(), ScrollBarRect(), true, BarState());
  }
}

void TDBLookupListBox::KeyDown(std::uint16_t& key, TShiftState shift) {
  TDBLookupControl::KeyDown(key, shift);
  const int current = KeyIndex();
  switch (key) {
  case VK_UP:
    // With nothing chosen, Up and Down both start at the first row.
    ChooseRow(current < 0 ? 0 : current - 1);
    break;
  case VK_DOWN:
    ChooseRow(current < 0 ? 0 : current + 1);
    break;
  case VK_PRIOR:
    // Paging moves by one row less than a page, so one row stays in view.
    ChooseRow(current - VisibleRows() + 1);
    break;
  case VK_NEXT:
    ChooseRow(current + VisibleRows() - 1);
    break;
  case VK_HOME:
    ChooseRow(0);
    break;
  case VK_END:
    ChooseRow(RowCountAll() - 1);
    break;
  default:
    // Other keys are not cleared and go on to the default handling.
    return;
  }
  key = 0;
}

void TDBLookupListBox::KeyPress(char& key) {
  TDBLookupControl::KeyPress(key);
  if (key == 27) {
    dataLink_->Reset();
    key = 0;
  } else if (static_cast<unsigned char>(key) > 32) {
    // The search starts after the chosen row; a key with no matching row is swallowed all the
    // same.
    const int row = RowStartingWith(key, KeyIndex());
    if (row >= 0) ChooseRow(row);
    key = 0;
  }
}

void TDBLookupListBox::PressScrollBar(int x, int y) {
  const TRect thumb = ui_scroll::ThumbRect(ScrollBarRect(), true, BarState());
  // Grabbing the thumb stores the pointer's offset within it, so dragging keeps the thumb under
  // the pointer.
  if (thumb.Height() > 0 && PtInRect(thumb, Point(x, y))) {
    thumbGrab_ = y - thumb.Top;
    return;
  }
  // Outside the thumb, the hit area gives one-row steps on the arrows and one-page steps on the
  // track.
  switch (ui_scroll::ScrollBarHit(ScrollBarRect(), true, Point(x, y), BarState())) {
  case SB_LINEUP:
    ScrollTo(topRow_ - 1);
    break;
  case SB_LINEDOWN:
    ScrollTo(topRow_ + 1);
    break;
  case SB_PAGEUP:
    ScrollTo(topRow_ - VisibleRows());
    break;
  case SB_PAGEDOWN:
    ScrollTo(topRow_ + VisibleRows());
    break;
  default:
    break;
  }
}

void TDBLookupListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    // A press on the scroll bar never chooses a row.
    if (OnScrollBar(x))
      PressScrollBar(x, y);
    else if (const int row = RowAt(x, y); row >= 0)
      SelectKeyValue(Rows()[static_cast<std::size_t>(row)].key);
  }
  TDBLookupControl::MouseDown(button, shift, x, y);
}

void TDBLookupListBox::DragThumb(int y) {
  // The thumb's new top is the pointer minus the stored grab offset, turned into a top row.
  if (DraggingThumb())
    ScrollTo(ui_scroll::PositionAtThumb(ScrollBarRect(), true, y - thumbGrab_, BarState()));
}

void TDBLookupListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Releasing any button ends a thumb drag.
  EndThumbDrag();
  TDBLookupControl::MouseUp(button, shift, x, y);
}

void TDBLookupListBox::MouseMove(TShiftState shift, int x, int y) {
  // Dragging with the button down runs the choice along, as in a list box.
  if (DraggingThumb())
    DragThumb(y);
  else if (shift.Contains(ssLeft) && !OnScrollBar(x) && y >= 0 && y < ClientHeight())
    if (const int row = RowAt(x, y); row >= 0 && row != KeyIndex())
      SelectKeyValue(Rows()[static_cast<std::size_t>(row)].key);
  TDBLookupControl::MouseMove(shift, x, y);
}

bool TDBLookupListBox::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  if (TDBLookupControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  // One notch of 120 scrolls three rows, upwards for a positive delta; deltas below 120 scroll
  // nothing.
  ScrollTo(topRow_ - wheelDelta / 120 * 3);
  return true;
}

void TDBLookupListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_GETDLGCODE:
    // The box wants arrows and characters, so dialog navigation does not take them.
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
  // A new font changes the item height, so the layout is painted again.
  case CM_FONTCHANGED:
    Invalidate();
    TDBLookupControl::Dispatch(m);
    return;
  case CM_EXIT:
    UpdateRecordOnExit(this, *dataLink_);
    TDBLookupControl::Dispatch(m);
    return;
  default:
    TDBLookupControl::Dispatch(m);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// TDBLookupComboBox

// The dropped-down list of a lookup combo box: a window on the desktop under the box that holds
// the pointer while it shows. Moving or clicking in it highlights a record; releasing the button
// on one takes it, a press outside closes the list without a choice.
class TPopupDataList : public TDBLookupListBox {
  friend class TDBLookupComboBox;

public:
  // The combo box owns the list, and the list starts hidden outside the tab order.
  explicit TPopupDataList(TDBLookupComboBox* combo) : TDBLookupListBox(combo), combo_(combo) {
    SetVisible(false);
    SetTabStop(false);
    // The list does not capture the mouse by itself; DropDown sets the capture.
    SetControlStyle(ControlStyle() - TControlStyle{csCaptureMouse});
  }

  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
    case WM_MOUSEACTIVATE:
      // Clicking the list does not activate it, so the focus stays with the combo box.
      m.Result = MA_NOACTIVATE;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // With the capture on the list, a press anywhere arrives here; one outside the client area
      // closes the list without a choice.
      if (!PtInRect(ClientRect(), Point(m.XPos(), m.YPos()))) {
        combo_->CloseUp(false);
        return;
      }
      if (const int row = RowAt(m.XPos(), m.YPos()); row >= 0)
        SelectKeyValue(Rows()[static_cast<std::size_t>(row)].key);
      else if (OnScrollBar(m.XPos()))
        // The focus stays with the combo box: the list would close on losing it.
        PressScrollBar(m.XPos(), m.YPos());
      return;
    case WM_LBUTTONUP:
      if (DraggingThumb()) {
        EndThumbDrag();
        return;
      }
      // Only a release on a row takes the record; a release on the bar or an empty area leaves the
      // list open.
      if (PtInRect(ClientRect(), Point(m.XPos(), m.YPos())) && !OnScrollBar(m.XPos()) &&
          RowAt(m.XPos(), m.YPos()) >= 0)
        combo_->CloseUp(true);
      return;
    case WM_MOUSEMOVE:
      if (DraggingThumb()) {
        DragThumb(m.YPos());
        return;
      }
      // Moving highlights the row under the pointer, even without a button pressed.
      if (const int row = RowAt(m.XPos(), m.YPos());
          row >= 0 && PtInRect(ClientRect(), Point(m.XPos(), m.YPos())))
        SelectKeyValue(Rows()[static_cast<std::size_t>(row)].key);
      return;
    case WM_CANCELMODE:
      // Cancel mode, for example when another window takes the capture, closes the list without a
      // choice.
      combo_->CloseUp(false);
      return;
    case CM_WANTSPECIALKEY:
      // Keys reach the window holding the pointer first: the box decides about its keys.
      m.Result = combo_->Perform(CM_WANTSPECIALKEY, m.WParam, m.LParam);
      return;
    default:
      TDBLookupListBox::Dispatch(m);
      return;
    }
  }

  void Step(int delta) {
    const int current = KeyIndex();
    // With nothing highlighted, any step starts at the first row.
    ChooseRow(current < 0 ? 0 : current + delta);
  }

protected:
  // The list is a top-level window on the desktop, so it can reach past the form's edges.
  bool DesktopWindow() const override { return true; }
  // The list only highlights: the combo box takes the record when the list closes.
  void SelectKeyValue(const Variant& value) override { SetKeyValue(value); }

private:
  TDBLookupComboBox* combo_;
};

RP_IMPLEMENT_CLASS(TDBLookupComboBox, TDBLookupControl) {
  ui_published::Control(c);
  PublishEditableDataLink(c);
  c.Property("DropDownRows", &TDBLookupComboBox::DropDownRows, &TDBLookupComboBox::SetDropDownRows);
  c.Property("DropDownWidth", &TDBLookupComboBox::DropDownWidth,
             &TDBLookupComboBox::SetDropDownWidth);
  c.Property("KeyField", &TDBLookupComboBox::KeyField, &TDBLookupComboBox::SetKeyField);
  c.Property("ListField", &TDBLookupComboBox::ListField, &TDBLookupComboBox::SetListField);
  c.Property("ListFieldIndex", &TDBLookupComboBox::ListFieldIndex,
             &TDBLookupComboBox::SetListFieldIndex);
  c.Property("ListSource", &TDBLookupComboBox::ListSource, &TDBLookupComboBox::SetListSource);
  c.template Event<void(TObject*)>("OnCloseUp", "TNotifyEvent", &TDBLookupComboBox::OnCloseUp);
  c.template Event<void(TObject*)>("OnDropDown", "TNotifyEvent", &TDBLookupComboBox::OnDropDown);
}

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner) : TDBLookupControl(owner) {
  // The box is one item high plus room for the border.
  SetBounds(0, 0, 145, ItemHeight() + 6);
  SetBorderStyle(bsSingle);
}

TDBLookupComboBox::~TDBLookupComboBox() {
  // A capture left by an open list is released when the box goes.
  if (dropped_ && GetCapture() != nullptr) ReleaseCapture();
}

TRect TDBLookupComboBox::ButtonRect() {
  const TRect client = ClientRect();
  return Rect(client.Right - GetSystemMetrics(SM_CXVSCROLL), 0, client.Right, client.Bottom);
}

void TDBLookupComboBox::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  const TRect button = ButtonRect();
  // While the list is open the box is drawn unfocused, since the list holds the highlight.
  const bool focused = Focused() && !dropped_;
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(Rect(0, 0, button.Left, client.Bottom));
  // The chosen record's text, highlighted while the box has the focus.
  TRect text = Rect(1, 1, button.Left - 1, client.Bottom - 1);
  if (focused) {
    canvas->Brush()->SetColor(clHighlight);
    canvas->Font()->SetColor(clHighlightText);
  } else if (!Enabled()) {
    canvas->Font()->SetColor(clGrayText);
  }
  // With no key chosen, KeyIndex is -1 and the text is empty.
  const AnsiString shown = RowText(KeyIndex());
  // The text is centred vertically by the height of "Wg".
  canvas->TextRect(text, text.Left + 1, text.Top + (text.Height() - canvas->TextHeight("Wg")) / 2,
                   shown);
  if (focused) canvas->DrawFocusRect(text);
  // The drop-down button with its arrow.
  canvas->RequiredState({csHandleValid});
  DrawButtonFace(canvas->Handle(), button, dropped_, false, false, Enabled());
  // The arrow moves one pixel down and right while the button is pressed.
  const int cx = (button.Left + button.Right) / 2 + (dropped_ ? 1 : 0);
  const int cy = (button.Top + button.Bottom) / 2 + (dropped_ ? 1 : 0);
  const TColor arrow = Enabled() ? clBtnText : clGrayText;
  canvas->Pen()->SetColor(arrow);
  canvas->Brush()->SetColor(arrow);
  canvas->Polygon({Point(cx - 3, cy - 1), Point(cx + 3, cy - 1), Point(cx, cy + 2)});
}

void TDBLookupComboBox::DropDown() {
  // Without an active list there is nothing to show, and OnDropDown does not fire.
  if (dropped_ || !ListActive()) return;
  OnDropDown(this);
  // The list is created on first use and kept; the combo box owns it and is its parent.
  if (list_ == nullptr) {
    list_ = new TPopupDataList(this);
    list_->SetParent(this);
  }
  list_->Font()->Assign(Font());
  // The list gets the same rows and key, so the current choice shows highlighted.
  list_->CopyListFrom(*this);
  // The list is as high as its rows, at most DropDownRows: 3 records with 7 rows allowed give 3,
  // and no records give 1.
  const int rows = std::clamp(RowCountAll(), 1, dropDownRows_);
  TRect window;
  GetWindowRect(Handle(), window);
  // A DropDownWidth of 0 or less means the box's own width.
  const int width = dropDownWidth_ > 0 ? dropDownWidth_ : window.Width();
  const int height = list_->Height() - list_->ClientHeight() + rows * list_->ItemHeight();
  // Below the box, or above it when the screen ends first.
  const TRect desk = Screen()->DesktopRect();
  // Example: a box ending at 700 with a 200-pixel list on a 768-pixel desktop would reach 900, so
  // the list opens above the box.
  const int top = window.Bottom + height <= desk.Bottom ? window.Bottom : window.Top - height;
  list_->SetBounds(window.Left, top, width, height);
  list_->SetVisible(true);
  dropped_ = true;
  // The capture sends every mouse event to the list, outside presses included, which is how they
  // close it.
  SetCapture(list_->Handle());
  Invalidate();
}

void TDBLookupComboBox::CloseUp(bool accept) {
  if (!dropped_) return;
  // The highlighted key is read before the list hides.
  const Variant chosen = list_->KeyValue();
  if (GetCapture() == list_->Handle()) ReleaseCapture();
  list_->SetVisible(false);
  dropped_ = false;
  Invalidate();
  // Taking the record already chosen changes nothing (the data set is not asked to edit).
  if (accept && !chosen.IsNull() && !chosen.IsEmpty() && !SameKey(chosen, KeyValue()))
    SelectKeyValue(chosen);
  // OnCloseUp fires on every close, accepted or not.
  OnCloseUp(this);
}

void TDBLookupComboBox::KeyDown(std::uint16_t& key, TShiftState shift) {
  TDBLookupControl::KeyDown(key, shift);
  // Alt+Up or Alt+Down and F4 each open a closed list or accept an open one.
  if ((key == VK_DOWN || key == VK_UP) && shift.Contains(ssAlt)) {
    if (dropped_)
      CloseUp(true);
    else
      DropDown();
    key = 0;
    return;
  }
  if (key == VK_F4) {
    if (dropped_)
      CloseUp(true);
    else
      DropDown();
    key = 0;
    return;
  }
  const int current = KeyIndex();
  int delta = 0;
  switch (key) {
  case VK_UP:
    delta = -1;
    break;
  case VK_DOWN:
    delta = 1;
    break;
  case VK_PRIOR:
    // Page keys move by DropDownRows less one.
    delta = -(dropDownRows_ - 1);
    break;
  case VK_NEXT:
    delta = dropDownRows_ - 1;
    break;
  default:
    return;
  }
  key = 0;
  // An open list only moves its highlight; a closed box takes the new record at once.
  if (dropped_) {
    list_->Step(delta);
  } else if (RowCountAll() > 0) {
    // The new row is limited to the list, so stepping past either end stays on the last row.
    const int row = std::clamp(current < 0 ? 0 : current + delta, 0, RowCountAll() - 1);
    SelectKeyValue(Rows()[static_cast<std::size_t>(row)].key);
  }
}

void TDBLookupComboBox::KeyPress(char& key) {
  TDBLookupControl::KeyPress(key);
  // Return accepts the highlighted record, and Escape closes without one.
  if (dropped_ && (key == '\r' || key == 27)) {
    CloseUp(key == '\r');
    key = 0;
  } else if (key == 27) {
    dataLink_->Reset();
    key = 0;
  } else if (static_cast<unsigned char>(key) > 32) {
    // An open list searches from its own highlighted row, not from the box's chosen one.
    const int from = dropped_ ? list_->KeyIndex() : KeyIndex();
    if (const int row = RowStartingWith(key, from); row >= 0) {
      const Variant& value = Rows()[static_cast<std::size_t>(row)].key;
      if (dropped_)
        list_->SetKeyValue(value);
      else
        SelectKeyValue(value);
    }
    key = 0;
  }
}

void TDBLookupComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    // A click while the list is open closes it without a choice; otherwise the list opens only
    // once the box has the focus.
    if (dropped_)
      CloseUp(false);
    else if (Focused())
      DropDown();
  }
  TDBLookupControl::MouseDown(button, shift, x, y);
}

void TDBLookupComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_GETDLGCODE:
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    return;
  case CM_WANTSPECIALKEY:
    // Return and Escape close an open list instead of pressing the form's buttons.
    m.Result = dropped_ && (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) ? 1 : 0;
    if (m.Result == 0) TDBLookupControl::Dispatch(m);
    return;
  case WM_KILLFOCUS:
    // Losing the focus closes the list without a choice.
    CloseUp(false);
    Invalidate();
    TDBLookupControl::Dispatch(m);
    return;
  case WM_SETFOCUS:
  case CM_ENABLEDCHANGED:
    Invalidate();
    TDBLookupControl::Dispatch(m);
    return;
  case CM_FONTCHANGED:
    TDBLookupControl::Dispatch(m);
    // The new height is the border plus one item plus 2 pixels, taken after the base has applied
    // the font.
    SetHeight(Height() - ClientHeight() + ItemHeight() + 2);
    return;
  case CM_EXIT:
    UpdateRecordOnExit(this, *dataLink_);
    TDBLookupControl::Dispatch(m);
    return;
  default:
    TDBLookupControl::Dispatch(m);
    return;
  }
}

// =============================================================================================
// The navigator

namespace {

// These are the default hints, in the order of TNavigateBtn from nbFirst to nbRefresh, one per
// button.
const char* const kDefaultHints[] = {
    "Erster Datensatz",     "Vorheriger Datensatz", "Nächster Datensatz",   "Letzter Datensatz",
    "Datensatz einfügen",   "Datensatz löschen",    "Datensatz bearbeiten", "Daten übernehmen",
    "Bearbeiten abbrechen", "Daten aktualisieren"};

// Prior and Next repeat after this pause while held, then at the shorter one.
constexpr unsigned kInitRepeatPause = 400;
constexpr unsigned kRepeatPause = 100;

// The button's symbol, about 9 pixels square, centred on (cx, cy).
void DrawNavGlyph(TCanvas* canvas, TNavigateBtn button, int cx, int cy, TColor colour) {
  canvas->Pen()->SetColor(colour);
  canvas->Pen()->SetWidth(1);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(colour);
  // The triangle's base is 4 pixels behind its point, against (dx, dy), and spans 4 pixels to each
  // side.
  const auto triangle = [&](int x, int y, int dx, int dy) {
    // A solid triangle with its point at (x, y) looking along (dx, dy), 4 deep and 9 wide.
    if (dx != 0)
      canvas->Polygon({Point(x, y), Point(x - 4 * dx, y - 4), Point(x - 4 * dx, y + 4)});
    else
      canvas->Polygon({Point(x, y), Point(x - 4, y - 4 * dy), Point(x + 4, y - 4 * dy)});
  };
  // Rect's right and bottom are exclusive, so bar(cx - 4, cy - 4, cx - 2, cy + 5) is 2 wide and 9
  // high.
  const auto bar = [&](int x1, int y1, int x2, int y2) { canvas->FillRect(Rect(x1, y1, x2, y2)); };
  switch (button) {
  case nbFirst:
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
    bar(cx - 4, cy - 1, cx + 5, cy + 1);
    bar(cx - 1, cy - 4, cx + 1, cy + 5);
    break;
  case nbDelete:
    bar(cx - 4, cy - 1, cx + 5, cy + 1);
    break;
  case nbEdit:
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
      canvas->MoveTo(cx - 4 + i, cy - 4);
      canvas->LineTo(cx + 5 + i, cy + 5);
      canvas->MoveTo(cx + 4 + i, cy - 4);
      canvas->LineTo(cx - 5 + i, cy + 5);
    }
    break;
  case nbRefresh: {
    // Three quarters of a circle with an arrow head at its open end.
    std::vector<TPoint> arc;
    // Nineteen points from 60 to 330 degrees at radius 4; the sine is subtracted, since screen y
    // grows downward.
    for (int a = 60; a <= 330; a += 15) {
      const double rad = a * 3.14159265358979 / 180.0;
      arc.push_back(Point(cx + static_cast<int>(std::lround(4 * std::cos(rad))),
                          cy - static_cast<int>(std::lround(4 * std::sin(rad)))));
    }
    canvas->Polyline(arc);
    // The arrow head fills the gap at the top right, beside the arc's end at 60 degrees.
    canvas->Polygon({Point(cx + 5, cy - 5), Point(cx + 5, cy), Point(cx, cy - 5)});
    break;
  }
  }
}

} // namespace

// The navigator's link: it follows the data set's position, state and activity.
class TNavDataLink : public TDataLink {
public:
  // Scrolling reaches the navigator through DataSetChanged, so Bof and Eof are checked on every
  // move.
  explicit TNavDataLink(TDBNavigator* navigator) : navigator_(navigator) {}

protected:
  void EditingChanged() override { navigator_->EditingChanged(); }
  void DataSetChanged() override { navigator_->DataChanged(); }
  void ActiveChanged() override { navigator_->ActiveChanged(); }

private:
  TDBNavigator* navigator_;
};

RP_IMPLEMENT_CLASS(TNavButton, TGraphicControl) {}

TNavButton::TNavButton(TComponent* owner) : TGraphicControl(owner) {
  // Capturing the mouse keeps MouseMove and MouseUp coming after the pointer leaves, so the button
  // can pop up again.
  SetControlStyle({csCaptureMouse, csDoubleClicks, csOpaque});
}

TNavButton::~TNavButton() = default;

void TNavButton::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(r);
  // A pressed button shows a flat shadow frame, an unpressed one a raised edge.
  if (pressed_) {
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->FrameRect(r);
  } else {
    TRect edge = r;
    DrawEdge(canvas->Handle(), edge, EDGE_RAISED, BF_RECT);
  }
  // A pressed glyph moves one pixel down and right.
  const int shift = pressed_ ? 1 : 0;
  const int cx = r.Width() / 2 + shift, cy = r.Height() / 2 + shift;
  if (Enabled()) {
    DrawNavGlyph(canvas, index_, cx, cy, clBtnText);
  } else {
    // A disabled glyph is drawn twice, a highlight copy one pixel off and then the shadow one, for
    // an engraved look.
    DrawNavGlyph(canvas, index_, cx + 1, cy + 1, clBtnHighlight);
    DrawNavGlyph(canvas, index_, cx, cy, clBtnShadow);
  }
  if (focused_) {
    TRect focus = r;
    // The focus rectangle sits 3 pixels inside the edge.
    InflateRect(focus, -3, -3);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->DrawFocusRect(focus);
  }
}

void TNavButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  auto* navigator = static_cast<TDBNavigator*>(Parent());
  // A click moves the focus into the navigator only when it is a tab stop, then makes this button
  // the focused one.
  if (navigator->TabStop() && navigator->CanFocus() && !navigator->Focused()) navigator->SetFocus();
  navigator->SetFocusedButton(index_);
  mouseDown_ = true;
  pressed_ = true;
  Invalidate();
  // Only Prior and Next repeat. The timer is made on the first press and waits kInitRepeatPause
  // before its first click.
  if (repeats_) {
    if (!repeatTimer_) {
      // The timer has no owner; repeatTimer_ holds it.
      repeatTimer_ = std::make_unique<TTimer>(nullptr);
      repeatTimer_->SetEnabled(false);
      repeatTimer_->OnTimer = TNotifyEvent(this, &TNavButton::TimerExpired);
    }
    repeatTimer_->SetInterval(kInitRepeatPause);
    repeatTimer_->SetEnabled(true);
  }
}

void TNavButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!mouseDown_) return;
  const bool inside = PtInRect(ClientRect(), Point(x, y));
  // pressed_ follows the pointer while the button is held, so leaving the button shows it raised
  // again.
  if (inside == pressed_) return;
  pressed_ = inside;
  Invalidate();
}

void TNavButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || !mouseDown_) return;
  // A click counts only if the pointer is released over the button.
  const bool completed = pressed_;
  mouseDown_ = false;
  pressed_ = false;
  // Releasing stops the repetition.
  if (repeatTimer_) repeatTimer_->SetEnabled(false);
  Invalidate();
  // A button disabled while held, for example by reaching Eof, does not click.
  if (completed && Enabled()) static_cast<TDBNavigator*>(Parent())->BtnClick(index_);
}

void TNavButton::TimerExpired(TObject*) {
  // After the first pause, the timer repeats at the shorter kRepeatPause.
  repeatTimer_->SetInterval(kRepeatPause);
  // Repetition pauses while the pointer is off the button and goes on when it comes back.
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
             kButtonSetNames);
  c.template Event<void(TObject*, TNavigateBtn)>("BeforeAction", "ENavClick",
                                                 &TDBNavigator::BeforeAction);
  c.template Event<void(TObject*, TNavigateBtn)>("OnClick", "ENavClick", &TDBNavigator::OnClick);
}

TDBNavigator::TDBNavigator(TComponent* owner)
    : TCustomPanel(owner), dataLink_(std::make_unique<TNavDataLink>(this)),
      hints_(std::make_unique<TStringList>()) {
  // The navigator is a panel that holds no other controls and shows no caption.
  SetControlStyle(ControlStyle() - TControlStyle{csAcceptsControls, csSetCaption} +
                  TControlStyle{csOpaque});
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  // All ten buttons are made visible and disabled; ActiveChanged enables them once a data set is
  // active.
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    auto* button = new TNavButton(this);
    button->index_ = static_cast<TNavigateBtn>(i);
    // Only Prior and Next repeat while held.
    button->repeats_ = i == nbPrior || i == nbNext;
    button->SetHint(Utf8ToAnsi(kDefaultHints[i]));
    button->SetEnabled(false);
    button->SetParent(this);
    buttons_[static_cast<std::size_t>(i)] = button;
    visibleButtons_.Include(static_cast<TNavigateBtn>(i));
  }
  // Editing Hints updates the buttons at once.
  hints_->OnChange = TNotifyEvent(this, &TDBNavigator::HintsChanged);
  SetBounds(0, 0, 241, 25);
}

TDBNavigator::~TDBNavigator() {
  // The hints' handler is detached before hints_ goes.
  hints_->OnChange = TNotifyEvent();
  // The link goes first: destroying the buttons must not reach a half-destroyed navigator.
  dataLink_.reset();
}

TDataSource* TDBNavigator::DataSource() const {
  return dataLink_->DataSource();
}

void TDBNavigator::SetDataSource(TDataSource* value) {
  dataLink_->SetDataSource(value);
  // A new source sets every button's state at once.
  ActiveChanged();
}

void TDBNavigator::SetVisibleButtons(TButtonSet value) {
  visibleButtons_ = value;
  for (TNavButton* button : buttons_)
    button->SetVisible(value.Contains(button->Index()));
  // When the focused button is hidden, the focus moves to the first visible one.
  if (!value.Contains(focusedButton_))
    for (TNavButton* button : buttons_)
      if (button->Visible()) {
        SetFocusedButton(button->Index());
        break;
      }
  // Setting the same bounds rounds the width again and lays the buttons out for the new count.
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TDBNavigator::SetHints(TStrings* value) {
  hints_->Assign(value);
}

void TDBNavigator::HintsChanged(TObject*) {
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    // A missing or empty entry in Hints brings back the default hint for that button.
    AnsiString hint = i < hints_->Count() ? hints_->Get(i) : AnsiString();
    buttons_[static_cast<std::size_t>(i)]->SetHint(hint.empty() ? Utf8ToAnsi(kDefaultHints[i])
                                                                : hint);
  }
}

int TDBNavigator::VisibleCount() const {
  int count = 0;
  // Entries stay null until the constructor has made every button, and layout can run before that.
  for (TNavButton* button : buttons_)
    if (button != nullptr && button->Visible()) ++count;
  return count;
}

void TDBNavigator::SetBounds(int left, int top, int width, int height) {
  const int count = VisibleCount();
  // Unaligned, the navigator keeps the width its buttons share evenly.
  if (count > 0 && Align() == alNone && width >= count) width = width / count * count;
  // Example: 241 pixels with 10 visible buttons become 240 when the navigator is not aligned.
  TCustomPanel::SetBounds(left, top, width, height);
  LayOutButtons(Width(), Height());
}

void TDBNavigator::LayOutButtons(int width, int height) {
  const int count = VisibleCount();
  // The refresh button is made last, so before it exists the layout waits.
  if (count == 0 || buttons_[nbRefresh] == nullptr) return;
  const int each = width / count;
  int extra = width - each * count; // aligned navigators share what is left from the left on
  int x = 0;
  for (TNavButton* button : buttons_) {
    if (!button->Visible()) continue;
    // The leftover pixels go one each to the first buttons: 243 pixels over 10 buttons give three
    // of 25 and seven of 24.
    const int w = each + (extra > 0 ? 1 : 0);
    if (extra > 0) --extra;
    button->SetBounds(x, 0, w, height);
    x += w;
  }
}

void TDBNavigator::DataChanged() {
  TDataSet* dataSet = dataLink_->DataSet();
  const bool active = Enabled() && dataLink_->Active();
  // First and Prior need the data set away from Bof; Next and Last need it away from Eof.
  const bool up = active && !dataSet->Bof();
  const bool down = active && !dataSet->Eof();
  buttons_[nbFirst]->SetEnabled(up);
  buttons_[nbPrior]->SetEnabled(up);
  buttons_[nbNext]->SetEnabled(down);
  buttons_[nbLast]->SetEnabled(down);
  // Delete needs a modifiable data set with a record, and Bof together with Eof means it is empty.
  buttons_[nbDelete]->SetEnabled(active && dataSet->CanModify() &&
                                 !(dataSet->Bof() && dataSet->Eof()));
}

void TDBNavigator::EditingChanged() {
  // A disabled navigator or an inactive data set disables all of the editing buttons.
  const bool canModify = Enabled() && dataLink_->Active() && dataLink_->DataSet()->CanModify();
  const bool editing = dataLink_->Editing();
  buttons_[nbInsert]->SetEnabled(canModify);
  buttons_[nbEdit]->SetEnabled(canModify && !editing);
  buttons_[nbPost]->SetEnabled(canModify && editing);
  buttons_[nbCancel]->SetEnabled(canModify && editing);
  // Refresh only needs an active data set, even a read-only one.
  buttons_[nbRefresh]->SetEnabled(Enabled() && dataLink_->Active());
}

void TDBNavigator::ActiveChanged() {
  // A disabled navigator or an inactive data set disables every button at once.
  if (!(Enabled() && dataLink_->Active())) {
    for (TNavButton* button : buttons_)
      button->SetEnabled(false);
    return;
  }
  DataChanged();
  EditingChanged();
}

void TDBNavigator::BtnClick(TNavigateBtn index) {
  TDataSource* source = DataSource();
  // BeforeAction and the action run only with an active source, but OnClick below fires in every
  // case.
  if (source != nullptr && source->State() != dsInactive) {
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
      // With ConfirmDelete on, only Cancel in the message box stops the deletion.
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
  OnClick(this, index);
}

void TDBNavigator::SetFocusedButton(TNavigateBtn index) {
  // Nothing changes when the same button already shows the navigator's focus state.
  if (index == focusedButton_ && buttons_[index]->focused_ == Focused()) return;
  buttons_[focusedButton_]->focused_ = false;
  buttons_[focusedButton_]->Invalidate();
  focusedButton_ = index;
  buttons_[index]->focused_ = Focused();
  buttons_[index]->Invalidate();
}

void TDBNavigator::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomPanel::KeyDown(key, shift);
  // The step skips hidden buttons and stops at either end, without wrapping.
  const auto step = [&](int direction) {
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
    // Space clicks the focused button only while it is enabled.
    if (buttons_[focusedButton_]->Enabled()) BtnClick(focusedButton_);
    break;
  default:
    break;
  }
}

void TDBNavigator::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_GETDLGCODE:
    // The navigator wants the arrows, so Left and Right move between its buttons.
    m.Result = DLGC_WANTARROWS;
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    TCustomPanel::Dispatch(m);
    // After the base handling, the focused button shows the focus only while the navigator has it.
    buttons_[focusedButton_]->focused_ = m.Msg == WM_SETFOCUS;
    buttons_[focusedButton_]->Invalidate();
    return;
  case CM_ENABLEDCHANGED:
    TCustomPanel::Dispatch(m);
    // Enabling or disabling the navigator sets every button's state again.
    ActiveChanged();
    return;
  default:
    TCustomPanel::Dispatch(m);
    return;
  }
}
