// The order-line field tables as the library fills them at load.
#include "plugin/UScriptTables.h"

#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptTables, InputRowsCarryKeysVariablesConstantsAndTestDefaults) {
  struct Row {
    const char* Key;
    const char* Var;
    const char* Const;
    const char* TestDefault;
  };
  // Row 7's test default is spelled "Artkelnummer" by the system, unlike its key.
  const Row expected[ScriptInputRows] = {
      {"Stueck", "Stock", "a_stock", "1"},
      {"Einzelbetrag", "Price", "a_price", "100"},
      {"EXPRESSION", "", "", ""},
      {"SecondLineCol", "Longtext", "a_longtext", "Langtext"},
      {"Einheit", "Partunit", "a_partunit", "Einheit"},
      {"Bezeichnung1", "PartText1", "a_parttext1", "Bezeichnung1"},
      {"Bezeichnung2", "PartText2", "a_parttext2", "Bezeichnung2"},
      {"Artikelnummer", "PartNumber", "a_partnumber", "Artkelnummer"},
      {"Seriennummer", "PartSerial", "a_partserial", "Seriennummer"},
      {"BestellNummer", "PartOrderNumber", "a_partordernumber", "Bestellnummer"},
      {"benutzer", "PartUser", "a_partuser", "Benutzer"},
  };
  for (int i = 0; i < ScriptInputRows; ++i) {
    SCOPED_TRACE(i);
    const TSetupA& row = ScriptInputTable()[static_cast<std::size_t>(i)];
    EXPECT_EQ(row.RequestKey, expected[i].Key);
    EXPECT_EQ(row.VarName, expected[i].Var);
    EXPECT_EQ(row.ConstName, expected[i].Const);
    EXPECT_EQ(row.TestDefault, expected[i].TestDefault);
    EXPECT_EQ(row.VarType, "String");
    EXPECT_EQ(row.HelpText, "");
  }
}

TEST(ScriptTables, ExtraInputsAndCellProtectSelectors) {
  const char* const keys[] = {"AdressKnr", "AdressName", "STEPPRICE", "EXINFO",
                              "ORGPRICE",  "BookDate",   "OrderDate"};
  const char* const vars[] = {"AdressNummer", "AdressName", "Stepprices", "PriceInfo",
                              "OrgPrice",     "BookDate",   "OrderDate"};
  for (int i = 0; i < ScriptExtraInputRows; ++i) {
    SCOPED_TRACE(i);
    const TSetupA& row = ScriptExtraInputTable()[static_cast<std::size_t>(i)];
    EXPECT_EQ(row.RequestKey, keys[i]);
    EXPECT_EQ(row.VarName, vars[i]);
    EXPECT_EQ(row.VarType, "String");
    EXPECT_EQ(row.ConstName, "");
    EXPECT_EQ(row.HelpText,
              i == 3 ? Utf8ToAnsi("Diese Variable wird >0, wenn die Funktion nicht aus einem "
                                  "Auftrag aufgerufen wird.")
                     : AnsiString());
  }
  const char* const constants[] = {"c_stock",      "c_price",          "c_partunit",
                                   "c_parttext1",  "c_parttext2",      "c_partnumber",
                                   "c_partserial", "c_partordernumber"};
  for (int i = 0; i < CellProtectRows; ++i) {
    const TSetupA& row = CellProtectTable()[static_cast<std::size_t>(i)];
    EXPECT_EQ(row.ConstName, constants[i]);
    EXPECT_EQ(row.RequestKey, "");
    EXPECT_EQ(row.VarName, "");
  }
}

} // namespace
