#include "plugin/UFXLS.h"

#include "common/DBStringGrid.h"
#include "common/DCChoice.h"
#include "common/SB_htmlabel.h"
#include "common/SizeGrip.h"
#include "common/TFlatButtonUnit.h"
#include "common/TextRoutines.h"
#include "common/TextRoutinesWindows.h"
#include "common/MonitorPlacement.h"
#include "common/UserPrompts.h"
#include "import/SMI2XLS.h"
#include "platform/data/DB.h"
#include "platform/data/MemTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Windows.h"
#include "platform/ui/PlaceControl.h"

#include <cmath>
#include <memory>

namespace {
// The status line's texts, as the system wrote them (the tags' letter case included).
const char* const kNoPriceList = "<FONT color=\"#FF0000\">Keine Rasterpreisliste gefunden!</FONT>";
const char* const kNoPriceListBold =
    "<b><FONT color=\"#FF0000\">Keine Rasterpreisliste gefunden!</Font>";
const char* const kPriceList = "Rasterpreise";
const char* const kNoPrice = "<FONT color=\"#FF0000\"><B>Kein Preis gefunden.</B></Font>";
const char* const kRowFound = "<FONT color=\"#FF0000\"><B>Zeile gefunden.</B></Font>";
const char* const kColumnFound = "<FONT color=\"#FF0000\"><B>Spalte gefunden.</B></Font>";
const char* const kPossibleError = "<B>Möglicher Fehler:</B><BR>";

AnsiString Red(const char* utf8) {
  return "<FONT color=\"#FF0000\"><B>" + Utf8ToAnsi(utf8) + "</B></Font>";
}

// A typed width or height that is no number finds no band (the system read it as 0 and found
// the first band).
bool IsNumber(const AnsiString& text) {
  double value = 0;
  return TryStrToFloat(text, value);
}

AnsiString& PickedText(bool width) {
  static AnsiString pickedWidth, pickedHeight;
  return width ? pickedWidth : pickedHeight;
}

// A picture of a red cross on the button face, for the picture-only cancel button.
void CrossGlyph(TBitmap& glyph) {
  glyph.SetSize(16, 16);
  TCanvas* canvas = glyph.Canvas();
  canvas->Brush()->SetColor(clOlive); // the bottom-left pixel: transparent
  canvas->FillRect(Rect(0, 0, 16, 16));
  canvas->Pen()->SetColor(static_cast<TColor>(0x0000C0));
  for (int offset = 0; offset < 2; ++offset) {
    canvas->MoveTo(3 + offset, 3);
    canvas->LineTo(13 + offset, 13);
    canvas->MoveTo(12 + offset, 3);
    canvas->LineTo(2 + offset, 13);
  }
}

TSBHTM* Label(TForm* form, const char* name, int top, const AnsiString& html) {
  auto* label = Place<TSBHTM>(form, form, name, 8, top, 245, 18);
  label->HTMLText()->SetTextStr(html);
  return label;
}
} // namespace

// ---- free routines -----------------------------------------------------------------------------
void SplitDimensions(AnsiString& b, AnsiString& h) {
  b = Trim(b);
  const std::size_t blank = b.find(' ');
  if (blank != AnsiString::npos) {
    h = b.substr(blank, 20);
    b = b.substr(0, blank);
  }
  h = Trim(h);
}

AnsiString KeepNumberChars(const AnsiString& text) {
  const char decimal = FormatSettings().DecimalSeparator;
  AnsiString result;
  bool numberStarted = false;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == decimal) {
      result += c;
      numberStarted = true;
    } else if (c == '-' && !numberStarted) {
      // A minus before the number's first digit is its sign (the system dropped it and so turned
      // a negative price positive).
      result = "-";
      numberStarted = true;
    }
  }
  // A minus with no digit after it is no sign but a dash (a cell of only "-" means "no price").
  if (!result.empty() && result[0] == '-' && result.find_first_of("0123456789") == AnsiString::npos)
    result.erase(0, 1);
  return result;
}

bool CellPrice(const AnsiString& cell, AnsiString& price) {
  const AnsiString text = Trim(cell);
  const AnsiString upper = UpperCase(text);
  // How a number that is not finite comes out of the workbook.
  if (upper == "NAN" || upper == "INF" || upper == "-INF" || upper == "+INF") return false;
  double value = 0;
  if (upper.find('E') != AnsiString::npos && TryStrToFloat(text, value)) {
    // A number written with an exponent: cutting it to its digits made 1E300 a price of 1300.
    // Written in full while the price's digits can hold it, refused beyond.
    if (!std::isfinite(value) || std::fabs(value) >= kLargestFullPrice) return false;
    price = FormatFloat("0.0000", value);
    return true;
  }
  price = KeepNumberChars(text);
  // A cell without a digit ("-", ",", "auf Anfrage") names no price: accepting it answered True
  // with a price such as "," that the order line cannot take.
  return price.find_first_of("0123456789") != AnsiString::npos;
}

bool IsInBand(const AnsiString& lo, const AnsiString& hi, const AnsiString& x) {
  const double value = StrToFloatOrZero(x);
  return StrToFloatOrZero(lo) <= value && value <= StrToFloatOrZero(hi);
}

AnsiString& PickedWidth() {
  return PickedText(true);
}
AnsiString& PickedHeight() {
  return PickedText(false);
}

// ---- TFXLSPreview ------------------------------------------------------------------------------
RP_IMPLEMENT_CLASS(TFXLSPreview, TForm) {}

TFXLSPreview::TFXLSPreview(TComponent* owner) : TForm(owner) {
  SetName("FXLSPreview");
  SetCaption("Raster-Preise");
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientWidth(450);
  SetClientHeight(340);
  BottomPanel = Place<TPanel>(this, this, "PBottom", 0, 295, 450, 45);
  BottomPanel->SetAlign(alBottom);
  BottomPanel->SetBevelOuter(bvNone);
  RightPanel = Place<TPanel>(BottomPanel, this, "PRight", 250, 0, 200, 45);
  RightPanel->SetAlign(alRight);
  RightPanel->SetBevelOuter(bvNone);
  FOK = Place<TFlatButton>(RightPanel, this, "FOK", 80, 9, 100, 27);
  FOK->SetCaption(Utf8ToAnsi("Schließen"));
  FOK->OnClick = TNotifyEvent(this, &TFXLSPreview::FOKClick);
  OnCreate = TNotifyEvent(this, &TFXLSPreview::FormCreate);
  OnCloseQuery = TCloseQueryEvent(this, &TFXLSPreview::FormCloseQuery);
  OnKeyDown = TKeyEvent(this, &TFXLSPreview::FormKeyDown);
  DoCreate();
}

void TFXLSPreview::FormCreate(TObject*) {
  SizeGrip = new TSizeGripXP(RightPanel);
  LoadFormPlacement(this, AnsiString(), "TFXLSPreview", -1, 0);
  DefaultFormSetup(this, true);
  PlaceFormOnMonitor(this, false);
}

void TFXLSPreview::FormCloseQuery(TObject* sender, bool& canClose) {
  if (OnPreviewClose.Assigned()) OnPreviewClose(sender, canClose);
  SaveFormPlacement(this, AnsiString(), "TFXLSPreview", -1, 0);
}

void TFXLSPreview::FOKClick(TObject*) {
  SetModalResult(mrCancel);
}

void TFXLSPreview::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  if (key == VK_RETURN || key == VK_ESCAPE) SetModalResult(mrCancel);
}

// ---- TFXLS -------------------------------------------------------------------------------------
RP_IMPLEMENT_CLASS(TFXLS, TForm) {}

TFXLS::TFXLS(TComponent* owner) : TForm(owner) {
  SetName("FXLS");
  SetCaption("Raster-Preise");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  SetClientHeight(116);

  HTMLabel1 =
      Label(this, "HTMLabel1", 6, Utf8ToAnsi("Maße eingeben (1. Feld Breite oder 2 Angaben)"));
  DB = Place<TDCChoiceEdit>(this, this, "DB", 8, 28, 120, 21);
  DH = Place<TDCChoiceEdit>(this, this, "DH", 133, 28, 120, 21);
  for (TDCChoiceEdit* edit : {DB, DH}) {
    edit->SetDrawStyle(fsFlat);
    edit->SetButtonExist(false);
    edit->OnChange = TNotifyEvent(this, &TFXLS::DBChange);
  }
  DB->SetEmptyText(Utf8ToAnsi("Breite (Höhe)"));
  DH->SetEmptyText(Utf8ToAnsi("Höhe (leer)"));
  DB->SetTabOrder(0);
  DH->SetTabOrder(1);
  HLR = Label(this, "HLR", 56, kNoPriceList);

  FPREV = Place<TFlatButton>(this, this, "FPREV", 8, 81, 80, 27);
  FPREV->SetCaption("Vorschau");
  FPREV->OnClick = TNotifyEvent(this, &TFXLS::FPREVClick);
  FCANCEL = Place<TFlatButton>(this, this, "FCANCEL", 96, 81, 32, 27);
  TBitmap cross;
  CrossGlyph(cross);
  FCANCEL->SetGlyph(&cross);
  FCANCEL->OnClick = TNotifyEvent(this, &TFXLS::FCANCELClick);
  FOK = Place<TFlatButton>(this, this, "FOK", 136, 81, 117, 27);
  FOK->SetCaption(Utf8ToAnsi("Übernehmen"));
  FOK->SetEnabled(false);
  FOK->OnClick = TNotifyEvent(this, &TFXLS::FOKClick);
  // Tab reaches the buttons after the two fields, so the preview opens without a mouse (Space);
  // Enter and Esc keep answering the dialog from any control.
  for (TFlatButton* button : {FPREV, FCANCEL, FOK})
    button->SetTabStop(true);

  KM = new TMemTable(this);
  KM->SetName("KM");
  DataSource = new TDataSource(this);
  DataSource->SetName("DataSource");
  DataSource->SetDataSet(KM);
  DBGRID = Place<TDBStringGrid>(this, this, "DBGRID", 0, 0, 261, 116);
  DBGRID->SetVisible(false);
  DBGRID->SetDataSource(DataSource);
  DBGRID->SetCellHTML(true);
  DBGRID->OnDrawCell = TDrawCellEvent(this, &TFXLS::DBGRIDDrawCell);
  DBGRID->OnGetCellBorder = TGetCellBorderEvent(this, &TFXLS::DBGRIDGetCellBorder);
  DataImportFromXLS1 = new TDataImportFromXLS(this);
  DataImportFromXLS1->SetName("DataImportFromXLS1");
  DataImportFromXLS1->SetDataSet(KM);
  DataImportFromXLS1->AbortOnProblem = true;
  DataImportFromXLS1->DataFormats()->UseRegionalSettings = true;
  DataImportFromXLS1->TitleStatus = "Schritt 1, Einlesen der Daten ..";
  DataImportFromXLS1->OnCreateStructure =
      TSMIOnCreateStructure(this, &TFXLS::DataImportFromXLS1CreateStructure);
  DataImportFromXLS1->OnParsedValue = TSMIParsedValue(this, &TFXLS::DataImportFromXLS1ParsedValue);
  DataImportFromXLS1->OnErrorEvent = TErrorEvent(this, &TFXLS::DataImportFromXLS1ErrorEvent);
  DataImportFromXLS1->OnAfterExecute = TNotifyEvent(this, &TFXLS::DataImportFromXLS1AfterExecute);

  SetActiveControl(DB);
  OnCreate = TNotifyEvent(this, &TFXLS::FormCreate);
  OnShow = TNotifyEvent(this, &TFXLS::FormShow);
  OnKeyDown = TKeyEvent(this, &TFXLS::FormKeyDown);
  DoCreate();
}

TFXLS::~TFXLS() = default;

void TFXLS::FormCreate(TObject*) {
  DefaultFormSetup(this, true);
  PlaceFormOnMonitor(this, false);
}

void TFXLS::FormShow(TObject*) {
  requestPrice_ = FPrice;
  requestPriceTaken_ = true;
  priceListLoaded_ = LoadPriceGrid();
  if (priceListLoaded_) LookupPrice(DB->Text(), DH->Text());
}

void TFXLS::DBChange(TObject*) {
  // Without a price list there is nothing to look up, and the status line keeps saying why (the
  // system looked up in the empty grid and so replaced it by "no price found").
  if (priceListLoaded_) LookupPrice(DB->Text(), DH->Text());
}

void TFXLS::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  if (key == VK_ESCAPE) {
    SetModalResult(mrCancel);
  } else if (key == VK_RETURN) {
    // The buttons are Tab stops: Enter on one presses it; from the fields Enter accepts.
    for (TFlatButton* button : {FPREV, FCANCEL, FOK})
      if (ActiveControl() == button && button->Focused()) {
        key = 0;
        button->Click();
        return;
      }
    SetModalResult(mrOk);
  }
}

void TFXLS::FOKClick(TObject*) {
  SetModalResult(mrOk);
}

void TFXLS::FCANCELClick(TObject*) {
  Close();
}

AnsiString TFXLS::StatusText() const {
  AnsiString text = HLR->HTMLText()->Text();
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
}

void TFXLS::SetStatus(const AnsiString& html) {
  HLR->HTMLText()->SetTextStr(html);
}

bool TFXLS::LoadPriceGrid() {
  SetStatus(kNoPriceListBold);
  bool result = false;
  try {
    // The path as the desktop writes it, not in the request's Windows form.
    SetCaption(Utf8ToAnsi(ToNativePath(FWorkbookPath)));
    DBGRID->Columns()->Clear();
    if (KM->Active()) KM->EmptyTable();
    // A pipe, a device or a folder under the workbook's name is no workbook: reading one would
    // block or never end.
    if (!FileExists(FWorkbookPath) || !IsRegularFile(FWorkbookPath)) return false;
    DataImportFromXLS1->Mappings()->Clear();
    DataImportFromXLS1->SetRowFirst(1);
    DataImportFromXLS1->SetSourceFileName(FWorkbookPath);
    DataImportFromXLS1->Options = TSMIOptions{soWaitCursor, soAutoCloseStatistic};
    try {
      DataImportFromXLS1->Execute();
    } catch (...) {
      result = true;
      SetStatus(kPriceList);
      throw;
    }
    result = true;
    SetStatus(kPriceList);
  } catch (const Exception& e) {
    UserPrompts().ShowHtmlMessage(HTMLEscape(e.Message()), AnsiString(), AnsiString());
  }
  return result;
}

void TFXLS::LookupPrice(AnsiString b, AnsiString h, bool fromGrid) {
  SplitDimensions(b, h);
  SetStatus(kNoPrice);
  const bool heightIsNumber = fromGrid || h.empty() || IsNumber(h);
  const bool widthIsNumber = fromGrid || b.empty() || IsNumber(b);
  bool rowFound = false, columnFound = false;
  TDBStringGrid& grid = *DBGRID;
  if (!h.empty() && heightIsNumber && grid.RowCount() >= 3) {
    const int row =
        FindBand(2, grid.RowCount() - 1, h, [&grid](int a) { return grid.Cells(1, a); });
    if (row >= 0) {
      grid.SetRow(row);
      SetStatus(kRowFound);
      rowFound = true;
    }
  }
  if (!b.empty() && widthIsNumber && grid.ColCount() >= 3) {
    const int col =
        FindBand(2, grid.ColCount() - 1, b, [&grid](int a) { return grid.Cells(a, 1); });
    if (col >= 0) {
      grid.SetCol(col);
      SetStatus(kColumnFound);
      columnFound = true;
    }
  }
  if (rowFound && columnFound) {
    const AnsiString cell = grid.Cells(grid.Col(), grid.Row());
    AnsiString price;
    if (CellPrice(cell, price)) {
      SetStatus("<FONT color=\"#0000FF\">Preis gefunden:<B> " + HTMLEscape(cell) + "</B></Font>");
      FOK->SetEnabled(true);
      FPrice = price;
      return;
    }
    // A cell whose number no price can show is no price, and the status says so.
    SetStatus(kNoPrice);
  }
  if (!widthIsNumber && !heightIsNumber)
    SetStatus(Red("Breite und Höhe sind keine Zahlen."));
  else if (!widthIsNumber)
    SetStatus(Red("Die Breite ist keine Zahl."));
  else if (!heightIsNumber)
    SetStatus(Red("Die Höhe ist keine Zahl."));
  FOK->SetEnabled(false);
  // The price of an earlier lookup no longer belongs to the dimensions: Enter would accept it.
  if (requestPriceTaken_) FPrice = requestPrice_;
}

void TFXLS::FPREVClick(TObject*) {
  auto preview = std::make_unique<TFXLSPreview>(nullptr);
  preview_ = preview.get();
  // The grid exists once: the preview borrows it and hands it back, however the preview ends.
  TScopeGuard handBack([this] {
    DBGRID->SetParent(this);
    DBGRID->SetVisible(false);
    DBGRID->OnDblClick = TNotifyEvent();
    DBGRID->SetAlign(alNone);
    preview_ = nullptr;
  });
  DBGRID->SetParent(preview.get());
  DBGRID->SetVisible(true);
  DBGRID->SetAlign(alClient);
  DBGRID->OnDblClick = TNotifyEvent(this, &TFXLS::PreviewDblClick);
  preview->OnResize = TNotifyEvent(this, &TFXLS::FitPreviewColumns);
  // The platform reported the new window's first size to OnResize; the layer does not, so the
  // columns are fitted once here.
  FitPreviewColumns(preview.get());
  // Hidden on the small dialog, the grid scrolled to each cell a lookup made current; the
  // preview shows it from its first cells on (the bounds in row 1 and column A), as far as the
  // current cell stays in view.
  TDBStringGrid& grid = *DBGRID;
  grid.SetLeftCol(grid.FixedCols());
  grid.SetTopRow(grid.FixedRows());
  if (grid.Col() >= grid.LeftCol() + grid.VisibleColCount())
    grid.SetLeftCol(grid.Col() - grid.VisibleColCount() + 1);
  if (grid.Row() >= grid.TopRow() + grid.VisibleRowCount())
    grid.SetTopRow(grid.Row() - grid.VisibleRowCount() + 1);
  preview->OnPreviewClose = TPreviewCloseEvent(this, &TFXLS::RememberPickedCell);
  if (preview->ShowModal() == mrOk) LookupPrice(PickedWidth(), PickedHeight(), true);
}

void TFXLS::PreviewDblClick(TObject*) {
  if (preview_ != nullptr) preview_->SetModalResult(mrOk);
}

void TFXLS::FitPreviewColumns(TObject*) {
  DBGRID->Canvas()->SetFont(DBGRID->Font());
  const int width = DBGRID->Canvas()->TextWidth("5555,55555");
  for (int i = 0; i < DBGRID->Columns()->Count(); ++i)
    DBGRID->Columns()->Items(i)->SetWidth(width);
  for (int col = 0; col < DBGRID->ColCount(); ++col)
    DBGRID->SetColWidths(col, width);
}

void TFXLS::RememberPickedCell(TObject*, bool&) {
  PickedHeight() = DBGRID->Cells(1, DBGRID->Row());
  PickedWidth() = DBGRID->Cells(DBGRID->Col(), 1);
}

void TFXLS::DBGRIDDrawCell(TObject*, int col, int row, TRect rect, TGridDrawState) {
  if (col != 0 || row < 1) return;
  TCanvas* canvas = DBGRID->Canvas();
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(rect.Left + 2, rect.Top + 2, IntToStr(static_cast<std::int32_t>(row)));
  canvas->Brush()->SetStyle(bsSolid);
}

void TFXLS::DBGRIDGetCellBorder(TObject*, int col, int row, TCellBorders& borders) {
  if (col < 1 || row < 1) return;
  if (row == 1 || col == 1) borders.SetAll(static_cast<TColor>(0xFF0000));
  if (col == DBGRID->Col() && row == DBGRID->Row()) borders.SetAll(static_cast<TColor>(0x0000FF));
}

void TFXLS::DataImportFromXLS1CreateStructure(TObject*, TSMIColumns* columns) {
  try {
    KM->Close();
    KM->FieldDefs()->Clear();
    for (int i = 0; i < columns->Count(); ++i) {
      columns->GetItem(i)->FieldName = IntToStr(static_cast<std::int32_t>(i + 1));
      KM->FieldDefs()->Add(columns->GetItem(i)->FieldName, ftString, 100);
    }
    if (columns->Count() == 0) KM->FieldDefs()->Add("1", ftString, 1000);
    KM->Open();
    DataImportFromXLS1->Mappings()->Clear();
    DataImportFromXLS1->GenerateMappings();
    DBGRID->Columns()->Clear();
    for (int i = 0; i < KM->FieldDefs()->Count(); ++i) {
      TColumn* column = DBGRID->Columns()->Add();
      column->SetFieldName(KM->FieldDefs()->Items(i)->Name());
      column->Title()->SetCaption(ColumnTitle(i));
      column->SetAlignment(taLeftJustify);
    }
  } catch (const Exception& e) {
    UserPrompts().ShowHtmlMessage(Utf8ToAnsi(kPossibleError) + HTMLEscape(e.Message()),
                                  AnsiString(), AnsiString());
  }
}

AnsiString TFXLS::ColumnTitle(int index) {
  return AnsiString(1, static_cast<char>('A' + index % 26));
}

void TFXLS::DataImportFromXLS1ParsedValue(TObject*, TField*, Variant& value) {
  const double number = StrToFloatOrZero(VarToStr(value));
  if (number != 0) value = Variant(FormatFloat("0.0000", number));
}

void TFXLS::DataImportFromXLS1ErrorEvent(TObject*, Exception&, bool& abort) {
  abort = false;
}

void TFXLS::DataImportFromXLS1AfterExecute(TObject*) {
  if (KM->ControlsDisabled()) KM->EnableControls();
  ForceForegroundWindow(Handle());
}
