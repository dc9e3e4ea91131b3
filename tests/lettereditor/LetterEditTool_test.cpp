// The developer tool letteredit from the command line: opening, driving, dumping and saving.
#include "platform/richtext/RVDocument.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "tests/support/TestFolder.h"
#include "tests/shared/ChildProcess.h"

#include <gtest/gtest.h>

namespace {

// Runs the built letteredit binary from RP_BIN_DIR with the offscreen Qt platform, so no display
// is needed.
class LetterEditToolTest : public testing::Test {
protected:
  ChildRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::string(RP_BIN_DIR) + "/letteredit");
    ChildOptions options;
    options.Environment = {"QT_QPA_PLATFORM=offscreen"};
    return RunChild(arguments, options);
  }
  std::string Path(const std::string& name) const { return dir.Native() + "/" + name; }
  // A letter in our format: a plain and a bold run, a second paragraph, a bulleted paragraph.
  std::string Letter() const {
    TRVDocument doc;
    TFontInfo bold;
    bold.Style.Include(fsBold);
    // The new bold style gets index 1 after the default style 0, which is why the dump shows "Frau
    // Muster" with style=1.
    const int b = doc.Style()->AddTextStyle(bold);
    const int list = doc.Style()->AddListStyle(TRVStyle::MakeList(false));
    doc.AddNL("Sehr geehrte ", 0, 0);
    // With -1 as the paragraph argument the run continues the current paragraph, so the dump shows
    // no para= for item 1.
    doc.AddNL("Frau Muster", b, -1);
    doc.AddNL("Zweiter Absatz", 0, 0);
    doc.AddNL("Punkt", 0, 0);
    // The marker is inserted in front of "Punkt", so the dump lists it as item 3 and moves "Punkt"
    // to item 4.
    doc.SetListMarker(doc.ItemCount() - 1, list, 0);
    const std::string path = Path("brief.rvf");
    if (!doc.SaveRVF(FromNativePath(path))) ADD_FAILURE() << "fixture not written";
    return path;
  }
  TestFolder dir;
};

} // namespace

TEST_F(LetterEditToolTest, DumpShowsItemsAndStyles) {
  const ChildRun run = Run({"--dump", Letter()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("items:\n  0 text style=0 para=0 text=\"Sehr geehrte \"\n"
                         "  1 text style=1 text=\"Frau Muster\"\n"
                         "  2 text style=0 para=0 text=\"Zweiter Absatz\"\n"
                         "  3 listmarker para=0 list=0 level=0 start=-1 marker=\"\xE2\x80\xA2\"\n"
                         "  4 text style=0 text=\"Punkt\"\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("text styles:\n  0 font="), std::string::npos);
  EXPECT_NE(run.Out.find("style=bold"), std::string::npos);
  // The list made by MakeList(false) is dumped with nine levels.
  EXPECT_NE(run.Out.find("list styles:\n  0 levels=9"), std::string::npos);
}

TEST_F(LetterEditToolTest, DumpShowsListMarkersAndParagraphLooks) {
  TRVDocument doc;
  // MakeList(true) gives a numbered list, so the markers are expected as "1.", "2." and "3.".
  const int list = doc.Style()->AddListStyle(TRVStyle::MakeList(true));
  TParaInfo framed;
  framed.Border.Style = rvbDouble;
  framed.Border.Width = 2;
  framed.Border.BorderOffsets = {3, 1, 3, 1};
  framed.Background.Color = clYellow;
  framed.Background.BorderOffsets = {4, 4, 4, 4};
  framed.BiDiMode = rvbdRightToLeft;
  const int para = doc.Style()->AddParaStyle(framed);
  for (const char* text : {"eins", "zwei"}) {
    doc.AddNL(text, 0, 0);
    doc.SetListMarker(doc.ItemCount() - 1, list, 0);
  }
  // A paragraph with a border, a background and right-to-left direction, placed between list
  // items. The third item must still number as 3.
  doc.AddNL("umrandet", 0, para);
  doc.AddNL("drei", 0, 0);
  doc.SetListMarker(doc.ItemCount() - 1, list, 0);
  const std::string path = Path("liste.rvf");
  ASSERT_TRUE(doc.SaveRVF(FromNativePath(path)));
  const ChildRun run = Run({"--dump", path});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // The numbering goes on past the framed paragraph.
  for (const char* marker : {"marker=\"1.\"", "marker=\"2.\"", "marker=\"3.\""})
    EXPECT_NE(run.Out.find(marker), std::string::npos) << marker << "\n" << run.Out;
  // rvbdRightToLeft appears in the dump as bidi=2.
  EXPECT_NE(run.Out.find("bidi=2 options=0 border=2/2/1/"), std::string::npos) << run.Out;
  // The border's offsets print as "offsets" and the background's offsets as "padding".
  EXPECT_NE(run.Out.find("offsets=3,1,3,1 padding=4,4,4,4"), std::string::npos) << run.Out;
}

// The .txt target gets plain text. Runs of one paragraph are joined and paragraphs end in CRLF:
// "Sehr geehrte " (13) + "Frau Muster" (11) + "\r\n" (2) + "Z" makes the 27 characters compared.
// The .rvf copy keeps style indexes, so the bold run still shows as style 1.
TEST_F(LetterEditToolTest, SaveAsWritesTheFormatOfTheExtension) {
  const std::string letter = Letter();
  ChildRun run = Run({"--save-as", Path("brief.txt"), letter});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(dir.Read("brief.txt").substr(0, 27), "Sehr geehrte Frau Muster\r\nZ");
  run = Run({"--save-as", Path("kopie.rvf"), letter});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  run = Run({"--dump", Path("kopie.rvf")});
  EXPECT_NE(run.Out.find("1 text style=1 text=\"Frau Muster\""), std::string::npos) << run.Out;
}

// A rules line names the form and then semicolon-separated actions. Ctrl+b between the two typed
// texts puts " Welt" into a new bold style 1, dumped as Arial size 10.
TEST_F(LetterEditToolTest, RulesTypeAtTheCaretAndPressKeys) {
  dir.Write("rules.txt", "TLetterEditForm: set Editor=Hallo; key Ctrl+b; set Editor= Welt; "
                         "result 1\n");
  const ChildRun run = Run({"--drive", Path("rules.txt"), "--dump"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("0 text style=0 para=0 text=\"Hallo\"\n  1 text style=1 text=\" Welt\""),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("  1 font=\"Arial\" size=10 style=bold "), std::string::npos) << run.Out;
}

// The cases expect exit code 1 for a file that cannot be read (unknown version 99, missing file)
// and exit code 2 for bad arguments or a missing rules file.
TEST_F(LetterEditToolTest, BadInputIsReportedNotCrashed) {
  dir.Write("kaputt.rvf", "{\"format\": \"rvf-document\", \"version\": 99}");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  };
  const Case cases[] = {
      {{"--dump", Path("kaputt.rvf")}, 1}, {{"--dump", Path("fehlt.rvf")}, 1},
      {{"--toolbar", "x", "--dump"}, 2},   {{"--bogus"}, 2},
      {{"--drive", Path("fehlt.txt")}, 2},
  };
  for (const Case& c : cases) {
    const ChildRun run = Run(c.arguments);
    EXPECT_EQ(run.ExitCode, c.exitCode) << c.arguments[0] << ": " << run.Err;
  }
}

// "habben" occurs twice but must be printed once. "Liefer" and "terminn" sit in different styles
// but form the one word "Lieferterminn". Trailing punctuation such as the comma after "Mustr" is
// not part of a word.
TEST_F(LetterEditToolTest, SpellPrintsEachMisspeltWordOnceInDocumentOrder) {
  TRVDocument doc;
  TFontInfo bold;
  bold.Style.Include(fsBold);
  const int b = doc.Style()->AddTextStyle(bold);
  // Utf8ToAnsi turns the UTF-8 literals into the document's single-byte text, which matters for
  // the umlauts in "Grüße".
  doc.AddNL(Utf8ToAnsi("Sehr geehrte Frau Mustr,"), 0, 0);
  doc.AddNL(Utf8ToAnsi("wir habben Ihre Bestelung erhalten; "), 0, 0);
  // A word split over two styles is one word.
  doc.AddNL("Liefer", b, -1);
  doc.AddNL("terminn", 0, -1);
  doc.AddNL(Utf8ToAnsi("Grüße, wir habben"), 0, 0);
  const std::string path = Path("fehler.rvf");
  ASSERT_TRUE(doc.SaveRVF(FromNativePath(path)));
  const ChildRun run = Run({"--spell", path});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "Mustr\nhabben\nBestelung\nLieferterminn\n");
}
