// letteredit --print: a letter printed through the print routine into a PDF file, read back
// with poppler's tools (page count, text, page images).
#include "platform/richtext/RVDocument.h"
#include "platform/rtl/Files.h"
#include "tests/shared/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

class LetterEditPrintTest : public testing::Test {
protected:
  void SetUp() override {
    if (access("/usr/bin/pdftotext", X_OK) != 0 || access("/usr/bin/pdftoppm", X_OK) != 0 ||
        access("/usr/bin/pdfinfo", X_OK) != 0)
      GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm, pdfinfo) are not installed";
  }
  ChildRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::string(RP_BIN_DIR) + "/letteredit");
    ChildOptions options;
    options.Environment = {"QT_QPA_PLATFORM=offscreen"};
    options.TimeLimit = std::chrono::seconds(60);
    return RunChild(arguments, options);
  }
  static ChildRun Tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/" + arguments.front());
    arguments.erase(arguments.begin() + 1);
    return RunChild(arguments);
  }
  std::string Path(const std::string& name) const { return dir.Native() + "/" + name; }
  // A letter of `lines` one-line paragraphs; a hard page break before paragraph `breakAt`
  // (0: none).
  std::string Letter(int lines, int breakAt = 0) const {
    TRVDocument doc;
    for (int i = 1; i <= lines; ++i) {
      doc.AddNL("Zeile " + std::to_string(i), 0, 0);
      if (i == breakAt) doc.SetPageBreaksBeforeItems(doc.ItemCount() - 1, true);
    }
    const std::string path = Path("brief.rvf");
    if (!doc.SaveRVF(FromNativePath(path))) ADD_FAILURE() << "fixture not written";
    return path;
  }
  int PdfPages(const std::string& pdf) {
    const ChildRun info = Tool({"pdfinfo", pdf});
    const std::size_t at = info.Out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.Out.substr(at + 6));
  }
  // The text of page `page`, blanks removed (the tool guesses them); with a band, only the text
  // between those heights (in points from the top).
  std::string PageText(const std::string& pdf, int page, int top = 0, int height = 842) {
    const std::string n = std::to_string(page);
    std::string text = Tool({"pdftotext", "-f", n, "-l", n, "-x", "0", "-y", std::to_string(top),
                             "-W", "595", "-H", std::to_string(height), pdf, "-"})
                           .Out;
    std::erase(text, ' ');
    return text;
  }
  // The page as a grey image at 96 pixels per inch: its rows.
  std::vector<std::string> PageImage(const std::string& pdf, int page) {
    const std::string n = std::to_string(page);
    const std::string stem = Path("page");
    Tool({"pdftoppm", "-r", "96", "-gray", "-f", n, "-l", n, "-singlefile", pdf, stem});
    std::ifstream in(stem + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    std::vector<std::string> rows(static_cast<std::size_t>(std::max(0, height)),
                                  std::string(static_cast<std::size_t>(std::max(0, width)), '\0'));
    for (std::string& row : rows)
      in.read(row.data(), static_cast<std::streamsize>(row.size()));
    return rows;
  }
  // The first and last rows (and leftmost column) with dark pixels; -1 when the page is blank.
  struct Ink {
    int Top = -1, Bottom = -1, Left = -1;
  };
  static Ink InkOf(const std::vector<std::string>& rows) {
    Ink ink;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
      for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x)
        if (static_cast<unsigned char>(
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) < 128) {
          if (ink.Top < 0) ink.Top = y;
          ink.Bottom = y;
          if (ink.Left < 0 || x < ink.Left) ink.Left = x;
        }
    return ink;
  }
  TestFolder dir;
};

TEST_F(LetterEditPrintTest, HeaderAndFooterWithThePageNumberOnPageThree) {
  const std::string pdf = Path("brief.pdf");
  const ChildRun run =
      Run({"--print", pdf, "--header", "- &p -", "--footer", "Seite &p von &P", Letter(130, 100)});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "pages: 3\n");
  ASSERT_EQ(PdfPages(pdf), 3);
  // The header in the top margin, the footer in the bottom one (20 mm are 56.7 points).
  EXPECT_EQ(PageText(pdf, 3, 0, 56), "-3-\n\n\f");
  EXPECT_EQ(PageText(pdf, 3, 786, 56), "Seite3von3\n\n\f");
  EXPECT_EQ(PageText(pdf, 1, 0, 56), "-1-\n\n\f");
  const std::string third = PageText(pdf, 3);
  // The hard page break put paragraph 100 at the top of page 3.
  EXPECT_NE(third.find("Zeile100"), std::string::npos);
  EXPECT_EQ(third.find("Zeile99\n"), std::string::npos);
  EXPECT_NE(PageText(pdf, 2).find("Zeile99\n"), std::string::npos);
}

TEST_F(LetterEditPrintTest, ADocumentWithoutPagesWritesNoFile) {
  const std::string pdf = Path("leer.pdf");
  const ChildRun run = Run({"--print", pdf, Letter(0)});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "pages: 0\n");
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(LetterEditPrintTest, TextKeepsToTheMarginsAndPagesBreakBetweenLines) {
  const std::string pdf = Path("lang.pdf");
  const ChildRun run = Run({"--print", pdf, "--header", "", Letter(100)});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  ASSERT_EQ(run.Out, "pages: 2\n");
  const int margin = static_cast<int>(20 * 96 / 25.4); // the print component's 20 mm
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const std::vector<std::string> rows = PageImage(pdf, page);
    ASSERT_EQ(rows.size(), 1123u); // A4 at 96 pixels per inch
    const Ink ink = InkOf(rows);
    ASSERT_GE(ink.Top, 0);
    EXPECT_GE(ink.Left, margin - 1);
    EXPECT_LE(ink.Left, margin + 3);
    EXPECT_GE(ink.Top, margin - 1);
    EXPECT_LE(ink.Top, margin + 8); // a whole first line at the top: no line cut in two
    EXPECT_LE(ink.Bottom, static_cast<int>(rows.size()) - margin);
  }
  // The soft break falls between two lines: every line is printed once, on one of the pages.
  const std::string all = PageText(pdf, 1) + PageText(pdf, 2);
  for (int i = 1; i <= 100; ++i) {
    const std::string line = "Zeile" + std::to_string(i) + "\n";
    const std::size_t first = all.find(line);
    EXPECT_NE(first, std::string::npos) << line;
    EXPECT_EQ(all.find(line, first + 1), std::string::npos) << line;
  }
}

TEST_F(LetterEditPrintTest, AFileThatCannotBeWrittenFails) {
  const ChildRun run = Run({"--print", Path("kein/Ordner/x.pdf"), Letter(3)});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("cannot print"), std::string::npos) << run.Err;
  EXPECT_EQ(Run({"--print"}).ExitCode, 2);
}

} // namespace
