// Restyling (a bigger font, more space around paragraphs) can make a document as tall as new
// content can: it is refused with the user's message before anything changes.
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVLimits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace rv_limits;

// One scenario: a named change made to the built document, and whether that change must throw
// ERVLimitError instead of taking effect.
struct Restyling {
  const char* name;
  std::function<void(TRVDocument&)> apply;
  bool refused;
};

// Each Restyling value below runs once through TooTallIsRefusedAndChangesNothing, on a freshly
// built sheet and document.
class RVRestyleLimitsTest : public ::testing::TestWithParam<Restyling> {};

// 600 paragraphs of a few words, each with 5,000 pixels of space before it (about 3 million
// pixels, so the document is well inside the limit). Style 1 is the largest font, paragraph
// style 2 the most space; paragraph style 1 has the 5,000 pixels.
void Build(TRVStyle& sheet, TRVDocument& doc) {
  // Text style 1: its size is kMaxFontSize, so applying it to all 600 paragraphs grows every line.
  TFontInfo huge;
  huge.Size = kMaxFontSize;
  sheet.AddTextStyle(huge);
  TParaInfo spaced;
  spaced.SpaceBefore = 5000;
  sheet.AddParaStyle(spaced);
  TParaInfo roomy;
  // Paragraph style 2 puts kMaxLength above and below each paragraph, far more than the 5,000
  // pixels of style 1.
  roomy.SpaceBefore = roomy.SpaceAfter = kMaxLength;
  sheet.AddParaStyle(roomy);
  WideString text;
  for (int i = 0; i < 600; ++i)
    text += (i > 0 ? u"\n" : u"") + WideString(u"ein Absatz");
  doc.AddTextNLW(text, 0, 1, 1);
  // Without this, the check that a refused change leaves nothing to undo could also see the step
  // that built the text.
  doc.ClearUndo();
}

TEST_P(RVRestyleLimitsTest, TooTallIsRefusedAndChangesNothing) {
  TRVStyle sheet(nullptr);
  TRVDocument doc(&sheet);
  Build(sheet, doc);
  // Saved bytes taken before the change, to show that a refusal left the saved form alone and an
  // accepted change did not.
  const QByteArray before = doc.SaveRVFToBytes();
  if (GetParam().refused) {
    try {
      GetParam().apply(doc);
      // Reached only when apply returned normally, which for these cases means the limit was not
      // enforced.
      ADD_FAILURE() << "not refused";
    } catch (const ERVLimitError& e) {
      EXPECT_EQ(AnsiString(e.what()), TooLongMessage());
    }
    // The first paragraph still shows paragraph style 1's 5,000-pixel top margin in the Qt layout.
    EXPECT_EQ(doc.TextDocument()->begin().blockFormat().topMargin(), 5000);
    EXPECT_FALSE(doc.CanUndo());
    // The sheet itself keeps what was written into it; the document is saved as it is shown.
    if (sheet.ParaStyles(1).SpaceBefore == 5000) {
      EXPECT_EQ(doc.SaveRVFToBytes(), before);
    }
  } else {
    GetParam().apply(doc);
    // An accepted change must show up in what is saved.
    EXPECT_NE(doc.SaveRVFToBytes(), before);
  }
  // Checked in both branches: refused or accepted, the document ends below kMaxDocumentHeight.
  EXPECT_LT(doc.EstimatedHeight(), kMaxDocumentHeight);
}

void SelectParagraphs(TRVDocument& doc, int count) {
  doc.Cursor().movePosition(QTextCursor::Start);
  // With KeepAnchor the anchor stays at the start, so count = 10 selects the first ten paragraphs
  // up to the start of the eleventh.
  doc.Cursor().movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count);
}

INSTANTIATE_TEST_SUITE_P(
    Each, RVRestyleLimitsTest,
    ::testing::Values(Restyling{"MoreSpaceEverywhere",
                                [](TRVDocument& d) {
                                  d.SelectAll();
                                  d.ApplyParaStyle(2);
                                },
                                true},
                      Restyling{"MoreSpaceForTenParagraphs",
                                [](TRVDocument& d) {
                                  // Ten of 600 paragraphs with the largest spacing stay inside the
                                  // limit, so this change is accepted.
                                  SelectParagraphs(d, 10);
                                  d.ApplyParaStyle(2);
                                },
                                false},
                      Restyling{"LargestFontEverywhere",
                                [](TRVDocument& d) {
                                  d.SelectAll();
                                  d.ApplyTextStyle(1);
                                },
                                true},
                      // The style dialogs convert the selected styles through the conversion event.
                      Restyling{"LargestFontThroughTheConversion",
                                [](TRVDocument& d) {
                                  d.SelectAll();
                                  // The handler ignores the style it is given and answers 1, the
                                  // largest font, for every selected run.
                                  d.OnStyleConversion =
                                      TEvent<void(TObject*, int, int, bool, int&)>(
                                          nullptr,
                                          [](TObject*, int, int, bool, int& now) { now = 1; });
                                  // The 0 passed here goes to the handler, which overrides it.
                                  d.ApplyStyleConversion(0);
                                },
                                true},
                      Restyling{"MoreSpaceThroughTheConversion",
                                [](TRVDocument& d) {
                                  d.SelectAll();
                                  d.OnParaStyleConversion = TEvent<void(TObject*, int, int, int&)>(
                                      nullptr, [](TObject*, int, int, int& now) { now = 2; });
                                  d.ApplyParaStyleConversion(0);
                                },
                                true},
                      Restyling{"LargestFontInPartOfAParagraph",
                                [](TRVDocument& d) {
                                  // Only the first three characters are selected, so just a few
                                  // letters grow and the change is accepted.
                                  d.Cursor().movePosition(QTextCursor::Start);
                                  d.Cursor().movePosition(QTextCursor::NextCharacter,
                                                          QTextCursor::KeepAnchor, 3);
                                  d.ApplyTextStyle(1);
                                },
                                false},
                      // A sheet changed in place shows in the document only when it still fits.
                      Restyling{"SheetWithMoreSpace",
                                [](TRVDocument& d) {
                                  d.Style()->ParaStyles(1).SpaceBefore = kMaxLength;
                                  d.Style()->ParaStyles(1).SpaceAfter = kMaxLength;
                                  // The sheet was edited directly, so the document takes up the
                                  // new spacing only through this refresh.
                                  d.RefreshFormats();
                                },
                                true},
                      Restyling{"AnotherSheet",
                                [](TRVDocument& d) {
                                  // Being static, the sheet outlives the lambda, and AssignStyles
                                  // refills it from the document's sheet on every run.
                                  static TRVStyle other(nullptr);
                                  other.AssignStyles(*d.Style());
                                  other.ParaStyles(1).SpaceBefore = kMaxLength;
                                  other.ParaStyles(1).SpaceAfter = kMaxLength;
                                  TRVStyle* const mine = d.Style();
                                  // On refusal the document must still point at its own sheet; the
                                  // rethrow lets the test see the ERVLimitError.
                                  try {
                                    d.SetStyle(&other);
                                  } catch (...) {
                                    EXPECT_EQ(d.Style(), mine);
                                    throw;
                                  }
                                },
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
