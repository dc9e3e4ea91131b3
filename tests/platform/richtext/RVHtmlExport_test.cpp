/*
 * Tests HTML export of rich text documents. FillLetter builds one document with styled text, a
 * link, nested lists, merged and nested tables, a picture and a break, and Page saves it to a
 * string with a fixed title. Most checks search the page for fragments and compare find positions
 * to check nesting and order. The tests cover the CSS and simple forms, the save options and the
 * hyperlink callback. They also cover how the image prefix is turned into a relative path and how
 * picture files are written. Existing picture files are kept unless rvsoOverrideImages is set, and
 * names that differ only in case count as the same file.
 */
#include "platform/richtext/RVHtmlExport.h"

#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QBuffer>

#include <gtest/gtest.h>

namespace {

QByteArray RedPng() {
  return PngBytes(3, 2, Qt::red);
}

// A letter with every kind of content the page carries.
void FillLetter(TRVDocument& doc) {
  TRVStyle& sheet = *doc.Style();
  TFontInfo bold;
  bold.Style.Include(fsBold);
  // 0x0000FF is read with red in the low byte, so the CSS test expects color:#ff0000.
  bold.Color = 0x0000FF; // red in $00BBGGRR
  const int b = sheet.FindOrAddTextStyle(bold);
  TFontInfo link;
  link.Jump = true;
  const int l = sheet.FindOrAddTextStyle(link);
  TParaInfo centred;
  centred.Alignment = rvaCenter;
  centred.LeftIndent = 30;
  const int c = sheet.FindOrAddParaStyle(centred);
  const int bullets = sheet.AddListStyle(TRVStyle::MakeList(false));
  const int numbers = sheet.AddListStyle(TRVStyle::MakeList(true));

  // Text mixing markup characters, quotes, runs of spaces and non-Latin characters, to test
  // escaping and space handling.
  doc.AddNLW(u"Größe <5> & \"Preis\" 's  x  €日本", 0, 0);
  doc.AddNL("fett", b, -1);
  doc.AddNL("Mitte", 0, c);
  // Sets a page break before the centred paragraph, expected in the output as
  // page-break-before:always.
  doc.SetPageBreaksBeforeItems(doc.ItemCount() - 1, true);
  doc.AddNL("Link", l, 0, "http://example.org/?a=1&b=\"2\"");
  doc.AddNL("eins", 0, 0);
  // Starts the numbered list at 5, which must show as li value="5"; the bulleted item at level 1
  // nests inside it.
  doc.SetListMarker(doc.ItemCount() - 1, numbers, 0, 5);
  doc.AddNL("tiefer", 0, 0);
  doc.SetListMarker(doc.ItemCount() - 1, bullets, 1);
  doc.AddNL("zwei", 0, 0);
  doc.SetListMarker(doc.ItemCount() - 1, numbers, 0);
  doc.AddNL("", 0, 0);
  TRVTableItemInfo* t = doc.AddTable(2, 3);
  // Merging cells in a 2 x 3 table should give colspan="2"; the inner table goes into cell (1, 2),
  // the last cell of the outer table.
  t->MergeCells(0, 0, 1, 2);
  t->Cells(0, 0)->Clear();
  t->Cells(0, 0)->AddNL("breit", 0, 0);
  t->Cells(1, 2)->Clear();
  TRVTableItemInfo* inner = t->Cells(1, 2)->AddTable(1, 1);
  inner->Cells(0, 0)->Clear();
  inner->Cells(0, 0)->AddNL("innen", 0, 0);
  doc.AddPictureEx("Logo", {"TPngImage", RedPng(), 0, 0}, 0);
  doc.AddBreak();
}

// The title holds markup characters, so the page title also tests escaping.
std::string Page(const TRVDocument& doc, bool css, TRVSaveOptions options = {},
                 std::vector<TRVHtmlPicture>* pictures = nullptr) {
  TRVHtmlSaveParams params;
  params.Css = css;
  params.Title = Utf8ToAnsi("Brief & Co <1>");
  params.Options = options;
  return SaveHTMLToString(doc, params, pictures);
}

TEST(RVHtmlExport, BothFormsEscapeTextAndCarryStructure) {
  TRVDocument doc;
  FillLetter(doc);
  for (bool css : {true, false}) {
    SCOPED_TRACE(css ? "css" : "simple");
    std::vector<TRVHtmlPicture> pictures;
    const std::string page = Page(doc, css, {}, &pictures);
    for (const char* expected :
         {"<meta charset=\"utf-8\">", "<title>Brief &amp; Co &lt;1&gt;</title>",
          "Größe &lt;5&gt; &amp; &quot;Preis&quot; &#39;s &nbsp;x &nbsp;€日本",
          "href=\"http://example.org/?a=1&amp;b=&quot;2&quot;\"", "<li value=\"5\"",
          "colspan=\"2\"", ">breit<", ">innen<", "page-break-before:always", "<hr",
          "src=\"img1.png\"", "alt=\"Logo\"", "&nbsp;</p>"})
      EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    // The nested table lies inside the outer one's last cell; the lists nest too.
    EXPECT_LT(page.find("<table"), page.find(">innen<"));
    // The second <table> opening, the inner one, must come before the inner cell's text.
    EXPECT_EQ(page.find("<table", page.find("<table") + 1) < page.find(">innen<"), true);
    const std::size_t ol = page.find("<ol"), ul = page.find("<ul");
    EXPECT_LT(ol, ul);
    EXPECT_LT(ul, page.find("</ul>"));
    EXPECT_LT(page.find("</ul>"), page.find(">zwei<"));
    EXPECT_LT(page.find(">zwei<"), page.find("</ol>"));
    // The deeper list stands inside the item before it.
    const std::size_t eins = page.find(">eins<");
    // No </li> may appear between "eins" and the <ul>, so the bullet list sits inside the open
    // numbered item.
    EXPECT_EQ(page.substr(eins, ul - eins).find("</li>"), std::string::npos);
    // The bullet item and its list close, then the numbered item closes, and only then does the
    // next item open.
    EXPECT_LT(page.find("</li>\n</ul>\n</li>\n<li"), page.find(">zwei<"));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].FileName, "img1.png");
    EXPECT_EQ(pictures[0].Bytes, RedPng());
    if (css) {
      EXPECT_NE(page.find(".rvts1 { "), std::string::npos);
      EXPECT_NE(page.find("font-weight:bold;"), std::string::npos);
      EXPECT_NE(page.find("color:#ff0000"), std::string::npos);
      EXPECT_NE(page.find("class=\"rvps1\""), std::string::npos);
      EXPECT_EQ(page.find("<font"), std::string::npos);
    } else {
      // Without CSS, the font, size and colour go into a font tag around a b tag, and paragraph
      // layout goes into attributes and inline style.
      EXPECT_NE(page.find("<font face=\"Arial\" size=\"2\" color=\"#ff0000\"><b>fett</b></font>"),
                std::string::npos);
      EXPECT_NE(page.find("align=\"center\""), std::string::npos);
      EXPECT_NE(page.find("margin-left:30px"), std::string::npos);
      EXPECT_EQ(page.find("class="), std::string::npos);
    }
  }
}

TEST(RVHtmlExport, PictureFilesAreNamedByTheFormatOfTheirBytes) {
  TRVDocument doc;
  // The class says JPEG but the bytes are PNG. The file name follows the bytes, and the bytes are
  // written unchanged.
  doc.AddPictureEx("", {"TJPEGImage", RedPng(), 0, 0}, 0);
  std::vector<TRVHtmlPicture> pictures;
  Page(doc, true, {}, &pictures);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].FileName, "img1.png");
  EXPECT_EQ(pictures[0].Bytes, RedPng());
}

TEST(RVHtmlExport, SaveOptionsChooseWhereTheLookGoes) {
  TRVDocument doc;
  FillLetter(doc);
  const std::string attributes = Page(doc, true);
  EXPECT_NE(attributes.find("colspan=\"2\""), std::string::npos);
  // By default, table borders are written as attributes. rvsoForceNonTextCSS moves them into a
  // style attribute, and rvsoInlineCSS drops the style block and classes and puts every style
  // inline.
  EXPECT_NE(attributes.find("<table border="), std::string::npos);
  const std::string forced = Page(doc, true, TRVSaveOptions{rvsoForceNonTextCSS});
  EXPECT_EQ(forced.find("<table border="), std::string::npos);
  EXPECT_NE(forced.find("<table style=\"border-collapse:separate;"), std::string::npos);
  const std::string inlined = Page(doc, true, TRVSaveOptions{rvsoInlineCSS});
  EXPECT_EQ(inlined.find("<style"), std::string::npos);
  EXPECT_EQ(inlined.find("class="), std::string::npos);
  EXPECT_NE(inlined.find("<span style=\"font-family:'Arial';font-size:10pt;font-weight:bold;"),
            std::string::npos);
}

TEST(RVHtmlExport, LinkTargetsPassThroughTheLinkWriter) {
  TRVDocument doc;
  TFontInfo link;
  link.Jump = true;
  const int l = doc.Style()->FindOrAddTextStyle(link);
  doc.AddNL("a", l, 0, "first");
  doc.AddNL("b", l, 0, "second");
  doc.AddNL("c", l, 0, "dropped");
  TRVHtmlSaveParams params;
  std::vector<int> ids;
  // The callback gets a running link id and the item's tag as its target. It may rewrite the
  // target or add extra attributes; an empty target drops the link.
  params.WriteHyperlink = [&](int id, TCustomRVData& data, int itemNo, AnsiString& target,
                              AnsiString& extras) {
    ids.push_back(id);
    EXPECT_EQ(target, data.GetItemTag(itemNo));
    if (target == "second") extras = "target=\"_blank\"><script>";
    target = target == "dropped" ? AnsiString() : "mailto:" + target;
  };
  const std::string page = SaveHTMLToString(doc, params);
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
  EXPECT_NE(page.find("<a href=\"mailto:first\">"), std::string::npos);
  // The angle brackets in the extra attributes are removed, so "><script>" ends up as "script"
  // inside the tag.
  EXPECT_NE(page.find("<a href=\"mailto:second\" target=\"_blank\"script>"), std::string::npos);
  EXPECT_EQ(page.find("dropped"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST(RVHtmlExport, ImagePrefixNeverLeavesThePagesFolder) {
  // Backslashes become slashes, and drive letters, leading roots and ".." parts are dropped. In
  // these cases at most the last two path parts remain, so "/abs/dir/deep/img" gives "deep/img".
  struct Case {
    const char* prefix;
    const char* safe;
  } cases[] = {
      {"img", "img"},
      {"brief.files\\img", "brief.files/img"},
      {"brief.files\\", "brief.files/"},
      {"..\\..\\etc\\passwd", "etc/passwd"},
      {"C:\\temp\\x", "temp/x"},
      {"/abs/dir/deep/img", "deep/img"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SafeImagePrefix(c.prefix), c.safe) << c.prefix;
}

TEST(RVHtmlExport, SaveWritesPicturesBesideThePageWithoutOverwritingOthers) {
  const TestFolder dir;
  const std::string root = dir.Native();
  const QString folder = QString::fromStdString(root);
  TRVDocument doc;
  doc.AddPictureEx("", {"TPngImage", RedPng(), 0, 0}, 0);
  const QImage bmp(4, 4, QImage::Format_RGB32);
  QByteArray bmpBytes;
  {
    QBuffer buffer(&bmpBytes);
    buffer.open(QIODevice::WriteOnly);
    bmp.save(&buffer, "BMP");
  }
  doc.AddPictureEx("", {"TBitmap", bmpBytes, 0, 0}, 0);
  // An img1.png already exists, so without rvsoOverrideImages the two pictures are numbered on to
  // img2 and img3 and the old file keeps "keep".
  dir.Write("brief.files/img1.png", "keep");
  TRVHtmlSaveParams params;
  params.ImagePrefix = "brief.files\\img";
  const AnsiString page = FromNativePath(root + "/brief.html");
  ASSERT_TRUE(SaveHTML(doc, page, params));
  QFile kept(folder + "/brief.files/img1.png");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep");
  QFile html(folder + "/brief.html");
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  const QByteArray text = html.readAll();
  EXPECT_TRUE(text.contains("src=\"brief.files/img2.png\"")) << text.constData();
  EXPECT_TRUE(text.contains("src=\"brief.files/img3.png\"")) << text.constData();
  // The bitmap goes out as PNG, which every browser shows.
  EXPECT_FALSE(QImage(folder + "/brief.files/img3.png", "PNG").isNull());
  // img2 is the 3 x 2 PNG; img3 is the bitmap, converted to PNG.
  EXPECT_EQ(QImage(folder + "/brief.files/img2.png").size(), QSize(3, 2));

  params.Options.Include(rvsoOverrideImages);
  // With rvsoOverrideImages, numbering starts again at img1 and the existing file is overwritten
  // with the first picture.
  ASSERT_TRUE(SaveHTML(doc, page, params));
  kept.close();
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), RedPng());

  // A page that cannot be written reports it.
  EXPECT_FALSE(SaveHTML(doc, FromNativePath(root + "/missing/folder/x.html"), params));
}

TEST(RVHtmlExport, PictureNamesThatDifferOnlyInCaseAreTheSameFile) {
  const TestFolder dir;
  const std::string root = dir.Native();
  const QString folder = QString::fromStdString(root);
  TRVDocument doc;
  for (int i = 0; i < 3; ++i)
    doc.AddPictureEx("", {"TPngImage", RedPng(), 0, 0}, 0);
  // The existing folder and file use different case, so "brief.files\img" reuses Brief.Files and
  // the pictures skip number 2, giving img1, img3 and img4.
  dir.Write("Brief.Files/IMG2.PNG", "keep");
  TRVHtmlSaveParams params;
  params.ImagePrefix = "brief.files\\img";
  const AnsiString page = FromNativePath(root + "/brief.html");
  ASSERT_TRUE(SaveHTML(doc, page, params));
  const QDir pictures(folder + "/Brief.Files");
  EXPECT_EQ(pictures.entryList(QDir::Files, QDir::Name),
            QStringList({"IMG2.PNG", "img1.png", "img3.png", "img4.png"}));
  QFile kept(pictures.filePath("IMG2.PNG"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep");
  kept.close();
  // Overwriting takes the file that is there under the other case.
  params.Options.Include(rvsoOverrideImages);
  ASSERT_TRUE(SaveHTML(doc, page, params));
  // The listing does not change: the second save writes into IMG2.PNG under its existing case
  // rather than adding img2.png, and img4.png remains from the first save.
  EXPECT_EQ(pictures.entryList(QDir::Files, QDir::Name),
            QStringList({"IMG2.PNG", "img1.png", "img3.png", "img4.png"}));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), RedPng());
}

} // namespace
