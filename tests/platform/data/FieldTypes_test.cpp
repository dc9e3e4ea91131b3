/*
 * Checks the data layer's field classes through a table holding a single field: text round trips,
 * the conversions between value kinds, and what a string field keeps of any value. It also covers
 * the error messages for bad values, display and edit formats, the field events and blob streams.
 * Each case builds a fresh OneField so no state carries over. The expected texts follow a German
 * locale: comma decimals, dot thousands, day.month.year dates, euro currency and German messages.
 */
#include "platform/data/FieldTypes.h"

#include "platform/data/MemTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A one-field table in the insert state, to exercise one field class.
struct OneField {
  TMemTable table{nullptr};
  TField* field = nullptr;

  // Fields exist only once the table is open, so the lookup comes after Open. Append puts the
  // table in the insert state, so writes need no Edit.
  OneField(TFieldType type, int size = 0) {
    table.FieldDefs()->Add("F", type, size);
    table.Open();
    table.Append();
    field = table.FieldByName("F");
  }
};

// Gives the message of an Exception for an exact text comparison, or "(no error)" when the action
// succeeds; other exception types pass through.
AnsiString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(FieldTypes, TextRoundTripsAndDisplayTexts) {
  struct Case {
    TFieldType type;
    int size;
    // Sizes cut the text by characters: "abcdefg" at size 5 keeps "abcde", and the wide "Größe" at
    // size 4 keeps "Größ".
    const char* input; // through AsString
    const char* asString;
    const char* displayText;
    std::uint16_t varType;
  } cases[] = {
      {ftString, 5, "abcdefg", "abcde", "abcde", varString},
      {ftFixedChar, 3, "xy", "xy", "xy", varString},
      {ftWideString, 4, "Größe", "Größ", "Größ", varOleStr},
      {ftInteger, 0, "-42", "-42", "-42", varInteger},
      {ftSmallint, 0, "  12", "12", "12", varInteger},
      {ftWord, 0, "65535", "65535", "65535", varInteger},
      {ftAutoInc, 0, "7", "7", "7", varInteger},
      {ftLargeint, 0, "9000000000", "9000000000", "9000000000", varInt64},
      {ftFloat, 0, "12,5", "12,5", "12,5", varDouble},
      {ftCurrency, 0, "1234,5", "1234,5", "1.234,50 €", varDouble},
      {ftBCD, 4, "99,1234", "99,1234", "99,1234", varCurrency},
      {ftBoolean, 0, "tr", "True", "True", varBoolean},
      {ftBoolean, 0, "FALSE", "False", "False", varBoolean},
      {ftDate, 0, "24.12.2023", "24.12.2023", "24.12.2023", varDate},
      {ftTime, 0, "13:45:10", "13:45:10", "13:45:10", varDate},
      {ftDateTime, 0, "24.12.2023 13:45:10", "24.12.2023 13:45:10", "24.12.2023 13:45:10", varDate},
      {ftMemo, 0, "long text", "long text", "(MEMO)", varString},
      {ftBlob, 0, "bytes", "bytes", "(BLOB)", varString},
      {ftGraphic, 0, "img", "img", "(GRAPHIC)", varString},
      {ftVarBytes, 4, "abcdef", "abcd", "abcd", varArray | varByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FieldTypeName(c.type) + " " + c.input);
    OneField one(c.type, c.size);
    // Utf8ToAnsi turns the UTF-8 literals of this source into the narrow code page the fields
    // compare in.
    one.field->SetAsString(Utf8ToAnsi(c.input));
    one.table.Post();
    EXPECT_EQ(one.field->AsString(), Utf8ToAnsi(c.asString));
    EXPECT_EQ(one.field->DisplayText(), Utf8ToAnsi(c.displayText));
    EXPECT_EQ(VarType(one.field->AsVariant()), c.varType);
    // Writing the value back through Value gives the same value.
    Variant value = one.field->Value();
    // Post left the table browsing, so Edit is needed before the next write.
    one.table.Edit();
    one.field->SetValue(value);
    one.table.Post();
    EXPECT_EQ(one.field->AsString(), Utf8ToAnsi(c.asString));
    // An empty text or Null clears the field; an empty blob shows its type in mixed case.
    one.table.Edit();
    one.field->SetValue(Null());
    EXPECT_TRUE(one.field->IsNull());
    EXPECT_EQ(VarType(one.field->Value()), varNull);
    // A null field reads as an empty text whatever its type.
    EXPECT_EQ(one.field->AsString(), "");
  }
  // Left empty, the memo shows its type in mixed case, unlike "(MEMO)" above for a memo with
  // content.
  OneField memo(ftMemo);
  EXPECT_EQ(memo.field->DisplayText(), "(Memo)");
  OneField bytes(ftBytes, 4);
  bytes.field->SetAsString("ab");
  EXPECT_EQ(bytes.field->AsString(), AnsiString("ab\0\0", 4)); // padded to Size
}

TEST(FieldTypes, ConversionsBetweenKinds) {
  OneField text(ftString, 20);
  text.field->SetAsFloat(2.5);
  EXPECT_EQ(text.field->AsString(), "2,5");
  EXPECT_DOUBLE_EQ(text.field->AsFloat(), 2.5);
  text.field->SetAsBoolean(true);
  // A true Boolean is stored in a text field as "T", which AsBoolean reads back as true.
  EXPECT_EQ(text.field->AsString(), "T");
  EXPECT_TRUE(text.field->AsBoolean());
  text.field->SetAsInteger(17);
  EXPECT_EQ(text.field->AsInteger(), 17);
  text.field->SetAsString("abc");
  // Text that is not a number cannot be read as an integer.
  EXPECT_THROW(text.field->AsInteger(), EConvertError);

  OneField integer(ftInteger);
  integer.field->SetAsFloat(2.5); // halves to even, as the platform rounds
  EXPECT_EQ(integer.field->AsInteger(), 2);
  // A text Variant is converted into the integer field.
  integer.field->SetValue(Variant("41"));
  EXPECT_EQ(integer.field->AsInteger(), 41);
  EXPECT_DOUBLE_EQ(integer.field->AsFloat(), 41);
  EXPECT_EQ(integer.field->AsCurrency(), Currency::FromInt(41));

  OneField real(ftFloat);
  real.field->SetAsCurrency(Currency::FromDouble(1.25));
  EXPECT_DOUBLE_EQ(real.field->AsFloat(), 1.25);
  real.field->SetAsFloat(3.5);
  // 3.5 rounds to 4, the even neighbour, as 2.5 gave 2 above.
  EXPECT_EQ(real.field->AsInteger(), 4);

  OneField date(ftDate);
  date.field->SetAsDateTime(EncodeDate(2024, 2, 29) + 0.75); // the time part is dropped
  EXPECT_DOUBLE_EQ(date.field->AsDateTime(), EncodeDate(2024, 2, 29));
  OneField time(ftTime);
  time.field->SetAsDateTime(EncodeDate(2024, 2, 29) + 0.75); // the date part is dropped
  EXPECT_DOUBLE_EQ(time.field->AsDateTime(), 0.75);
}

TEST(FieldTypes, StringFieldStoresAnyValueAsItsText) {
  // Whatever way a value takes into a string field, the field holds the value's own text (as
  // Variant::AsString makes it), cut at a NUL and at the field's size.
  struct Case {
    const char* label;
    Variant value;
  } cases[] = {
      {"text", Variant(AnsiString("Artikel"))},
      {"text with NUL", Variant(AnsiString("ab\0cd", 5))},
      {"text with a later NUL", Variant(AnsiString("012345678\0ab", 12))},
      {"text with a NUL beyond the size", Variant(AnsiString("0123456789ab\0c", 14))},
      {"text beyond the size", Variant(AnsiString("0123456789abcdef"))},
      {"wide ASCII", Variant(WideString(u"Lager 17"))},
      {"wide Latin-1", Variant(WideString(u"T\u00FCr Zubeh\u00F6r"))},
      {"wide via the code page", Variant(WideString(u"5 \u20AC \u0152\u2122"))},
      {"wide C1 control", Variant(WideString(u"a\u0081b"))},
      {"wide outside 1252", Variant(WideString(u"x\u4E2D\U0001F600y"))},
      {"wide with NUL", Variant(WideString(u"ab\0cd", 5))},
      {"wide beyond the size",
       Variant(WideString(
           u"\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4"))},
      {"whole number", Variant(400.0)},
      {"negative whole number", Variant(-123456789012.0)},
      {"largest plain whole number", Variant(999999999999999.0)},
      {"smallest plain whole number", Variant(-999999999999999.0)},
      {"10^15", Variant(1e15)},
      {"-10^15", Variant(-1e15)},
      {"2^53", Variant(9007199254740992.0)},
      {"zero", Variant(0.0)},
      {"minus zero", Variant(-0.0)},
      {"fraction", Variant(12.87)},
      {"small fraction", Variant(-0.000123)},
      {"tiny", Variant(1e-300)},
      {"not a number", Variant(std::nan(""))},
      {"infinity", Variant(-HUGE_VAL)},
      {"integer", Variant(std::int32_t(-42))},
      {"smallest integer", Variant(std::int32_t(INT32_MIN))},
      {"small integer kinds", Variant::FromSmallint(-7)},
      {"byte", Variant::FromByte(200)},
      {"word", Variant::FromWord(65535)},
      {"short integer", Variant::FromShortInt(-128)},
      {"int64", Variant::FromInt64(1234567890123LL)},
      {"currency", Variant(Currency::FromDouble(1.5))},
      {"Boolean", Variant(true)},
  };
  // With size 12, "0123456789abcdef" keeps "0123456789ab", and "ab\0cd" keeps "ab".
  const int size = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OneField one(ftString, size);
    one.field->SetValue(c.value);
    AnsiString expected = c.value.AsString();
    // find gives npos when there is no NUL, so min falls back to the size.
    expected = expected.substr(0, std::min(expected.find('\0'), std::size_t(size)));
    EXPECT_EQ(one.field->AsString(), expected);
    // A stored text that comes out empty leaves the field null.
    EXPECT_EQ(one.field->IsNull(), expected.empty());
    // Only wide-string values go on to the narrow path below.
    if (c.value.Type() != varOleStr) continue;
    // A wide text written without a narrow copy: taken exactly when the part within the size
    // narrows byte by byte and holds no NUL, with the same result; refused, it leaves the field
    // as it was.
    const std::u16string_view wide = c.value.RawWideString();
    const bool narrows =
        std::all_of(wide.begin(), wide.begin() + std::min(wide.size(), std::size_t(size)),
                    [](char16_t ch) { return ch != 0 && ch <= 0xFF && (ch < 0x80 || ch >= 0xA0); });
    OneField latin(ftString, size);
    latin.field->SetAsString("old");
    EXPECT_EQ(static_cast<TStringField*>(latin.field)->SetLatinText(wide), narrows);
    EXPECT_EQ(latin.field->AsString(), narrows ? expected : AnsiString("old"));
    // Posting checks that the taken or kept value survives leaving the edit state.
    latin.table.Post();
    EXPECT_EQ(latin.field->AsString(), narrows ? expected : AnsiString("old"));
  }
}

TEST(FieldTypes, BadValuesRaiseTheFieldsErrors) {
  struct Case {
    TFieldType type;
    std::function<void(TField*)> write;
    const char* message;
  } cases[] = {
      {ftInteger, [](TField* f) { f->SetAsString("12x"); },
       "'12x' ist kein gültiger Integerwert für Feld 'F'"},
      {ftFloat, [](TField* f) { f->SetAsString("1.5"); },
       "'1.5' ist kein gültiger Gleitkommawert für Feld 'F'"},
      {ftBoolean, [](TField* f) { f->SetAsString("yes"); },
       "'yes' ist kein gültiger boolescher Wert für Feld 'F'"},
      {ftSmallint, [](TField* f) { f->SetAsInteger(40000); },
       "40000 ist kein gültiger Wert für Feld 'F'. Der erlaubte Bereich ist -32768 bis 32767"},
      {ftWord, [](TField* f) { f->SetAsInteger(-1); },
       "-1 ist kein gültiger Wert für Feld 'F'. Der erlaubte Bereich ist 0 bis 65535"},
      {ftInteger, [](TField* f) { f->SetAsBoolean(true); },
       "Zugriff auf Feld 'F' als Typ Boolean nicht möglich"},
      {ftBoolean, [](TField* f) { f->SetAsDateTime(1); },
       "Zugriff auf Feld 'F' als Typ DateTime nicht möglich"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    OneField one(c.type);
    EXPECT_EQ(ErrorOf([&] { c.write(one.field); }), Utf8ToAnsi(c.message));
    EXPECT_TRUE(one.field->IsNull()); // nothing was written
  }
  OneField date(ftDate);
  // 31 February is not a date, so the text cannot be converted.
  EXPECT_THROW(date.field->SetAsString("31.02.2023"), EConvertError);
  TMemTable table(nullptr);
  // A bytes field of size 0 is refused when the table opens, not when it is defined.
  table.FieldDefs()->Add("B", ftBytes, 0);
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), Utf8ToAnsi("Ungültige Feldgröße"));
  // The definitions are cleared so the same table can be opened again with others.
  table.FieldDefs()->Clear();
  table.FieldDefs()->Add("S", ftString, 5);
  table.FieldDefs()->Add("V", ftVariant);
  EXPECT_THROW(table.Open(), EDatabaseError);
  EXPECT_EQ(table.FieldCount(), 0); // the fields made before the failure are gone again
  // Deleting index 1 drops "V", the definition Open refused, and leaves only "S".
  table.FieldDefs()->Delete(1);
  table.Open();
  EXPECT_EQ(table.FieldCount(), 1);
}

TEST(FieldTypes, FormatsAndDisplayValues) {
  OneField real(ftFloat);
  auto* floatField = static_cast<TFloatField*>(real.field);
  real.field->SetAsFloat(1234.5678);
  floatField->SetDisplayFormat("#,##0.00");
  // The display format rounds to two places and groups thousands: 1234.5678 shows as "1.234,57".
  EXPECT_EQ(real.field->DisplayText(), "1.234,57");
  EXPECT_EQ(real.field->Text(), "1.234,57"); // the edit text falls back to the display format
  floatField->SetEditFormat("0.0");
  // Once set, the edit format drives Text alone: one decimal and no grouping.
  EXPECT_EQ(real.field->Text(), "1234,6");
  // Neither format changes AsString, which keeps every digit.
  EXPECT_EQ(real.field->AsString(), "1234,5678");
  EXPECT_EQ(real.field->Alignment(), taRightJustify);

  OneField flag(ftBoolean);
  auto* booleanField = static_cast<TBooleanField*>(flag.field);
  // The part before the semicolon is the true text and the part after it the false text.
  booleanField->SetDisplayValues("Ja;Nein");
  // The short lowercase "n" is taken as "Nein", so the value is false.
  flag.field->SetAsString("n");
  EXPECT_FALSE(flag.field->AsBoolean());
  // With display values set, AsString gives the chosen text instead of True or False.
  EXPECT_EQ(flag.field->AsString(), "Nein");
  flag.field->SetAsString(""); // both texts set: empty clears
  EXPECT_TRUE(flag.field->IsNull());

  OneField when(ftDateTime);
  static_cast<TDateTimeField*>(when.field)->SetDisplayFormat("yyyy-mm-dd");
  when.field->SetAsDateTime(EncodeDate(2023, 12, 24));
  EXPECT_EQ(when.field->DisplayText(), "2023-12-24");
  // Text ignores the display format and uses the date form; at midnight the time is left out.
  EXPECT_EQ(when.field->Text(), "24.12.2023"); // no time part at midnight
}

TEST(FieldTypes, FieldEventsSeeAndGuardTheValue) {
  OneField one(ftString, 10);
  TField* field = one.field;
  int changes = 0;
  field->OnChange = TFieldNotifyEvent(nullptr, [&](TField*) { ++changes; });
  field->OnValidate = TFieldNotifyEvent(nullptr, [](TField* f) {
    if (f->AsString() == "bad") throw EDatabaseError("refused");
  });
  field->SetAsString("good");
  EXPECT_THROW(field->SetAsString("bad"), EDatabaseError);
  // OnValidate's throw takes the refused value back before anything changes.
  EXPECT_EQ(field->AsString(), "good"); // the refused value is taken back
  // Only the accepted write raised OnChange.
  EXPECT_EQ(changes, 1);

  // The display flag tells apart DisplayText (true) from Text (false), hence the different
  // brackets.
  field->OnGetText = TFieldGetTextEvent(nullptr, [](TField* f, AnsiString& text, bool display) {
    text = (display ? "<" : "[") + f->AsString() + (display ? ">" : "]");
  });
  field->OnSetText = TFieldSetTextEvent(
      nullptr, [](TField* f, const AnsiString& text) { f->SetAsString(UpperCase(text)); });
  EXPECT_EQ(field->DisplayText(), "<good>");
  EXPECT_EQ(field->Text(), "[good]");
  // SetText goes through OnSetText, which stores the text upper-cased.
  field->SetText("typed");
  EXPECT_EQ(field->AsString(), "TYPED");

  field->SetReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { field->SetAsString("x"); }),
            Utf8ToAnsi("Feld 'F' kann nicht geändert werden"));
}

TEST(FieldTypes, BlobStreamsRoundTrip) {
  OneField one(ftBlob);
  auto* blob = static_cast<TBlobField*>(one.field);
  // Holds a NUL and a 0xFF byte, so the round trip must keep bytes a text would cut or change.
  AnsiString bytes("\x00\x01\xFFzz", 5);
  TMemoryStream in;
  in.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  in.SetPosition(1); // from the current position on
  blob->LoadFromStream(in);
  // Four bytes are loaded because reading starts at position 1 of the five.
  EXPECT_EQ(blob->BlobSize(), 4);
  TMemoryStream out;
  blob->SaveToStream(out);
  ASSERT_EQ(out.Size(), 4);
  EXPECT_EQ(std::memcmp(out.Memory(), bytes.data() + 1, 4), 0);
  one.table.Post();
  EXPECT_EQ(blob->AsString(), bytes.substr(1)); // NUL bytes survive in blobs
}

} // namespace
