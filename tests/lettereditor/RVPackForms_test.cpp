// The action pack's font and list forms driven with real keys: determined and undetermined
// values, number boxes held to the document format's ranges, the list's codes.
#include "platform/rvpack/RVFontForm.h"
#include "platform/rvpack/RVListForm.h"

#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"
#include "platform/rtl/CodePages.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/lettereditor/support/PackFormFixture.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

namespace {

using PackFormsTest = PackFormFixture;

} // namespace

// The mask marks which fields are determined. Italic is left out, so it shows grey. Bold is in the
// mask and in Style, so it shows checked. Underline is in the mask but not in Style, so it shows
// unchecked. Size is left out, so its box stays empty.
TEST_F(PackFormsTest, UndeterminedValuesStayUndeterminedAndDeterminedOnesComeBack) {
  TfrmRVFont form(nullptr, "Tahoma");
  TRVFontFormValues in;
  in.Mask = {rvffFontName, rvffBold, rvffUnderline, rvffCharSpacing, rvffVShift, rvffColor};
  in.Font.FontName = "Courier New";
  in.Font.Style = {fsBold};
  in.Font.CharSpacing = -3;
  in.Font.VShift = -30;
  in.Font.Color = clRed;
  form.SetValues(in);
  EXPECT_EQ(form.cbItalic->State(), cbGrayed);
  EXPECT_EQ(form.cbBold->State(), cbChecked);
  EXPECT_EQ(form.cbUnderline->State(), cbUnchecked);
  EXPECT_EQ(form.cmbSize->Text(), "");
  // A negative CharSpacing of -3 selects the condensed button, and a VShift of -30 selects "down"
  // with the magnitude 30 in the box. Values() brings both signs back.
  EXPECT_TRUE(form.rbCond->Checked());
  EXPECT_TRUE(form.rbDown->Checked());
  EXPECT_EQ(form.seVShift->Text(), "30");

  const TRVFontFormValues out = form.Values();
  EXPECT_EQ(out.Mask, in.Mask);
  EXPECT_EQ(out.Font.FontName, "Courier New");
  EXPECT_EQ(out.Font.Style, TFontStyles{fsBold});
  EXPECT_EQ(out.Font.CharSpacing, -3);
  EXPECT_EQ(out.Font.VShift, -30);
  EXPECT_EQ(out.Font.Color, clRed);
}

// Retype types into a box and leaves it, and the shown text is checked after leaving. Scale is
// held to 1..10000, VShift at most 10000, size at most 1638. Letters are dropped, so "x12y"
// becomes 12.
TEST_F(PackFormsTest, NumberBoxesKeepToTheDocumentFormatsRanges) {
  TfrmRVFont form(nullptr, "Tahoma");
  form.SetBounds(100, 100, form.Width(), form.Height());
  form.Show();
  struct Case {
    TWinControl* box;
    const char* typed;
    const char* shown; // after leaving the box
  };
  // The scale, spacing and shift boxes are on the advanced page, so it is shown and events are
  // processed before typing.
  form.ShowAdvancedPage();
  QCoreApplication::processEvents();
  const Case advanced[] = {
      {form.seScale, "0", "1"},
      {form.seScale, "99999999999999999999", "10000"},
      {form.seSpacing, "x12y", "12"}, // letters cannot be typed
      {form.seVShift, "20000", "10000"},
  };
  for (const Case& c : advanced) {
    SCOPED_TRACE(c.typed);
    Retype(c.box, c.typed);
    EXPECT_EQ(c.box->Text(), c.shown);
  }
  // The size box is on the font page, so that page is made active again first.
  form.PageControl->SetActivePage(form.tsFont);
  QCoreApplication::processEvents();
  Retype(form.cmbSize, "5000");
  EXPECT_EQ(form.cmbSize->Text(), "1638");
  const TRVFontFormValues values = form.Values();
  EXPECT_EQ(values.Font.Size, 1638);
  EXPECT_EQ(values.Font.CharScale, 10000);
  EXPECT_EQ(values.Font.CharSpacing, 12);
  EXPECT_EQ(values.Font.VShift, 10000);
  EXPECT_TRUE(values.Mask.Contains(rvffSize));
  // A checked grey box leaves the grey state on the first click and is determined then.
  form.cbItalic->SetState(cbGrayed);
  form.cbItalic->SetFocus();
  ui_input::Key(form.cbItalic, VK_SPACE);
  EXPECT_NE(form.cbItalic->State(), cbGrayed);
  EXPECT_TRUE(form.Values().Mask.Contains(rvffItalic));
  form.Hide();
}

// Arguments are minimum 2, maximum 144 and default 10. Empty or non-numeric text gives 10, while 1
// and -5 rise to 2. Both 200 and the overlong number fall to 144, and surrounding blanks are
// ignored.
TEST_F(PackFormsTest, BoundedNumberTable) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {{"", 10},
                        {"abc", 10},
                        {"1", 2},
                        {"200", 144},
                        {"-5", 2},
                        {"  36 ", 36},
                        {"123456789012345678901234", 144}};
  for (const Case& c : cases)
    EXPECT_EQ(BoundedNumber(c.text, 2, 144, 10), c.expected) << c.text;
}

// Strictly increasing neighbours under AnsiCompareText prove both the order and that no family
// appears twice. The check also expects DejaVu Sans Mono to be installed.
TEST_F(PackFormsTest, FontFamiliesAreWholeSortedAndUnique) {
  const std::vector<AnsiString> families = ScreenFontFamilies();
  ASSERT_FALSE(families.empty());
  for (std::size_t i = 1; i < families.size(); ++i)
    EXPECT_LT(AnsiCompareText(families[i - 1], families[i]), 0);
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans Mono"), families.end());
}

// With no entries ChosenCode is -1, and after adding, the first entry is chosen (code 1). Two Down
// keys move to the third entry, code 4. The label gets the second text with its & kept.
TEST_F(PackFormsTest, ListFormGivesTheCodeOfTheChosenEntry) {
  TfrmRVList form(nullptr, "Tahoma");
  EXPECT_EQ(form.ChosenCode(), -1);
  form.SetTexts(Utf8ToAnsi("Einfügen als"), Utf8ToAnsi("&Einfügen als:"));
  form.AddItem("RVF Format", 1);
  form.AddItem("Text", 3);
  form.AddItem("Unicode-Text", 4);
  EXPECT_EQ(form.ChosenCode(), 1);
  form.Show();
  form.lst->SetFocus();
  ui_input::Key(form.lst, VK_DOWN);
  ui_input::Key(form.lst, VK_DOWN);
  EXPECT_EQ(form.ChosenCode(), 4);
  EXPECT_EQ(form.lbl->Caption(), Utf8ToAnsi("&Einfügen als:"));
  form.Hide();
}
