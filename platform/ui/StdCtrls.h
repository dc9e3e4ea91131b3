#pragma once
// The first standard controls: label, edit, push button and check box.
#include "platform/ui/Controls.h"
#include "platform/rtl/StringLists.h"

#include <memory>

class TBasicAction;
class TBasicActionLink;

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
inline constexpr TEnumNames<TEditCharCase> kEditCharCaseNames{"TEditCharCase",
                                                              "ecNormal, ecUpperCase, ecLowerCase"};
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
inline constexpr TEnumNames<TCheckBoxState> kCheckBoxStateNames{"TCheckBoxState",
                                                                "cbUnchecked, cbChecked, cbGrayed"};

// Edit notification codes (HIWORD of WM_COMMAND / CN_COMMAND's WParam).
enum : unsigned {
  EN_SETFOCUS = 0x0100,
  EN_KILLFOCUS = 0x0200,
  EN_CHANGE = 0x0300,
  EN_UPDATE = 0x0400
};
enum : unsigned { EC_LEFTMARGIN = 1, EC_RIGHTMARGIN = 2 };
enum : unsigned { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };

class TCustomLabel : public TGraphicControl {
  RP_DECLARE_CLASS(TCustomLabel)
public:
  explicit TCustomLabel(TComponent* owner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* value);
  void SetAutoSize(bool value) override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  void Paint() override;
  virtual AnsiString GetLabelText() { return Caption(); }
  virtual void DoDrawText(TRect& rect, unsigned flags);
  void AdjustBounds();
  void AdjustSize() override { AdjustBounds(); }

private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
  RP_DECLARE_CLASS(TLabel)
public:
  explicit TLabel(TComponent* owner);
};

// A single-line edit over the platform's native edit (Qt's line edit here).
class TCustomEdit : public TWinControl {
  RP_DECLARE_CLASS(TCustomEdit)
public:
  explicit TCustomEdit(TComponent* owner);
  ~TCustomEdit() override;

  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char value);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase value);
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool value) { autoSelect_ = value; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value) { hideSelection_ = value; }
  bool Modified();
  int SelStart();
  void SetSelStart(int value);
  int SelLength();
  void SetSelLength(int value);
  AnsiString SelText();
  void SelectAll();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  bool CanUndo();

  TNotifyEvent OnChange;

  void Dispatch(TMessage& message) override;

protected:
  virtual void Change();
  // The alignment of the text in the native edit, taken when the window is made (the
  // platform's ES_LEFT, ES_RIGHT and ES_CENTER styles); edits that publish an Alignment answer
  // it and recreate the window when it changes.
  virtual TAlignment TextAlignment() const { return taLeftJustify; }
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  void AdjustHeight();
  void DoEnter() override;
  // The control's colours and font colour on the native widget.
  void ApplyPalette(QWidget* widget);

private:
  int maxLength_ = 0;
  bool readOnly_ = false;
  char passwordChar_ = 0;
  TEditCharCase charCase_ = ecNormal;
  bool autoSelect_ = true;
  bool hideSelection_ = true;
  friend class EditBridge;
};

class TEdit : public TCustomEdit {
  RP_DECLARE_CLASS(TEdit)
public:
  explicit TEdit(TComponent* owner);
};

class TButtonControl : public TWinControl {
  RP_DECLARE_CLASS(TButtonControl)
public:
  explicit TButtonControl(TComponent* owner);

protected:
  // The press of a button-like control by mouse or space bar, as the platform tracks it: pressed
  // while the mouse stays inside, completed on release inside or on the space bar's release.
  // Also repaints on caption, enabled and focus changes. Handles the message (inherited
  // handling included) and returns true when it is one of those; a completed press then calls
  // PressCompleted.
  bool TrackPress(TMessage& message);
  virtual void PressCompleted() {}
  bool Pressed() const { return pressed_; }
  // The caption beside a check mark box of the given width, with the focus rectangle.
  void PaintCaptionBeside(HDC dc, int box, bool boxLeft);

private:
  bool pressed_ = false;
  bool mouseDown_ = false;
};

// A push button drawn in the platform's 3-D look; Default reacts to Return, Cancel to Escape.
class TButton : public TButtonControl {
  RP_DECLARE_CLASS(TButton)
public:
  explicit TButton(TComponent* owner);
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int value) { modalResult_ = value; }
  ~TButton() override;
  // The action the button follows (caption, hint, enabled, visible) and executes on a click;
  // nullptr when none.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  void Click() override;
  void Dispatch(TMessage& message) override;

protected:
  void PaintWindow(HDC dc) override;
  void PressCompleted() override { Click(); }

private:
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false; // the button Return presses now
  int modalResult_ = 0;
  std::unique_ptr<TBasicActionLink> actionLink_;
};

class TCustomCheckBox : public TButtonControl {
  RP_DECLARE_CLASS(TCustomCheckBox)
public:
  explicit TCustomCheckBox(TComponent* owner);
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState value);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value) { allowGrayed_ = value; }
  // taRightJustify (the default) puts the box left of the caption.
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight value);
  void Dispatch(TMessage& message) override;

protected:
  virtual void Toggle();
  void PaintWindow(HDC dc) override;
  void PressCompleted() override { Toggle(); }

private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TLeftRight alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
  RP_DECLARE_CLASS(TCheckBox)
public:
  explicit TCheckBox(TComponent* owner);
};

// A radio button: checking one unchecks the other radio buttons of the same parent.
class TRadioButton : public TButtonControl {
  RP_DECLARE_CLASS(TRadioButton)
public:
  explicit TRadioButton(TComponent* owner);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight value);
  void Dispatch(TMessage& message) override;

protected:
  void PaintWindow(HDC dc) override;
  void PressCompleted() override { SetChecked(true); }

private:
  bool checked_ = false;
  TLeftRight alignment_ = taRightJustify;
};

// A frame with a caption around a group of controls.
class TCustomGroupBox : public TCustomControl {
  RP_DECLARE_CLASS(TCustomGroupBox)
public:
  explicit TCustomGroupBox(TComponent* owner);
  void Dispatch(TMessage& message) override;

protected:
  void AdjustClientRect(TRect& rect) override;
  void Paint() override;

private:
  int CaptionHeight();
};

class TGroupBox : public TCustomGroupBox {
  RP_DECLARE_CLASS(TGroupBox)
public:
  explicit TGroupBox(TComponent* owner);
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
inline constexpr TEnumNames<TScrollStyle> kScrollStyleNames{
    "TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth"};

// A multi-line edit over the platform's native multi-line edit (Qt's plain text edit here). Its
// text separates lines by CR LF, as the platform's memo gives it; positions count those two
// characters.
class TCustomMemo : public TCustomEdit {
  RP_DECLARE_CLASS(TCustomMemo)
public:
  explicit TCustomMemo(TComponent* owner);
  ~TCustomMemo() override;

  // The lines of the text (without the empty line after a final line break).
  TStrings* Lines() const { return lines_.get(); }
  void SetLines(TStrings* value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool value) { wantReturns_ = value; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // The caret as line (Y) and column (X).
  TPoint CaretPos();

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;

private:
  std::unique_ptr<TStrings> lines_;
  TAlignment alignment_ = taLeftJustify;
  TScrollStyle scrollBars_ = ssNone;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  bool wordWrap_ = true;
  friend class MemoBridge;
};

class TMemo : public TCustomMemo {
  RP_DECLARE_CLASS(TMemo)
public:
  explicit TMemo(TComponent* owner);
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
inline constexpr TEnumNames<TComboBoxStyle> kComboBoxStyleNames{
    "TComboBoxStyle",
    "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"};

// Combo box notification codes (HIWORD of CN_COMMAND's WParam).
enum : unsigned { CBN_SELCHANGE = 1, CBN_EDITCHANGE = 5, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8 };

// A combo box over the platform's native combo box (Qt's combo box here): an edit with a
// drop-down list, or (csDropDownList) a choice from the list alone.
class TCustomComboBox : public TWinControl {
  RP_DECLARE_CLASS(TCustomComboBox)
public:
  explicit TCustomComboBox(TComponent* owner);
  ~TCustomComboBox() override;

  TStrings* Items() const { return items_.get(); }
  void SetItems(TStrings* value);
  int ItemIndex();
  void SetItemIndex(int value);
  bool DroppedDown();
  void SetDroppedDown(bool value);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle value);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int value);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  // The characters selected in the edit part (0 without one, or before the window exists). The
  // edit part also takes WM_CUT, WM_COPY, WM_PASTE, WM_UNDO and EM_CANUNDO sent to the box.
  int SelLength();

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

  void Dispatch(TMessage& message) override;

protected:
  virtual void Change();
  virtual void DropDown() { OnDropDown(this); }
  virtual void CloseUp() { OnCloseUp(this); }
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;

private:
  void ItemsChanged(TObject* sender);
  std::unique_ptr<TStringList> items_;
  TComboBoxStyle style_ = csDropDown;
  int itemIndex_ = -1; // while there is no window
  int dropDownCount_ = 8;
  int maxLength_ = 0;
  bool sorted_ = false;
  friend class ComboBridge;
};

class TComboBox : public TCustomComboBox {
  RP_DECLARE_CLASS(TComboBox)
public:
  explicit TComboBox(TComponent* owner);
};

// True when the text has the character as its accelerator ("&x", not "&&").
bool IsAccel(char key, const AnsiString& caption);
