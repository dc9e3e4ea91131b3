// The setup dialog's help document: what it tells, which kinds of items it shows, and that an
// editor shows it.
#include "tools/support/HelpDocument.h"

#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <set>

namespace {

// Each test gets a fresh editor pane on a shown form, filled by BuildHelpDocument, with its own
// style sheet whose text, paragraph and list styles the tests read back.
class HelpTest : public ::testing::Test {
protected:
  // The style sheet is attached before the build, because the tests later read style counts and
  // properties from `style`. Format runs after the build so that sizes such as DocumentHeight are
  // known when the tests read them.
  void SetUp() override {
    form.SetBounds(0, 0, 620, 420);
    pane = new TRVEdit(&form);
    pane->SetParent(&form);
    pane->SetBounds(0, 0, 600, 400);
    pane->SetStyle(&style);
    BuildHelpDocument(pane->RVData());
    pane->Format();
    form.Show();
  }
  void TearDown() override { form.Hide(); }

  // Declared first, so the services are installed before the form is constructed, as members
  // initialise in declaration order.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRVStyle style;
  TRVEdit* pane = nullptr;
};

} // namespace

TEST_F(HelpTest, TellsTheScriptsNamesInTextStylesListsATableAndAPicture) {
  const QString text = pane->TextDocument()->toPlainText();
  for (const char* needle :
       {"Rasterpreis-Funktionen", "Direktiven", "Variablen und Ausgaben", "Beispiel", "Stock",
        "a_stock", "PartOrderNumber", "OutPut", "GetCellProtect", "c_partordernumber",
        "XLSResultWidth", "XLSResultHeigth", "XLSResultStock", "XLSResultPrice",
        "{xlsfile://Fenster.xls}", "{file://", "{$DEFINE SETUPSTEPPRICEINDLL}", "Höhe",
        "if XLS(ls.Values['MB'], ls.Values['MH'],"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(needle))) << needle;

  // Every text item (style number zero or above) is folded to 0, while negative kinds keep their
  // number. Style 4 and style 0 both give 0; a picture stays rvsPicture.
  std::set<int> kinds;
  int monospaced = 0;
  for (int i = 0; i < pane->ItemCount(); ++i) {
    const int kind = pane->GetItemStyle(i);
    kinds.insert(kind < 0 ? kind : 0);
    // Counts the text items set in Courier New, the face the script lines use.
    if (kind >= 0 && style.TextStyles(kind).FontName == "Courier New") ++monospaced;
  }
  for (int kind : {0, rvsPicture, rvsTable, rvsBreak, rvsListMarker})
    EXPECT_TRUE(kinds.count(kind)) << kind;
  EXPECT_GT(monospaced, 10);
  EXPECT_GE(style.TextStyleCount(), 6);
  EXPECT_GE(style.ListStyleCount(), 1);
}

TEST_F(HelpTest, ShowsInTheNarrowPaneWithoutLinksAndWithUnbrokenScriptLines) {
  EXPECT_GT(pane->DocumentHeight(), pane->ClientHeight());
  TBitmap shot;
  GrabWindow(pane, shot);
  // The heading is drawn in navy near the top.
  int navy = 0;
  // Looks for navy in the top-left 400×40 pixels; more than 20 are required so a few stray pixels
  // cannot pass.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 400; ++x)
      navy += shot.PixelRGB(x, y) == 0x000080 ? 1 : 0;
  EXPECT_GT(navy, 20);

  // No link the help pane could not follow: nothing in the document is a jump.
  std::vector<int> jumps;
  // Every jump the pane fires is recorded, so a click that fired one would leave `jumps`
  // non-empty.
  pane->OnJump = TJumpEvent(nullptr, [&](TObject*, int id) { jumps.push_back(id); });
  for (int i = 0; i < pane->ItemCount(); ++i) {
    const int kind = pane->GetItemStyle(i);
    if (kind >= 0) {
      EXPECT_FALSE(style.TextStyles(kind).Jump) << pane->GetItemText(i);
    }
  }
  const int at = pane->TextDocument()->toPlainText().indexOf(QStringLiteral("Beispiel"));
  // The click goes two characters into "Beispiel", inside the word rather than on its edge.
  const TRect r = pane->PositionRect(at + 2);
  ui_input::Click(pane, r.Left, (r.Top + r.Bottom) / 2);
  EXPECT_TRUE(jumps.empty());

  // Script lines never break; in the setup dialog's pane (the editor's width) they also fit, so
  // the pane needs no sideways scrolling.
  int scriptLines = 0;
  for (int i = 0; i < pane->ItemCount(); ++i) {
    const int kind = pane->GetItemStyle(i);
    // Only paragraph-starting Courier New text items count, and then only when their paragraph
    // style carries rvpaoNoWrap.
    if (kind < 0 || style.TextStyles(kind).FontName != "Courier New" || !pane->IsParaStart(i))
      continue;
    if (!style.ParaStyles(pane->GetItemPara(i)).Options.Contains(rvpaoNoWrap)) continue;
    ++scriptLines;
  }
  EXPECT_GT(scriptLines, 20);
  // The pane is shrunk to the given size and laid out again; the document's width must then still
  // fit the client width.
  pane->SetBounds(0, 0, 418, 205);
  pane->Format();
  EXPECT_LE(pane->DocumentWidth(), pane->ClientWidth());
}

namespace {

// The items as style number, text, paragraph start and tag, the tables' cells included.
std::vector<std::string> ItemList(const TCustomRVData& data) {
  // Table cells are walked recursively, and each nesting level adds two leading spaces. A cell's
  // "0|A1|P|" line becomes "  0|A1|P|". Cells that return null are skipped.
  std::vector<std::string> items;
  for (int i = 0; i < data.ItemCount(); ++i) {
    items.push_back(std::to_string(data.GetItemStyle(i)) + "|" + data.GetItemText(i) + "|" +
                    (data.IsParaStart(i) ? "P" : "") + "|" + data.GetItemTag(i));
    if (TRVTableItemInfo* table = data.GetTable(i))
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->Cells(r, c))
            for (const std::string& item : ItemList(*cell))
              items.push_back("  " + item);
  }
  return items;
}

} // namespace

TEST_F(HelpTest, TheFileBesideThePluginLoadsAsBuilt) {
  // The file is looked for in the directory RP_LIB_DIR names. It is compared with the freshly
  // built pane by items, text style count, plain text and laid-out height, so any drift between
  // build and file shows.
  const AnsiString file = FromNativePath(RP_LIB_DIR "/Rasterpreise.rvf");
  ASSERT_TRUE(FileExists(file)) << "the build writes the help document";
  TRVStyle loadedStyle;
  auto* loaded = new TRVEdit(&form);
  loaded->SetParent(&form);
  loaded->SetBounds(0, 0, 600, 400);
  loaded->SetStyle(&loadedStyle);
  ASSERT_TRUE(loaded->LoadRVF(file)) << loaded->RVData().LastError();
  EXPECT_EQ(ItemList(loaded->RVData()), ItemList(pane->RVData()));
  EXPECT_EQ(loadedStyle.TextStyleCount(), style.TextStyleCount());
  EXPECT_EQ(loaded->TextDocument()->toPlainText(), pane->TextDocument()->toPlainText());
  EXPECT_EQ(loaded->DocumentHeight(), pane->DocumentHeight());
}
