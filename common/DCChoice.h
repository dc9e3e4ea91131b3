#pragma once
// The choice edit family: the single-line text field of the system's own forms (flat frame,
// embedded button, check glyph, cue text, moves to the next control, validation on exit with
// an error balloon, edit mask, dragging text between fields) and the combo box built on it.
#include "platform/rtl/Events.h"
#include "platform/ui/Controls.h"

#include <cstdint>

// Frame style (property DrawStyle). The platform already has a TControlStyle (the set of
// control style flags), so this unit's frame-style type carries the unit's prefix.
enum TDCControlStyle { fcsNormal, fsFlat, fsNone, fsSingle };
inline constexpr TEnumNames<TDCControlStyle> kControlStyleNames{
    "TControlStyle", "fcsNormal, fsFlat, fsNone, fsSingle"};
// Kind of the embedded button.
enum TChoiceBtnStyle { btsForm, btsCombo, btsEllipsis, btsCustom };
// Whether the embedded button acts as a drop-down button.
enum TEventStyle { esNormal, esDropDown };

// Focus moves between fields: the handler may change where the focus goes or refuse the move.
// The flat button uses the same type.
using TSelectNext = TEvent<void(TWinControl*& SourceControl, TWinControl*& DestControl,
                                std::uint16_t CharCode, bool& Accept)>;
using TKillFocusEvent = TEvent<void(TObject* Sender, bool& StayOnControl)>;
using TGetErrorHint = TEvent<void(TObject* Sender, int ErrorCode, AnsiString& ErrorHint)>;
// Dragging selected text between choice edits.
using TDragOverDataEvent =
    TEvent<void(bool& Accept, TControl*& AControl, AnsiString& Data, const TPoint& ScreenPoints)>;
using TDragDropDataEvent = TDragOverDataEvent;
using TDragOverCancelEvent = TEvent<void(TControl*& AControl)>;

// Messages of the family (application range).
enum : unsigned {
  DCM_ERRORHINT = 0x65C, // wParam 0 hides the error balloon, 1 shows it (lParam: error code)
  DCM_POPUP = 0x65D,     // wParam 0 closes, 1 opens the combo box's drop-down list
  DCM_QUERYERROR = 0x65E // to the parent form and parent on exit: non-zero lets the focus go
};

// Error codes of the exit validation.
enum : int { DCERR_EMPTYNOTALLOWED = 60673, DCERR_NOTINLIST = 60674, DCERR_MASKMISMATCH = 60693 };

#include "common/IMaskTools.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"

#include <memory>

class TI_EditButton;
class TDCMessageWindow;
class TDCPopupListBox;

// The error text of an exit validation code ('' for an unknown code).
AnsiString DCErrorText(int errorCode, const AnsiString& editMask);

// The edit with validation on exit, the error balloon, Enter and Escape keys and change
// batching.
class TDCCustomEdit : public TCustomEdit {
  RP_DECLARE_CLASS(TDCCustomEdit)
public:
  explicit TDCCustomEdit(TComponent* owner);
  ~TDCCustomEdit() override;

  bool CanEmpty() const { return canEmpty_; }
  void SetCanEmpty(bool value) { canEmpty_ = value; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  int ErrorCode() const { return errorCode_; }
  const AnsiString& ErrorText() const { return errorText_; }
  bool ErrorShown() const { return errorShown_; }

  TKillFocusEvent OnKillFocus;
  TNotifyEvent OnShowError;
  TGetErrorHint OnGetErrorHint;

  virtual bool IsEditable() { return !ReadOnly(); }
  virtual void BuildErrorHint();
  virtual void UpdateEditRect() {}
  virtual void DoShowError(TDCMessageWindow* balloon);
  virtual unsigned GetErrorHintTime() { return 2500; }
  virtual void CloseUp(bool accept, bool immediate);
  void BeginUpdate(bool fireChange);
  void EndUpdate();
  // The exit validation of this class and its bases; sets the error code.
  virtual void ValidateExit(bool& error);

  // The balloon the whole application shares, and the edit that owns it now.
  static TDCMessageWindow* ErrorBalloon();
  static TDCCustomEdit* ErrorBalloonOwner();

  void Dispatch(TMessage& message) override;

protected:
  TAlignment TextAlignment() const override { return alignment_; }
  void Change() override;
  void SetErrorCode(int code) { errorCode_ = code; }
  void ShowErrorHint(LPARAM code);
  void HideErrorHint();
  // Keys Enter and Escape as characters: swallowed after the dialog-key handling.
  virtual bool HandleReturnOrEscape(TMessage& message);

private:
  void CMExit(TMessage& message);
  bool canEmpty_ = true;
  TAlignment alignment_ = taLeftJustify;
  int errorCode_ = 0;
  AnsiString errorText_;
  bool errorShown_ = false;
  int updateCounter_ = 0;
  bool changed_ = false;
  bool fireAtEnd_ = false;
};

// Editing through a compiled edit mask.
class TDCCustomMaskEdit : public TDCCustomEdit {
  RP_DECLARE_CLASS(TDCCustomMaskEdit)
public:
  explicit TDCCustomMaskEdit(TComponent* owner);
  const AnsiString& EditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& value);
  virtual bool IsMasked() const { return mask_.InForce(); }
  virtual void ResetMaskText();
  unsigned GetErrorHintTime() override;
  void ValidateExit(bool& error) override;
  void Dispatch(TMessage& message) override;

protected:
  const TCompiledMask& Mask() const { return mask_; }

private:
  // Text typed or pasted, through the mask at the selection.
  void MaskedInsert(const AnsiString& insertion);
  bool MaskedKeyDown(TMessage& message);
  void SetMaskedText(const AnsiString& text, int caret);
  AnsiString editMask_;
  TCompiledMask mask_;
};

class TDCParentEdit : public TDCCustomMaskEdit {
  RP_DECLARE_CLASS(TDCParentEdit)
public:
  explicit TDCParentEdit(TComponent* owner) : TDCCustomMaskEdit(owner) {}
};

// Frame styles, the embedded button, the check glyph, the cue text, moves to the next
// control and dragging text between fields.
class TDCCustomChoiceEdit : public TDCParentEdit {
  RP_DECLARE_CLASS(TDCCustomChoiceEdit)
public:
  explicit TDCCustomChoiceEdit(TComponent* owner);
  ~TDCCustomChoiceEdit() override;

  const AnsiString& EmptyText() const { return emptyText_; }
  void SetEmptyText(const AnsiString& value);
  TWinControl* LinkControl() const { return linkControl_; }
  void SetLinkControl(TWinControl* value);
  TDCControlStyle DrawStyle() const { return drawStyle_; }
  void SetDrawStyle(TDCControlStyle value);
  TChoiceBtnStyle ButtonChoiceStyle() const { return buttonChoiceStyle_; }
  void SetButtonChoiceStyle(TChoiceBtnStyle value);
  bool ButtonExist() const { return buttonExist_; }
  virtual void SetButtonExist(bool value);
  int ChoiceButtonWidth() const { return choiceButtonWidth_; }
  void SetChoiceButtonWidth(int value);
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* value);
  TEventStyle ButtonStyle() const;
  void SetButtonStyle(TEventStyle value);
  TBitmap* CheckGlyph() const { return checkGlyph_.get(); }
  void SetCheckGlyph(TBitmap* value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool value) { multiLine_ = value; }
  bool DataDraggingEnabled() const { return dataDraggingEnabled_; }
  void SetDataDraggingEnabled(bool value) { dataDraggingEnabled_ = value; }
  // The embedded button (nullptr when there is none).
  TI_EditButton* Button() const { return button_.get(); }
  // The text area as last laid out (client coordinates).
  const TRect& EditRect() const { return editRect_; }
  bool Hot() const { return hot_; }

  TNotifyEvent OnCheckClick;
  TNotifyEvent OnButtonClick;
  TDragOverDataEvent OnDragOverData;
  TDragDropDataEvent OnDragDropData;
  TDragOverCancelEvent OnDragOverCancel;
  TSelectNext OnSelectNext;

  virtual void SelectNext(TWinControl* from, bool forward, std::uint16_t charCode,
                          bool tabStopOnly = true);
  virtual bool IsCheckBoxVisible();
  virtual TAlignment GetTextMargins(int& left, int& right);
  virtual void UpdateButton();
  virtual void PaintFrame(bool drawButton, HRGN clipRegion = nullptr);
  virtual void PaintExtras() {}
  virtual int GetMinWidth();
  virtual bool IsDroppedDown() { return false; }
  virtual void CheckClick() { OnCheckClick(this); }
  virtual void EditRectChanged() {}
  virtual bool IsPopupFocus() { return false; }
  virtual void PopupShown() {}
  virtual void ButtonClick() { OnButtonClick(this); }
  // False when the field's window is not an edit (the combo box's drop-down-list mode).
  virtual bool NativeEditWindow() const { return true; }
  bool IsEditable() override;
  void UpdateEditRect() override;
  void Notification(TComponent* component, TOperation operation) override;
  void Dispatch(TMessage& message) override;

protected:
  bool ShowCheckBox() const { return showCheckBox_; }
  void SetShowCheckBox(bool value);
  // Presses the embedded button as a click at its top-left corner + 1 would.
  void PressButton();
  void SetHot(bool value);
  void CreateWnd() override;
  TRect ButtonRect() const;

private:
  void MouseDownMessage(TMessage& message);
  void MouseUpMessage(TMessage& message);
  void MouseMoveMessage(TMessage& message);
  void UpdateOverFlags(int windowX);
  // The drag of text from this field begins at a screen point.
  void StartDataDrag(const AnsiString& text, TPoint screen);
  void DragMove(TPoint screen);
  void DragDrop(TPoint screen);
  void EndDataDrag();
  void PaintCue();
  TPoint ToWindow(TPoint client);

  AnsiString emptyText_;
  TWinControl* linkControl_ = nullptr;
  TDCControlStyle drawStyle_ = fcsNormal;
  TChoiceBtnStyle buttonChoiceStyle_ = btsForm;
  bool buttonExist_ = true;
  int choiceButtonWidth_ = 16;
  std::unique_ptr<TBitmap> glyph_;
  std::unique_ptr<TBitmap> checkGlyph_;
  std::unique_ptr<TI_EditButton> button_;
  bool multiLine_ = false;
  bool showCheckBox_ = true;
  bool dataDraggingEnabled_ = false;
  bool overButton_ = false, overCheck_ = false, leftButtonDown_ = false, hot_ = false;
  TRect editRect_;
  int leftMargin_ = 0;
  // The data drag: pending from the press until the mouse moved far enough.
  bool dragStarted_ = false, dragAccept_ = false;
  // While a press on the selection waits in the drag test, and where a release came meanwhile.
  bool dragTest_ = false, releasedInDragTest_ = false;
  TPoint dragTestRelease_;
  TControl* dragTarget_ = nullptr;
  AnsiString dragText_;
};

class TDCChoiceEdit : public TDCCustomChoiceEdit {
  RP_DECLARE_CLASS(TDCChoiceEdit)
public:
  explicit TDCChoiceEdit(TComponent* owner) : TDCCustomChoiceEdit(owner) {}
};

using TDrawBitmapEvent =
    TEvent<void(TWinControl* Control, const TRect& R, int Index, TBitmap* Bitmap)>;
// Draws the text of the drop-down-list field (State: selected when the field shows selected).
using TDCDrawItemEvent = TEvent<void(TCanvas* ACanvas, TWinControl* Control, int Index,
                                     const TRect& Rect, bool Selected)>;

// The choice edit as a combo box: an item list, a drop-down list, completion while typing,
// stepping through the items, and a painted, non-editable drop-down-list mode.
class TDCCustomComboBox : public TDCCustomChoiceEdit {
  RP_DECLARE_CLASS(TDCCustomComboBox)
public:
  explicit TDCCustomComboBox(TComponent* owner);
  ~TDCCustomComboBox() override;

  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* value) { items_->Assign(value); }
  int ItemIndex() const { return itemIndex_; }
  virtual void SetItemIndex(int index);
  virtual void DrawItemBitmap(int index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle value);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int value) { dropDownCount_ = value; }
  int DropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(int value) { dropDownWidth_ = value; }
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int value) { itemHeight_ = value; }
  int CheckTag() const { return checkTag_; }
  void SetCheckTag(int value) { checkTag_ = value; }
  bool ShowCheckBox() const { return TDCCustomChoiceEdit::ShowCheckBox(); }
  void SetShowCheckBox(bool value) { TDCCustomChoiceEdit::SetShowCheckBox(value); }
  bool AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool value) { autoComplete_ = value; }
  // The drop-down list while the combo box is dropped down, else nullptr.
  TDCPopupListBox* ListBox() const { return list_.get(); }

  void SelectItem(const AnsiString& text, int index, int selStart, int selEnd);
  int FindItem(bool partial);
  int IndexOfListItem(const AnsiString& item, int listIndex) const;
  void Clear();

  TDrawBitmapEvent OnDrawBitmap;
  // Passed to the drop-down list (its Control argument is the list).
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  TNotifyEvent OnIndexChange;
  TNotifyEvent OnDropDown;
  TDCDrawItemEvent OnDrawText;

  void BuildErrorHint() override;
  void CloseUp(bool accept, bool immediate) override;
  int GetMinWidth() override;
  bool IsDroppedDown() override { return droppedDown_; }
  void CheckClick() override;
  void EditRectChanged() override;
  void PopupShown() override {}
  void ButtonClick() override;
  void ValidateExit(bool& error) override;
  void UpdateEditRect() override;
  bool NativeEditWindow() const override { return style_ != csDropDownList; }
  void Dispatch(TMessage& message) override;

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;

private:
  void OpenList();
  void CloseList();
  void PaintListField();
  bool ComboKeyDown(TMessage& message);
  bool ComboChar(TMessage& message);
  void TypeAhead(char c);
  void AutoCompleteText();
  bool ListMode() const { return style_ == csDropDownList; }

  std::unique_ptr<TStringList> items_;
  int itemIndex_ = -1;
  std::unique_ptr<TDCPopupListBox> list_;
  bool droppedDown_ = false;
  AnsiString escapeText_;
  int escapeIndex_ = -1;
  bool autoComplete_ = true;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  int dropDownWidth_ = 0;
  int itemHeight_ = 0;
  int checkTag_ = 0;
  bool savedShowHint_ = false;
};

class TDCComboBox : public TDCCustomComboBox {
  RP_DECLARE_CLASS(TDCComboBox)
public:
  explicit TDCComboBox(TComponent* owner) : TDCCustomComboBox(owner) {}
};
