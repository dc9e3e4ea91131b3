// Loading into an editor that is shown and laid out: the loaded document is the one the editor
// shows, edits, searches, spells, prints and measures, its cell editor included, and nothing of
// the document it replaced stays alive or is used after it went.
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVPictures.h"
#include "platform/richtext/RVPrint.h"
#include "platform/richtext/RVRtf.h"
#include "platform/richtext/RVSearch.h"
#include "platform/richtext/RVTable.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QPointer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

namespace {

using ui_input::Ctrl;

// A letter of `paragraphs` lines with a misspelt word, a list paragraph, a picture and a 2 x 2
// table, in our format.
QByteArray Letter(int paragraphs, const QByteArray& picture) {
  TRVDocument doc;
  for (int i = 0; i < paragraphs; ++i)
    doc.AddNL(AnsiString("Zeile ") + std::to_string(i) + " mit etwas Text", 0, 0);
  doc.AddNL("Ein Fehlr im Brief", 0, 0);
  const int list = doc.Style()->AddListStyle(TRVStyle::MakeList(true));
  doc.AddNL("Punkt", 0, 0);
  doc.SetListMarker(doc.ItemCount() - 1, list, 0);
  doc.AddPictureEx("bild", TRVPictureData{"TPngImage", picture, 0, 0}, 0);
  TRVTableItemInfo* table = doc.AddTable(2, 2, 0);
  table->Cells(0, 0)->AddNL("Menge", 0, 0);
  table->Cells(1, 1)->AddNL("Suchwort", 0, 0);
  doc.AddNL("Gruss", 0, 0);
  return doc.SaveRVFToBytes();
}

class LoadIntoEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 420, 320);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 400, 300);
    form.Show();
    editor->SetFocus();
    editor->OnSpellingCheck = TEvent<void(TObject*, const AnsiString&, int, bool&)>(
        nullptr,
        [](TObject*, const AnsiString& word, int, bool& wrong) { wrong = word == "Fehlr"; });
    print.AssignSource(editor);
  }
  void TearDown() override { form.Hide(); }

  // As the file actions load: into the document, then the editor formats.
  void Load(const QByteArray& bytes) {
    ASSERT_TRUE(editor->RVData().LoadRVFFromBytes(bytes)) << editor->RVData().LastError();
    editor->Format();
  }
  QString Text() const { return editor->TextDocument()->toPlainText(); }
  int ItemOfKind(int kind) const {
    for (int i = 0; i < editor->RVData().ItemCount(); ++i)
      if (editor->RVData().GetItemStyle(i) == kind) return i;
    return -1;
  }
  // What the editor does to every document it shows.
  static void ExpectPreparedFor(const QTextDocument& doc, int width) {
    EXPECT_EQ(doc.documentMargin(), 0);
    EXPECT_EQ(doc.defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_FALSE(doc.defaultFont().kerning());
    EXPECT_EQ(doc.textWidth(), width);
    ASSERT_NE(doc.documentLayout()->paintDevice(), nullptr);
    EXPECT_EQ(doc.documentLayout()->paintDevice()->logicalDpiY(), 96);
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  TRVEdit* editor = nullptr;
  TRVPrint print{nullptr};
  const QByteArray picture = PngBytes(40, 60);
};

} // namespace

TEST_F(LoadIntoEditorTest, TheLoadedDocumentIsShownEditedSearchedSpelledAndPrinted) {
  ui_input::Key(editor, 'A');
  editor->DocumentLayout();
  const double width = editor->TextDocument()->textWidth();
  ASSERT_GT(width, 0);
  QPointer<QTextDocument> before = editor->TextDocument();
  // A load ends the undo group it finds open; the group's end afterwards changes nothing.
  editor->RVData().BeginUndoGroup(rvutInsert);
  editor->RVData().SetUndoGroupMode(true);
  ui_input::Key(editor, 'B');
  Load(Letter(3, picture));
  EXPECT_FALSE(editor->RVData().UndoGroupMode());
  editor->RVData().SetUndoGroupMode(false);
  // What the replaced document was tied to went with it; showing the loaded one is no edit.
  EXPECT_TRUE(before.isNull());
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_FALSE(editor->RVData().Modified());
  QTextDocument& doc = *editor->TextDocument();
  ExpectPreparedFor(doc, static_cast<int>(width));
  EXPECT_TRUE(Text().startsWith(QStringLiteral("Zeile 0 mit etwas Text\n")));

  // Laid out with the object painter: the picture's line is as tall as the picture.
  const int pictureItem = ItemOfKind(rvsPicture);
  ASSERT_GE(pictureItem, 0);
  const int picturePos = editor->RVData().ItemOffsetToPosition(pictureItem, 0);
  EXPECT_GE(editor->DocumentLayout()->blockBoundingRect(doc.findBlock(picturePos)).height(), 60);
  EXPECT_EQ(editor->RVData().GetPictureInfo(pictureItem).Bytes, picture);
  EXPECT_GT(editor->PositionRect(picturePos).Top, editor->PositionRect(0).Top);
  EXPECT_GE(ItemOfKind(rvsListMarker), 0);

  // Typing and undoing work on the loaded text.
  ui_input::Key(editor, VK_HOME, Ctrl);
  ui_input::Key(editor, 'X');
  EXPECT_TRUE(Text().startsWith(QStringLiteral("xZeile 0")));
  EXPECT_TRUE(editor->RVData().Modified());
  ui_input::Key(editor, 'Z', Ctrl);
  EXPECT_TRUE(Text().startsWith(QStringLiteral("Zeile 0")));

  // Live spelling marks the loaded word where it stands now.
  editor->StartLiveSpelling();
  editor->CompleteLiveSpelling();
  const std::vector<std::pair<int, int>> marks = editor->LiveSpellingMarks();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].first, Text().indexOf(QStringLiteral("Fehlr")));

  // Search finds the word in a table cell and the cell editor answers for it.
  ui_input::Key(editor, VK_HOME, Ctrl);
  ASSERT_TRUE(editor->SearchText(u"Suchwort", TRVSearchOptions{rvsoDown}));
  TRVEdit* cell = editor->InplaceEditor();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetItemTextW(0), u"Suchwort");
  EXPECT_EQ(cell->TextDocument(), &doc);

  // The print layout is made from the loaded document, and a longer one makes more pages.
  const int pages = print.FormatPages();
  EXPECT_GE(pages, 1);
  Load(Letter(120, picture));
  EXPECT_GT(print.FormatPages(), pages);
  EXPECT_EQ(editor->DocumentHeight(),
            static_cast<int>(std::ceil(editor->DocumentLayout()->documentSize().height())) +
                editor->TopMargin() + editor->BottomMargin());
}

TEST_F(LoadIntoEditorTest, ACellEditorHandedOutBeforeALoadShowsTheNewDocumentAsItsEditorDoes) {
  Load(Letter(1, picture));
  ASSERT_TRUE(editor->SearchText(u"Menge", TRVSearchOptions{rvsoDown}));
  TRVEdit* cell = editor->InplaceEditor();
  ASSERT_NE(cell, nullptr);
  const int width = static_cast<int>(editor->TextDocument()->textWidth());

  ASSERT_TRUE(LoadRTFFromString(editor->RVData(), SaveRTFToString(editor->RVData())));
  // The hidden cell editor asks first: the document is prepared for, and laid out at the width
  // of, the editor that shows it.
  QTextDocument* doc = cell->TextDocument();
  ExpectPreparedFor(*doc, width);
  EXPECT_EQ(cell->DocumentLayout(), editor->DocumentLayout());
  EXPECT_EQ(editor->TextDocument(), doc);
  editor->Format();
  EXPECT_TRUE(Text().contains(QStringLiteral("Suchwort")));
}

TEST_F(LoadIntoEditorTest, TablesAndPicturesBelongToTheLoadedDocumentAndOldPicturesGo) {
  const long long base = rv_pictures::LiveBytes();
  Load(Letter(2, picture));
  const long long withPicture = rv_pictures::LiveBytes();
  EXPECT_GE(withPicture - base, picture.size());

  // Replacing the picture puts a step into the history that holds both pictures.
  const int pictureItem = ItemOfKind(rvsPicture);
  const QByteArray other = PngBytes(50, 50, Qt::red);
  editor->RVData().SetPictureInfo(pictureItem, TRVPictureData{"TPngImage", other, 0, 0});
  // The table answers with the loaded cells and edits them.
  const int tableItem = ItemOfKind(rvsTable);
  ASSERT_GE(tableItem, 0);
  TRVTableItemInfo* table = editor->RVData().GetTable(tableItem);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Cells(0, 0)->GetItemText(0), "Menge");
  table->Cells(0, 1)->AddNL("neu", 0, 0);
  EXPECT_TRUE(Text().contains(QStringLiteral("neu")));
  EXPECT_FALSE(table->CellRects().empty());

  // A document without pictures lets go of the loaded and the replaced one, history and all.
  TRVDocument plain;
  plain.AddNL("Nur Text", 0, 0);
  Load(plain.SaveRVFToBytes());
  EXPECT_EQ(rv_pictures::LiveBytes(), base);
  EXPECT_EQ(editor->RVData().GetTable(0), nullptr);
  EXPECT_EQ(Text(), QStringLiteral("Nur Text"));
}
