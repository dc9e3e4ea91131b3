/*
 * Tests the small XML layer used for grammars and syntax trees. Attribute lookup in raw tag text
 * works one name at a time or several in one pass. Entity escaping and unescaping are covered,
 * along with item trees and their parent links, and loading and saving documents from strings and
 * streams. A flat index is built straight from text and can be copied into an item tree. Loading
 * through all three paths is checked to give the same tree or the same "Invalid file format"
 * error.
 */
#include "script/fs_xml.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

namespace {

// A name matches only at the start or after a blank, and '=' must be followed directly by the
// quote, so "a = \"1\"" finds nothing. Values come back unescaped, and a bare name without a value
// gives an empty text.
TEST(FsXml, PropFindsOnlyBlankSeparatedNamesWithoutRegardToCase) {
  struct Case {
    const char* text;
    const char* name;
    const char* expected;
  } cases[] = {
      {R"(a="1" ba="2")", "a", "1"},
      {R"(a="1" ba="2")", "A", "1"},
      {R"(a="1" ba="2")", "ba", "2"},
      {R"(ba="2")", "a", ""},
      {R"(a = "1")", "a", ""},
      {R"(text="&#60;x&#62;" pos="1:2")", "text", "<x>"},
      {R"(text="x" pos="1:2")", "POS", "1:2"},
      {R"(x="")", "x", ""},
      {R"(a="1"  b="2")", "b", "2"},
      {R"(a="1" b)", "b", ""},
      {R"(ab="1" b="2")", "b", "2"},
  };
  for (const Case& c : cases) {
    TfsXMLItem item;
    item.Text = c.text;
    EXPECT_EQ(item.Prop(c.name), c.expected) << c.text << " / " << c.name;
    // Several names read in one pass find each what it finds alone.
    const std::string_view names[] = {"zz", c.name, "B", c.name};
    std::string_view values[std::size(names)];
    // RawProps returns a bit mask with bit k set when names[k] was found, filling values[k] with
    // the raw, still escaped text.
    const std::uint32_t found = item.RawProps(names, values);
    for (std::size_t k = 0; k < std::size(names); ++k) {
      std::string_view alone;
      const bool foundAlone = item.RawProp(names[k], alone);
      EXPECT_EQ((found >> k & 1) != 0, foundAlone) << c.text << " / " << names[k];
      if (foundAlone) {
        EXPECT_EQ(values[k], alone) << c.text << " / " << names[k];
      }
    }
    EXPECT_EQ(found & 1, 0u);
    if ((found >> 1 & 1) != 0) {
      // values[1] is raw, so it must be unescaped to equal what Prop returns.
      EXPECT_EQ(XmlUnescape(values[1]), c.expected) << c.text;
    }
  }
}

TEST(FsXml, EscapeAndUnescape) {
  // Escaping writes decimal character references, for example '"' becomes &#34;.
  EXPECT_EQ(XmlEscape("say \"hi\" <b>"), "say &#34;hi&#34; &#60;b&#62;");
  EXPECT_EQ(XmlEscape("a\r\nb"), "a&#13;&#10;b");
  // Every ampersand is escaped, so texts that look like references survive a round trip.
  EXPECT_EQ(XmlEscape("a & b"), "a &#38; b");
  EXPECT_EQ(XmlEscape("&quot;"), "&#38;quot;");

  EXPECT_EQ(XmlUnescape("&#60;x&#62;"), "<x>");
  // Besides numeric references only &quot; is decoded; &amp; is left as it stands.
  EXPECT_EQ(XmlUnescape("a&quot;b"), "a\"b");
  EXPECT_EQ(XmlUnescape("a&amp;b"), "a&amp;b");
  // 321 mod 256 is 65, the code of 'A'.
  EXPECT_EQ(XmlUnescape("&#321;"), "A"); // the code is taken modulo 256
  EXPECT_EQ(XmlUnescape("a&"), "a&");
  // A reference with no digits after "&#" throws instead of being kept.
  EXPECT_THROW(XmlUnescape("&#zz;"), EConvertError);

  for (const char* text : {"&#60;", "&quot;", "a&b", "<'x'>\"", "&#38;", "\r\n&", ""})
    EXPECT_EQ(XmlUnescape(XmlEscape(text)), text) << text;
}

TEST(FsXml, ItemTreeOperations) {
  TfsXMLItem root;
  TfsXMLItem* a = root.Add();
  a->Name = "A";
  TfsXMLItem* b = root.Add();
  b->Name = "b";
  // Find returns the child's index regardless of letter case, or -1 when absent.
  EXPECT_EQ(root.Find("a"), 0);
  EXPECT_EQ(root.Find("B"), 1);
  EXPECT_EQ(root.Find("c"), -1);

  // FindItem never fails: a missing name grows the tree.
  TfsXMLItem* c = root.FindItem("c");
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(c->Name, "c");
  EXPECT_EQ(root.FindItem("C"), c);
  EXPECT_EQ(root.Count(), 3);

  auto* x = new TfsXMLItem;
  x->Name = "x";
  // InsertItem at 0 shifts the existing children up by one, as the next checks show.
  root.InsertItem(0, x);
  ASSERT_EQ(root.Count(), 4);
  EXPECT_EQ(root[0], x);
  EXPECT_EQ(root[1], a);
  EXPECT_EQ(x->Parent(), &root);
  EXPECT_EQ(x->Root(), &root);

  // Moving an item takes it out of its old parent.
  b->AddItem(x);
  EXPECT_EQ(root.Count(), 3);
  EXPECT_EQ(b->Count(), 1);
  EXPECT_EQ(x->Root(), &root);

  // Freeing an item removes it from its parent.
  delete c;
  EXPECT_EQ(root.Count(), 2);

  TfsXMLItem copy;
  b->Data = 7;
  b->Text = "t=\"1\"";
  // Assign copies Name, Text and Data and makes new child items rather than sharing them, as
  // copy[0] differs from x.
  copy.Assign(b);
  EXPECT_EQ(copy.Name, "b");
  EXPECT_EQ(copy.Text, "t=\"1\"");
  EXPECT_EQ(copy.Data, 7);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_NE(copy[0], x);
  EXPECT_EQ(copy[0]->Name, "x");
  // Assigning nullptr clears the children.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
}

// The dialect requires the XML declaration and matches closing tags regardless of case, writing
// back the opening tag's spelling. Text between tags is dropped, comments are skipped, and missing
// closing tags at the end are tolerated.
TEST(FsXml, LoadsTheDialect) {
  struct Case {
    const char* text;
    const char* tree; // the document written back, empty when loading must fail
  } cases[] = {
      {"<?xml version=\"1.0\"?><a><b/></a>", "<a><b/></a>"},
      // A document that stops before its closing tags loads the same tree.
      {"<?xml version=\"1.0\"?><a><b/>", "<a><b/></a>"},
      {"<?xml version=\"1.0\"?>\r\n<a x=\"1\">\r\n  text <!-- <c/> --> <b y=\"2\"/>\r\n</a>",
       "<a x=\"1\"><b y=\"2\"/></a>"},
      // "--->" does not end a comment; "-->" later does.
      {"<?xml version=\"1.0\"?><a><!-- x ---><c/> --><b/></a>", "<a><b/></a>"},
      {"<?xml version=\"1.0\"?><A><b></B></a>", "<A><b/></A>"},
      {"<?xml version=\"1.0\"?><a></b>", ""},
      {"<a><b/></a>", ""},
      {"<?xml version=\"1.0\"?><a><b</a>", ""},
      {"<?xml version=\"1.0\"?><a><b", ""},
      {"<?xml version=\"1.0\"?><a><!-", ""},
      {"<?xml version=\"1.0\"?><a><!-->x<c/>", "<a/>"},
      {"<?xml version=\"1.0\"?><a><!-/><c/></a>", "<a><!-/><c/></a>"},
  };
  // Texts in memory are read by their own path; a stream gives the same, and so does the index
  // of views that grammars are compiled from.
  enum class Via { String, Stream, Index };
  for (const Via via : {Via::String, Via::Stream, Via::Index}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " via " + std::to_string(static_cast<int>(via)));
      TfsXMLDocument doc;
      auto load = [&] {
        if (via == Via::String) return doc.LoadFromString(c.text);
        // The index path parses the text into a TfsXMLIndex and copies its node 0 into the
        // document's root.
        if (via == Via::Index) return TfsXMLIndex(c.text).CopyTo(0, doc.Root());
        TMemoryStream stream;
        stream.WriteString(c.text);
        stream.SetPosition(0);
        doc.LoadFromStream(stream);
      };
      // An empty expected tree means every loading path must throw "Invalid file format".
      if (*c.tree == 0) {
        try {
          load();
          ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), "Invalid file format");
        }
        continue;
      }
      load();
      EXPECT_EQ(doc.SaveToString(), std::string("<?xml version=\"1.0\"?>") + c.tree);
    }
  }
}

// Saving adds no whitespace or line breaks, and the attribute text is separated from the name by
// one blank whether or not it already starts with one.
TEST(FsXml, SavesWithoutLayout) {
  TfsXMLDocument doc;
  doc.Root()->Name = "a";
  doc.Root()->Text = "t=\"1\"";
  EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\"?><a t=\"1\"/>");
  TfsXMLItem* b = doc.Root()->Add();
  b->Name = "b";
  b->Text = " u=\"2\"";
  EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\"?><a t=\"1\"><b u=\"2\"/></a>");
}

TEST(FsXml, StreamsLargerThanTheBufferAndStopsAfterTheLastTag) {
  TfsXMLDocument doc;
  doc.Root()->Name = "root";
  for (int i = 0; i < 600; ++i) {
    TfsXMLItem* item = doc.Root()->Add();
    item->Name = "item";
    item->Text = "n=\"" + std::to_string(i) + "\"";
  }
  TMemoryStream stream;
  // The "prefix" before the document and the "<tail/>" after it show where reading starts and
  // stops.
  stream.WriteString("prefix");
  doc.SaveToStream(stream);
  const std::int64_t end = stream.Position();
  stream.WriteString("<tail/>");
  // This guarantees the saved document is over 8192 bytes.
  ASSERT_GT(end, 8192);

  TfsXMLDocument loaded;
  // Position 6 is just past "prefix", so loading starts at the XML declaration.
  stream.SetPosition(6);
  loaded.LoadFromStream(stream);
  ASSERT_EQ(loaded.Root()->Count(), 600);
  EXPECT_EQ(loaded.Root()->Items(599)->Prop("n"), "599");
  // The reader gives back what its buffer held beyond the closing tag.
  EXPECT_EQ(stream.Position(), end);
}

// 20000 unclosed nested tags must fail as a format error in both the loader and the index rather
// than crash.
TEST(FsXml, HostileNestingIsAFormatError) {
  std::string text = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < 20000; ++i)
    text += "<a>";
  TfsXMLDocument doc;
  EXPECT_THROW(doc.LoadFromString(text), Exception);
  EXPECT_THROW(TfsXMLIndex{text}, Exception);
}

TEST(FsXml, TheIndexLinksChildrenInOrderAndFindsThemWithoutRegardToCase) {
  const TfsXMLIndex index(
      "<?xml version=\"1.0\"?><g><Parser/><rule text=\"&#60;\"><a/><b/></rule><RULE/></g>");
  // The six entries are g, Parser, rule, a, b and RULE in document order; count holds the number
  // of direct children, so g has 3.
  ASSERT_EQ(index.Size(), 6u);
  EXPECT_EQ(index[0].name, "g");
  EXPECT_EQ(index[0].count, 3u);
  // Find looks only at direct children and returns the first name matching without regard to case,
  // so here the lowercase rule that carries the text.
  const std::uint32_t rule = index.Find(0, "rule");
  ASSERT_NE(rule, TfsXMLIndex::kNone);
  // The index keeps attribute text raw, and XmlProp decodes &#60; to "<".
  EXPECT_EQ(index[rule].text, "text=\"&#60;\"");
  EXPECT_EQ(XmlProp(index[rule].text, "TEXT"), "<");
  EXPECT_EQ(index[rule].count, 2u);
  EXPECT_EQ(index[index[rule].firstChild].name, "a");
  EXPECT_EQ(index[index[index[rule].firstChild].next].name, "b");
  EXPECT_EQ(index[index[rule].next].name, "RULE");
  EXPECT_EQ(index.Find(0, "parser"), index[0].firstChild);
  // "a" is a grandchild of node 0, so Find reports kNone.
  EXPECT_EQ(index.Find(0, "a"), TfsXMLIndex::kNone);
}

} // namespace
