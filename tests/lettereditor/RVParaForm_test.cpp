// The paragraph form and the list gallery driven with real keys and clicks: undetermined values
// stay out of the mask, number boxes keep to the document format's ranges, the gallery reports
// the list it shows as chosen.
#include "platform/rvpack/RVListGalleryForm.h"
#include "platform/rvpack/RVParaForm.h"

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/lettereditor/support/PackFormFixture.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

namespace {

using ParaFormTest = PackFormFixture;

} // namespace

// Both comma and dot work as the decimal sign and the result is in percent. "1,255" is 125.5 and
// gives 126. Text without a number, or a lone ",", gives -1. 0 rises to 1 and 999999 falls to
// 10000.
TEST_F(ParaFormTest, LineSpacingMultiplesTable) {
  const std::pair<const char*, int> cases[] = {{"1,5", 150}, {"1.15", 115},     {"2", 200},
                                               {"", -1},     {"x", -1},         {",", -1},
                                               {"0", 1},     {"999999", 10000}, {"1,255", 126}};
  for (const auto& [text, percent] : cases)
    EXPECT_EQ(ParseLineSpacingMultiple(text), percent) << text;
}

// With Mask 0, LeftMargin 5 is not shown, the keep-with-next box is grey and Values() gives back
// an empty mask.
TEST_F(ParaFormTest, UndeterminedValuesStayOutAndNumberBoxesKeepToTheirRanges) {
  TfrmRVPara form(nullptr, "Tahoma");
  TRVParaFormValues in;
  in.Mask = 0;
  in.LeftMargin = 5;
  form.SetValues(in);
  EXPECT_EQ(form.seLeftIndent->Text(), "");
  EXPECT_EQ(form.cbKeepWithNext->State(), cbGrayed);
  EXPECT_EQ(form.Values().Mask, 0u);

  form.SetBounds(100, 100, form.Width(), form.Height());
  form.Show();
  QCoreApplication::processEvents();
  struct Case {
    TWinControl* box;
    const char* typed;
    const char* shown;
  };
  // -99 shows as -5 in the left indent box. A negative first indent loses its sign, letters are
  // dropped, and the overlong number falls to 10000.
  const Case cases[] = {{form.seLeftIndent, "-99", "-5"},
                        {form.seSpaceBefore, "a1b", "1"},
                        {form.seSpaceAfter, "123456789012", "10000"},
                        {form.seFirstIndent, "-7", "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Retype(c.box, c.typed);
    EXPECT_EQ(c.box->Text(), c.shown);
  }
  const TRVParaFormValues out = form.Values();
  // Only the three boxes whose bits are expected enter the mask. Typing into the first-indent box
  // does not add it.
  EXPECT_EQ(out.Mask, (1u << 1) | (1u << 3) | (1u << 4)) << "no first-line kind chosen yet";
  EXPECT_EQ(out.Para.LeftIndent, -5);
  EXPECT_EQ(out.Para.SpaceAfter, 10000);
  form.Hide();
}

// Choosing a numbered list switches to the numbering tab and ChosenList returns its levels.
TEST_F(ParaFormTest, TheGalleryShowsTheCurrentListAndReportsTheChosenOne) {
  TfrmRVListGallery form(nullptr, "Tahoma");
  const TRVListInfo numbered = GalleryNumberedLists()[2];
  form.ChooseList(&numbered);
  EXPECT_EQ(form.PageControl->ActivePage(), form.tsNumbering);
  TRVListInfo chosen;
  ASSERT_TRUE(form.ChosenList(chosen));
  EXPECT_EQ(chosen.Levels, numbered.Levels);
  form.SetBounds(100, 100, form.Width(), form.Height());
  form.Show();
  QCoreApplication::processEvents();
  TPaintBox* none = form.NumberBoxes[0];
  // The first number box is clicked, after which ChosenList reports no list.
  ui_input::Click(form.tsNumbering, none->Left() + 10, none->Top() + 10);
  EXPECT_FALSE(form.ChosenList(chosen));
  // Typing a start number turns UseStart on, and 123456 is held to RVListMaxStart.
  Retype(form.seStart, "123456");
  EXPECT_TRUE(form.UseStart()) << "typing a start number means starting there";
  EXPECT_EQ(form.StartFrom(), RVListMaxStart);
  form.Hide();
}
