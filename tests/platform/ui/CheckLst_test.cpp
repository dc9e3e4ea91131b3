// The check list box: marks stepped by mouse and space, kept with their lines, and painted.
#include "platform/ui/CheckLst.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

// The box is 104 high and holds four lines. The OnClickCheck handler also checks that the sender
// is the list, and clickChecks counts every report.
class CheckListTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 300, 300);
    list = new TCheckListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 150, 104);
    for (const char* line : {"Glas", "Holz", "Metall", "Stein"})
      list->Items()->Add(line);
    list->OnClickCheck = TNotifyEvent(nullptr, [this](TObject* sender) {
      EXPECT_EQ(sender, list);
      ++clickChecks;
    });
    form.Show();
  }
  void TearDown() override { form.Hide(); }
  // Gives the vertical middle of a row in list client coordinates, where a click is sure to land
  // on that row.
  int RowMiddle(int index) { return list->ItemRect(index).Top + list->ItemHeight() / 2; }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TCheckListBox* list = nullptr;
  int clickChecks = 0;
};

// The steps run in order on the same list, so each step starts from the state the previous one
// left. x = 6 lands on the check box and x = 60 on the text. With grey allowed, the mark cycles
// checked, unchecked, grey, checked.
TEST_F(CheckListTest, MouseOnTheBoxAndSpaceStepTheMark) {
  struct Step {
    const char* what;
    bool allowGrayed;
    int x; // client x of the click; -1: space on the selected line
    int row;
    TCheckBoxState expected;
    int checksFired;
  };
  const Step steps[] = {
      {"click on the box checks", false, 6, 1, cbChecked, 1},
      {"click on the box again unchecks", false, 6, 1, cbUnchecked, 1},
      {"click on the text only selects", false, 60, 2, cbUnchecked, 0},
      {"space checks the selected line", false, -1, 2, cbChecked, 1},
      {"space with grey allowed: checked to unchecked", true, -1, 2, cbUnchecked, 1},
      {"then unchecked to grey", true, -1, 2, cbGrayed, 1},
      {"then grey to checked", true, 6, 2, cbChecked, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    list->SetAllowGrayed(s.allowGrayed);
    // Snapshotting the count means each step is checked for its own reports only.
    const int before = clickChecks;
    if (s.x >= 0) {
      ui_input::Click(list, s.x, RowMiddle(s.row));
      EXPECT_EQ(list->ItemIndex(), s.row);
      EXPECT_TRUE(list->Focused());
    } else {
      ui_input::Key(list, VK_SPACE);
    }
    EXPECT_EQ(list->State(s.row), s.expected);
    EXPECT_EQ(list->Checked(s.row), s.expected == cbChecked);
    EXPECT_EQ(clickChecks - before, s.checksFired);
  }
  // A disabled line neither steps nor reports.
  list->SetItemEnabled(3, false);
  ui_input::Click(list, 6, RowMiddle(3));
  ui_input::Key(list, VK_SPACE);
  EXPECT_EQ(list->State(3), cbUnchecked);
  EXPECT_EQ(clickChecks, 6);
}

// The marks move with their strings. After the insert at 0, Holz moves to 2 (checked), Metall to 3
// (disabled) and Stein to 4 (grey). Deleting Holz shifts Metall to 2 and Stein to 3, and
// exchanging those two puts grey, enabled Stein at 2.
TEST_F(CheckListTest, MarksStayWithTheirLines) {
  list->SetChecked(1, true);
  list->SetState(3, cbGrayed);
  list->SetItemEnabled(2, false);
  list->Items()->Insert(0, "Papier");
  EXPECT_FALSE(list->Checked(0));
  EXPECT_TRUE(list->Checked(2));
  EXPECT_FALSE(list->ItemEnabled(3));
  EXPECT_EQ(list->State(4), cbGrayed);
  list->Items()->Delete(2); // Holz
  EXPECT_FALSE(list->Checked(1));
  EXPECT_FALSE(list->ItemEnabled(2));
  list->Items()->Exchange(2, 3);
  EXPECT_EQ(list->Items()->Strings(2), "Stein");
  EXPECT_EQ(list->State(2), cbGrayed);
  EXPECT_TRUE(list->ItemEnabled(2));
  EXPECT_FALSE(list->ItemEnabled(3));
  list->Items()->Add("Ton");
  EXPECT_EQ(list->State(4), cbUnchecked);
  // After Clear, the newly added line gets the default mark: unchecked and enabled.
  list->Items()->Clear();
  list->Items()->Add("neu");
  EXPECT_EQ(list->State(0), cbUnchecked);
  EXPECT_TRUE(list->ItemEnabled(0));
  // Lines that do not exist have no mark to read or write.
  EXPECT_THROW(list->Checked(1), EListError);
  EXPECT_THROW(list->SetChecked(-1, true), EListError);
  EXPECT_THROW(list->SetItemEnabled(5, false), EListError);
}

// Row 0 is checked, row 1 is grey and row 2 is unchecked. The same point inside each box shows the
// window-text colour, the button-shadow colour and the plain window colour.
TEST_F(CheckListTest, PaintsTheBoxesBeforeTheLines) {
  list->SetChecked(0, true);
  list->SetState(1, cbGrayed);
  TBitmap picture;
  GrabWindow(list, picture);
  // Window coordinates: the 2-pixel frame, then the box 1 pixel into the line.
  const int frame = 2;
  // Shifts client coordinates by the frame to get window coordinates, and masks the colour to 24
  // bits so it compares with ColorToRGB.
  auto pixel = [&](int x, int y) {
    return static_cast<std::uint32_t>(picture.Canvas()->Pixels(x + frame, y + frame)) & 0xFFFFFF;
  };
  // The box is 13 pixels high and centred in its row.
  auto boxTop = [&](int row) { return list->ItemRect(row).Top + (list->ItemHeight() - 13) / 2; };
  // The V's lowest column: three pixels in from the box, dropped by three, three high.
  EXPECT_EQ(pixel(1 + 3 + 3, boxTop(0) + 3 + 4),
            static_cast<std::uint32_t>(ColorToRGB(clWindowText)));
  EXPECT_EQ(pixel(1 + 3 + 3, boxTop(1) + 3 + 4),
            static_cast<std::uint32_t>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(pixel(1 + 3 + 3, boxTop(2) + 3 + 4), static_cast<std::uint32_t>(ColorToRGB(clWindow)));
  // The flat box's frame.
  EXPECT_EQ(pixel(1, boxTop(2)), static_cast<std::uint32_t>(ColorToRGB(clBtnShadow)));
}

} // namespace
