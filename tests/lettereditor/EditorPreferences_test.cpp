/*
 * Checks the letter editor's preference reads against a UserMode.INI file in a scratch folder. A
 * key that is missing is written with its default into the [MODE] section, in the order the reads
 * happen. A stored value is returned as read, limited in the returned copy only. The prefix
 * argument goes in front of every key. The fixture sets the host folder to the scratch folder
 * before each test and clears it afterwards.
 */
#include "lettereditor/EditorPreferences.h"

#include "platform/rtl/Files.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

class EditorPreferencesTest : public testing::Test {
protected:
  // The preference reads find UserMode.INI through the host folder, so it must point at the
  // scratch folder before any read.
  void SetUp() override { SetHostFolder(dir.System()); }
  void TearDown() override { SetHostFolder(""); }
  TestFolder dir;
};

} // namespace

// Each read on an empty folder appends its own key. The two dimension keys come first, then
// Sharpen=1, Borderless=0 and DefaultColWidth=300, in the order of the calls.
TEST_F(EditorPreferencesTest, FirstReadsWriteTheDefaultsIntoANewFile) {
  TPictureDim dim;
  ReadPictureDim("", 300, 300, dim);
  EXPECT_EQ(dim.X, 300);
  EXPECT_EQ(dim.Y, 300);
  EXPECT_EQ(dir.Read("UserMode.INI"), "[MODE]\r\n"
                                      "TSetupDlg.LetterEditor.Pictures.Dim.X=300\r\n"
                                      "TSetupDlg.LetterEditor.Pictures.Dim.Y=300\r\n");
  EXPECT_TRUE(ReadPicturesSharpen(""));
  EXPECT_FALSE(ReadTablesBorderless(""));
  EXPECT_EQ(ReadTableDefaultColWidth(""), 300);
  EXPECT_EQ(dir.Read("UserMode.INI"), "[MODE]\r\n"
                                      "TSetupDlg.LetterEditor.Pictures.Dim.X=300\r\n"
                                      "TSetupDlg.LetterEditor.Pictures.Dim.Y=300\r\n"
                                      "TSetupDlg.LetterEditor.Pictures.Sharpen=1\r\n"
                                      "TSetupDlg.LetterEditor.Tables.Borderless=0\r\n"
                                      "TSetupDlg.LetterEditor.Tables.DefaultColWidth=300\r\n");
}

// Dim.X is limited to 0..1000 and the column width to 50..500 in the returned value only. An
// unreadable number gives the default 300. For example, "-5" gives 0, "2000" gives 1000, "20"
// gives 50 and "900" gives 500.
TEST_F(EditorPreferencesTest, StoredValuesAreReadBackAndLimitedOnlyWhereUsed) {
  struct Case {
    const char* dimX;
    const char* colWidth;
    int usedX;
    int usedWidth;
  };
  const Case cases[] = {
      {"-5", "20", 0, 50},    {"2000", "900", 1000, 500}, {"640", "300", 640, 300},
      {"abc", "x", 300, 300}, {"0", "50", 0, 50},         {"1000", "500", 1000, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dimX);
    const std::string file = std::string("[MODE]\r\nTSetupDlg.LetterEditor.Pictures.Dim.X=") +
                             c.dimX + "\r\nTSetupDlg.LetterEditor.Pictures.Dim.Y=17\r\n" +
                             "TSetupDlg.LetterEditor.Tables.DefaultColWidth=" + c.colWidth +
                             "\r\nTSetupDlg.LetterEditor.Pictures.Sharpen=0\r\n" +
                             "TSetupDlg.LetterEditor.Tables.Borderless=1\r\n";
    dir.Write("UserMode.INI", file);
    TPictureDim dim;
    ReadPictureDim("", 300, 300, dim);
    EXPECT_EQ(dim.X, c.usedX);
    EXPECT_EQ(dim.Y, 17);
    EXPECT_EQ(ReadTableDefaultColWidth(""), c.usedWidth);
    EXPECT_FALSE(ReadPicturesSharpen(""));
    EXPECT_TRUE(ReadTablesBorderless(""));
    // The user's values stay in the file as written.
    EXPECT_EQ(dir.Read("UserMode.INI"), file);
  }
}

// Both keys get the "Other." prefix. The Y default of 2000 is written to the file as given, but
// the value returned is limited to 1000.
TEST_F(EditorPreferencesTest, APrefixGoesInFrontOfEveryKey) {
  TPictureDim dim;
  ReadPictureDim("Other.", 12, 2000, dim);
  EXPECT_EQ(dim.X, 12);
  EXPECT_EQ(dim.Y, 1000);
  EXPECT_EQ(dir.Read("UserMode.INI"), "[MODE]\r\n"
                                      "Other.TSetupDlg.LetterEditor.Pictures.Dim.X=12\r\n"
                                      "Other.TSetupDlg.LetterEditor.Pictures.Dim.Y=2000\r\n");
}
