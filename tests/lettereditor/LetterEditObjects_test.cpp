// The whole letter editor (letteredit) typed at with real keys: addresses become links as the
// controller's key handling detects them, page breaks and pictures come in through their
// shortcuts, the item-property form changes the picture, and --dump shows each result.
#include "platform/rtl/Files.h"
#include "tests/shared/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace {

class LetterEditObjectsTest : public testing::Test {
protected:
  ChildRun Drive(const std::string& rules) {
    dir.Write("rules.txt", rules);
    ChildOptions options;
    options.Environment = {"QT_QPA_PLATFORM=offscreen", "HOME=" + dir.Native()};
    return RunChild(
        {std::string(RP_BIN_DIR) + "/letteredit", "--drive", Path("rules.txt"), "--dump"}, options);
  }
  std::string Path(const std::string& name) const { return dir.Native() + "/" + name; }
  static bool Has(const ChildRun& run, const std::string& text) {
    return run.Out.find(text) != std::string::npos;
  }
  TestFolder dir;
};

} // namespace

TEST_F(LetterEditObjectsTest, TypedAddressesBecomeLinksAndTypingGoesOnPlain) {
  const ChildRun run =
      Drive("TLetterEditForm: set Editor=siehe www.beispiel.de, und; key Return; "
            "set Editor=(post@firma.de); key Return; set Editor=http://a.de; key Space; "
            "key Back; set Editor= weiter; result 1\n");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // The comma and the parentheses stay outside the links.
  EXPECT_TRUE(Has(run, "  0 text style=0 para=0 text=\"siehe \"\n"
                       "  1 text style=1 text=\"www.beispiel.de\" tag=\"www.beispiel.de\"\n"
                       "  2 text style=0 text=\", und\"\n"))
      << run.Out;
  EXPECT_TRUE(Has(run,
                  "  3 text style=0 para=0 text=\"(\"\n  4 text style=1 text=\"post@firma.de\" "
                  "tag=\"mailto:post@firma.de\"\n  5 text style=0 text=\")\"\n"))
      << run.Out;
  // Back at the end of a link, typing goes on in the link style's next style.
  EXPECT_TRUE(Has(run, "  6 text style=1 para=0 text=\"http://a.de\" tag=\"http://a.de\"\n"
                       "  7 text style=0 text=\" weiter\"\n"))
      << run.Out;
  // One link style, found again each time, whose next style is the plain one.
  EXPECT_TRUE(Has(run, "  1 font=") && Has(run, "jump=1 next=0")) << run.Out;
  EXPECT_FALSE(Has(run, "  2 font=")) << run.Out;
}

TEST_F(LetterEditObjectsTest, ShortcutsInsertPageBreaksAndPicturesAndOpenTheirProperties) {
  QImage image(16, 12, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(QString::fromStdString(Path("bild.png")), "PNG"));
  const ChildRun run =
      Drive("TLetterEditForm: set Editor=Oben; key Return; set Editor=Unten; key Ctrl+Return; "
            "key Ctrl+g; key Alt+Return; result 1\n"
            "TDDOpenPictureDialog: set FileName=" +
            Path("bild.png") +
            "; click OK\n"
            "TfrmRVItemProp: expect lblImageInfo~16 x 12; set seSpacing=4; set seWidth=32; "
            "set seHeight=24; click btnOk\n");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(Has(run, "  1 text style=0 para=0 pagebreak text=\"Unten\"\n"
                       "  2 picture class=TPngImage bytes="))
      << run.Out;
  EXPECT_TRUE(Has(run, " size=32x24 valign=0 spacing=4\n")) << run.Out;
}
