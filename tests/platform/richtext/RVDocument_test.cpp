#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVTable.h"

#include <gtest/gtest.h>

#include <QTextDocument>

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
