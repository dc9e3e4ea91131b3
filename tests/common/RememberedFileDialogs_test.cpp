// The remembered file dialogs: real Qt file dialogs answered by driver rules, with the user
// settings file reread between the runs.
#include "common/RememberedFileDialogs.h"

#include "common/uUserMode.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ModalDriver.h"
#include "tests/support/TestFolder.h"
#include "tests/support/DriverFailures.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>

namespace {

// Each test gets a temporary host folder with a.txt and sub/b.csv, so user settings and dialog
// folders point there. TearDown clears the host folder again.
class RememberedFileDialogsTest : public testing::Test {
protected:
  void SetUp() override {
    SetHostFolder(dir.System());
    for (const char* name : {"a.txt", "sub/b.csv"})
      dir.Write(name, "x");
  }
  void TearDown() override { SetHostFolder(""); }

  // The rules are text: one line per dialog expected, in the order they appear, each naming the
  // dialog class followed by its checks and actions. A new call replaces and frees the previous
  // driver. Captured output is discarded unless a test sets its own sink.
  TModalDriver& Drive(const std::string& rules) {
    driver_ = TModalDriver::FromText(rules);
    driver_->CaptureSink = [](const AnsiString&) {};
    driver_->WatchdogMilliseconds = 10000;
    driver_->Install();
    return *driver_;
  }
  TModalDriver& driver() { return *driver_; }
  std::string Failures() const { return DriverFailures(*driver_); }
  std::string NativeOf(const char* name) const { return dir.Native() + "/" + name; }
  AnsiString SystemOf(const char* name) const { return FromNativePath(NativeOf(name)); }
  // -99 as the default tells a missing key from any stored value.
  int Setting(const AnsiString& key) const { return ReadUserInteger(key, -99, "", false); }

  TestFolder dir;

private:
  std::unique_ptr<TModalDriver> driver_;
};

// Description and pattern alternate, separated by '|': filter index 1 is Text (*.txt), index 2 is
// Tabellen (*.csv).
const AnsiString kFilter = "Text|*.txt|Tabellen|*.csv";

// The first run expects the start folder given as the host folder without its last character, and
// filter 1. It then chooses filter 2 and sub/b.csv. The second run must open in sub with filter 2,
// read back from the settings.
TEST_F(RememberedFileDialogsTest, FolderAndFilterAreRememberedAcrossRuns) {
  const std::string sub = FromNativePath(dir.Native() + "/sub").c_str();
  Drive("TDDOpenDialog: expect Folder~" +
        std::string(dir.System().substr(0, dir.System().size() - 1)) +
        "; expect FilterIndex~1; set FilterIndex=2; set FileName=sub/b.csv; click OK\n"
        "TDDOpenDialog: expect Folder~" +
        sub + "; expect FilterIndex~2; click Cancel\n");
  // The chosen file overwrites this starting value. A cancelled run leaves the name empty.
  AnsiString fileName = "alt";
  ASSERT_TRUE(OSOpenSaveFile("Raster", "RasterDir", kFilter, fileName, "", nullptr, nullptr, false,
                             dir.System(), ""))
      << Failures();
  EXPECT_EQ(fileName, SystemOf("sub/b.csv"));
  // What the next run reads comes from the settings file.
  EXPECT_EQ(ReadUserString("OSOpenSaveFile.RasterDir", "", "", false), sub + "\\");
  EXPECT_EQ(Setting("OSOpenSaveFile.Raster.FI"), 2);
  EXPECT_FALSE(OSOpenSaveFile("Raster", "RasterDir", kFilter, fileName, "", nullptr, nullptr, false,
                              dir.System(), ""));
  EXPECT_EQ(fileName, "");
  EXPECT_EQ(Failures(), "");
}

// Only 1 and 2 exist in kFilter, so a stored 5, 0 or -3 shows filter 1.
TEST_F(RememberedFileDialogsTest, StoredFilterIndexOutsideTheFilterCountsAsTheFirst) {
  struct Case {
    int Stored;
    const char* Shown;
  } cases[] = {{2, "2"}, {5, "1"}, {0, "1"}, {-3, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored);
    WriteUserInteger("OSOpenSaveFile.Liste.FI", c.Stored);
    Drive(std::string("TDDOpenDialog: expect FilterIndex~") + c.Shown + "; click Cancel\n");
    AnsiString fileName;
    EXPECT_FALSE(OSOpenSaveFile("Liste", "", kFilter, fileName, "", nullptr, nullptr, false,
                                dir.System(), ""));
    EXPECT_EQ(Failures(), "");
  }
}

TEST_F(RememberedFileDialogsTest, WindowSizeIsStoredAndClamped) {
  // The shown owner is the active form when the dialog opens.
  TForm owner(nullptr);
  owner.Show();
  ASSERT_EQ(Screen()->ActiveForm(), &owner);
  AnsiString fileName;
  // The first run stores the dialog's size under the size key.
  Drive("TDDSaveDialog: set FileName=neu.txt; click OK\n");
  ASSERT_TRUE(OSOpenSaveFile("Brief", "", kFilter, fileName, "", nullptr, nullptr, true,
                             dir.System(), "txt"))
      << Failures();
  EXPECT_EQ(fileName, SystemOf("neu.txt"));
  EXPECT_GT(Setting("OSOpenSaveFile.Brief.SWidth"), 0);
  EXPECT_GT(Setting("OSOpenSaveFile.Brief.SHeigth"), 0);
  // A stored width beyond 1000 is taken as 1000; an empty size key counts as "Default".
  WriteUserInteger("OSOpenSaveFile.Default.SWidth", 1500);
  WriteUserInteger("OSOpenSaveFile.Default.SHeigth", 420);
  Drive("TDDOpenDialog: click Cancel\n");
  EXPECT_FALSE(
      OSOpenSaveFile("", "", kFilter, fileName, "", nullptr, nullptr, false, dir.System(), ""));
  // An empty size key is stored under "Default".
  EXPECT_EQ(CurrentDialogSizeKey(), "Default");
  EXPECT_EQ(Setting("OSOpenSaveFile.Default.SWidth"), 1000);
  EXPECT_EQ(Setting("OSOpenSaveFile.Default.SHeigth"), 420);
  // A stored width of 0 keeps the dialog's own size.
  WriteUserInteger("OSOpenSaveFile.Default.SWidth", 0);
  Drive("TDDSaveDialog: click Cancel\n");
  EXPECT_FALSE(
      OSOpenSaveFile("", "", kFilter, fileName, "", nullptr, nullptr, true, dir.System(), ""));
  EXPECT_EQ(Setting("OSOpenSaveFile.Default.SWidth"), Setting("OSOpenSaveFile.Brief.SWidth"));
  EXPECT_EQ(Setting("OSOpenSaveFile.Default.SHeigth"), Setting("OSOpenSaveFile.Brief.SHeigth"));
  EXPECT_EQ(Failures(), "");
}

// The file with spaces and umlauts widens the name and date columns.
TEST_F(RememberedFileDialogsTest, TheDetailsShowSizeTypeAndDateWhole) {
  dir.Write("Rasterpreise Fenster und Türen 2024.txt", "x");
  int checked = 0;
  Drive("TDDOpenDialog: wait 400; capture; click Cancel\n");
  // The sink runs for every captured line. Only the first one inspects the dialog, and `checked`
  // marks that it has.
  driver().CaptureSink = [&](const AnsiString&) {
    if (checked > 0) return; // the capture's further lines
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    // The folder is read, and its sizes, types and dates filled in, on the model's own thread;
    // the columns follow once they arrive, which takes longer on a busy machine.
    const auto fits = [details] {
      const int count = details->model()->rowCount(details->rootIndex());
      for (int column = 1; column < details->header()->count(); ++column)
        for (int row = 0; row < count; ++row)
          if (details->header()->sectionSize(column) <
              details->sizeHintForIndex(details->model()->index(row, column, details->rootIndex()))
                  .width())
            return false;
      return count > 0;
    };
    QElapsedTimer waited;
    waited.start();
    // Events are processed in 20 ms slices for up to 10 seconds, so the model's results can arrive
    // before the check.
    while (!fits() && waited.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(details->model()->rowCount(details->rootIndex()), 0) << "the folder was read";
    const int rows = details->model()->rowCount(details->rootIndex());
    for (int column = 1; column < details->header()->count(); ++column) {
      for (int row = 0; row < rows; ++row) {
        const QModelIndex cell = details->model()->index(row, column, details->rootIndex());
        EXPECT_GE(details->header()->sectionSize(column), details->sizeHintForIndex(cell).width())
            << column << " " << cell.data().toString().toStdString();
      }
      // With four columns this counts three. a.txt and sub add one each, for the 5 expected below.
      ++checked;
    }
    // What the columns say is German whatever the process's locale: a.txt holds one byte.
    const QAbstractItemModel* model = details->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Größe"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Änderungsdatum"));
    for (int row = 0; row < rows; ++row) {
      const auto text = [&](int column) {
        return model->index(row, column, details->rootIndex()).data().toString();
      };
      if (text(0) == QStringLiteral("a.txt")) {
        EXPECT_EQ(text(1), QStringLiteral("1 Byte"));
        EXPECT_EQ(text(2), QStringLiteral("Textdokument"));
        // The date reads as two-digit day and month, four-digit year, then hours and minutes.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d$)"))
                        .match(text(3))
                        .hasMatch())
            << text(3).toStdString();
        ++checked;
      } else if (text(0) == QStringLiteral("sub")) {
        EXPECT_EQ(text(1), QString());
        EXPECT_EQ(text(2), QStringLiteral("Dateiordner"));
        ++checked;
      }
    }
  };
  AnsiString fileName;
  EXPECT_FALSE(
      OSOpenSaveFile("", "", kFilter, fileName, "", nullptr, nullptr, false, dir.System(), ""));
  EXPECT_EQ(checked, 5);
  EXPECT_EQ(Failures(), "");
}

TEST_F(RememberedFileDialogsTest, SaveAsksBeforeOverwritingAndFillsTheFileList) {
  // Saving onto the existing a.txt asks first. Answering 7, the standard IDNO, returns to the
  // dialog, where Cancel makes the call fail. The open run then selects two files at once.
  Drive("TDDSaveDialog: set FileName=a.txt; click OK; click Cancel\n"
        "MessageBox: expect Text~bereits vorhanden; result 7\n"
        "TDDOpenDialog: set FileName=\"a.txt\" \"sub/b.csv\"; click OK\n");
  AnsiString fileName;
  EXPECT_FALSE(
      OSOpenSaveFile("", "", kFilter, fileName, "", nullptr, nullptr, true, dir.System(), "txt"));
  // The selected names replace the list's earlier entry "alt".
  TStringList files;
  files.Add("alt");
  ASSERT_TRUE(
      OSOpenSaveFile("", "", "Alle|*.*", fileName, "", &files, nullptr, false, dir.System(), ""))
      << Failures();
  ASSERT_EQ(files.Count(), 2);
  EXPECT_EQ(files.Strings(0), SystemOf("a.txt"));
  EXPECT_EQ(files.Strings(1), SystemOf("sub/b.csv"));
  EXPECT_EQ(Failures(), "");
}

// Three 4 x 3 PNGs give the preview label its size text. The picture folder is stored under Bilder
// beforehand. The preview opened by the button is closed with Escape. The multi-selection comes
// back as names each followed by CR LF, and the folder is stored again.
TEST_F(RememberedFileDialogsTest, PicturesAreChosenPreviewedAndTheirFolderStored) {
  TBitmap picture;
  picture.SetSize(4, 3);
  for (const char* name : {"p1.png", "p2.png", "p3.png"})
    ASSERT_TRUE(SaveBitmapToPng(picture, SystemOf(name)));
  WriteUserString("OSOpenSaveFile.Bilder", dir.System());
  Drive("TDDOpenPictureDialog: expect PictureLabel~Grafik:; set FileName=p1.png; "
        "expect PictureLabel~ (4x3); click PreviewButton; "
        "set FileName=\"p1.png\" \"p2.png\" \"p3.png\"; click OK\n"
        "PreviewForm: key Escape\n"
        "TDDOpenPictureDialog: expect FilterIndex~1; set FileName=keins.sff; "
        "expect PictureLabel~Grafik:; click Cancel\n");
  AnsiString result;
  ASSERT_TRUE(OSOpenPicture("Bild", "Bilder", true, result, 1)) << Failures();
  EXPECT_EQ(result, SystemOf("p1.png") + "\r\n" + SystemOf("p2.png") + "\r\n" + SystemOf("p3.png") +
                        "\r\n");
  EXPECT_EQ(ReadUserString("OSOpenSaveFile.Bilder", "", "", false), dir.System());
  // The second run expects filter 1 and an empty size label for a name that is no picture. Its
  // cancel returns false.
  EXPECT_FALSE(OSOpenPicture("Bild", "Bilder", false, result, 2));
  EXPECT_EQ(Failures(), "");
}

} // namespace
