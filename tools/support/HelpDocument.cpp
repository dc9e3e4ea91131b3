#include "tools/support/HelpDocument.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"

#include <string>
#include <vector>

namespace {

// The sheet: text and paragraph styles by their use.
struct Sheet {
  int Normal = 0, Heading = 0, Subheading = 0, Code = 0, Link = 0, Bold = 0;
  int Body = 0, HeadingPara = 0, CodePara = 0, Centered = 0, TablePara = 0;
  int Bullets = 0;
};

Sheet MakeSheet(TRVStyle& style) {
  style.ResetTextStyles();
  style.ResetParaStyles();
  style.ClearListStyles();
  Sheet s;
  TFontInfo normal = style.TextStyles(0);
  normal.FontName = "Arial";
  normal.Size = 10;
  normal.StyleName = "Normal";
  style.TextStyles(0) = normal;
  TFontInfo heading = normal;
  heading.Size = 14;
  heading.Style = TFontStyles{fsBold};
  heading.Color = clNavy;
  heading.NextStyleNo = 0;
  heading.StyleName = Utf8ToAnsi("Überschrift 1");
  s.Heading = style.AddTextStyle(heading);
  TFontInfo subheading = heading;
  subheading.Size = 11;
  subheading.StyleName = Utf8ToAnsi("Überschrift 2");
  s.Subheading = style.AddTextStyle(subheading);
  TFontInfo code = normal;
  code.FontName = "Courier New";
  code.Color = clMaroon;
  code.StyleName = "Skript";
  s.Code = style.AddTextStyle(code);
  TFontInfo link = normal;
  link.Jump = true;
  link.Color = clBlue;
  link.Style = TFontStyles{fsUnderline};
  link.HoverColor = clRed;
  link.StyleName = "Verweis";
  s.Link = style.AddTextStyle(link);
  TFontInfo bold = normal;
  bold.Style = TFontStyles{fsBold};
  bold.StyleName = "Fett";
  s.Bold = style.AddTextStyle(bold);

  TParaInfo body = style.ParaStyles(0);
  body.SpaceAfter = 4;
  style.ParaStyles(0) = body;
  TParaInfo headingPara = body;
  headingPara.SpaceBefore = 10;
  headingPara.SpaceAfter = 4;
  s.HeadingPara = style.AddParaStyle(headingPara);
  TParaInfo codePara;
  codePara.LeftIndent = 20;
  codePara.Background.Color = RGB(0xF0, 0xF0, 0xF0);
  s.CodePara = style.AddParaStyle(codePara);
  TParaInfo centered = body;
  centered.Alignment = rvaCenter;
  s.Centered = style.AddParaStyle(centered);
  TParaInfo tablePara;
  s.TablePara = style.AddParaStyle(tablePara);
  s.Bullets = style.AddListStyle(TRVStyle::MakeList(false));
  return s;
}

AnsiString A(const char* utf8) {
  return Utf8ToAnsi(utf8);
}

// A small diagram of a grid price list: width bands across, height bands down, the price where
// they meet.
std::unique_ptr<TGraphic> GridPicture() {
  constexpr int Cell = 34, Cols = 5, Rows = 4;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(Cell * Cols + 1, Cell / 2 * Rows + 1);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
  const int h = Cell / 2;
  c->Brush()->SetColor(RGB(0xDD, 0xE6, 0xF4));
  c->FillRect(Rect(0, 0, bitmap.Width(), h));
  c->FillRect(Rect(0, 0, Cell, bitmap.Height()));
  c->Brush()->SetColor(RGB(0xFF, 0xD8, 0x60));
  c->FillRect(Rect(3 * Cell, 2 * h, 4 * Cell, 3 * h));
  c->Pen()->SetColor(clGray);
  for (int x = 0; x <= Cols; ++x) {
    c->MoveTo(x * Cell, 0);
    c->LineTo(x * Cell, bitmap.Height());
  }
  for (int y = 0; y <= Rows; ++y) {
    c->MoveTo(0, y * h);
    c->LineTo(bitmap.Width(), y * h);
  }
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetName("Arial");
  c->Font()->SetSize(7);
  const char* widths[] = {"500", "1000", "1500", "2000"};
  const char* heights[] = {"400", "800", "1200"};
  for (int i = 0; i < 4; ++i)
    c->TextOut((i + 1) * Cell + 3, 3, widths[i]);
  for (int i = 0; i < 3; ++i)
    c->TextOut(3, (i + 1) * h + 3, heights[i]);
  c->TextOut(3 * Cell + 3, 2 * h + 3, "Preis");
  auto png = CreateGraphic("TPngImage");
  png->Assign(&bitmap);
  return png;
}

} // namespace

void BuildHelpDocument(TRVDocument& doc) {
  doc.Clear();
  const Sheet s = MakeSheet(*doc.Style());
  auto para = [&](const char* text) { doc.AddNL(A(text), s.Normal, s.Body); };
  auto heading = [&](const char* text) { doc.AddNL(A(text), s.Subheading, s.HeadingPara); };
  auto code = [&](const char* text) { doc.AddNL(A(text), s.Code, s.CodePara); };
  auto bullet = [&](const char* name, const char* text) {
    doc.AddNL(A(name), s.Code, s.Body);
    doc.AddNL(A(text), s.Normal, -1);
    doc.SetListMarker(doc.ItemCount() - 1, s.Bullets, 0);
  };

  doc.AddNL(A("Rasterpreise – Hilfe zum Preisskript"), s.Heading, s.HeadingPara);
  doc.AddNL(A("Das Preisskript berechnet den Preis einer Auftragsposition. Es liest die Felder "
              "der Position aus Variablen, schreibt Ergebnisse mit "),
            s.Normal, s.Body);
  doc.AddNL("OutPut", s.Code, -1);
  doc.AddNL(A(" zurück und holt Rasterpreise aus einer Excel-Tabelle. Die Abschnitte: "), s.Normal,
            -1);
  doc.AddNL("Variablen", s.Link, -1, "variablen");
  doc.AddNL(", ", s.Normal, -1);
  doc.AddNL(A("Rasterpreis-Funktionen"), s.Link, -1, "funktionen");
  doc.AddNL(", ", s.Normal, -1);
  doc.AddNL("Beispiel", s.Link, -1, "beispiel");
  doc.AddNL(".", s.Normal, -1);
  {
    std::unique_ptr<TGraphic> grid = GridPicture();
    const std::string bytes = GraphicBytes(grid.get());
    TRVPictureData picture{grid->ClassName(), QByteArray(bytes.data(), qsizetype(bytes.size()))};
    doc.AddPictureEx("Rastertabelle", picture, s.Centered);
  }
  doc.AddNL(A("Breite und Höhe wählen Spalte und Zeile; der Preis steht, wo sie sich treffen."),
            s.Normal, s.Centered);

  heading("Variablen und Konstanten");
  para("Jedes Feld der Auftragsposition steht dem Skript als Text-Variable zur Verfügung. Die "
       "Konstante daneben wählt das Feld, in das OutPut schreibt.");
  struct Row {
    const char* Variable;
    const char* Field;
    const char* Constant;
  };
  const Row rows[] = {
      {"Stock", "Stueck", "a_stock"},
      {"Price", "Einzelbetrag (PRICE)", "a_price"},
      {"Longtext", "SecondLineCol", "a_longtext"},
      {"Partunit", "Einheit", "a_partunit"},
      {"PartText1", "Bezeichnung1", "a_parttext1"},
      {"PartText2", "Bezeichnung2", "a_parttext2"},
      {"PartNumber", "Artikelnummer", "a_partnumber"},
      {"PartSerial", "Seriennummer", "a_partserial"},
      {"PartOrderNumber", "BestellNummer", "a_partordernumber"},
      {"PartUser", "benutzer", "a_partuser"},
  };
  TRVTableItemInfo* table = doc.AddTable(int(std::size(rows)) + 1, 3, s.Body);
  table->SetHeadingRowCount(1);
  table->SetBorderWidth(1);
  table->SetCellBorderWidth(1);
  table->SetCellPadding(3);
  table->SetBestWidth(-90);
  const char* titles[] = {"Variable", "Auftragsfeld", "Konstante"};
  for (int c = 0; c < 3; ++c) {
    table->Cells(0, c)->AddNL(A(titles[c]), s.Bold, -1);
    table->Cells(0, c)->SetColor(RGB(0xDD, 0xE6, 0xF4));
  }
  for (int r = 0; r < int(std::size(rows)); ++r) {
    table->Cells(r + 1, 0)->AddNL(rows[r].Variable, s.Code, -1);
    table->Cells(r + 1, 1)->AddNL(rows[r].Field, s.Normal, -1);
    table->Cells(r + 1, 2)->AddNL(rows[r].Constant, s.Code, -1);
  }
  para("Weitere Werte des Auftrags, nur zum Lesen:");
  bullet("AdressNummer, AdressName", " – Kundennummer und Name der Adresse");
  bullet("Stepprices, OrgPrice", " – Staffelpreise und ursprünglicher Preis");
  bullet("PriceInfo", " – wird >0, wenn die Funktion nicht aus einem Auftrag aufgerufen wird");
  bullet("BookDate, OrderDate", " – Buchungs- und Auftragsdatum");

  heading("Ausgabe mit OutPut");
  code("procedure OutPut(s: String; OutType: Integer);");
  para("OutPut schreibt den Text s in das Feld, das die Konstante OutType wählt, zum Beispiel "
       "OutPut('12,50', a_price). Andere Zahlen werden ohne Meldung übergangen.");

  heading("Zellschutz");
  code("function GetCellProtect(OutType: Integer): string;");
  para("GetCellProtect liefert den Text, der eine Spalte der Auftragsposition für die Eingabe "
       "sperrt; er wird wie jede Ausgabe mit OutPut geschrieben:");
  const char* protects[][2] = {
      {"c_stock", "READONLYCOL-Stueck=1"},
      {"c_price", "READONLYCOL-Einzelbetrag=1"},
      {"c_partunit", "READONLYCOL-Einheit=1"},
      {"c_parttext1", "READONLYCOL-Bezeichnung1=1"},
      {"c_parttext2", "READONLYCOL-Bezeichnung2=1"},
      {"c_partnumber", "READONLYCOL-Artikelnummer=1"},
      {"c_partserial", "READONLYCOL-Seriennummer=1"},
      {"c_partordernumber", "READONLYCOL-BestellNummer=1"},
  };
  for (const auto& p : protects)
    bullet(p[0], (std::string(" – ") + p[1]).c_str());

  heading("Rasterpreis-Funktionen");
  code("function XLS(b, h: String; const ShowSheet: Boolean = False): Boolean;");
  para("Zeigt die Rastertabelle für Breite b und Höhe h und gibt True zurück, wenn der Preis "
       "übernommen wurde. Danach liefern:");
  bullet("XLSResultWidth: string", " – die Breite");
  bullet("XLSResultHeigth: string", " – die Höhe");
  bullet("XLSResultStock: string", " – die Menge");
  bullet("XLSResultPrice: string", " – den Preis");

  heading("Direktiven");
  doc.AddNL("{xlsfile://Name.xls}", s.Code, s.Body);
  doc.AddNL(A(" nennt die Rastertabelle im Ordner RASTERFILES der Datenverbindung. Mit der "
              "Schaltfläche „XLS-Raster auswählen“ wird sie kopiert und die Direktive in die "
              "erste Zeile geschrieben."),
            s.Normal, -1);
  doc.AddNL("{file://Vorlage}", s.Code, s.Body);
  doc.AddNL(A(" verweist auf eine gespeicherte Vorlage: das Skript der Vorlage wird statt des "
              "eigenen ausgeführt."),
            s.Normal, -1);
  doc.AddBreak();

  heading("Beispiel");
  for (const char* line : {
           "{xlsfile://Fenster.xls}",
           "begin",
           "  if XLS('1200', '800') then",
           "  begin",
           "    OutPut(XLSResultPrice, a_price);",
           "    OutPut(XLSResultStock, a_stock);",
           "    OutPut('Breite ' + XLSResultWidth + ' x Höhe ' + XLSResultHeigth, a_parttext2);",
           "    OutPut(GetCellProtect(c_price), a_longtext);",
           "  end;",
           "end.",
       })
    code(line);
}
