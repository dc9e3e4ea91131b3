#pragma once
// The grid-price dialog ("Raster-Preise") that the script function XLS opens: it imports the
// first worksheet of a grid-price workbook into a memory table, looks the price up for the width
// and height typed into its two fields, and lets the user accept the price or open the preview
// to see the whole grid and pick a cell.
//
// A grid-price workbook holds the upper bounds of the width bands in its first row (from column
// B), those of the height bands in its first column (from row 2), and the lower bound of both
// first bands in A1; each inner cell is the price for the bands that lead to it. A value on the
// bound between two bands belongs to the lower one.
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"

class TSBHTM;
class TDCChoiceEdit;
class TFlatButton;
class TMemTable;
class TDataSource;
class TDataImportFromXLS;
class TSMIColumns;
class TField;
class TPanel;
class TSizeGripXP;
class TDBStringGrid;
struct TCellBorders;

// The width and height rule: b is trimmed; when it holds a blank, h becomes at most 20
// characters of b from that blank on and b the part before it; h is trimmed.
void SplitDimensions(AnsiString& b, AnsiString& h);
// Only the digits, the library's decimal separator and a leading minus (when a digit follows)
// of text, in order.
AnsiString KeepNumberChars(const AnsiString& text);
// The price a grid cell gives: its text reduced by KeepNumberChars, a number with an exponent
// written in full. False when the cell holds a number that is not finite or too large to write
// in full (from kLargestFullPrice on), or when no digit is left: such a cell is no price.
constexpr double kLargestFullPrice = 1e18;
bool CellPrice(const AnsiString& cell, AnsiString& price);
// True when lo <= x <= hi, all three read as numbers (a text that is no number counts as 0).
bool IsInBand(const AnsiString& lo, const AnsiString& hi, const AnsiString& x);
// The index a (first..last) of the first band bound(a - 1) .. bound(a) that holds x; -1 when
// none does. bound(i) is a grid cell's text.
template <class Bound> int FindBand(int first, int last, const AnsiString& x, Bound bound) {
  for (int a = first; a <= last; ++a)
    if (IsInBand(bound(a - 1), bound(a), x)) return a;
  return -1;
}

// The row-1 and column-A texts of the cell picked last in the preview; they live as long as the
// library.
AnsiString& PickedWidth();
AnsiString& PickedHeight();

using TPreviewCloseEvent = TEvent<void(TObject* Sender, bool& CanClose)>;

// The preview: the dialog's grid, borrowed, over a bottom panel with the close button and a
// size grip; a double click on a cell picks it.
class TFXLSPreview : public TForm {
  RP_DECLARE_CLASS(TFXLSPreview)
public:
  explicit TFXLSPreview(TComponent* owner);

  TPanel* BottomPanel = nullptr;
  TPanel* RightPanel = nullptr;
  TFlatButton* FOK = nullptr;
  TSizeGripXP* SizeGrip = nullptr;
  // Fired whenever the form is asked to close.
  TPreviewCloseEvent OnPreviewClose;

  void FormCreate(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FOKClick(TObject* sender);
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
};

class TFXLS : public TForm {
  RP_DECLARE_CLASS(TFXLS)
public:
  explicit TFXLS(TComponent* owner);
  ~TFXLS() override;

  // Set by the caller before the dialog shows.
  AnsiString FWorkbookPath;
  // On entry the request's "PRICE"; after a successful lookup the price found (digits and the
  // decimal separator); a failed lookup puts the request's price back.
  AnsiString FPrice;
  // The request's "STOCK"; never changed here.
  AnsiString FStock;
  // The request's "Server" flag, handed over by the caller and not used.
  bool FServer = false;

  TSBHTM* HLR = nullptr;
  TSBHTM* HTMLabel1 = nullptr;
  TDCChoiceEdit* DB = nullptr;
  TDCChoiceEdit* DH = nullptr;
  TFlatButton* FPREV = nullptr;
  TFlatButton* FCANCEL = nullptr;
  TFlatButton* FOK = nullptr;
  // Hidden here; shown only inside the preview, which borrows it.
  TDBStringGrid* DBGRID = nullptr;
  TMemTable* KM = nullptr;
  TDataSource* DataSource = nullptr;
  TDataImportFromXLS* DataImportFromXLS1 = nullptr;

  // The status line's text.
  AnsiString StatusText() const;
  bool LoadPriceGrid();
  // Looks the price up for the width text b and the height text h in the grid's cells (column 0
  // and row 0 are the fixed ones: cell [1, 1] is workbook cell A1). A typed text that is no
  // number finds no band; picked grid texts (fromGrid) count as 0 then, as all grid cells do.
  void LookupPrice(AnsiString b, AnsiString h, bool fromGrid = false);

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void DBChange(TObject* sender);
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void FOKClick(TObject* sender);
  void FCANCELClick(TObject* sender);
  void FPREVClick(TObject* sender);
  void DataImportFromXLS1CreateStructure(TObject* sender, TSMIColumns* columns);
  void DataImportFromXLS1ParsedValue(TObject* sender, TField* field, Variant& value);
  void DataImportFromXLS1ErrorEvent(TObject* sender, Exception& error, bool& abort);
  void DataImportFromXLS1AfterExecute(TObject* sender);
  void DBGRIDDrawCell(TObject* sender, int col, int row, TRect rect, TGridDrawState state);
  void DBGRIDGetCellBorder(TObject* sender, int col, int row, TCellBorders& borders);
  // The preview's handlers: a double click picks, a resize fits the columns, a close remembers
  // the current cell.
  void PreviewDblClick(TObject* sender);
  void FitPreviewColumns(TObject* sender);
  void RememberPickedCell(TObject* sender, bool& canClose);

private:
  void SetStatus(const AnsiString& html);
  // The grid's titles: "A" to "Z", then "A" again.
  static AnsiString ColumnTitle(int index);

  // The price the request brought, which a failed lookup restores.
  // (taken when the dialog shows: the caller fills the fields before).
  AnsiString requestPrice_;
  bool requestPriceTaken_ = false;
  bool priceListLoaded_ = false;
  TFXLSPreview* preview_ = nullptr; // while the preview shows
};
