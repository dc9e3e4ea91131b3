/*
 * Tests the HTML import from end to end. Pages go through DecodeHtmlBytes or ClipboardHtmlToPage
 * into LoadHtmlIntoDocument on an HtmlDoc, and the result is read back as flat text, text and
 * paragraph styles, list markers, tables and pictures. Helpers in the first anonymous namespace
 * turn a document into a comparable string and find items by their text. The QtFormats helpers in
 * the second namespace record the formats Qt itself builds, so pages rewritten by
 * ResolveClassRules can be compared with the unchanged pages. Several tests save with
 * SaveRVFToBytes and load into a fresh TRVStyle and TRVDocument to check that the document opens
 * again with the same text.
 */
#include "platform/richtext/RVHtmlImport.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/QtBridge.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <random>

namespace {

// Reads a file of fixtures/html as raw bytes. A file that will not open only records a failure,
// and the test goes on with the empty bytes that readAll gives.
std::string ReadFixture(const char* name) {
  QFile file(QStringLiteral(RP_TEST_DIR "/fixtures/html/") + QString::fromLatin1(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll().toStdString();
}

// The text of a container, paragraphs on lines of their own, cells in brackets.
std::string Text(const TCustomRVData& d) {
  // Example: items "a" and "b" in one paragraph, then "c" starting a new one, give "ab\nc".
  std::string s;
  for (int i = 0; i < d.ItemCount(); ++i) {
    // A newline goes before each paragraph start except item 0, so a single paragraph gives no
    // line break.
    if (d.IsParaStart(i) && i > 0) s += "\n";
    const int kind = d.GetItemStyle(i);
    // Items with a style number of 0 or more add their text; the other kinds add only the markers
    // below.
    if (kind >= 0) s += WideToUtf8(d.GetItemTextW(i));
    if (kind == rvsPicture || kind == rvsHotPicture) s += "[pic]";
    if (kind == rvsBreak) s += "[hr]";
    // Each cell is flattened by a recursive call, so a table in a cell shows as a bracket inside
    // that cell's parentheses.
    if (TRVTableItemInfo* t = d.GetTable(i)) {
      s += "[table";
      // Goes row by row, then column by column. A cell that Cells returns as null is skipped, so a
      // 2x2 table whose heading spans both columns gives three parentheses, not four.
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cells(r, c)) s += " (" + Text(*cell) + ")";
      s += "]";
    }
  }
  return s;
}

// The first text item holding `text`, or -1.
int ItemWith(const TCustomRVData& d, const std::string& text) {
  // Only text items are searched, by substring on their UTF-8 text, so a short search string can
  // also hit a longer item that contains it.
  for (int i = 0; i < d.ItemCount(); ++i)
    if (d.GetItemStyle(i) >= 0 && WideToUtf8(d.GetItemTextW(i)).find(text) != std::string::npos)
      return i;
  return -1;
}

// A style sheet, a document bound to it and the import settings. sheet is declared before doc, so
// it already exists when doc is given its address.
struct HtmlDoc {
  TRVStyle sheet{nullptr};
  TRVDocument doc{&sheet};
  TRVHtmlImportSettings settings;
  // The same settings object is passed on each call, so fields that the import sets, such as
  // PictureError, can be read afterwards. fragment carries the flag that ClipboardHtmlToPage
  // reports.
  bool Load(const QString& html, bool fragment = false) {
    return LoadHtmlIntoDocument(doc, html, settings, fragment);
  }
  const TFontInfo& Font(const std::string& text) {
    const int item = ItemWith(doc, text);
    EXPECT_GE(item, 0) << text;
    // A missing text records a failure but still reads the style of item 0 rather than indexing
    // with -1.
    return sheet.TextStyles(doc.GetItemStyle(std::max(item, 0)));
  }
  const TParaInfo& Para(const std::string& text) {
    const int item = ItemWith(doc, text);
    EXPECT_GE(item, 0) << text;
    // As in Font: a missing text falls back to item 0 after the failed expectation.
    return sheet.ParaStyles(doc.GetItemPara(std::max(item, 0)));
  }
};

// A page as a word processor exports it: style sheet classes, lists of paragraphs, a table with
// a merged heading row, a link, a page break, a rule and a relative picture.
TEST(HtmlImport, WordProcessorExportMapsTextStylesListsAndTables) {
  // logo.png is written into a temporary folder, and BasePath makes that folder the base for the
  // page's relative picture.
  const TestFolder dir;
  dir.Write("logo.png", PngBytes(4, 2, Qt::red).toStdString());
  HtmlDoc h;
  h.settings.BasePath = dir.Native();
  ASSERT_TRUE(h.Load(DecodeHtmlBytes(ReadFixture("letter-export.html"))));
  EXPECT_FALSE(h.settings.PictureError);

  // Each expected piece is looked up as a substring of the flattened text, so the bracketed pieces
  // check both the cell contents and their order within a row.
  const std::string text = Text(h.doc);
  for (const char* expected :
       {"Preisliste Süd", "München, 3. März", "Sehr geehrte Frau Müller,",
        "wie besprochen die Preise im Überblick:", "Erste Zeile", "Zweite Zeile", "Unterpunkt",
        "(Kopf über zwei Spalten)", "(A1) (B1 & mehr)", "Seite zwei mit Schreibmaschine.", "[hr]",
        "[pic] Ende."})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;

  EXPECT_EQ(h.Font("Preisliste").FontName, "Liberation Sans");
  EXPECT_EQ(h.Font("Preisliste").Size, 18);
  EXPECT_TRUE(h.Font("Preisliste").Style.Contains(fsBold));
  EXPECT_EQ(h.Font("Sehr geehrte").FontName, "Liberation Serif");
  EXPECT_EQ(h.Font("Sehr geehrte").Size, 12);
  EXPECT_TRUE(h.Font("Frau").Style.Contains(fsBold));
  EXPECT_TRUE(h.Font("Müller").Style.Contains(fsItalic));
  EXPECT_TRUE(h.Font("Preise").Style.Contains(fsUnderline));
  EXPECT_EQ(h.Font("besprochen").Color, static_cast<TColor>(0x1E21C9));
  EXPECT_EQ(h.Font("Schreibmaschine").FontName, "Courier New");
  EXPECT_TRUE(h.Font("Überblick").Jump);
  // The link target is stored as the tag of the item that holds the linked text.
  EXPECT_EQ(h.doc.GetItemTag(ItemWith(h.doc, "Überblick")), "https://example.org/preise?x=1&y=2");
  EXPECT_EQ(h.Para("München").Alignment, rvaRight);
  EXPECT_EQ(h.Para("Sehr geehrte").LineSpacing, 115);
  EXPECT_TRUE(h.doc.PageBreaksBeforeItems(ItemWith(h.doc, "Seite zwei")));
  // The line break goes on in a paragraph of the same style.
  EXPECT_TRUE(h.doc.IsParaStart(ItemWith(h.doc, "wie ")));
  // The same paragraph style number shows that the line break only started a new paragraph and
  // changed no formatting.
  EXPECT_EQ(h.doc.GetItemPara(ItemWith(h.doc, "wie ")), h.doc.GetItemPara(ItemWith(h.doc, "Sehr")));

  // Numbered items, and the bullet one level deeper.
  auto listOf = [&](const std::string& text, int& level) {
    // The list marker is the item right before the text. GetListMarkerInfo fills in the list style
    // number and the level, and the level selects the entry in Levels, where .at throws on a level
    // out of range.
    const int marker = ItemWith(h.doc, text) - 1;
    EXPECT_EQ(h.doc.GetItemStyle(marker), rvsListMarker) << text;
    int list = -1, start = 0;
    h.doc.GetListMarkerInfo(marker, list, level, start);
    return h.sheet.ListStyles(list).Levels.at(static_cast<size_t>(level)).ListType;
  };
  // Set by each listOf call through the reference.
  int level = -1;
  EXPECT_EQ(listOf("Erste Zeile", level), rvlstDecimal);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(listOf("Unterpunkt", level), rvlstBullet);
  EXPECT_EQ(level, 1);

  TRVTableItemInfo* table = nullptr;
  // Stops at the first table among the top-level items; tables inside cells are not visited here.
  for (int i = 0; i < h.doc.ItemCount() && table == nullptr; ++i)
    table = h.doc.GetTable(i);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->ColCount(), 2);
  // The merged heading row leaves no cell at row 0, column 1.
  EXPECT_EQ(table->Cells(0, 1), nullptr); // covered by the merged heading
  EXPECT_EQ(table->BestWidth(), -100);
  // (Qt's parser gives a cell the background of its one paragraph, which the page's style sheet
  // makes transparent there; a cell colour of its own comes in.)
  HtmlDoc coloured;
  // A separate page checks that a cell's own bgcolor comes in, while the cell without one keeps
  // clNone.
  ASSERT_TRUE(coloured.Load("<table><tr><td bgcolor=\"#dddddd\">x</td><td>y</td></tr></table>"));
  ASSERT_NE(coloured.doc.GetTable(0), nullptr);
  EXPECT_EQ(coloured.doc.GetTable(0)->Cells(0, 0)->Color(), static_cast<TColor>(0xDDDDDD));
  EXPECT_EQ(coloured.doc.GetTable(0)->Cells(0, 1)->Color(), clNone);

  // Text shows "[pic] Ende.", so the text item starts with the space and the picture sits right
  // before it. The check is on the stored size, not on the PNG's own 4 by 2 pixels.
  const int picture = ItemWith(h.doc, " Ende.") - 1;
  ASSERT_EQ(h.doc.GetItemStyle(picture), rvsPicture);
  EXPECT_EQ(h.doc.GetPictureInfo(picture).ClassName, "TPngImage");
  EXPECT_EQ(h.doc.GetPictureInfo(picture).Width, 20);
  EXPECT_EQ(h.doc.GetPictureInfo(picture).Height, 10);

  // What came in saves and opens again, the same.
  TRVStyle sheet2(nullptr);
  TRVDocument copy(&sheet2);
  // Round trip through RVF bytes into a fresh sheet and document; equal text and an equal text
  // style count show that nothing was lost.
  ASSERT_TRUE(copy.LoadRVFFromBytes(h.doc.SaveRVFToBytes()));
  EXPECT_EQ(Text(copy), text);
  EXPECT_EQ(sheet2.TextStyleCount(), h.sheet.TextStyleCount());

  // A second import finds the styles of the first.
  const int textStyles = h.sheet.TextStyleCount(), paraStyles = h.sheet.ParaStyleCount(),
            listStyles = h.sheet.ListStyleCount();
  ASSERT_TRUE(h.Load(DecodeHtmlBytes(ReadFixture("letter-export.html"))));
  EXPECT_EQ(h.sheet.TextStyleCount(), textStyles);
  EXPECT_EQ(h.sheet.ParaStyleCount(), paraStyles);
  EXPECT_EQ(h.sheet.ListStyleCount(), listStyles);
}

TEST(HtmlImport, PicturesGoThroughTheEventAndMissingOnesSetTheFlag) {
  HtmlDoc h;
  std::vector<std::string> asked;
  // Records each location the event is asked for, with the width and height it passes. Only the
  // http location gets a 3x3 PNG, so gone.gif stays without a graphic.
  h.settings.OnImportPicture =
      TRVImportPictureEvent(nullptr, [&](TObject*, const AnsiString& location, int w, int hgt,
                                         std::unique_ptr<TGraphic>& graphic) {
        asked.push_back(location + " " + std::to_string(w) + "x" + std::to_string(hgt));
        if (location == "http://host/a.png") {
          const QByteArray png = PngBytes(3, 3, Qt::red);
          graphic = GraphicFromBytes(png.toStdString());
        }
      });
  const QString page = "<p><img src=\"http://host/a.png\" width=\"30\">"
                       "<a href=\"x.html\"><img src=\"gone.gif\" width=\"120\" height=\"80\"></a>"
                       "<img src=\"data:image/png;base64," +
                       QString::fromLatin1(PngBytes(2, 2, Qt::red).toBase64()) + "\"></p>";
  ASSERT_TRUE(h.Load(page));
  // A width given alone arrives with a height of 0, and the data: picture never reaches the event.
  // gone.gif, left without a graphic, sets PictureError and is left out of the text.
  EXPECT_EQ(asked, (std::vector<std::string>{"http://host/a.png 30x0", "gone.gif 120x80"}));
  EXPECT_TRUE(h.settings.PictureError);
  EXPECT_EQ(Text(h.doc), "[pic][pic]"); // the data picture needs no event

  // Without a handler a picture that is not there is left out, with the flag.
  HtmlDoc plain;
  // A file that does not exist is dropped, and the text on both sides of it joins into one item
  // string.
  ASSERT_TRUE(plain.Load("<p>a<img src=\"/no/such/file.png\">b</p>"));
  EXPECT_TRUE(plain.settings.PictureError);
  EXPECT_EQ(Text(plain.doc), "ab");
}

TEST(HtmlImport, TheLinkEventRewritesTargetsAndChoosesTheStyle) {
  HtmlDoc h;
  // The event sees each link target. Setting tag replaces the stored target, and setting styleNo
  // to 0 puts the link text in text style 0 instead of the style the reader chose.
  h.settings.OnReadHyperlink = TRVReadHyperlinkEvent(
      nullptr, [](TObject*, const AnsiString& target, const AnsiString&, TRVLoadFormat format,
                  int& styleNo, AnsiString& tag, AnsiString&) {
        EXPECT_EQ(format, rvlfHTML);
        tag = "goto:" + target;
        if (target == "b") styleNo = 0;
      });
  ASSERT_TRUE(h.Load("<p><a href=\"a\">eins</a> <a href=\"b\">zwei</a></p>"));
  EXPECT_EQ(h.doc.GetItemTag(ItemWith(h.doc, "eins")), "goto:a");
  EXPECT_TRUE(h.Font("eins").Jump);
  EXPECT_EQ(h.doc.GetItemStyle(ItemWith(h.doc, "zwei")), 0);
}

// The clipboard's description header: byte offsets of the page and the fragment.
std::string ClipboardData(const std::string& before, const std::string& fragment,
                          const std::string& after, long long shiftFragment = 0) {
  // Each offset field holds ten digits. The header is 105 bytes: 13 for the version line, then 22,
  // 20, 26 and 24 for the four offset lines.
  const std::string header = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n"
                             "StartFragment:0000000000\r\nEndFragment:0000000000\r\n";
  auto put = [](std::string& s, const char* key, long long v) {
    // Finds the key, steps over it and its colon, and right-aligns the number in the ten zeros, so
    // 105 gives StartHTML:0000000105. Field lengths never change, so offsets computed before a put
    // stay valid.
    const std::size_t at = s.find(key) + std::strlen(key) + 1;
    const std::string digits = std::to_string(v);
    s.replace(at + 10 - digits.size(), digits.size(), digits);
  };
  std::string data = header + before + fragment + after;
  put(data, "StartHTML", static_cast<long long>(header.size()));
  // EndHTML is the length of the whole data, header included.
  put(data, "EndHTML", static_cast<long long>(data.size()));
  // shiftFragment moves only StartFragment. With 2 it points two bytes into the fragment's opening
  // <p>, while EndFragment keeps the real end.
  put(data, "StartFragment", static_cast<long long>(header.size() + before.size()) + shiftFragment);
  put(data, "EndFragment", static_cast<long long>(header.size() + before.size() + fragment.size()));
  return data;
}

TEST(HtmlImport, ClipboardFragmentMarkersSelectWhatComesIn) {
  const std::string before = "<html><body><p>Davor</p><!--StartFragment-->";
  const std::string fragment = "<p>Grüße <b>fett</b></p><p>zweite</p>";
  const std::string after = "<!--EndFragment--><p>Danach</p></body></html>";
  // data is handed to ClipboardHtmlToPage. fragment is the flag it should report, and text is the
  // expected flattened document.
  struct Case {
    const char* name;
    std::string data;
    bool fragment;
    std::string text;
  } cases[] = {
      {"header offsets", ClipboardData(before, fragment, after), true, "Grüße fett\nzweite"},
      // Offsets inside a tag are no usable bounds: the comments mark the fragment.
      {"offset inside a tag", ClipboardData(before, fragment, after, 2), true,
       "Grüße fett\nzweite"},
      {"no header", before + fragment + after, true, "Grüße fett\nzweite"},
      {"no markers", "<p>alles</p><p>da</p>", false, "alles\nda"},
      {"offsets beyond the data",
       "Version:0.9\r\nStartHTML:5\r\nEndHTML:999999\r\nStartFragment:888888\r\n"
       "EndFragment:999999\r\n<p>ganz</p>",
       false, "ganz"},
  };
  // Fragments that start or end at tables and inside nested cells.
  const std::string nested =
      "<table><tr><td>a</td><td>b<table><tr><td>tief</td></tr></table></td></tr></table>";
  // Only the part between the markers comes in. When the start falls inside an inner cell, just
  // "ef" of that cell remains, followed by the rest of its table.
  const Case tables[] = {
      {"a table first and last", before + nested + "<p>mitte</p>" + nested + after, true,
       "\n[table (a) (b\n[table (tief)])]\n\nmitte\n[table (a) (b\n[table (tief)])]"},
      {"from a nested cell on",
       "<table><tr><td>x<table><tr><td>ti<!--StartFragment-->ef</td><td>z</td></tr></table>"
       "</td></tr></table><p>nach</p><!--EndFragment--><p>weg</p>",
       true, "ef\n[table (z)]\n\nnach"},
      {"up to a nested cell",
       "<p>weg</p><!--StartFragment--><p>vor</p><table><tr><td>x<table><tr><td>ti"
       "<!--EndFragment-->ef</td></tr></table></td></tr></table>",
       true, "vor\n[table (x\n[table (ti)])]"},
  };
  // These cases check only the text; the flag goes to Load as it was reported.
  for (const Case& c : tables) {
    bool hasFragment = false;
    const QString page = ClipboardHtmlToPage(c.data, hasFragment);
    HtmlDoc h;
    ASSERT_TRUE(h.Load(page, hasFragment)) << c.name;
    EXPECT_EQ(Text(h.doc), c.text) << c.name;
  }
  for (const Case& c : cases) {
    bool hasFragment = false;
    const QString page = ClipboardHtmlToPage(c.data, hasFragment);
    // The "offsets beyond the data" case has header offsets past the end and no comment markers,
    // so no fragment is reported and the whole page comes in.
    EXPECT_EQ(hasFragment, c.fragment) << c.name;
    HtmlDoc h;
    ASSERT_TRUE(h.Load(page, hasFragment)) << c.name;
    EXPECT_EQ(Text(h.doc), c.text) << c.name;
  }
  // UTF-16 from a browser, without a header.
  const QString utf16 = QStringLiteral("<p>breit ä</p>");
  // The QString's UTF-16 code units are copied as raw bytes in the machine's byte order, two per
  // character, with no clipboard header.
  std::string wide(reinterpret_cast<const char*>(utf16.utf16()),
                   static_cast<std::size_t>(utf16.size()) * 2);
  // Starts as true; Load gets whatever value the call leaves in it.
  bool hasFragment = true;
  HtmlDoc h;
  ASSERT_TRUE(h.Load(ClipboardHtmlToPage(wide, hasFragment), hasFragment));
  EXPECT_EQ(Text(h.doc), "breit ä");
}

// The same ü is reached through a windows-1252 charset declaration, through UTF-8 bytes, through
// content with no declaration, and through UTF-16 led by a byte order mark. In the last case the
// length of 10 keeps the embedded NUL bytes that a plain C string would stop at.
TEST(HtmlImport, FileBytesAreDecodedByMarkCharsetOrContent) {
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"<meta charset=\"windows-1252\"><p>M\xFC"
       "ller</p>",
       "Müller"},
      {"<p>M\xC3\xBCller</p>", "Müller"},
      {"<p>M\xFCller ohne Angabe</p>", "Müller ohne Angabe"},
      {std::string("\xFF\xFE<\0p\0>\0\xFC\0", 10), "ü"},
  };
  for (const Case& c : cases) {
    HtmlDoc h;
    ASSERT_TRUE(h.Load(DecodeHtmlBytes(c.bytes)));
    EXPECT_EQ(Text(h.doc), c.text);
  }
}

// Pages that try to break the reader: none hangs or crashes, and whatever comes in keeps the
// document limits, so it saves and opens again.
TEST(HtmlImport, HostilePagesStayWithinTheLimits) {
  QString nested;
  // 100000 unclosed div elements; the one word must still come in, and nothing else.
  for (int i = 0; i < 100000; ++i)
    nested += QStringLiteral("<div>");
  nested += QStringLiteral("tief");
  HtmlDoc deep;
  ASSERT_TRUE(deep.Load(nested));
  EXPECT_EQ(Text(deep.doc), "tief");

  QString tables;
  // Twenty tables, each opened in the cell of the one before and none closed. Nesting must stay
  // within kMaxTableDepth, and the innermost text must come in wherever it lands.
  for (int i = 0; i < 20; ++i)
    tables += QStringLiteral("<table><tr><td>");
  tables += QStringLiteral("innen");
  HtmlDoc nestedTables;
  ASSERT_TRUE(nestedTables.Load(tables));
  EXPECT_LE(nestedTables.doc.TableNesting(), rv_limits::kMaxTableDepth);
  EXPECT_NE(Text(nestedTables.doc).find("innen"), std::string::npos);

  HtmlDoc bogus;
  // Out-of-range values for font size, indent, line height, table width, padding, border, cell
  // spans and picture size. The font comes out exactly at kMaxFontSize, and the indent goes no
  // further left than -kMaxLength.
  ASSERT_TRUE(bogus.Load(
      "<p style=\"font-size:99999pt; margin-left:-1000000000px; line-height:100000%\">riesig</p>"
      "<table width=\"99999999\" cellpadding=\"99999999\" border=\"99999999\"><tr>"
      "<td colspan=\"100000\" rowspan=\"100000\">z</td></tr></table>"
      "<p><img src=\"data:image/png;base64," +
      QString::fromLatin1(PngBytes(1, 1, Qt::red).toBase64()) +
      "\" width=\"99999999\" height=\"-5\"></p>"));
  EXPECT_EQ(bogus.Font("riesig").Size, rv_limits::kMaxFontSize);
  EXPECT_GE(bogus.Para("riesig").LeftIndent, -rv_limits::kMaxLength);
  TRVStyle sheet(nullptr);
  TRVDocument copy(&sheet);
  // Saving and reopening with equal text shows that the clamped values are ones the RVF reader
  // accepts.
  EXPECT_TRUE(copy.LoadRVFFromBytes(bogus.doc.SaveRVFToBytes())) << copy.LastError();
  EXPECT_EQ(Text(copy), Text(bogus.doc));

  // Ten megabytes of one word: refused with the user's message, or in paragraphs the model
  // takes; never a paragraph beyond the limit.
  HtmlDoc word;
  // Either outcome passes: a refused load must leave a message in LastError, and a successful one
  // must keep every paragraph within kMaxParagraphLength.
  const bool loaded = word.Load("<p>" + QString(10 * 1000 * 1000, QLatin1Char('w')) + "</p>");
  if (loaded)
    EXPECT_LE(word.doc.LongestParagraph(), rv_limits::kMaxParagraphLength);
  else
    EXPECT_FALSE(word.doc.LastError().empty());
}

TEST(HtmlImport, NestingLimitKeepsTextAndStructureOfOrdinaryPages) {
  // With a limit of 2 both divs stay, and the third level, the b element, is dropped while its
  // text stays.
  EXPECT_EQ(LimitHtmlNesting("<div><div><b>x</b></div></div>", 2), "<div><div>x</div></div>");
  // Unclosed p elements do not add up past depth 1 here, so the page passes unchanged.
  EXPECT_EQ(LimitHtmlNesting("<p>a<p>b<p>c", 1), "<p>a<p>b<p>c");
  // At limit 0 the script element is dropped together with its content, and the < inside it is not
  // read as a tag.
  EXPECT_EQ(LimitHtmlNesting("<script>if (a<b) {}</script>x", 0), "x");
  // A bare <, a comment holding a tag, a self-closed br and a quoted > inside an attribute all
  // pass at limit 0, so none of them counts as nesting.
  EXPECT_EQ(LimitHtmlNesting("a < b <!-- <div> --> <br/> <img src='>'>", 0),
            "a < b <!-- <div> --> <br/> <img src='>'>");
}

// Long lists reach Qt cut into shorter ones (Qt's list costs grow with the square of its
// items): the items come out as one list would give them, the list's space above on the first
// and its space below on the last item only.
TEST(HtmlImport, LongListsComeInAsOneList) {
  // An ul with an inline margin, an ol whose margin comes from a class rule, and an upper-case UL
  // that only the sheet's ul rule styles.
  for (const char* list : {"<ul style=\"margin-top:30px; margin-bottom:20px\">",
                           "<ol class=k style='color:blue'>", "<UL>"}) {
    SCOPED_TRACE(list);
    QString page = QStringLiteral("<style>ol.k { margin: 30px 0 20px 0 } ul { margin-top: 30px; "
                                  "margin-bottom: 20px }</style><p>vor</p>") +
                   QString::fromLatin1(list);
    for (int i = 0; i < 650; ++i)
      page += QStringLiteral("<li>Punkt %1").arg(i);
    // </ul></ol> closes whichever list was opened; the 650 li elements themselves are never
    // closed.
    page += QStringLiteral("</ul></ol><p>nach</p>");
    HtmlDoc h;
    ASSERT_TRUE(h.Load(page)) << h.doc.LastError();
    std::vector<int> markerLists;
    for (int i = 0; i < h.doc.ItemCount(); ++i)
      if (h.doc.GetItemStyle(i) == rvsListMarker) {
        int listNo = 0, level = 0, start = 0;
        h.doc.GetListMarkerInfo(i, listNo, level, start);
        markerLists.push_back(listNo);
      }
    ASSERT_EQ(markerLists.size(), 650u);
    // All 650 markers share the first marker's list style number, so the pieces came in as one
    // list.
    EXPECT_EQ(std::count(markerLists.begin(), markerLists.end(), markerLists[0]), 650);
    EXPECT_EQ(h.Para("Punkt 0").SpaceBefore, 30);
    EXPECT_EQ(h.Para("Punkt 649").SpaceAfter, 20);
    // Items on either side of 64, 128 and 640, and one near the end, carry none of the list's
    // margins.
    for (int i : {1, 63, 64, 65, 127, 128, 129, 576, 639, 640, 648}) {
      const std::string text = "Punkt " + std::to_string(i);
      EXPECT_EQ(h.Para(text).SpaceBefore, 0) << text;
      EXPECT_EQ(h.Para(text).SpaceAfter, 0) << text;
    }
  }
  // The cut lists' start tags keep their own attributes.
  QString page = QStringLiteral("<ol type=a style=\"color:red\">");
  for (int i = 0; i < 65; ++i)
    page += QStringLiteral("<li>x</li>");
  // 65 items with a limit of 128. The first piece keeps type and style and gets margin-bottom:0px.
  // The last piece, a single item here, gets margin-top:0px.
  const QString cut = LimitHtmlNesting(page + QStringLiteral("</ol>"), 128);
  EXPECT_TRUE(cut.startsWith(QStringLiteral("<ol type=a style=\"color:red;margin-bottom:0px\">")))
      << cut.left(60).toStdString();
  EXPECT_TRUE(cut.contains(
      QStringLiteral("</ol><ol type=a style=\"color:red;margin-top:0px\"><li>x</li></ol>")))
      << cut.right(80).toStdString();
}

// Pages a word processor wrote (see fixtures/corpus/README.md): every word Qt reads from them
// comes in, with the picture beside the page, the tables, and a document that opens again.
TEST(HtmlImport, CorpusPagesOfAWordProcessorLoseNoText) {
  for (const char* name : {"brief.html", "tabelle.html"}) {
    QFile file(QStringLiteral(RP_TEST_DIR "/fixtures/corpus/") + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QString page = DecodeHtmlBytes(file.readAll().toStdString());
    HtmlDoc h;
    // Points relative pictures at the corpus folder, so that the image next to the page is found
    // and PictureError stays false.
    h.settings.BasePath = RP_TEST_DIR "/fixtures/corpus";
    ASSERT_TRUE(h.Load(page)) << name;
    EXPECT_FALSE(h.settings.PictureError) << name;
    const std::string text = Text(h.doc);
    EXPECT_NE(text.find("[table"), std::string::npos) << name;
    QTextDocument qt;
    qt.setHtml(page);
    // Every whitespace-separated word of Qt's plain text must appear in the imported text. The
    // U+FFFC that Qt puts in place of an image is removed first, and a word made only of it is
    // skipped.
    for (const QString& word :
         qt.toPlainText().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
      const QString w = QString(word).remove(QChar::ObjectReplacementCharacter);
      if (w.isEmpty()) continue;
      EXPECT_NE(text.find(w.toStdString()), std::string::npos) << name << ": " << w.toStdString();
    }
    TRVStyle sheet(nullptr);
    TRVDocument copy(&sheet);
    ASSERT_TRUE(copy.LoadRVFFromBytes(h.doc.SaveRVFToBytes())) << name;
    EXPECT_EQ(Text(copy), text) << name;
  }
}

TEST(HtmlImport, BadDataPicturesGetTheHandlersStandInAndThePageStays) {
  HtmlDoc h;
  std::vector<std::string> asked;
  h.settings.OnImportPicture =
      TRVImportPictureEvent(nullptr, [&](TObject*, const AnsiString& location, int, int,
                                         std::unique_ptr<TGraphic>& graphic) {
        asked.push_back(location);
        graphic = GraphicFromBytes(PngBytes(1, 1).toStdString());
      });
  // Three data URLs whose content yields no picture: each one reaches the handler, unlike a data
  // URL that decodes.
  ASSERT_TRUE(h.Load("<p>vor<img src=\"data:image/png;base64,AAAA\">"
                     "<img src=\"data:image/png;base64,\"><img src=\"data:image/png;base64,**\">"
                     "nach</p>"));
  EXPECT_EQ(Text(h.doc), "vor[pic][pic][pic]nach");
  EXPECT_EQ(asked.size(), 3u);

  // Without a handler they are left out; the text stays.
  HtmlDoc plain;
  ASSERT_TRUE(plain.Load("<p>vor<img src=\"data:image/png;base64,AAAA\">nach</p>"));
  EXPECT_EQ(Text(plain.doc), "vornach");
}

TEST(HtmlImport, PicturesShareOneBudgetPastWhichTheyComeInAsStandIns) {
  HtmlDoc h;
  // 19200 bytes: three 40 by 40 pictures at 4 bytes a pixel.
  h.settings.PictureBudget = 3 * 40 * 40 * 4; // three of the pictures below
  const QString picture = "<img width=\"500\" height=\"400\" src=\"data:image/png;base64," +
                          QString::fromLatin1(PngBytes(40, 40).toBase64()) + "\">";
  ASSERT_TRUE(h.Load("<p>" + picture.repeated(5) + "</p>"));
  // Five pictures and no text give one item each.
  ASSERT_EQ(h.doc.ItemCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const TRVPictureData data = h.doc.GetPictureInfo(i);
    const QImage shown = QImage::fromData(data.Bytes);
    EXPECT_EQ(shown.size(), i < 3 ? QSize(40, 40) : QSize(16, 16)) << i;
    EXPECT_EQ(QSize(data.Width, data.Height), QSize(500, 400)) << i;
  }
  EXPECT_TRUE(h.settings.PictureError);
}

TEST(HtmlImport, FileUrlsNameLocalFiles) {
  struct Case {
    const char* location;
    const char* path;
  } cases[] = {
      {"file:///abs/p.png", "/abs/p.png"},
      {"file://localhost/abs/p.png", "/abs/p.png"},
      {"FILE:/abs/p.png", "/abs/p.png"},
      {"file:///C:/Bilder/Logo%20neu.png", "C:/Bilder/Logo neu.png"},
      {"file:\\\\\\C:\\Bilder\\a.png", "C:/Bilder/a.png"},
      {"file://server/share/p.png", "//server/share/p.png"},
      {"/abs/p.png", "/abs/p.png"},
      {"bilder/p.png", "bilder/p.png"},
      {"http://host/p.png", "http://host/p.png"},
  };
  // file: URLs lose the scheme, an empty or localhost host, and percent escapes. A drive letter
  // loses the slash before it, backslashes become slashes, another host becomes a //server path,
  // and anything without the scheme comes back unchanged.
  for (const Case& c : cases)
    EXPECT_EQ(PictureFilePath(c.location), c.path) << c.location;

  // Without a handler the page reads the file a file URL names.
  TestFolder folder;
  const std::string file = folder.Native() + "/bild.png";
  ASSERT_TRUE(PngBytes(2, 2).size() > 0);
  QFile out(QString::fromStdString(file));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(PngBytes(2, 2));
  out.close();
  HtmlDoc h;
  ASSERT_TRUE(h.Load(QString::fromStdString("<p><img src=\"file://localhost" + file +
                                            "\"><img src=\"file:" + file + "\"></p>")));
  EXPECT_EQ(Text(h.doc), "[pic][pic]");
  EXPECT_FALSE(h.settings.PictureError);
}

TEST(HtmlImport, NulsAndLoneSurrogatesDoNotComeIn) {
  HtmlDoc h;
  ASSERT_TRUE(h.Load("<p>a&#0;b&#xD800;c&#xDC00;d&#x1F600;e</p>"));
  // &#0; is dropped, each lone surrogate becomes U+FFFD, and the supplementary character stays as
  // its surrogate pair in the UTF-16 text.
  EXPECT_EQ(h.doc.GetItemTextW(0), u"ab\uFFFDc\uFFFDd\U0001F600e");
}

} // namespace

namespace {

// What Qt makes of a page, paragraph by paragraph and character by character: texts, the
// paragraph's own, list and table cell formats, each character's format. Anchor names are left
// out: the ids the class pass adds name anchors, and the reader takes links from targets only.
struct QtFormats {
  // One text per block, in document order.
  QStringList Texts;
  // For each block in order, Blocks gets the block format and the block's character format, then
  // the list format for list items, then the table and cell formats inside tables. Chars holds one
  // format per character, so a change to a single character shows in the comparison.
  QList<QMap<int, QVariant>> Blocks, Chars;
  // Defaulted equality compares all three lists element by element, in order.
  bool operator==(const QtFormats&) const = default;
};

// Takes the map by value, so the caller's map stays untouched; the link target property stays in.
QMap<int, QVariant> WithoutAnchorNames(QMap<int, QVariant> properties) {
  properties.remove(QTextFormat::IsAnchor);
  properties.remove(QTextFormat::AnchorName);
  return properties;
}

QtFormats QtFormatsOf(const QString& page) {
  // A page's fonts need the application, which a test run on its own has not made yet.
  ui_bridge::EnsureApplication();
  QTextDocument doc;
  doc.setHtml(page);
  QtFormats f;
  // QTextDocument's block iteration also walks the blocks inside table cells, so cell text and
  // formats are compared as well.
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    f.Texts << b.text();
    f.Blocks << b.blockFormat().properties() << WithoutAnchorNames(b.charFormat().properties());
    if (b.textList() != nullptr) f.Blocks << b.textList()->format().properties();
    // A cursor at the block's start tells whether the block lies in a table, and in which cell.
    const QTextCursor at(b);
    if (QTextTable* table = at.currentTable())
      f.Blocks << table->format().properties()
               << WithoutAnchorNames(table->cellAt(at).format().properties());
    // A fragment's format is pushed once for each character of its length.
    for (auto it = b.begin(); !it.atEnd(); ++it)
      for (qsizetype k = 0; k < it.fragment().length(); ++k)
        f.Chars << WithoutAnchorNames(it.fragment().charFormat().properties());
  }
  return f;
}

// n rules, .f0 to .f(n-1), whose classes appear on no element of these pages. They only add rules
// and raise the numbers of the rules after them.
QString Fillers(int n) {
  QString rules;
  for (int i = 0; i < n; ++i)
    rules += QStringLiteral(".f%1{color:#010203}").arg(i);
  return rules;
}

} // namespace

// Pages with class rules reach Qt with those rules matched by the reader (Qt would try each class
// rule on every element): Qt makes the same formats of them as of the page itself, in every
// order the cascade knows. Sheets of another shape reach Qt as they are.
TEST(HtmlImport, ClassRulesComeOutAsQtWouldApplyThem) {
  // Covers several classes on one element, separated by tabs and double spaces, an upper-case
  // CLASS with value A, an inline style and align beside a class, an id, a link with an escaped
  // query, list items and a table cell.
  const QString body = QStringLiteral(
      "<p class=\"a\">eins</p><p class=\"b a\">zwei <span class=\"c\">drei</span></p>"
      "<div class=\"c\"><p>vier <b>fett</b> <span class=\"a\">f\u00fcnf</span></p></div>"
      "<p class=\"a\" style=\"color:#00ff00\" align=\"right\">sechs</p>"
      "<h1 class=\"c\">sieben</h1><a class=\"a\" href=\"x.html?a=1&amp;b=2\">acht</a>"
      "<p id=\"oben\" class=\"b\">neun</p><ul><li class=\"checked\">zehn</li>"
      "<li class=\"a checked\">elf</li></ul><table><tr><td class=\"b\">zw\u00f6lf</td></tr></table>"
      "<p class=\"a  b\tc\">dreizehn</p><p CLASS=A>vierzehn</p>");
  struct Case {
    const char* what;
    QString sheets;
    // Whether ResolveClassRules is expected to change the page at all.
    bool resolved;
  };
  const Case cases[] = {
      {"class over element name", "<style>p{color:#ff0000} .a{color:#0000ff}</style>", true},
      {"later rule over earlier", "<style>.a{color:#ff0000} .b{color:#0000ff}</style>", true},
      {"earlier rule under later",
       "<style>.b{color:#0000ff;font-size:20pt} .a{color:#ff0000}</style>", true},
      {"element and class over class",
       "<style>p.a{color:#ff0000} .a{color:#0000ff;font-weight:bold}</style>", true},
      {"two classes over one", "<style>.a.b{color:#ff0000} .b{color:#0000ff}</style>", true},
      {"inherited to children",
       "<style>.c{font-weight:normal;font-size:20pt;color:#808080;text-align:center;"
       "margin-left:30px;font-family:'Times New Roman', serif}</style>",
       true},
      {"rules naming many selectors",
       "<style>.a, .b {color:#ff0000} p, .c {font-style:italic} td.b, h1 {color:#00ffff}</style>",
       true},
      {"style attribute and element attributes win",
       "<style>.a{color:#ff0000 !important;text-align:left}</style>", true},
      {"lists and links",
       "<style>li{color:#0000ff} .checked{color:#ff0000} a.a{color:#00ff00}"
       "</style>",
       true},
      {"equal weights of two sheets",
       "<style>.a{color:#ff0000}</style><style>.b{color:#0000ff} p{color:#00ff00}</style>", true},
      {"rule numbers reaching into specificity",
       "<style>p.b{color:#ff0000} p.a{color:#00ff00}" + Fillers(254) +
           ".a{color:#0000ff} .b{color:#ffff00}</style>",
       true},
      {"declarations Qt skips",
       "<style>.a{color:#zzzzzz; font-weight:bold; font-size:-5pt; color:rgb(1,2)} "
       ".b{font:bold 12px/1.5 Arial, sans-serif; background-color:rgb(1,2,3)}</style>",
       true},
      {"comments and blanks",
       "<style>/* x */\n.a\n,\n/* y */ .b\t{ color : #ff0000 ; /* z */ }\n</style>", true},
      {"element rule after thousands of class rules",
       "<style>.a{color:#0000ff}" + Fillers(3900) + "p{color:#ff0000}</style>", false},
      {"descendant selector", "<style>div .a{color:#ff0000} .b{color:#0000ff}</style>", false},
      {"pseudo class", "<style>.a:hover{color:#ff0000} .b{color:#0000ff}</style>", false},
      {"id selector", "<style>#oben{color:#ff0000} .b{color:#0000ff}</style>", false},
      {"at-rule", "<style>@media print{.a{color:#ff0000}} .b{color:#0000ff}</style>", false},
      {"sheet in a comment", "<style><!-- .a{color:#ff0000} --></style>", false},
      {"comment between selector and brace", "<style>.a /* x */ {color:#ff0000}</style>", false},
      {"function Qt's scanner reads apart",
       "<style>.a{background:url(x.png) #ff0000} .b{color:#0000ff}</style>", false},
  };
  // In every case Qt must build the same formats from the passed page as from the unchanged page.
  // resolved only says whether the pass rewrote it, so sheets the pass leaves alone still check
  // that nothing else moved.
  for (const Case& c : cases) {
    const QString page = "<html><head>" + c.sheets + "</head><body>" + body + "</body></html>";
    const QString resolved = ResolveClassRules(page, 1);
    EXPECT_EQ(resolved != page, c.resolved) << c.what;
    EXPECT_TRUE(QtFormatsOf(resolved) == QtFormatsOf(page)) << c.what;
  }
  // Class names Qt decodes, sheets Qt has not read yet at the first class, sheets from elsewhere:
  // left to Qt.
  for (const char* page : {
           "<p class=\"a\">x</p><style>.a{color:#ff0000}</style><p class=\"a\">y</p>",
           "<style>.a{color:#ff0000}</style><p class=\"&#97;\">x</p>",
           "<link rel=\"stylesheet\" href=\"s.css\"><style>.a{color:#ff0000}</style>"
           "<p class=\"a\">x</p>",
       })
    EXPECT_EQ(ResolveClassRules(QString::fromUtf8(page), 1), QString::fromUtf8(page)) << page;
}

// The whole import with and without the class pass gives the same document (a sheet after the
// elements, empty, leaves the page to Qt). A sheet of a few class rules is left to Qt.
TEST(HtmlImport, ClassRulesGiveTheSameDocumentAsQt) {
  auto pageOf = [](const QString& rules) {
    return "<html><head><style>" + rules +
           "</style></head><body><p class=\"a\">eins <span class=\"a\">zwei</span></p>"
           "<p class=\"b\">drei</p><p class=\"a b\" style=\"color:#808080\">vier</p>"
           "<p>f\u00fcnf</p></body></html>";
  };
  const QString rules = QStringLiteral("p{color:#ff0000} .a{color:#0000ff;font-size:14pt} "
                                       ".b{font-weight:bold;text-align:center} "
                                       "span.a{color:#00ff00}");
  // With only four rules, the default call leaves the page to Qt.
  EXPECT_EQ(ResolveClassRules(pageOf(rules)), pageOf(rules));
  // Adding kClassSelectorsWorthResolving filler rules makes the pass rewrite the page.
  const QString page = pageOf(rules + Fillers(kClassSelectorsWorthResolving));
  // An empty sheet after the body makes the pass leave the page alone, so without is Qt's own
  // reading of the same rules.
  const QString unresolved = page + QStringLiteral("<style></style>");
  ASSERT_NE(ResolveClassRules(page), page);
  ASSERT_EQ(ResolveClassRules(unresolved), unresolved);
  HtmlDoc with, without;
  ASSERT_TRUE(with.Load(page));
  ASSERT_TRUE(without.Load(unresolved));
  // Identical saved bytes mean that styles, paragraphs and item order all agree.
  EXPECT_EQ(with.doc.SaveRVFToBytes(), without.doc.SaveRVFToBytes());
  EXPECT_EQ(with.Font("eins").Color, TColor(0xFF0000));
  EXPECT_EQ(with.Font("eins").Size, 14);
  EXPECT_EQ(with.Font("zwei").Color, TColor(0x00FF00));
  EXPECT_EQ(with.Font("vier").Color, TColor(0x808080));
  EXPECT_EQ(with.Para("vier").Alignment, rvaCenter);
  EXPECT_EQ(with.Font("f\xC3\xBCnf").Color, TColor(0x0000FF));
}

// Random sheets and pages of element names and classes (rule lists, two sheets, rule numbers
// past 256, inline styles, nesting): Qt makes the same formats with the class pass as without.
TEST(HtmlImport, RandomClassRulesComeOutAsQtWouldApplyThem) {
  // A fixed seed builds the same 150 pages on every run.
  std::mt19937 random(49);
  // Picks one entry of the list with equal chance.
  auto pick = [&](std::initializer_list<const char*> from) {
    return QString::fromLatin1(
        from.begin()[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)]);
  };
  auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  auto selector = [&] {
    // An element name in 40% of selectors. Without a name the selector gets one or two classes (1
    // + chance(30)); with a name it gets zero or one, so bare element selectors also occur.
    QString s = chance(40) ? pick({"p", "span", "div", "td", "li", "b"}) : QString();
    const int classes = s.isEmpty() ? 1 + chance(30) : chance(70);
    for (int k = 0; k < classes; ++k)
      s += "." + pick({"a", "b", "c", "d"});
    return s;
  };
  auto declarations = [&] {
    QString d;
    // One or two declarations, each ending in a semicolon.
    for (int k = 0, n = 1 + chance(50); k < n; ++k)
      d += pick({"color:#ff0000", "color:#00ff00", "font-size:20pt", "font-weight:bold",
                 "font-weight:normal", "text-align:center", "margin-left:12px", "font-style:italic",
                 "background-color:#0000ff", "font-family:Courier"}) +
           ";";
    return d;
  };
  auto element = [&](const QString& name, const QString& inner) {
    QString attributes;
    if (chance(75)) {
      // A class attribute in 75% of elements, with a second name in 40% of those, which may repeat
      // the first.
      QString cls = pick({"a", "b", "c", "d"});
      if (chance(40)) cls += " " + pick({"a", "b", "c", "d"});
      attributes += " class=\"" + cls + "\"";
    }
    // An inline colour in 15% of elements, to compete with the sheet rules.
    if (chance(15)) attributes += " style=\"color:#808080\"";
    return "<" + name + attributes + ">" + inner + "</" + name + ">";
  };
  int resolved = 0;
  for (int round = 0; round < 150; ++round) {
    QString sheets;
    for (int sheet = 0, n = 1 + chance(30); sheet < n; ++sheet) {
      sheets += "<style>";
      const int rules = 2 + std::uniform_int_distribution<int>(0, 6)(random);
      // In 30% of sheets, 254 fillers go before rule fillerAt. fillerAt may equal rules, which the
      // loop never reaches, and then no filler is added.
      const int fillerAt = chance(30) ? std::uniform_int_distribution<int>(0, rules)(random) : -1;
      for (int r = 0; r < rules; ++r) {
        if (r == fillerAt) sheets += Fillers(254);
        QString selectors = selector();
        if (chance(25)) selectors += ", " + selector();
        sheets += selectors + " {" + declarations() + "}\n";
      }
      sheets += "</style>";
    }
    QString body;
    for (int k = 0; k < 6; ++k) {
      const QString words = element("span", "wort") + " text " + element("b", "fett");
      // In 30% of cases the paragraph sits inside a div, so values inherited through a classed div
      // are tested.
      body += chance(30) ? element("div", element("p", words)) : element("p", words);
    }
    body += "<ul>" + element("li", "eins") + element("li", "zwei") + "</ul><table><tr>" +
            element("td", element("span", "zelle")) + "</tr></table>";
    const QString page = "<html><head>" + sheets + "</head><body>" + body + "</body></html>";
    const QString pass = ResolveClassRules(page, 1);
    // Counts the pages the pass rewrote.
    resolved += pass != page;
    ASSERT_TRUE(QtFormatsOf(pass) == QtFormatsOf(page)) << page.toStdString();
  }
  // More than 100 of the 150 pages must be rewritten, so the comparison mostly checks rewritten
  // pages rather than pages left as they were.
  EXPECT_GT(resolved, 100);
}
