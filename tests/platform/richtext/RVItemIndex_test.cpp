// The item index follows typed and deleted characters without being built again: after every
// keystroke it must equal an index built afresh.
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVLists.h"
#include "platform/richtext/RVTable.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <random>
#include <string>

namespace {

// Each item adds "|" if it starts a paragraph or a space if not, then its style number. Items with
// a style of 0 or more also add ":" and their text. The picture item (negative style) gives only
// its number. Two indexes with the same items, breaks and texts therefore give equal strings.
std::string Snapshot(const TCustomRVData& data) {
  std::string s;
  for (int i = 0; i < data.ItemCount(); ++i) {
    s += data.IsParaStart(i) ? "|" : " ";
    s += std::to_string(data.GetItemStyle(i));
    if (data.GetItemStyle(i) >= 0) s += ":" + data.GetItemText(i);
  }
  return s;
}

// Joins the document snapshot, its current item and offset, and the snapshot and current item of
// CaretData(). CaretData() is a table cell's data when the caret stands in one, so the caret's
// place inside a cell is compared too.
std::string State(const TRVDocument& doc) {
  return Snapshot(doc) + " @" + std::to_string(doc.GetCurrentItemNo()) + "/" +
         std::to_string(doc.OffsetInCurItem()) + " cell" + Snapshot(doc.CaretData()) + " @" +
         std::to_string(doc.CaretData().GetCurrentItemNo());
}

TEST(RVItemIndexTest, FollowsTypingAndDeletingAnywhere) {
  TRVStyle sheet(nullptr);
  TFontInfo bold;
  bold.Style.Include(fsBold);
  const int b = sheet.AddTextStyle(bold);
  const int list = sheet.AddListStyle(TRVStyle::MakeList(true));
  TRVDocument doc(&sheet);
  doc.AddNL("Anfang ", 0, 0);
  doc.AddNL("fett", b, -1);
  doc.AddPictureEx("bild", {"TPngImage", QByteArray("\x89PNG", 4), 10, 10}, -1);
  doc.AddNL(" weiter", 0, -1);
  doc.AddNL("", 0, 0);
  TRVTableItemInfo* table = doc.AddTable(2, 2);
  table->Cells(0, 0)->AddNL("Zelle ", 0, 0);
  table->Cells(0, 0)->AddNL("eins", b, -1);
  table->Cells(1, 1)->AddNL("unten", 0, 0);
  doc.AddNL("Liste", 0, 0);
  doc.AddNL("Schluss", b, 0);
  doc.Cursor().setPosition(doc.TextDocument()->toPlainText().indexOf(QStringLiteral("Liste")));
  doc.ApplyListStyle(list, 0, 1, false);

  // Seed 7 makes the 400 steps the same on every run, so the step number printed on failure points
  // to the same keystroke each time.
  std::mt19937 random(7);
  for (int step = 0; step < 400; ++step) {
    // The range 0 to characterCount() - 1 covers every cursor position, including the one after
    // the last character.
    std::uniform_int_distribution<int> at(0, doc.TextDocument()->characterCount() - 1);
    doc.Cursor().setPosition(at(random));
    doc.ItemCount(); // the index exists before the keystroke
    switch (random() % 4) {
    case 0:
      doc.DeleteChar(false);
      break;
    case 1:
      doc.DeleteChar(true);
      break;
    case 2:
      doc.SetTypingStyle(b);
      doc.InsertText("y");
      break;
    default:
      doc.InsertText("x");
      break;
    }
    // State is read once from the index the keystroke kept up to date, and again after
    // ItemsChanged(). The assertion needs the second reading to come from an index built afresh.
    const std::string followed = State(doc);
    doc.ItemsChanged();
    ASSERT_EQ(followed, State(doc)) << "step " << step;
    // Deletions shrink the document. Below 40 characters, text added at the end keeps the
    // remaining steps with characters to delete and type around.
    if (doc.TextDocument()->characterCount() < 40) {
      doc.Cursor().movePosition(QTextCursor::End);
      doc.InsertText("Nachschub mit Text");
    }
  }
}

} // namespace
