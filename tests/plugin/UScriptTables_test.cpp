// The order-line field tables, judged by what they make a price script see and answer: each
// request key feeds its script variable, each a_ selector writes its response key, and each c_
// constant picks its column for GetCellProtect.
#include "plugin/UScriptTables.h"

#include "plugin/Rasterpreise.h"
#include "platform/rtl/CodePages.h"
#include "tests/plugin/support/PluginTestSupport.h"
#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

class ScriptTables : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TMessageBoxAnswers boxes;

  static ExportCall Price(const std::vector<const char*>& head,
                          const std::vector<const char*>& scriptLines) {
    std::vector<const char*> lines = {"Verinfo=V5"};
    lines.insert(lines.end(), head.begin(), head.end());
    const AnsiString expression = "EXPRESSION=" + BrJoined(scriptLines);
    return CallExport(ExternalPriceProvider, RequestText(lines) + expression + "\r\n");
  }
};

TEST_F(ScriptTables, EveryOrderLineVariableIsReadFromItsKeyAndWrittenUnderIt) {
  // Each variable is written back through its own selector with a mark, so a row whose
  // variable, key or selector were mixed up shows in the answer.
  const ExportCall call =
      Price({"PRICE=100", "Stueck=2", "SecondLineCol=lang", "Einheit=Stk", "Bezeichnung1=B1",
             "Bezeichnung2=B2", "Artikelnummer=A-1", "Seriennummer=S-1", "BestellNummer=O-1",
             "benutzer=U"},
            {"begin", "  OutPut(Stock + '!', a_stock);", "  OutPut(Longtext + '!', a_longtext);",
             "  OutPut(Partunit + '!', a_partunit);", "  OutPut(PartText1 + '!', a_parttext1);",
             "  OutPut(PartText2 + '!', a_parttext2);", "  OutPut(PartNumber + '!', a_partnumber);",
             "  OutPut(PartSerial + '!', a_partserial);",
             "  OutPut(PartOrderNumber + '!', a_partordernumber);",
             "  OutPut(PartUser + '!', a_partuser);", "  OutPut(Price + '!', a_price);", "end."});
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(call.Text, RequestText({"PRICE=100!", "Stueck=2!", "SecondLineCol=lang!",
                                    "Einheit=Stk!", "Bezeichnung1=B1!", "Bezeichnung2=B2!",
                                    "Artikelnummer=A-1!", "Seriennummer=S-1!", "BestellNummer=O-1!",
                                    "benutzer=U!", "Einzelbetrag=100!"}));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ScriptTables, LineBreaksTravelCodedBothWays) {
  // "<br>" in a request value is a line break to the script, and a line break it writes goes
  // out as "<br>" again.
  const ExportCall call = Price(
      {"Bezeichnung1=eins<br>zwei"},
      {"begin", "  if Pos(#13#10, PartText1) > 0 then OutPut(PartText1, a_parttext2);", "end."});
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(call.Text, RequestText({"Bezeichnung2=eins<br>zwei"}));
}

TEST_F(ScriptTables, TheExtraInputsAreReadFromTheirKeys) {
  const ExportCall call = Price(
      {"AdressKnr=4711", "AdressName=Meier", "STEPPRICE=1;2", "EXINFO=1", "ORGPRICE=90",
       "BookDate=01.02.2024", "OrderDate=03.04.2024"},
      {"begin",
       "  OutPut(AdressNummer + '|' + AdressName + '|' + Stepprices + '|' + PriceInfo + '|' + "
       "OrgPrice + '|' + BookDate + '|' + OrderDate, a_parttext1);",
       "end."});
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(call.Text, RequestText({"Bezeichnung1=4711|Meier|1;2|1|90|01.02.2024|03.04.2024"}));
}

TEST_F(ScriptTables, EachCellProtectConstantLocksItsColumn) {
  const ExportCall call =
      Price({}, {"begin",
                 "  OutPut(GetCellProtect(c_stock) + GetCellProtect(c_price) + "
                 "GetCellProtect(c_partunit) + GetCellProtect(c_parttext1) + "
                 "GetCellProtect(c_parttext2) + GetCellProtect(c_partnumber) + "
                 "GetCellProtect(c_partserial) + GetCellProtect(c_partordernumber), a_partuser);",
                 "end."});
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(call.Text, RequestText({"benutzer=READONLYCOL-Stueck=1 READONLYCOL-Einzelbetrag=1 "
                                    "READONLYCOL-Einheit=1 READONLYCOL-Bezeichnung1=1 "
                                    "READONLYCOL-Bezeichnung2=1 READONLYCOL-Artikelnummer=1 "
                                    "READONLYCOL-Seriennummer=1 READONLYCOL-BestellNummer=1 "}));
}

TEST(ScriptTableTexts, TheSetupTextsAreTheSystemsOwn) {
  // The test default of the part number keeps the system's spelling, unlike its key.
  EXPECT_EQ(ScriptInputTable()[7].TestDefault, "Artkelnummer");
  EXPECT_EQ(ScriptExtraInputTable()[3].HelpText,
            Utf8ToAnsi("Diese Variable wird >0, wenn die Funktion nicht aus einem Auftrag "
                       "aufgerufen wird."));
}

} // namespace
