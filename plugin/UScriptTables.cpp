/*
 * Fills the three shared order-line tables from the constant rows below and empties them again.
 * InitScriptTables first resets every entry. It then copies each input row's variable, constant
 * and test default, taking the request key from the order-line column names. Each extra row gets
 * its key and variable, with its help text converted from UTF-8, and each cell-protection row gets
 * its constant name. The tables are function-local statics, reachable only through their
 * accessors.
 */
#include "plugin/UScriptTables.h"

#include "common/OrderLineColumns.h"
#include "platform/rtl/CodePages.h"

namespace {
// Row order is table order, so the array position is both the output selector and the value of
// ConstName: position 1 is the price row and position 2 the script text row, matching PriceRow and
// ScriptTextRow.
struct InputRow {
  int ColumnIndex; // index into OrderLineColumnNames; -1 for the script text row
  const char* VarName;
  const char* ConstName;
  const char* TestDefault;
};

// Row 7's test default "Artkelnummer" is the system's own spelling and differs from its key.
constexpr InputRow inputRows[ScriptInputRows] = {
    {1, "Stock", "a_stock", "1"},
    {8, "Price", "a_price", "100"},
    {-1, "", "", ""},
    {0, "Longtext", "a_longtext", "Langtext"},
    {2, "Partunit", "a_partunit", "Einheit"},
    {3, "PartText1", "a_parttext1", "Bezeichnung1"},
    {4, "PartText2", "a_parttext2", "Bezeichnung2"},
    {7, "PartNumber", "a_partnumber", "Artkelnummer"},
    {6, "PartSerial", "a_partserial", "Seriennummer"},
    {5, "PartOrderNumber", "a_partordernumber", "Bestellnummer"},
    {13, "PartUser", "a_partuser", "Benutzer"},
};

struct ExtraRow {
  const char* RequestKey;
  const char* VarName;
  const char* HelpText; // UTF-8
};

constexpr ExtraRow extraRows[ScriptExtraInputRows] = {
    {"AdressKnr", "AdressNummer", ""},
    {"AdressName", "AdressName", ""},
    {"STEPPRICE", "Stepprices", ""},
    {"EXINFO", "PriceInfo",
     "Diese Variable wird >0, wenn die Funktion nicht aus einem Auftrag aufgerufen wird."},
    {"ORGPRICE", "OrgPrice", ""},
    {"BookDate", "BookDate", ""},
    {"OrderDate", "OrderDate", ""},
};

// Position gives the GetCellProtect selector: c_stock is 0 and c_partordernumber is 7.
constexpr const char* cellProtectNames[CellProtectRows] = {
    "c_stock",     "c_price",      "c_partunit",   "c_parttext1",
    "c_parttext2", "c_partnumber", "c_partserial", "c_partordernumber"};
} // namespace

// Built on first use: the load-time code that fills them may run before this unit's own
// static objects would have been constructed.
std::array<TSetupA, ScriptInputRows>& ScriptInputTable() {
  static std::array<TSetupA, ScriptInputRows> table;
  return table;
}

std::array<TSetupA, ScriptExtraInputRows>& ScriptExtraInputTable() {
  static std::array<TSetupA, ScriptExtraInputRows> table;
  return table;
}

std::array<TSetupA, CellProtectRows>& CellProtectTable() {
  static std::array<TSetupA, CellProtectRows> table;
  return table;
}

// Freeing first also resets the fields this function never sets, such as InputValue and
// OutputValue, when it runs a second time.
void InitScriptTables() {
  FreeScriptTables();
  // The column list needs at least 14 names, since the largest ColumnIndex is 13.
  const auto& columns = OrderLineColumnNames();
  for (int row = 0; row < ScriptInputRows; ++row) {
    const InputRow& source = inputRows[row];
    TSetupA& target = ScriptInputTable()[static_cast<std::size_t>(row)];
    // Example: row 1 has ColumnIndex 8, so its key is columns[8]; row 2 has -1 and gets
    // EXPRESSION.
    target.RequestKey = source.ColumnIndex < 0
                            ? AnsiString("EXPRESSION")
                            : columns[static_cast<std::size_t>(source.ColumnIndex)];
    target.VarType = "String";
    target.VarName = source.VarName;
    target.ConstName = source.ConstName;
    target.TestDefault = source.TestDefault;
  }
  for (int row = 0; row < ScriptExtraInputRows; ++row) {
    const ExtraRow& source = extraRows[row];
    TSetupA& target = ScriptExtraInputTable()[static_cast<std::size_t>(row)];
    target.RequestKey = source.RequestKey;
    target.VarType = "String";
    target.VarName = source.VarName;
    // Help texts are written in UTF-8 here and stored converted, like every other AnsiString of
    // the table.
    target.HelpText = Utf8ToAnsi(source.HelpText);
  }
  for (int row = 0; row < CellProtectRows; ++row)
    CellProtectTable()[static_cast<std::size_t>(row)].ConstName = cellProtectNames[row];
}

void FreeScriptTables() {
  ScriptInputTable().fill(TSetupA());
  ScriptExtraInputTable().fill(TSetupA());
  CellProtectTable().fill(TSetupA());
}
