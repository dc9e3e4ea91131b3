#pragma once
// The data-aware controls: edit, label, check box, combo box, list box, memo and image that show
// one field of the current record of a data source, and the navigator that moves through the
// data set and edits it.
//
// Each field control follows its data set through a TFieldDataLink: it shows the field of the
// record the data set stands on, asks for the edit state when the user starts to change the value
// (typing, a click that changes the choice), and writes its value into the field when the data
// set gathers the pending input (UpdateRecord, before Post) and when the focus leaves it. Escape
// puts the field's value back into the control. A control is read-only while the data set is not
// editing, the link is ReadOnly, or the field or data set cannot be modified.
#include "platform/data/DB.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/ScrollBars.h"
#include "platform/ui/StdCtrls.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// What every field control offers about its link: the data source, the field's name, the field
// it finds there, and the link's ReadOnly switch (a control that never edits has no use for it).
class TFieldControlLink {
public:
  TDataSource* DataSource() const { return dataLink_->DataSource(); }
  void SetDataSource(TDataSource* value) { dataLink_->SetDataSource(value); }
  const AnsiString& DataField() const { return dataLink_->FieldName(); }
  void SetDataField(const AnsiString& value) { dataLink_->SetFieldName(value); }
  TField* Field() const { return dataLink_->Field(); }
  bool ReadOnly() const { return dataLink_->ReadOnly(); }
  void SetReadOnly(bool value) { dataLink_->SetReadOnly(value); }

protected:
  explicit TFieldControlLink(TComponent* control);
  ~TFieldControlLink();
  TFieldControlLink(const TFieldControlLink&) = delete;
  TFieldControlLink& operator=(const TFieldControlLink&) = delete;

  std::unique_ptr<TFieldDataLink> dataLink_;
};

class TDBEdit : public TCustomEdit, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBEdit)
public:
  explicit TDBEdit(TComponent* owner);
  ~TDBEdit() override;

  // ReadOnly is the link's: the edit's own follows the link's editing state.
  using TFieldControlLink::ReadOnly;
  using TFieldControlLink::SetReadOnly;
  // 0 (the default) takes the size of a string field, and follows the field when it changes.
  void SetMaxLength(int value);

  void Dispatch(TMessage& message) override;

protected:
  void Change() override;
  void CreateWnd() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  void ApplyAlignment();
  void DataChange(TObject* sender);
  void EditingChange(TObject* sender);
  void UpdateData(TObject* sender);
  bool focused_ = false;
  bool fieldMaxLength_ = false; // MaxLength came from the field
};

// A label that shows the field's display text.
class TDBText : public TCustomLabel, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBText)
public:
  explicit TDBText(TComponent* owner);
  ~TDBText() override;

private:
  void DataChange(TObject* sender);
};

// A check box over a Boolean field, or over a field whose text matches ValueChecked or
// ValueUnchecked (each a list of texts separated by ";", compared without regard to letter case;
// the first one is what a change writes). A null field, or a text matching neither, shows grey.
class TDBCheckBox : public TCustomCheckBox, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBCheckBox)
public:
  explicit TDBCheckBox(TComponent* owner);
  ~TDBCheckBox() override;

  using TFieldControlLink::ReadOnly;
  using TFieldControlLink::SetReadOnly;
  const AnsiString& ValueChecked() const { return valueChecked_; }
  void SetValueChecked(const AnsiString& value);
  const AnsiString& ValueUnchecked() const { return valueUnchecked_; }
  void SetValueUnchecked(const AnsiString& value);

  void Dispatch(TMessage& message) override;

protected:
  void Toggle() override;
  void KeyPress(char& key) override;

private:
  TCheckBoxState FieldState() const;
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  AnsiString valueChecked_;
  AnsiString valueUnchecked_;
};

// A combo box whose text (csDropDown, csSimple) or chosen item (the list styles) is the field's
// text.
class TDBComboBox : public TCustomComboBox, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBComboBox)
public:
  explicit TDBComboBox(TComponent* owner);
  ~TDBComboBox() override;

  void Dispatch(TMessage& message) override;

protected:
  void Change() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  AnsiString ComboText();
  void SetComboText(const AnsiString& value);
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
};

// A list box whose selected item is the field's text.
class TDBListBox : public TCustomListBox, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBListBox)
public:
  explicit TDBListBox(TComponent* owner);
  ~TDBListBox() override;

  void Click() override;
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
};

// A memo over a text or memo field. A memo field is loaded when the record changes (AutoDisplay,
// the default) or on a double click or Return; until then the memo shows "(label)".
class TDBMemo : public TCustomMemo, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBMemo)
public:
  explicit TDBMemo(TComponent* owner);
  ~TDBMemo() override;

  using TFieldControlLink::ReadOnly;
  using TFieldControlLink::SetReadOnly;
  bool AutoDisplay() const { return autoDisplay_; }
  void SetAutoDisplay(bool value);
  // Shows the field's value (what AutoDisplay does by itself).
  void LoadMemo();

  void Dispatch(TMessage& message) override;

protected:
  void Change() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  void DataChange(TObject* sender);
  void EditingChange(TObject* sender);
  void UpdateData(TObject* sender);
  bool autoDisplay_ = true;
  bool memoLoaded_ = false;
  bool focused_ = false;
};

// A picture stored as a bitmap in a graphic or blob field. Assigning Picture while the data set
// may be edited changes the field when the record is posted.
class TDBImage : public TCustomControl, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBImage)
public:
  explicit TDBImage(TComponent* owner);
  ~TDBImage() override;

  using TFieldControlLink::ReadOnly;
  using TFieldControlLink::SetReadOnly;
  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* value) { picture_->Assign(value); }
  bool AutoDisplay() const { return autoDisplay_; }
  void SetAutoDisplay(bool value);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  // Shows the field's picture (what AutoDisplay does by itself).
  void LoadPicture();
  // The picture through the clipboard. Cut and paste put the data set into edit mode first
  // (nothing happens where it cannot edit); the field is written when the record is posted.
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();

  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;

private:
  void PictureChanged(TObject* sender);
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  std::unique_ptr<TPicture> picture_;
  bool autoDisplay_ = true;
  bool pictureLoaded_ = false;
  bool center_ = true;
  bool stretch_ = false;
};

// A radio group over a field: the button whose value (the line of Values, or of Items while
// Values has fewer lines) equals the field's text is checked; checking another asks the data set
// for the edit state and writes that value when the record is posted.
class TDBRadioGroup : public TCustomRadioGroup, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBRadioGroup)
public:
  explicit TDBRadioGroup(TComponent* owner);
  ~TDBRadioGroup() override;

  using TFieldControlLink::ReadOnly;
  using TFieldControlLink::SetReadOnly;
  // The values the buttons stand for, in button order.
  TStrings* Values() const { return values_.get(); }
  void SetValues(TStrings* value) { values_->Assign(value); }
  // The value of the checked button ("" when none is checked).
  const AnsiString& Value() const { return value_; }
  void SetValue(const AnsiString& value);

  TNotifyEvent OnChange;

  void Click() override;
  void Dispatch(TMessage& message) override;

protected:
  bool CanModify() override { return dataLink_->Edit(); }
  // New items may hold the value: the check follows it.
  void ButtonsChanged() override { SetValue(value_); }
  void KeyPress(char& key) override;

private:
  AnsiString ButtonValue(int index) const;
  void ValuesChanged(TObject* sender);
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  std::unique_ptr<TStringList> values_;
  AnsiString value_;
  bool inSetValue_ = false;
};

// ---------------------------------------------------------------------------------------------
// The lookup controls

class TLookupListLink;
class TPopupDataList;

// A field of the data source (DataField) whose value is a key chosen from the records of another
// data set (ListSource): KeyField names the list's field holding the keys, ListField the fields
// shown (names separated by ";"; ListFieldIndex picks the one that names a record). Without a
// data field the control just holds the chosen KeyValue. The list is read again whenever its data
// set changes or opens.
class TDBLookupControl : public TCustomControl, public TFieldControlLink {
  RP_DECLARE_CLASS(TDBLookupControl)
public:
  explicit TDBLookupControl(TComponent* owner);
  ~TDBLookupControl() override;

  using TFieldControlLink::ReadOnly;
  using TFieldControlLink::SetReadOnly;
  TDataSource* ListSource() const;
  void SetListSource(TDataSource* value);
  // Names the list data set lacks raise EDatabaseError while it is open.
  const AnsiString& KeyField() const { return keyField_; }
  void SetKeyField(const AnsiString& value);
  const AnsiString& ListField() const { return listField_; }
  void SetListField(const AnsiString& value);
  int ListFieldIndex() const { return listFieldIndex_; }
  void SetListFieldIndex(int value);
  // The chosen key (Null when none); setting it only changes what the control shows.
  const Variant& KeyValue() const { return keyValue_; }
  void SetKeyValue(const Variant& value);
  // True when the list data set is open and has both fields.
  bool ListActive() const { return listActive_; }

protected:
  struct Row {
    Variant key;
    std::vector<AnsiString> texts; // one per list field
  };
  const std::vector<Row>& Rows() const { return rows_; }
  int RowCountAll() const { return static_cast<int>(rows_.size()); }
  // The row of KeyValue, -1 when it has none.
  int KeyIndex() const;
  // The text naming a row (its ListFieldIndex field).
  AnsiString RowText(int row) const;
  int ListFieldCount() const;
  // The user chose a key: with a data field the data set is asked to edit first and the field
  // changes (nothing happens when it may not); then OnClick.
  virtual void SelectKeyValue(const Variant& value);
  virtual void KeyValueChanged() { Invalidate(); }
  virtual void ListChanged() { Invalidate(); }
  // The height of a row of the list in the control's font.
  int ItemHeight();
  // A row whose text starts with key after the current one, for typing a letter; -1 when none.
  int RowStartingWith(char key, int from) const;
  void CopyListFrom(const TDBLookupControl& other);

private:
  friend class TLookupListLink;
  void LoadRows();
  void DataChange(TObject* sender);
  void UpdateData(TObject* sender);
  std::unique_ptr<TLookupListLink> listLink_;
  AnsiString keyField_;
  AnsiString listField_;
  int listFieldIndex_ = 0;
  Variant keyValue_;
  std::vector<Row> rows_;
  bool listActive_ = false;
  bool loading_ = false;
};

// The list of a lookup field drawn by the control, RowCount rows high, with its own scroll bar;
// a click, the arrow keys or a typed first letter choose a record.
class TDBLookupListBox : public TDBLookupControl {
  RP_DECLARE_CLASS(TDBLookupListBox)
public:
  explicit TDBLookupListBox(TComponent* owner);
  ~TDBLookupListBox() override;

  // The text of the chosen record.
  AnsiString SelectedItem() const { return RowText(KeyIndex()); }
  int RowCount();
  void SetRowCount(int value);
  int TopRow() const { return topRow_; }

  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void KeyValueChanged() override;
  void ListChanged() override;
  // The row at a client point (-1 outside the rows), and whether the point is on the bar.
  int RowAt(int x, int y);
  bool OnScrollBar(int x);
  // A press on the scroll bar: an arrow or the track scrolls, the thumb is taken.
  void PressScrollBar(int x, int y);
  // While the scroll bar's thumb is held the list follows it; the release lets it go.
  bool DraggingThumb() const { return thumbGrab_ >= 0; }
  void DragThumb(int y);
  void EndThumbDrag() { thumbGrab_ = -1; }
  void ScrollTo(int top);
  void MakeVisible(int row);
  // Moves the choice to a row (clamped), as the keys do.
  void ChooseRow(int row);

private:
  int VisibleRows();
  bool ScrollBarShown();
  TRect ScrollBarRect();
  ui_scroll::ScrollState BarState();
  int topRow_ = 0;
  int thumbGrab_ = -1; // where the thumb was taken, from its top; -1 while not held
};

// A lookup field shown as the chosen record's text with a button that drops the list down;
// Alt+Down or F4 drop it too, Return takes the highlighted record, Escape leaves the choice.
// Closed, the arrow keys step through the records.
class TDBLookupComboBox : public TDBLookupControl {
  RP_DECLARE_CLASS(TDBLookupComboBox)
public:
  explicit TDBLookupComboBox(TComponent* owner);
  ~TDBLookupComboBox() override;

  // The text of the chosen record.
  AnsiString Text() const { return RowText(KeyIndex()); }
  int DropDownRows() const { return dropDownRows_; }
  void SetDropDownRows(int value) { dropDownRows_ = std::max(1, value); }
  // 0: as wide as the control.
  int DropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(int value) { dropDownWidth_ = std::max(0, value); }
  bool DroppedDown() const { return dropped_; }
  void DropDown();
  // Closes the list; accept takes its highlighted record.
  void CloseUp(bool accept);

  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

  void Dispatch(TMessage& message) override;

protected:
  void Paint() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  friend class TPopupDataList;
  TRect ButtonRect();
  TPopupDataList* list_ = nullptr;
  int dropDownRows_ = 7;
  int dropDownWidth_ = 0;
  bool dropped_ = false;
};

// ---------------------------------------------------------------------------------------------
// The navigator

enum TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh
};
inline constexpr TEnumNames<TNavigateBtn> kButtonSetNames{
    "TButtonSet",
    "nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh"};
using TButtonSet = TSet<TNavigateBtn>;
using ENavClick = TEvent<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator;
class TNavDataLink;

// One button of the navigator: a button without a window that the navigator lays out, drawn
// raised or pressed with its glyph. Prior and Next repeat while held.
class TNavButton : public TGraphicControl {
  RP_DECLARE_CLASS(TNavButton)
public:
  explicit TNavButton(TComponent* owner);
  ~TNavButton() override;
  TNavigateBtn Index() const { return index_; }
  bool Pressed() const { return pressed_; }

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  friend class TDBNavigator;
  void TimerExpired(TObject* sender);
  TNavigateBtn index_ = nbFirst;
  bool repeats_ = false;
  bool mouseDown_ = false;
  bool pressed_ = false;
  bool focused_ = false; // the navigator's keyboard focus is on this button
  std::unique_ptr<TTimer> repeatTimer_;
};

class TDBNavigator : public TCustomPanel {
  RP_DECLARE_CLASS(TDBNavigator)
public:
  explicit TDBNavigator(TComponent* owner);
  ~TDBNavigator() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  TButtonSet VisibleButtons() const { return visibleButtons_; }
  void SetVisibleButtons(TButtonSet value);
  bool ConfirmDelete() const { return confirmDelete_; }
  void SetConfirmDelete(bool value) { confirmDelete_ = value; }
  // One hint a button, in button order; an empty or missing line keeps the button's own hint.
  TStrings* Hints() const { return hints_.get(); }
  void SetHints(TStrings* value);
  TNavButton* Buttons(TNavigateBtn index) const { return buttons_[index]; }
  // Does what the button says on the data set (Delete asks first with ConfirmDelete), then
  // fires OnClick.
  void BtnClick(TNavigateBtn index);

  ENavClick BeforeAction;
  ENavClick OnClick;

  void SetBounds(int left, int top, int width, int height) override;
  void Dispatch(TMessage& message) override;

protected:
  void KeyDown(std::uint16_t& key, TShiftState shift) override;

private:
  friend class TNavDataLink;
  friend class TNavButton;
  int VisibleCount() const;
  void LayOutButtons(int width, int height);
  void HintsChanged(TObject* sender);
  void DataChanged();
  void EditingChanged();
  void ActiveChanged();
  void SetFocusedButton(TNavigateBtn index);
  std::unique_ptr<TNavDataLink> dataLink_;
  std::unique_ptr<TStringList> hints_;
  std::array<TNavButton*, nbRefresh + 1> buttons_{};
  TButtonSet visibleButtons_;
  TNavigateBtn focusedButton_ = nbFirst;
  bool confirmDelete_ = true;
};
