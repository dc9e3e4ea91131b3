#pragma once
// The action pack's table forms: a number (TfrmInteger), a new table (TfrmInsTable), splitting
// cells (TfrmRVSplit), the quick-insert grid (TfrmRVTableSize) and the table's properties
// (TRVTablePropPage on TfrmRVTableProp and on the item-property form). Every number box is held to at least 1 and to what the
// document format accepts, so no value of a form makes a document that cannot be read again.
#include "platform/richtext/RVTypes.h"
#include "platform/ui/Forms.h"

class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TPageControl;
class TPaintBox;
class TRadioButton;
class TShape;
class TTabSheet;
class TRVTableItemInfo;

// A number typed into a box, held to minimum..maximum (fallback for text that is no number;
// digits too many for a number give the maximum).
int BoundedNumberText(const AnsiString& text, int minimum, int maximum, int fallback);

// --- one number

class TfrmInteger : public TForm {
  RP_DECLARE_CLASS(TfrmInteger)
public:
  TfrmInteger(TComponent* owner, const AnsiString& dialogFontName);
  void SetTexts(const AnsiString& caption, const AnsiString& label);
  void SetRange(int minimum, int maximum);
  void SetValue(int value);
  int Value() const;

  TLabel* lbl = nullptr;
  TEdit* seValue = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void BoundOnExit(TObject* sender);
  int minimum_ = 1, maximum_ = 1;
};

// --- a new table

class TfrmInsTable : public TForm {
  RP_DECLARE_CLASS(TfrmInsTable)
public:
  TfrmInsTable(TComponent* owner, const AnsiString& dialogFontName);
  // Rows and columns: each at least 1, together at most the grid places a table may have.
  void SetValues(int rows, int cols, int bestWidth);
  int RowCount() const;
  int ColCount() const;
  // > 0 pixels, < 0 percent, 0 automatic.
  int BestWidth() const;
  bool Remember() const;

  TGroupBox* gbSize = nullptr;
  TEdit* seColumns = nullptr;
  TEdit* seRows = nullptr;
  TGroupBox* gbWidth = nullptr;
  TRadioButton* rbAuto = nullptr;
  TRadioButton* rbPercent = nullptr;
  TEdit* sePercent = nullptr;
  TRadioButton* rbFixed = nullptr;
  TEdit* seFixed = nullptr;
  TCheckBox* cbRemember = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

  // OK with more rows or columns than a table may have shows the numbers it can have, says
  // why, and keeps the form open.
  bool CloseQuery() override;

private:
  void BoundOnExit(TObject* sender);
  // Holds the columns (and the rows beside them) to the grid places of one table; true, after
  // telling the user, when that cut what was typed.
  bool HoldToCellLimit(bool columns);
};

// --- splitting cells

class TfrmRVSplit : public TForm {
  RP_DECLARE_CLASS(TfrmRVSplit)
public:
  TfrmRVSplit(TComponent* owner, const AnsiString& dialogFontName);
  // The largest numbers the table can take (the format's grid places).
  void SetLimits(int maxCols, int maxRows);
  // Enables the original-cells choices (checked as enabled) and the merge option.
  void SetChoices(bool rowSpan, bool colSpan, bool canMerge);
  bool SplitByNumbers() const;
  int ColCount() const;
  int RowCount() const;
  bool MergeFirst() const;
  bool OriginalRows() const;
  bool OriginalCols() const;

  TRadioButton* rbNumbers = nullptr;
  TEdit* seColumns = nullptr;
  TEdit* seRows = nullptr;
  TCheckBox* cbMerge = nullptr;
  TRadioButton* rbOriginal = nullptr;
  TCheckBox* cbOrigRows = nullptr;
  TCheckBox* cbOrigCols = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void BoundOnExit(TObject* sender);
  void OriginalClick(TObject* sender);
  int maxCols_ = 1, maxRows_ = 1;
};

// --- the quick-insert grid: the mouse spans rows and columns; a click chooses them. Modeless:
// the choice arrives through OnCloseTableSize.

class TfrmRVTableSize : public TForm {
  RP_DECLARE_CLASS(TfrmRVTableSize)
public:
  TfrmRVTableSize(TComponent* owner, const AnsiString& dialogFontName,
                  const AnsiString& cancelText);
  // Shows the grid with its top-left corner at a screen point.
  void Popup(int x, int y);
  // The chosen size, counted from 0; Cancelled when the popup closed without a choice.
  int Row() const { return row_; }
  int Col() const { return col_; }
  bool Cancelled() const { return cancelled_; }
  // The popup closed (chosen or cancelled); the form may be released in the handler.
  TNotifyEvent OnCloseTableSize;

  TPaintBox* pb = nullptr;
  TLabel* lblSize = nullptr;
  TButton* btnCancel = nullptr;

  static constexpr int CellSize = 18;
  static constexpr int MaxRows = 20, MaxCols = 20;

private:
  void GridPaint(TObject* sender);
  void GridMove(TObject* sender, TShiftState shift, int x, int y);
  void GridUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void CancelClick(TObject* sender);
  void Key(TObject* sender, std::uint16_t& key, TShiftState shift);
  void Finish(bool cancelled);
  void Resize(int rows, int cols);
  int row_ = 0, col_ = 0;
  int shownRows_ = 5, shownCols_ = 5;
  bool cancelled_ = true;
  bool finished_ = false;
};

// --- the table's properties: a page that can stand on any form with pages

class TRVTablePropPage {
public:
  // Builds the page's controls on sheet (owned by the sheet's owner), the rules' on rulesSheet
  // when given.
  explicit TRVTablePropPage(TTabSheet* sheet, TTabSheet* rulesSheet = nullptr);
  void Load(const TRVTableItemInfo& table);
  // Writes every value to the table (each setter is one change; the caller groups them).
  void Apply(TRVTableItemInfo& table) const;
  TColorDialog* ColorDialog = nullptr;

  TRadioButton* rbWidthAuto = nullptr;
  TRadioButton* rbWidthPercent = nullptr;
  TEdit* seWidthPercent = nullptr;
  TRadioButton* rbWidthFixed = nullptr;
  TEdit* seWidthFixed = nullptr;
  TShape* shColor = nullptr;
  TButton* btnColor = nullptr;
  TCheckBox* cbTransparent = nullptr;
  TEdit* seBorderWidth = nullptr;
  TComboBox* cmbBorderStyle = nullptr;
  TEdit* seCellBorderWidth = nullptr;
  TComboBox* cmbCellBorderStyle = nullptr;
  TEdit* seCellPadding = nullptr;
  TEdit* seCellSpacing = nullptr;
  TEdit* seBorderSpacing = nullptr;
  TEdit* seHeadingRows = nullptr;
  // The rules (on the rules sheet).
  TEdit* seVRuleWidth = nullptr;
  TShape* shVRuleColor = nullptr;
  TButton* btnVRuleColor = nullptr;
  TCheckBox* cbVOutermostRule = nullptr;
  TEdit* seHRuleWidth = nullptr;
  TShape* shHRuleColor = nullptr;
  TButton* btnHRuleColor = nullptr;
  TCheckBox* cbHOutermostRule = nullptr;

private:
  void ColorClick(TObject* sender);
  void RuleColorClick(TShape* shape, TColor& colour);
  TColor vRuleColor_ = clWindowText, hRuleColor_ = clWindowText;
  void Bound(TObject* sender);
  TColor color_ = clNone;
  int rows_ = 1;
};

// Offers the table's pages ("Tabelle", "Linien") on the item-property form (TfrmRVItemProp) for
// table items; once per process, however often it is called.
void RegisterTableItemPropPage();

class TfrmRVTableProp : public TForm {
  RP_DECLARE_CLASS(TfrmRVTableProp)
public:
  TfrmRVTableProp(TComponent* owner, const AnsiString& dialogFontName);
  ~TfrmRVTableProp() override;
  TPageControl* PageControl = nullptr;
  TTabSheet* tsTable = nullptr;
  TTabSheet* tsRules = nullptr;
  TRVTablePropPage* Table = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;
};
