#include "import/ImpCnst.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/StringLists.h"

#include <gtest/gtest.h>

namespace {

// Data-set stand-ins with the published properties the routines look for.
class TableSet : public TObject {
  RP_DECLARE_CLASS(TableSet)
public:
  AnsiString TableName = "Artikel.DB";
  AnsiString IndexFieldName = "Nr";
};
// Each property gets a getter and a setter lambda; the setter is what lets GetOrSetStrProp write
// IndexFieldName.
RP_IMPLEMENT_CLASS(TableSet, TObject) {
  c.Property(
      "TableName", [](TableSet& x) { return x.TableName; },
      [](TableSet& x, const AnsiString& v) { x.TableName = v; });
  c.Property(
      "IndexFieldName", [](TableSet& x) { return x.IndexFieldName; },
      [](TableSet& x, const AnsiString& v) { x.IndexFieldName = v; });
}

class QuerySet : public TObject {
  RP_DECLARE_CLASS(QuerySet)
public:
  TStringList Sql;
};
RP_IMPLEMENT_CLASS(QuerySet, TObject) {
  // SQL has only a getter, which hands out the string list as TStrings* so the routine can read
  // the query lines.
  c.Property("SQL", [](QuerySet& x) { return static_cast<TStrings*>(&x.Sql); });
}

class CommandSet : public TObject {
  RP_DECLARE_CLASS(CommandSet)
public:
  AnsiString CommandText = "Kunden";
};
RP_IMPLEMENT_CLASS(CommandSet, TObject) {
  // CommandText has only a getter; DataSetTableName only reads it.
  c.Property("CommandText", [](CommandSet& x) { return x.CommandText; });
}

// Each int becomes one char, so values above 127 go in as single bytes.
AnsiString Bytes(std::initializer_list<int> bytes) {
  AnsiString s;
  for (int b : bytes)
    s += char(b);
  return s;
}

} // namespace

// The import writes its error and sheet-name texts where it uses them (its own tests check them
// there); the status captions are held for the import's callers, in the system's code page.
TEST(ImpCnst, StatusCaptionsAreWindows1252) {
  // Utf8ToAnsi turns the UTF-8 source text into the same code page as the caption, so the
  // comparison is byte for byte.
  EXPECT_EQ(SStatusAdded(), Utf8ToAnsi("Hinzugefügt:"));
  EXPECT_EQ(SStatusSkipped(), Bytes({0xDC}) + "berspringen");
}

TEST(ImpCnst, WideStringsListWithObjects) {
  TWideStrings list;
  EXPECT_EQ(list.Add(u"eins"), 0);
  EXPECT_EQ(list.AddObject(u"zwei", 42), 1);
  // An entry added without an object reads back object 0.
  EXPECT_EQ(list.GetObject(0), 0);
  EXPECT_EQ(list.GetObject(1), 42);
  list.Put(2, u"drei"); // Index = Count appends
  // PutWithObject replaces both the text and the object of an existing entry.
  list.PutWithObject(0, u"null", 7);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), u"null");
  EXPECT_EQ(list.GetObject(0), 7);
  // Reads outside 0..Count-1 return an empty text or object 0 instead of raising.
  EXPECT_EQ(list.Get(3), u"");
  EXPECT_EQ(list.Get(-1), u"");
  EXPECT_EQ(list.GetObject(9), 0);
  // Deleting shifts the later entries down together with their objects.
  list.Delete(0);
  EXPECT_EQ(list.Get(0), u"zwei");
  EXPECT_EQ(list.GetObject(0), 42);
  EXPECT_EQ(list.GetObject(1), 0);
  list.AddObject(u"vier", 4);
  list.Delete(1);
  EXPECT_EQ(list.Get(1), u"vier");
  EXPECT_EQ(list.GetObject(1), 4);
  // After this deletion only "zwei" is left, so Count is 1.
  list.Delete(1);

  // With Count 1, the indexes -1, 5 and 2 are all out of range for Put, PutObject and Delete; each
  // call must raise EWideStringsError with this exact text.
  const std::function<void()> bad[] = {
      [&] { list.Put(-1, u"x"); },    [&] { list.Put(5, u"x"); }, [&] { list.PutObject(2, 1); },
      [&] { list.PutObject(-1, 1); }, [&] { list.Delete(2); },    [&] { list.Delete(-1); }};
  for (const auto& action : bad) {
    try {
      action();
      ADD_FAILURE() << "no error";
    } catch (const EWideStringsError& e) {
      EXPECT_EQ(e.Message(), "WideStrings index out of bounds");
    }
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(ImpCnst, DataSetRoutines) {
  TableSet table;
  CommandSet command;
  QuerySet query;
  query.Sql.SetText("SELECT * FROM Kunden.db\r\nWHERE Nr > 5");
  // The table name loses its file extension: "Artikel.DB" gives "Artikel".
  EXPECT_EQ(DataSetTableName(&table), "Artikel");
  EXPECT_EQ(DataSetTableName(&command), "Kunden");
  // For a query, the word after FROM is taken with its extension dropped, even across the CRLF
  // line break.
  EXPECT_EQ(DataSetTableName(&query), "Kunden");
  query.Sql.SetText("select a from Lager where x=1");
  // A lower-case "from" is found as well; a query without FROM, or a null data set, gives an empty
  // name.
  EXPECT_EQ(DataSetTableName(&query), "Lager");
  query.Sql.SetText("select 1");
  EXPECT_EQ(DataSetTableName(&query), "");
  EXPECT_EQ(DataSetTableName(nullptr), "");

  AnsiString value = "vorher";
  // With true the property is read into value; with false the last argument is written to the
  // property and value comes back empty.
  GetOrSetStrProp(&table, "IndexFieldName", true, value, "");
  EXPECT_EQ(value, "Nr");
  GetOrSetStrProp(&table, "IndexFieldName", false, value, "Name");
  EXPECT_EQ(value, "");
  EXPECT_EQ(table.IndexFieldName, "Name");
  value = "vorher";
  // An unknown property raises nothing and leaves value empty.
  GetOrSetStrProp(&table, "Missing", true, value, "");
  EXPECT_EQ(value, "");
}

TEST(ImpCnst, Base64Decode) {
  const struct {
    const char* text;
    AnsiString bytes;
  } cases[] = {
      {"SGFsbG8=", "Hallo"},
      {"TQ==", "M"},  // "==" gives one byte
      {"TWE=", "Ma"}, // "=" gives two
      {"TWFu", "Man"},
      {"TWF", ""},       // shorter than a group
      {"TWFuTW", "Man"}, // the remainder is ignored
      {"=AAA", ""},
      {"TW\r\nFu", Bytes({'M', 0x78, 0xE3})}, // a line break shifts the grouping (value 99)
  };
  // The streamed text names the failing input in the test output.
  for (const auto& c : cases)
    EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(ImpCnst, CharacterSetConversions) {
  // A valid UTF-8 pair becomes its single ANSI byte, while a byte that starts no valid sequence is
  // kept as it is.
  EXPECT_EQ(MixedUtf8AnsiToAnsi(Bytes({0xC3, 0xA4, 0x61})), Bytes({0xE4, 0x61}));
  EXPECT_EQ(MixedUtf8AnsiToAnsi(Bytes({0xE4, 0x61})), Bytes({0xE4, 0x61}));
  EXPECT_EQ(Utf8ToWideOrEmpty("Stra\xC3\x9F"
                              "e"),
            u"Straße");
  EXPECT_EQ(Utf8ToWideOrEmpty("\xE2\x82\xAC"), u"€");
  // A truncated sequence, a stray continuation byte, a lead byte followed by a plain byte and a
  // four-byte sequence each make the whole result empty, not just the bad part.
  for (const char* broken : {"\xC3", "a\xE2\x82", "\x80", "\xF0\x9F\x98\x80", "\xC3\x41"})
    EXPECT_EQ(Utf8ToWideOrEmpty(broken), u"") << broken;
  EXPECT_EQ(Utf8ToAnsiText("K\xC3\xB6ln"), Bytes({'K', 0xF6, 'l', 'n'}));

  char16_t buffer[4];
  // The count includes the terminator: with room for 4 chars, 3 are copied plus the terminator, so
  // 4 is returned.
  EXPECT_EQ(Utf8ToWideChars(buffer, 4, "abcdef", 6), 4); // stops after MaxDestChars - 1
  EXPECT_EQ(std::u16string(buffer), u"abc");
  // Without a buffer the needed size is returned: a, b and the two-byte ä make 3 chars, plus the
  // terminator gives 4.
  EXPECT_EQ(Utf8ToWideChars(nullptr, 0, "ab\xC3\xA4", 4), 4);

  // With true each byte becomes two upper-case hex digits; with false the digit pairs are decoded,
  // a trailing odd digit is dropped and a non-hex digit raises EConvertError.
  EXPECT_EQ(HexText("\t\r\n", true), "090D0A");
  EXPECT_EQ(HexText("0D0A", false), "\r\n");
  EXPECT_EQ(HexText("41a", false), "A");
  EXPECT_THROW(HexText("4G", false), EConvertError);

  EXPECT_EQ(OemToAnsiText(Bytes({0x84, 0x81})), Bytes({0xE4, 0xFC})); // ä ü in code page 850
  // With false the text passes through unconverted.
  EXPECT_EQ(ConvertOemIf(false, Bytes({0x84})), Bytes({0x84}));
  EXPECT_EQ(EbcdicText("A1 [|"), Bytes({0xC1, 0xF1, 0x40, 0xAD, 0x6A}));
  // Control value 10 is kept as it is.
  EXPECT_EQ(EbcdicToAnsiChar(10), 10);
  EXPECT_EQ(uint8_t(EbcdicToAnsiChar(0xE4)), 0x4B);
}
