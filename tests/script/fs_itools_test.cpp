/*
 * Tests the script helper functions. Literals are converted to Variants under both decimal
 * separators, and the registry of language grammars is looked up by name without regard to case.
 * "line:column" texts are parsed into points, and Variant arrays are converted to and from TVarRec
 * argument records.
 */
#include "script/fs_itools.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(FsTools, LiteralToVariant) {
  FormatSettingsGuard guard;
  // Every case runs under both ',' and '.' so that the conversion is shown to read "1.5" the same
  // regardless of the current separator.
  for (char separator : {',', '.'}) {
    FormatSettings().DecimalSeparator = separator;
    // "$FFFFFFFF" still fits 32 bits and wraps to -1, while "$100000001" is 4294967297 and
    // therefore becomes a varDouble.
    struct Case {
      const char* text;
      std::uint16_t type;
      const char* value; // VarToStr with "." as the separator
    } cases[] = {
        {"'abc'", varString, "abc"},
        {"''", varString, ""},
        {"12", varInteger, "12"},
        {"$10", varInteger, "16"},
        {"$FFFFFFFF", varInteger, "-1"},
        {"-5", varInteger, "-5"},
        {"2147483647", varInteger, "2147483647"},
        // Beyond 32 bits a literal keeps its value as a float instead of wrapping around.
        {"4294967297", varDouble, "4294967297"},
        {"2147483648", varDouble, "2147483648"},
        {"$100000001", varDouble, "4294967297"},
        {"99999999999999999999", varDouble, "1E20"},
        {"1.5", varDouble, "1.5"},
        {"1.5e3", varDouble, "1500"},
    };
    for (const Case& c : cases) {
      Variant v = LiteralToVariant(c.text);
      EXPECT_EQ(v.Type(), c.type) << c.text;
      // The separator is switched to '.' just for VarToStr so the expected texts stay fixed, then
      // restored for the next conversion.
      FormatSettings().DecimalSeparator = '.';
      EXPECT_EQ(VarToStr(v), c.value) << c.text;
      FormatSettings().DecimalSeparator = separator;
    }
    // Empty text yields Null, and a malformed number throws EConvertError.
    EXPECT_TRUE(LiteralToVariant("").IsNull());
    EXPECT_THROW(LiteralToVariant("1.2.3"), EConvertError);
  }
}

// The first four names are the built-in languages in a fixed order. Registering a name again in
// another letter case replaces its grammar and adds only one name.
TEST(FsTools, LanguageRegistry) {
  std::vector<AnsiString> names = LanguageNames();
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "PascalScript");
  EXPECT_EQ(names[1], "C++Script");
  EXPECT_EQ(names[2], "JScript");
  EXPECT_EQ(names[3], "BasicScript");
  // A grammar is XML text, so its first 21 characters are the XML declaration.
  EXPECT_EQ(LanguageGrammarByName("pascalscript").substr(0, 21), "<?xml version=\"1.0\"?>");

  AddLanguageGrammar("ToolsTestLanguage", "one");
  AddLanguageGrammar("TOOLSTESTLANGUAGE", "two");
  EXPECT_EQ(LanguageGrammarByName("toolstestlanguage"), "two");
  EXPECT_EQ(LanguageNames().size(), names.size() + 1);
  try {
    LanguageGrammarByName("Cobol");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Language 'Cobol' not found");
  }
}

TEST(FsTools, PosTextToPoint) {
  // The text is line then column, while the point holds column first, so "12:5" gives {5, 12}.
  // Empty text gives the origin.
  EXPECT_EQ(PosTextToPoint("12:5"), (TPoint{5, 12}));
  EXPECT_EQ(PosTextToPoint(""), (TPoint{0, 0}));
  EXPECT_THROW(PosTextToPoint("x:1"), EConvertError);
  EXPECT_THROW(PosTextToPoint("7"), EConvertError);
}

// Six values cover each mapping: Null becomes vtInteger 0, and Currency becomes vtExtended.
TEST(FsTools, FormattedArgumentRecords) {
  const std::string longText(300, 'x');
  Variant values = VarArrayOf({Variant(std::int32_t(7)), Variant(2.5), Variant(longText),
                               Variant(true), Null(), Variant(Currency::FromInt(3))});
  std::vector<TVarRec> args = VariantToVarRecArray(values);
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[0].VType, vtInteger);
  EXPECT_EQ(args[0].VInteger, 7);
  EXPECT_EQ(args[1].VType, vtExtended);
  EXPECT_EQ(args[1].VExtended, 2.5);
  EXPECT_EQ(args[2].VType, vtString);
  EXPECT_EQ(args[2].VString, longText); // not cut to 255 characters
  EXPECT_EQ(args[3].VType, vtBoolean);
  EXPECT_EQ(args[4].VType, vtInteger);
  EXPECT_EQ(args[4].VInteger, 0);
  EXPECT_EQ(args[5].VType, vtExtended);
  EXPECT_EQ(args[5].VExtended, 3.0);

  EXPECT_EQ(VarRecToVariant(args[0]).AsInteger(), 7);
  EXPECT_EQ(VarRecToVariant(args[1]).AsDouble(), 2.5);
  EXPECT_EQ(VarRecToVariant(args[2]).AsString(), longText);
  EXPECT_TRUE(VarRecToVariant(args[3]).AsBoolean());
  EXPECT_EQ(VarRecToVariant(TVarRec('c')).AsString(), "c");
  EXPECT_EQ(VarRecToVariant(TVarRec(Currency::FromInt(2))).AsDouble(), 2.0);
  EXPECT_TRUE(VarRecToVariant(TVarRec(static_cast<const void*>(nullptr))).IsNull());
  // FreeVarRecArray also empties the vector.
  FreeVarRecArray(args);
  EXPECT_TRUE(args.empty());
}

} // namespace
