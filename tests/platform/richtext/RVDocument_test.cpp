#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVLists.h"
#include "platform/richtext/RVTable.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <random>
#include <utility>
#include <vector>

namespace {

class RVDocumentTest : public ::testing::Test {
protected:
  void SetUp() override {
    bold = style.AddTextStyle([] {
      TFontInfo f;
      f.Style.Include(fsBold);
      f.StyleName = "Bold";
      return f;
    }());
    center = style.AddParaStyle([] {
      TParaInfo p;
      p.Alignment = rvaCenter;
      return p;
    }());
  }
  // "Kind:text" per item, "|" before paragraph starts.
  static std::string Dump(const TCustomRVData& d) {
    std::string s;
    for (int i = 0; i < d.ItemCount(); ++i) {
      if (d.IsParaStart(i) && i > 0) s += "|";
      s += std::to_string(d.GetItemStyle(i));
      if (d.GetItemStyle(i) >= 0) s += ":" + d.GetItemText(i);
      s += " ";
    }
    return s;
  }
  TRVStyle style{nullptr};
  TRVDocument doc{&style};
  int bold = 0, center = 0;
};

TEST_F(RVDocumentTest, BuildsItemsFromAddCalls) {
  EXPECT_EQ(doc.ItemCount(), 0);
  doc.AddNL("Hallo ", 0, 0);
  doc.AddNL("Welt", bold, -1, "tag1");
  doc.AddNL("", 0, center);
  // An empty paragraph is an item until something continues it.
  EXPECT_EQ(Dump(doc), "0:Hallo  1:Welt |0: ");
  doc.AddPictureEx("pic", TRVPictureData{"TPngImage", QByteArray("\x89PNG", 4), 10, 20}, -1);
  doc.AddBreak();
  doc.AddTextNL("a\r\nb\nc", 0, 0, 0);
  EXPECT_EQ(Dump(doc), "0:Hallo  1:Welt |-3 |-1 |0:a |0:b |0:c ");
  EXPECT_EQ(doc.GetItemTag(1), "tag1");
  EXPECT_EQ(doc.GetItemPara(2), center);
  EXPECT_EQ(doc.GetItemName(2), "pic");
  EXPECT_EQ(doc.GetPictureInfo(2), (TRVPictureData{"TPngImage", QByteArray("\x89PNG", 4), 10, 20}));
  EXPECT_THROW(doc.GetPictureInfo(0), EConvertError);
  EXPECT_THROW(doc.GetItemStyle(99), EListError);
}

} // namespace

namespace {

// "Hello" " bold" [picture] | "" (centred) | table 2x2 "A1" "B1" / "A2" "B2" | page break "End"
class RVQueryTest : public RVDocumentTest {
protected:
  void SetUp() override {
    RVDocumentTest::SetUp();
    doc.AddNL("Hello", 0, 0);
    doc.AddNL(" bold", bold, -1);
    doc.AddPictureEx("p", {"TPngImage", "x", 0, 0}, -1);
    doc.AddNL("", 0, center);
    table = doc.AddTable(2, 2, 0);
    const char* texts[2][2] = {{"A1", "B1"}, {"A2", "B2"}};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        table->Cells(r, c)->Clear();
        table->Cells(r, c)->AddNL(texts[r][c], 0, 0);
      }
    doc.AddNL("End", 0, 0);
    doc.SetPageBreaksBeforeItems(5, true);
  }
  int CellPosition(int r, int c, int offset) {
    return table->Cells(r, c)->ItemOffsetToPosition(0, offset);
  }
  TRVTableItemInfo* table = nullptr;
};

TEST_F(RVQueryTest, ItemsParagraphsAndPageBreaks) {
  EXPECT_EQ(Dump(doc), "0:Hello 1: bold -3 |0: |-60 |0:End ");
  const bool paraStarts[] = {true, false, false, true, true, true};
  const bool pageBreaks[] = {false, false, false, false, false, true};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(doc.IsParaStart(i), paraStarts[i]) << i;
    EXPECT_EQ(doc.PageBreaksBeforeItems(i), pageBreaks[i]) << i;
  }
  EXPECT_EQ(doc.GetFirstParaItem(2), 0);
  EXPECT_EQ(doc.GetLastParaItem(0), 2);
  EXPECT_EQ(doc.GetTable(4), table);
  EXPECT_EQ(doc.GetTable(0), nullptr);
  EXPECT_EQ(Dump(*table->Cells(1, 1)), "0:B2 ");
}

TEST_F(RVQueryTest, CaretAtItemBounds) {
  // The position of (item, offset) read back as the caret's item and offset: a boundary inside a
  // paragraph belongs to the item before it.
  struct Case {
    int item, offset, wantItem, wantOffset;
  } cases[] = {
      {0, 1, 0, 1}, {0, 3, 0, 3}, {0, 6, 0, 6}, {1, 1, 0, 6}, {1, 3, 1, 3}, {1, 6, 1, 6},
      {2, 0, 1, 6}, {2, 1, 2, 1}, {3, 1, 3, 1}, {5, 1, 5, 1}, {5, 4, 5, 4},
  };
  for (const Case& c : cases) {
    doc.SetSelectionBounds(c.item, c.offset, c.item, c.offset);
    EXPECT_EQ(doc.GetCurrentItemNo(), c.wantItem) << c.item << "/" << c.offset;
    EXPECT_EQ(doc.OffsetInCurItem(), c.wantOffset) << c.item << "/" << c.offset;
    EXPECT_FALSE(doc.SelectionExists());
  }
}

TEST_F(RVQueryTest, CaretInsideTableCells) {
  struct Case {
    int row, col, offset;
  } cases[] = {{0, 0, 1}, {0, 1, 3}, {1, 0, 2}, {1, 1, 3}};
  for (const Case& c : cases) {
    doc.Cursor().setPosition(CellPosition(c.row, c.col, c.offset));
    EXPECT_EQ(doc.GetCurrentItemNo(), 4);
    TCustomRVData& data = doc.CaretData();
    EXPECT_EQ(&data, table->Cells(c.row, c.col));
    int item, offset;
    ASSERT_TRUE(data.PositionToItemOffset(doc.Cursor().position(), item, offset));
    EXPECT_EQ(item, 0);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(doc.CurTextStyleNo(), 0);
  }
}

TEST_F(RVQueryTest, SelectionBounds) {
  struct Case {
    const char* name;
    int anchor, position; // document positions
    int s, so, e, eo;     // normalised bounds
    bool partialTable;
  };
  auto pos = [&](int item, int offset) { return doc.ItemOffsetToPosition(item, offset); };
  const Case cases[] = {
      {"forward in one item", pos(0, 2), pos(0, 4), 0, 2, 0, 4, false},
      {"backward over items", pos(5, 3), pos(0, 3), 0, 3, 5, 3, false},
      {"from an item's end", pos(0, 6), pos(1, 4), 0, 6, 1, 4, false},
      // A selection that reaches into a table takes the whole table: it ends before "End".
      {"into the table", pos(0, 2), CellPosition(1, 1, 2), 0, 2, 5, 1, false},
      {"cells of one table", CellPosition(0, 0, 1), CellPosition(1, 0, 2), 4, 0, 4, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.Cursor().setPosition(c.anchor);
    doc.Cursor().setPosition(c.position, QTextCursor::KeepAnchor);
    int s, so, e, eo;
    doc.GetSelectionBounds(s, so, e, eo, true);
    EXPECT_EQ(std::vector<int>({s, so, e, eo}), std::vector<int>({c.s, c.so, c.e, c.eo}));
    int rs, rso, re, reo;
    doc.GetSelectionBounds(rs, rso, re, reo, false);
    if (c.anchor > c.position)
      EXPECT_EQ(std::vector<int>({rs, rso, re, reo}), std::vector<int>({e, eo, s, so}));
    else
      EXPECT_EQ(std::vector<int>({rs, rso, re, reo}), std::vector<int>({s, so, e, eo}));
    EXPECT_EQ(doc.GetPartiallySelectedTable() != nullptr, c.partialTable);
  }
  int top, left, rows, cols;
  ASSERT_TRUE(table->GetSelectedCells(top, left, rows, cols));
  EXPECT_EQ(std::vector<int>({top, left, rows, cols}), std::vector<int>({0, 0, 2, 1}));
  table->SelectCells(0, 0, 1, 2);
  EXPECT_EQ(doc.GetPartiallySelectedTable(), table);
  ASSERT_TRUE(table->GetSelectedCells(top, left, rows, cols));
  EXPECT_EQ(std::vector<int>({top, left, rows, cols}), std::vector<int>({0, 0, 1, 2}));
}

TEST_F(RVQueryTest, IndexFollowsEveryChange) {
  EXPECT_EQ(doc.ItemCount(), 6);
  // A change made straight in the QTextDocument is seen without being announced.
  QTextCursor c(doc.TextDocument());
  c.setPosition(doc.ItemOffsetToPosition(5, 4));
  c.insertText("!", doc.CharFormatOfStyle(bold));
  EXPECT_EQ(Dump(doc), "0:Hello 1: bold -3 |0: |-60 |0:End 1:! ");
  doc.Undo();
  EXPECT_EQ(Dump(doc), "0:Hello 1: bold -3 |0: |-60 |0:End ");
  // Inside an undo group the document reports its changes only at the group's end; the model's
  // own edits still show at once.
  doc.SetUndoGroupMode(true);
  doc.Cursor().setPosition(doc.ItemOffsetToPosition(0, 6));
  doc.InsertText("X");
  EXPECT_EQ(Dump(doc), "0:HelloX 1: bold -3 |0: |-60 |0:End ");
  doc.SetUndoGroupMode(false);
}

TEST_F(RVDocumentTest, TypingEnterAndDeletingFollowTheStyles) {
  TFontInfo heading;
  heading.Size = 16;
  heading.NextStyleNo = 0;
  int head = style.AddTextStyle(heading);
  doc.AddNL("Title", head, 0);
  doc.Cursor().movePosition(QTextCursor::End);
  doc.InsertParagraph(); // at the end of a heading: the next paragraph is in NextStyleNo
  EXPECT_EQ(doc.CurTextStyleNo(), 0);
  doc.InsertText("body");
  EXPECT_EQ(Dump(doc), "2:Title |0:body ");
  doc.SetSelectionBounds(0, 3, 0, 3);
  doc.InsertParagraph(); // inside: both halves keep the style
  EXPECT_EQ(Dump(doc), "2:Ti |2:tle |0:body ");
  doc.DeleteChar(false); // Backspace at a paragraph start joins the paragraphs
  EXPECT_EQ(Dump(doc), "2:Title |0:body ");
  doc.SetSelectionBounds(0, 6, 0, 6);
  doc.DeleteChar(true); // Delete at a paragraph end
  EXPECT_EQ(Dump(doc), "2:Title 0:body ");
  doc.SetSelectionBounds(0, 2, 1, 3);
  doc.DeleteChar(false);
  EXPECT_EQ(Dump(doc), "2:T 0:dy ");
  // The typing style set without a selection holds until the caret moves.
  doc.ApplyTextStyle(bold);
  doc.InsertText("B");
  EXPECT_EQ(Dump(doc), "2:T 1:B 0:dy ");
  doc.SetReadOnly(true);
  doc.InsertText("nothing");
  doc.DeleteChar(false);
  EXPECT_EQ(Dump(doc), "2:T 1:B 0:dy ");
}

TEST_F(RVDocumentTest, TypingInsideALinkKeepsItTypingAfterItDoesNot) {
  doc.AddNL("link", 0, 0, "http://a");
  doc.SetSelectionBounds(0, 3, 0, 3);
  doc.InsertText("X");
  doc.SetSelectionBounds(0, 6, 0, 6);
  doc.InsertText("Y");
  EXPECT_EQ(Dump(doc), "0:liXnk 0:Y ");
  EXPECT_EQ(doc.GetItemTag(0), "http://a");
  EXPECT_EQ(doc.GetItemTag(1), "");
}

TEST_F(RVDocumentTest, UndoGroupUndoesAsOneStep) {
  doc.AddNL("abc def", 0, 0);
  doc.ClearUndo();
  const std::string original = Dump(doc);

  doc.BeginUndoGroup(rvutFormat);
  doc.SetUndoGroupMode(true);
  EXPECT_TRUE(doc.UndoGroupMode());
  doc.SetSelectionBounds(0, 1, 0, 4);
  doc.ApplyTextStyle(bold);
  doc.SetSelectionBounds(1, 5, 1, 5);
  doc.InsertText("!");
  doc.ApplyParaStyle(center);
  doc.SetUndoGroupMode(false);
  const std::string grouped = Dump(doc);
  EXPECT_EQ(grouped, "1:abc 0: def! ");
  EXPECT_EQ(doc.GetItemPara(0), center);

  doc.Undo();
  EXPECT_EQ(Dump(doc), original);
  EXPECT_EQ(doc.GetItemPara(0), 0);
  EXPECT_FALSE(doc.CanUndo());
  doc.Redo();
  EXPECT_EQ(Dump(doc), grouped);

  // Without a group each call is its own step.
  doc.SetSelectionBounds(0, 1, 0, 2);
  doc.ApplyTextStyle(0);
  doc.SetSelectionBounds(2, 6, 2, 6);
  doc.InsertText("?");
  doc.Undo();
  EXPECT_EQ(Dump(doc), "0:a 1:bc 0: def! ");
  doc.Undo();
  EXPECT_EQ(Dump(doc), grouped);
}

// Behind a closing table the caret stands in Qt's empty block, which is no paragraph: a page
// break there makes it the empty paragraph the break stands before, as one undo step, so the
// document holds (and saves) the break the view shows.
TEST_F(RVDocumentTest, APageBreakBehindAClosingTableMakesTheParagraphItStandsBefore) {
  doc.AddNL("Text", 0, 0);
  doc.AddTable(2, 2, 0);
  doc.ClearUndo();
  const std::string original = Dump(doc);
  const int end = doc.TextDocument()->characterCount() - 1;
  doc.SetSelectionPositions(end, end);
  doc.InsertPageBreak();
  EXPECT_EQ(Dump(doc), original + "|0: ");
  EXPECT_TRUE(doc.PageBreaksBeforeItems(2));
  doc.InsertText("Neue Seite");
  EXPECT_EQ(Dump(doc), original + "|0:Neue Seite ");
  EXPECT_TRUE(doc.PageBreaksBeforeItems(2));
  doc.Undo();
  EXPECT_EQ(Dump(doc), original + "|0: ");
  EXPECT_TRUE(doc.PageBreaksBeforeItems(2));
  doc.Undo();
  EXPECT_EQ(Dump(doc), original);
  EXPECT_FALSE(doc.CanUndo());
}

// A table put into a paragraph that begins a page: the break stays before what now comes first
// (the table, when it goes in at the paragraph's start), and the part behind the table gets none.
TEST_F(RVDocumentTest, ATableInAParagraphThatBeginsAPageKeepsOneBreakBeforeTheFirstPart) {
  const struct {
    const char* Text;
    int Offset; // of the caret in the paragraph
    const char* Items;
    std::vector<bool> Breaks;
  } cases[] = {
      {"", 0, "0:Text |-60 ", {false, true}},
      {"abcdef", 0, "0:Text |-60 |0:abcdef ", {false, true, false}},
      {"abcdef", 3, "0:Text |0:abc |-60 |0:def ", {false, true, false, false}},
      {"abcdef", 6, "0:Text |0:abcdef |-60 ", {false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " at " + std::to_string(c.Offset));
    doc.Clear();
    doc.AddNL("Text", 0, 0);
    doc.AddNL(c.Text, 0, 0);
    doc.SetPageBreaksBeforeItems(1, true);
    const int at = doc.TextDocument()->lastBlock().position() + c.Offset;
    doc.SetSelectionPositions(at, at);
    doc.InsertTable(2, 2);
    EXPECT_EQ(Dump(doc), c.Items);
    std::vector<bool> breaks;
    for (int i = 0; i < doc.ItemCount(); ++i)
      breaks.push_back(doc.PageBreaksBeforeItems(i));
    EXPECT_EQ(breaks, c.Breaks);
  }
}

TEST_F(RVDocumentTest, StyleConversionAsksForEveryTextItem) {
  doc.AddNL("one", 0, 0);
  doc.AddNL("two", bold, -1);
  doc.AddNL("three", 0, 0);
  std::vector<std::pair<int, int>> asked;
  doc.OnStyleConversion = TEvent<void(TObject*, int, int, bool, int&)>(
      nullptr, [&](TObject*, int styleNo, int userData, bool toText, int& newStyleNo) {
        asked.push_back({styleNo, userData});
        EXPECT_TRUE(toText);
        TFontInfo f = style.TextStyles(styleNo);
        f.Style.Include(fsItalic);
        newStyleNo = style.FindOrAddTextStyle(f);
      });
  doc.SetSelectionBounds(0, 2, 2, 3); // "ne" "two" | "th"
  doc.ApplyStyleConversion(7);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 7}, {bold, 7}, {0, 7}}));
  int italic = style.TextStyleCount() - 2, boldItalic = style.TextStyleCount() - 1;
  EXPECT_EQ(Dump(doc), "0:o " + std::to_string(italic) + ":ne " + std::to_string(boldItalic) +
                           ":two |" + std::to_string(italic) + ":th 0:ree ");

  std::vector<int> paras;
  doc.OnParaStyleConversion = TEvent<void(TObject*, int, int, int&)>(
      nullptr, [&](TObject*, int paraNo, int userData, int& newParaNo) {
        paras.push_back(paraNo);
        newParaNo = center;
      });
  doc.ApplyParaStyleConversion(1);
  EXPECT_EQ(paras, (std::vector<int>{0, 0}));
  EXPECT_EQ(doc.GetItemPara(0), center);
  EXPECT_EQ(doc.GetItemPara(4), center);
}

TEST_F(RVDocumentTest, TablesChangeShapeAndLook) {
  doc.AddNL("before", 0, 0);
  TRVTableItemInfo* t = doc.AddTable(2, 3);
  doc.AddNL("after", 0, 0);
  EXPECT_EQ(Dump(doc), "0:before |-60 |0:after ");
  EXPECT_EQ(t->Cells(1, 2)->ItemCount(), 1); // a new cell holds one empty paragraph
  EXPECT_THROW(t->Cells(2, 0), EListError);

  t->InsertRows(1, 2);
  t->InsertCols(0, 1);
  EXPECT_EQ(t->RowCount(), 4);
  EXPECT_EQ(t->ColCount(), 4);
  t->DeleteRows(3, 5); // more than there are: up to the last
  EXPECT_EQ(t->RowCount(), 3);
  t->DeleteCols(0, 1);
  EXPECT_EQ(t->ColCount(), 3);

  t->Cells(0, 1)->AddNL("x", bold, -1);
  t->MergeCells(0, 0, 2, 2);
  EXPECT_EQ(t->Cells(0, 1), nullptr);
  EXPECT_EQ(t->CellAt(1, 1), t->Cells(0, 0));
  EXPECT_EQ(t->Cells(0, 0)->RowSpan(), 2);
  EXPECT_EQ(t->Cells(0, 0)->ColSpan(), 2);

  t->SetBorderWidth(3);
  t->SetCellHSpacing(5);
  t->SetBestWidth(-50);
  t->Cells(0, 0)->SetColor(clRed);
  t->Cells(0, 2)->SetVAlign(rvcBottom);
  t->Cells(0, 2)->SetVisibleBorders(rvbsLeft, false);
  QTextTableFormat tf = t->QtTable()->format();
  EXPECT_EQ(tf.border(), 3);
  EXPECT_EQ(tf.cellSpacing(), 5);
  EXPECT_EQ(tf.width(), QTextLength(QTextLength::PercentageLength, 50));
  QTextTableCellFormat cf = t->QtTable()->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(cf.background().color(), QColor(255, 0, 0));
  QTextTableCellFormat cf2 = t->QtTable()->cellAt(0, 2).format().toTableCellFormat();
  EXPECT_EQ(cf2.verticalAlignment(), QTextCharFormat::AlignBottom);
  EXPECT_EQ(cf2.leftBorder(), 0);
  EXPECT_EQ(cf2.topBorder(), 1);
  EXPECT_EQ(t->Cells(0, 2)->VAlign(), rvcBottom);

  // Undoing the table's creation takes its item away.
  TRVDocument other(&style);
  other.AddNL("a", 0, 0);
  other.ClearUndo();
  other.Cursor().movePosition(QTextCursor::End);
  TRVTableItemInfo* inserted = other.InsertTable(1, 2);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(Dump(other), "0:a |-60 ");
  EXPECT_EQ(&other.CaretData(), inserted->Cells(0, 0));
  other.InsertText("in cell");
  EXPECT_EQ(Dump(*inserted->Cells(0, 0)), "0:in cell ");
  while (other.CanUndo())
    other.Undo();
  EXPECT_EQ(Dump(other), "0:a ");
}

// A new cell holds one empty paragraph; what is appended to it first takes that paragraph's
// place, whichever way it starts, and later paragraphs follow as anywhere else.
TEST_F(RVDocumentTest, AppendingToANewCellFillsItsEmptyParagraph) {
  TRVTableItemInfo* t = doc.AddTable(1, 5);
  TRVTableCellData* a = t->Cells(0, 0);
  a->AddNL("first", bold, center);
  a->AddNL("second", 0, 0);
  EXPECT_EQ(Dump(*a), "1:first |0:second ");
  EXPECT_EQ(a->GetItemPara(0), center);

  TRVTableCellData* b = t->Cells(0, 1);
  b->AddNL("", 0, center);
  b->AddNL("", 0, 0);
  EXPECT_EQ(Dump(*b), "0: |0: "); // two empty paragraphs, not three
  EXPECT_EQ(b->GetItemPara(0), center);

  TRVTableCellData* c = t->Cells(0, 2);
  c->AddNL("x", 0, -1); // continues the empty paragraph
  c->AddNL("y", 0, 0);
  EXPECT_EQ(Dump(*c), "0:x |0:y ");

  TRVTableCellData* d = t->Cells(0, 3);
  d->AddBreak();
  EXPECT_EQ(Dump(*d), "-1 ");

  TRVTableCellData* e = t->Cells(0, 4);
  TRVTableItemInfo* nested = e->AddTable(1, 1);
  nested->Cells(0, 0)->AddNL("inner", 0, 0);
  EXPECT_EQ(Dump(*e), "-60 ");
  EXPECT_EQ(Dump(*nested->Cells(0, 0)), "0:inner ");

  // The document format reads back what was built.
  TRVDocument copy(&style);
  ASSERT_TRUE(copy.LoadRVFFromBytes(doc.SaveRVFToBytes())) << copy.LastError();
  EXPECT_EQ(Dump(*copy.GetTable(0)->Cells(0, 1)), "0: |0: ");
}

TEST_F(RVDocumentTest, ListsMarkParagraphs) {
  int list = style.AddListStyle(TRVStyle::MakeList(true));
  doc.AddNL("one", 0, 0);
  doc.AddNL("two", 0, 0);
  doc.AddNL("three", 0, 0);
  doc.SetSelectionBounds(0, 2, 1, 2);
  doc.ApplyListStyle(list, 0, 3, true);
  EXPECT_EQ(Dump(doc), "-11 0:one |-11 0:two |0:three ");
  auto marker = [&](int item) {
    int listNo, level, start;
    doc.GetListMarkerInfo(item, listNo, level, start);
    return std::vector<int>{listNo, level, start};
  };
  EXPECT_EQ(marker(0), (std::vector<int>{list, 0, 3}));
  EXPECT_EQ(marker(2), (std::vector<int>{list, 0, -1}));
  // The two paragraphs count as one list from the start value.
  QTextBlock first = doc.TextDocument()->findBlock(doc.ItemOffsetToPosition(1, 1));
  QTextBlock second = doc.TextDocument()->findBlock(doc.ItemOffsetToPosition(3, 1));
  EXPECT_EQ(ListMarkerOf(doc, first), WideString(u"3."));
  EXPECT_EQ(ListMarkerOf(doc, second), WideString(u"4."));

  doc.ChangeListLevels(1);
  EXPECT_EQ(marker(2), (std::vector<int>{list, 1, -1}));
  doc.ChangeListLevels(-5);
  EXPECT_EQ(marker(2), (std::vector<int>{list, 0, -1}));
  // Backspace at the start of a list paragraph takes the marker away first.
  doc.Cursor().setPosition(doc.ItemOffsetToPosition(3, 1));
  doc.DeleteChar(false);
  EXPECT_EQ(Dump(doc), "-11 0:one |0:two |0:three ");
  doc.SelectAll();
  doc.RemoveLists();
  EXPECT_EQ(Dump(doc), "0:one |0:two |0:three ");
}

TEST(RVStyle, FindAndAddStyles) {
  TRVStyle style(nullptr);
  TFontInfo red;
  red.Color = clRed;
  red.StyleName = "Red";
  EXPECT_EQ(style.FindTextStyle(red), -1);
  int n = style.FindOrAddTextStyle(red);
  EXPECT_EQ(n, 1);
  red.StyleName = "Another name";
  EXPECT_EQ(style.FindOrAddTextStyle(red), 1); // the name is no visible property
  EXPECT_EQ(style.FindTextStyle(red), -1);
  EXPECT_EQ(style.FindTextStyle(red, TRVFontInfoProperties{rvfiStyleName}), 1);
  // A style like the base (style 1) with the bold of another.
  TFontInfo boldOnly;
  boldOnly.Style.Include(fsBold);
  EXPECT_EQ(style.FindSuchStyle(1, boldOnly, TRVFontInfoProperties{rvfiBold}), -1);
  TFontInfo redBold = style.TextStyles(1);
  redBold.Style.Include(fsBold);
  int rb = style.AddTextStyle(redBold);
  EXPECT_EQ(style.FindSuchStyle(1, boldOnly, TRVFontInfoProperties{rvfiBold}), rb);

  TParaInfo right;
  right.Alignment = rvaRight;
  EXPECT_EQ(style.FindOrAddParaStyle(right), 1);
  EXPECT_EQ(style.FindOrAddParaStyle(right), 1);
  EXPECT_EQ(style.FindOrAddListStyle(TRVStyle::MakeList(true)), 0);
  EXPECT_EQ(style.FindOrAddListStyle(TRVStyle::MakeList(false)), 1);
  EXPECT_EQ(style.FindOrAddListStyle(TRVStyle::MakeList(true)), 0);
  EXPECT_EQ(style.ListStyles(0).Levels.size(), 9u);
  EXPECT_THROW(style.TextStyles(9), EListError);
  EXPECT_THROW(style.ParaStyles(-1), EListError);
}

TEST_F(RVQueryTest, SelectionAsPositionsAndMarksThatEditsCarry) {
  auto pos = [&](int item, int offset) { return doc.ItemOffsetToPosition(item, offset); };
  doc.SetSelectionPositions(pos(0, 4), pos(0, 2));
  EXPECT_EQ(std::vector<int>({doc.SelectionAnchor(), doc.CaretPosition(), doc.SelectionStart(),
                              doc.SelectionEnd()}),
            std::vector<int>({pos(0, 4), pos(0, 2), pos(0, 2), pos(0, 4)}));
  // A selection that reaches into the table takes in the whole table: it ends before "End".
  doc.SetSelectionPositions(pos(0, 2), CellPosition(1, 1, 2));
  EXPECT_EQ(doc.SelectionAnchor(), pos(0, 2));
  EXPECT_EQ(doc.SelectionStart(), pos(0, 2));
  EXPECT_EQ(doc.SelectionEnd(), pos(5, 1));

  // Text typed at two marks goes behind the one that keeps its place and in front of the other;
  // text before them moves both, and a deletion around them leaves them at its start.
  const int at = pos(0, 3);
  TRVPositionMark keeps(doc, at, true), moves(doc, at, false);
  doc.SetSelectionPositions(at, at);
  doc.InsertText("xy");
  EXPECT_EQ(keeps.Position(), at);
  EXPECT_EQ(moves.Position(), at + 2);
  doc.SetSelectionPositions(pos(0, 1), pos(0, 1));
  doc.InsertText("abc");
  EXPECT_EQ(keeps.Position(), at + 3);
  EXPECT_EQ(moves.Position(), at + 5);
  doc.SetSelectionPositions(at + 1, at + 6);
  doc.DeleteSelection();
  EXPECT_EQ(keeps.Position(), at + 1);
  EXPECT_EQ(moves.Position(), at + 1);
}

TEST_F(RVQueryTest, ATableKnowsItsContainerAndItemNumber) {
  EXPECT_EQ(&table->Container(), &doc);
  EXPECT_EQ(table->ItemNo(), 4);
  TRVTableCellData* cell = table->Cells(1, 0);
  TRVTableItemInfo* nested = cell->AddTable(1, 2, 0);
  EXPECT_EQ(&nested->Container(), cell);
  EXPECT_EQ(nested->ItemNo(), 1); // after the cell's "A2"
  EXPECT_EQ(cell->GetTable(1), nested);
}

// The readers look text styles up with the properties they do not read ignored, on sheets of
// many thousand styles: the lookup finds the first equal style as a walk through the sheet does,
// while styles are added, changed in place and looked up with other properties ignored.
TEST(RVStyle, FindTextStyleIgnoringPropertiesFindsTheFirstEqualStyle) {
  std::mt19937 random(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto font = [&] {
    TFontInfo f;
    f.FontName = std::vector<AnsiString>{"Arial", "ARIAL", "Courier New"}[pick(3)];
    f.Color = pick(3);
    f.HoverColor = pick(2);
    f.Charset = pick(2);
    if (pick(2)) f.Style.Include(fsBold);
    f.StyleName = pick(2) ? "a" : "b";
    return f;
  };
  const TRVFontInfoProperties ignoreSets[] = {
      {}, {rvfiStyleName}, {rvfiHoverColor, rvfiCharset}, {rvfiColor, rvfiStyleName, rvfiBold}};
  TRVStyle sheet(nullptr);
  for (int step = 0; step < 600; ++step) {
    const int action = pick(10);
    if (action < 3) {
      sheet.AddTextStyle(font());
    } else if (action == 3) {
      sheet.TextStyles(pick(sheet.TextStyleCount())) = font();
    } else {
      const TFontInfo wanted = font();
      const TRVFontInfoProperties ignore = ignoreSets[pick(4)];
      int first = -1;
      for (int i = 0; i < sheet.TextStyleCount() && first < 0; ++i)
        if (std::as_const(sheet).TextStyles(i).IsEqual(wanted, ignore)) first = i;
      ASSERT_EQ(sheet.FindTextStyle(wanted, ignore), first) << "step " << step;
    }
  }
}

} // namespace
