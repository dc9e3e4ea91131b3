#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVPictures.h"

#include <gtest/gtest.h>

namespace {

constexpr qsizetype kMB = 1 << 20;

// A picture of one megabyte, different for every n.
TRVPictureData Photo(int n) {
  QByteArray bytes(kMB, char(n));
  bytes.replace(0, 4, QByteArray("\x89PNG", 4));
  return TRVPictureData{"TPngImage", bytes, 40, 30};
}

// Bytes held by pictures since the fixture started, in whole megabytes (rounded).
class RVPicturesTest : public ::testing::Test {
protected:
  long long HeldMB() const { return (rv_pictures::LiveBytes() - baseBytes_ + kMB / 2) / kMB; }
  long long baseBytes_ = rv_pictures::LiveBytes();
  TRVStyle style{nullptr};
};

// doc holds one picture item (the first picture, n = 0) replaced 50 times (n = 1..50).
void ReplaceFiftyTimes(TRVDocument& doc) {
  doc.InsertPicture("p", Photo(0));
  doc.ClearUndo();
  for (int n = 1; n <= 50; ++n)
    doc.SetPictureInfo(0, Photo(n));
}

TEST_F(RVPicturesTest, ClearedHistoryFreesReplacedPictures) {
  {
    TRVDocument doc(&style);
    ReplaceFiftyTimes(doc);
    // The history can still bring every replaced picture back.
    EXPECT_EQ(HeldMB(), 51);
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.GetPictureInfo(0), Photo(48));
    doc.Redo();
    EXPECT_EQ(doc.GetPictureInfo(0), Photo(49));
    doc.ClearUndo();
    EXPECT_EQ(HeldMB(), 1);
    EXPECT_EQ(doc.GetPictureInfo(0), Photo(49));
    // Saved and opened again, the picture is the same.
    ASSERT_TRUE(doc.LoadRVFFromBytes(doc.SaveRVFToBytes()));
    EXPECT_EQ(doc.GetPictureInfo(0), Photo(49));
    EXPECT_EQ(HeldMB(), 1);
  }
  EXPECT_EQ(HeldMB(), 0);
}

TEST_F(RVPicturesTest, RedoCutOffByANewEditFreesTheUndonePictures) {
  TRVDocument doc(&style);
  ReplaceFiftyTimes(doc);
  for (int n = 0; n < 50; ++n)
    doc.Undo();
  EXPECT_EQ(doc.GetPictureInfo(0), Photo(0));
  EXPECT_EQ(HeldMB(), 51);
  // Typing drops the redo steps: only the picture shown stays.
  doc.Cursor().movePosition(QTextCursor::End);
  doc.InsertText("x");
  EXPECT_EQ(HeldMB(), 1);
  EXPECT_FALSE(doc.CanRedo());
  doc.Undo();
  EXPECT_EQ(doc.GetPictureInfo(0), Photo(0));
}

TEST_F(RVPicturesTest, DeletedPictureComesBackWithUndoAndGoesWithTheHistory) {
  TRVDocument doc(&style);
  doc.InsertText("a");
  doc.InsertPicture("p", Photo(7));
  // A copy pasted in shares nothing with the original.
  doc.SelectAll();
  const QByteArray copy = doc.SaveRVFToBytes(true);
  doc.Cursor().movePosition(QTextCursor::End);
  ASSERT_TRUE(doc.InsertRVFFromBytes(copy));
  ASSERT_EQ(doc.ItemCount(), 4);
  EXPECT_EQ(doc.GetPictureInfo(3), Photo(7));
  EXPECT_EQ(HeldMB(), 2);

  doc.Cursor().movePosition(QTextCursor::End);
  doc.DeleteChar(false);
  ASSERT_EQ(doc.ItemCount(), 3);
  doc.Undo();
  ASSERT_EQ(doc.ItemCount(), 4);
  EXPECT_EQ(doc.GetPictureInfo(3), Photo(7));
  doc.Redo();
  doc.ClearUndo();
  EXPECT_EQ(HeldMB(), 1);
  EXPECT_EQ(doc.GetPictureInfo(1), Photo(7));

  // Same bytes at another size: no new picture, and undo gives the old size back.
  TRVPictureData bigger = Photo(7);
  bigger.Width = 80;
  doc.SetPictureInfo(1, bigger);
  EXPECT_EQ(HeldMB(), 1);
  doc.Undo();
  EXPECT_EQ(doc.GetPictureInfo(1), Photo(7));
}

} // namespace
