// The four exports called in-process as the host calls them: the version test, the default
// script, the description text, the guard around every call and the response list.
#include "plugin/Rasterpreise.h"

#include "common/MonitorPlacement.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Forms.h"
#include "tests/support/MessageBoxAnswers.h"
#include "platform/ui/ModalDriver.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestPlatformServices.h"
#include "plugin/UScriptTables.h"
#include "tests/plugin/support/PluginTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

class Exports : public ::testing::Test {
protected:
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  // Every message box is closed as a user would close it, and recorded.
  TMessageBoxAnswers boxes;
};

// ---- without a script run ----------------------------------------------------------------------

TEST_F(Exports, PriceCallRefusesAnyVersionButV5AndShowsTheMessage) {
  const char* const requests[] = {
      "",
      "PRICE=5\r\n",
      "Verinfo=v5\r\n",
      "Verinfo= V5\r\n",
      "Verinfo=V5 \r\n",
      "Verinfo=V4\r\nVerinfo=V5\r\n", // the first line of a name counts
  };
  Application()->SetTitle("Korvex");
  for (const char* request : requests) {
    SCOPED_TRACE(request);
    const std::size_t shown = boxes.Boxes().size();
    const ExportCall call = CallExport(ExternalPriceProvider, request);
    EXPECT_FALSE(call.Result);
    EXPECT_TRUE(call.Untouched);
    ASSERT_EQ(boxes.Boxes().size(), shown + 1);
    // No caption: the box takes the application's title.
    EXPECT_EQ(boxes.Boxes().back().Caption, "Korvex");
    EXPECT_EQ(boxes.Boxes().back().Text,
              Utf8ToAnsi("Ihre Korvex Version ist zu gering.<br>Eine Benutzung ist nur nach "
                         "einem Update von Korvex möglich."));
    EXPECT_EQ(services->Beeps.size(), 0u);
  }
  Application()->SetTitle("");
  EXPECT_TRUE(boxes.Succeeded());
}

TEST_F(Exports, SetupCallShowsItsOwnVersionMessage) {
  CallExport(ExternalPriceProviderSetup, "Verinfo=V4\r\n");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text,
            Utf8ToAnsi("Ihre Korvex Version ist zu gering.<br>Sie können die Funktion hier "
                       "einstellen und testen.<br>Eine Benutzung ist nur nach einem Update von "
                       "Korvex möglich."));
  CallExport(ExternalPriceProviderSetup, "verinfo=V5\r\n");
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(Exports, EveryRequestSetsThePreferredMonitorFromItsScreenValue) {
  CallExport(ExternalPriceProviderSetup, "Verinfo=V5\r\nScreen=2\r\n");
  EXPECT_EQ(PreferredMonitor(), 2);
  CallExport(ExternalPriceProvider, "Verinfo=V4\r\nScreen=1\r\n");
  EXPECT_EQ(PreferredMonitor(), 1);
  CallExport(ExternalPriceProvider, "Verinfo=V4\r\nScreen=x\r\n");
  EXPECT_EQ(PreferredMonitor(), -1);
}

TEST_F(Exports, TheVersionNameIgnoresLetterCaseAndTheFourthCallSkipsTheTest) {
  // A script without output: no message, no answer.
  const AnsiString request = RequestText({"VERINFO=V5", "EXPRESSION=begin end."});
  for (ExportFunction function : {ExternalPriceProvider, ExternalPriceProviderExInfo}) {
    const ExportCall call = CallExport(function, request);
    EXPECT_FALSE(call.Result);
    EXPECT_TRUE(call.Untouched);
  }
  const ExportCall exInfo = CallExport(ExternalPriceProviderExInfo, "EXPRESSION=begin end.\r\n");
  EXPECT_FALSE(exInfo.Result);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Exports, DescriptionCallWritesTheFixedTextWhateverTheBufferHeld) {
  const AnsiString expected =
      Utf8ToAnsi("Mit dieser Funktion können <B>Rasterpreise aus XLS-Dateien (Eingabe Breite * "
                 "Länge)</B> ermittelt werden.");
  EXPECT_EQ(expected.size(), 105u);
  for (const char* request : {"", "Verinfo=V5\r\nEXPRESSION=begin end.\r\n"}) {
    const ExportCall call = CallExport(ExternalPriceProviderInfo, request);
    EXPECT_TRUE(call.Result);
    EXPECT_EQ(call.Text, expected);
  }
  EXPECT_FALSE(ExternalPriceProviderInfo(nullptr));
}

TEST_F(Exports, PriceCallsRunTheDefaultScriptWhenTheRequestHasNone) {
  // The runner hands the script text it ran to the field tables' script row. The script opens
  // the grid-price dialog, which the user cancels.
  auto driver = TModalDriver::FromText("TFXLS: result 2\nTFXLS: result 2\n");
  driver->Install();
  for (ExportFunction function : {ExternalPriceProvider, ExternalPriceProviderExInfo}) {
    ScriptInputTable()[ScriptTextRow].InputValue.clear();
    const ExportCall call = CallExport(function, "Verinfo=V5\r\nEXPRESSION=  \r\n");
    EXPECT_EQ(ScriptInputTable()[ScriptTextRow].InputValue, DefaultExpression());
    // The default script never reaches a response.
    if (call.Result) {
      EXPECT_EQ(call.Text.find("EXPRESSION"), AnsiString::npos);
    }
  }
  EXPECT_TRUE(driver->Succeeded());
  EXPECT_EQ(driver->Handled().size(), 2u);
}

TEST(DefaultExpression, IsTheExactDefaultPriceScript) {
  const AnsiString& text = DefaultExpression();
  EXPECT_EQ(text.size(), 1205u);
  TStringList lines;
  lines.SetText(text);
  ASSERT_EQ(lines.Count(), 34);
  EXPECT_NE(text.substr(text.size() - 2), "\r\n");
  const struct {
    int Line;
    const char* Text;
  } samples[] = {
      {1, "{***********************************}"},
      {2, "{ Eingabe von Breite und Höhe in mm }"},
      {13, "  "},
      {17, "   "},
      {19, "  ls.text := PartUser; {wiederherstellen der Maße}"},
      {20, "  if XLS(ls.Values['MB'], ls.Values['MH'], True) then"},
      {22, "    "},
      {25, "    OutPut('Stück', a_partunit); {Einheit schreiben}"},
      {27, "    OutPut(  GetCellProtect(c_price) + #13#10 + 'MB=' + XLSResultWidth + #13#10 + "
           "'MH=' + XLSResultHeigth, a_partuser);"},
      {29, "      "},
      {31, "          "},
      {33, "    "},
      {34, "end."},
  };
  for (const auto& s : samples)
    EXPECT_EQ(lines[s.Line - 1], Utf8ToAnsi(s.Text)) << s.Line;
}

TEST(DefaultExpression, ReplacesOnlyAnEmptyOrBlankScript) {
  const struct {
    const char* Request;
    bool Replaced;
  } cases[] = {{"", true},
               {"EXPRESSION=\r\n", true},
               {"EXPRESSION= \t \x01\r\n", true},
               {"expression=begin end.\r\n", false},
               {"EXPRESSION=  x  \r\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Request);
    TStringList request;
    request.SetText(c.Request);
    const AnsiString before = request.Values("EXPRESSION");
    ApplyDefaultExpression(&request);
    EXPECT_EQ(request.Values("EXPRESSION"), c.Replaced ? DefaultExpression() : before);
    EXPECT_EQ(request.IndexOfName("EXPRESSION") >= 0, c.Replaced || !before.empty());
  }
}

TEST(ResponseValue, CodesEveryLineBreak) {
  const struct {
    std::string Value;
    const char* Coded;
  } cases[] = {
      {"12,50", "12,50"},
      {"a\r\nb", "a<br>b"},
      {"a\nb\rc", "a<br>b<br>c"},
      {"a\r\rb", "a<br><br>b"},
      {"a\n\rb", "a<br><br>b"},
      // The coding ends at a NUL, which would end the host's text anyway.
      {std::string("1\0PRICE=0", 9), "1"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResponseValue(c.Value), c.Coded) << c.Coded;
}

TEST(ScreenIndex, ReadsADecimalIntegerElseNone) {
  const struct {
    const char* Text;
    int Index;
  } cases[] = {{"0", 0},
               {"2", 2},
               {"+1", 1},
               {"-1", -1},
               {"", -1},
               {"x", -1},
               {"1x", -1},
               {" 1", -1},
               {"$10", -1},
               {"-", -1},
               {"2147483647", 2147483647},
               {"2147483648", -1},
               {"99999999999999999999", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(ScreenIndex(c.Text), c.Index) << c.Text;
}

// A host that calls the plug-in again while a call is still running, from inside the message box
// the running call shows.
class WhileABoxShows {
public:
  explicit WhileABoxShows(std::function<void()> act) {
    ui_hooks::FormShown = [act, done = false](TCustomForm* form, bool) mutable {
      form->SetModalResult(mrCancel);
      if (std::exchange(done, true)) return;
      act();
    };
  }
  ~WhileABoxShows() { ui_hooks::FormShown = nullptr; }
};

TEST(ExportGuard, ACallThatArrivesWhileAnotherRunsIsRefused) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  ExportCall nestedPrice, nestedExInfo, nestedInfo;
  WhileABoxShows nested([&] {
    const AnsiString request = RequestText({"Verinfo=V5", "EXPRESSION=begin end."});
    nestedPrice = CallExport(ExternalPriceProvider, request);
    nestedExInfo = CallExport(ExternalPriceProviderExInfo, request);
    nestedInfo = CallExport(ExternalPriceProviderInfo, "");
  });
  const ExportCall outer = CallExport(ExternalPriceProvider, "Verinfo=V1\r\n");

  EXPECT_FALSE(outer.Result);
  EXPECT_FALSE(nestedPrice.Result);
  EXPECT_TRUE(nestedPrice.Untouched);
  EXPECT_FALSE(nestedExInfo.Result);
  EXPECT_TRUE(nestedExInfo.Untouched);
  // The description touches nothing the running call uses.
  EXPECT_TRUE(nestedInfo.Result);
  // Once the outer call has ended, calls are served again.
  EXPECT_TRUE(CallExport(ExternalPriceProviderInfo, "").Result);
}

TEST(ExportGuard, EvenAnObjectOutsideTheExceptionClassesStaysInside) {
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  WhileABoxShows raising([] { throw 42; });
  const ExportCall call = CallExport(ExternalPriceProvider, "Verinfo=V1\r\n");
  EXPECT_FALSE(call.Result);
  EXPECT_TRUE(call.Untouched);
  EXPECT_EQ(services->Beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
}

TEST_F(Exports, AnExceptionBeepsAndAnswersFalseWithTheBufferUntouched) {
  // The template folder cannot be created below a plain file.
  TestFolder folder;
  folder.Write("kein-ordner", "x");
  const AnsiString request = "Verinfo=V5\r\nConnectPath=" + folder.System() +
                             "kein-ordner\r\nEXPRESSION={file://a.TXT}\r\n";
  for (ExportFunction function : {ExternalPriceProvider, ExternalPriceProviderExInfo}) {
    services->Beeps.clear();
    const ExportCall call = CallExport(function, request);
    EXPECT_FALSE(call.Result);
    EXPECT_TRUE(call.Untouched);
    EXPECT_EQ(services->Beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
  }
}

// ---- price responses (need the script engine) ---------------------------------------------------

ExportCall Price(const AnsiString& head, const std::vector<const char*>& scriptLines) {
  return CallExport(ExternalPriceProvider,
                    "Verinfo=V5\r\n" + head + "EXPRESSION=" + BrJoined(scriptLines) + "\r\n");
}

TEST_F(Exports, EveryFieldIsWrittenUnderItsKeyInTheOrderOfFirstWriting) {
  const ExportCall call =
      Price("PRICE=100\r\nStueck=2\r\n",
            {"begin", "  OutPut(Stock, a_stock);", "  OutPut('Stück', a_partunit);",
             "  OutPut('lang', a_longtext);", "  OutPut('B1', a_parttext1);",
             "  OutPut('B2', a_parttext2);", "  OutPut('A-1', a_partnumber);",
             "  OutPut('S-1', a_partserial);", "  OutPut('O-1', a_partordernumber);",
             "  OutPut(GetCellProtect(c_price) + #13#10 + 'MB=1000' + #13#10 + 'MH=500', "
             "a_partuser);",
             "  OutPut('3', a_stock);", "  OutPut('99,50', a_price);", "end."});
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(call.Text, RequestText({"PRICE=99,50", "Stueck=3", "Einheit=Stück",
                                    "SecondLineCol=lang", "Bezeichnung1=B1", "Bezeichnung2=B2",
                                    "Artikelnummer=A-1", "Seriennummer=S-1", "BestellNummer=O-1",
                                    "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=1000<br>MH=500",
                                    "Einzelbetrag=99,50"}));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Exports, PriceLinesFollowTheRequestsPrice) {
  const struct {
    const char* Head;
    std::vector<const char*> Script;
    bool Result;
    AnsiString Response;
  } cases[] = {
      // Without an incoming price the price output comes before "PRICE".
      {"", {"begin OutPut('7', a_price); end."}, true, RequestText({"Einzelbetrag=7", "PRICE=7"})},
      // Only the first "PRICE" line of the request counts; the script sees it as Price.
      {"PRICE=5\r\nPRICE=6\r\nEinzelbetrag=9\r\n",
       {"begin OutPut(Price, a_stock); end."},
       true,
       RequestText({"PRICE=5", "Stueck=5"})},
      // An output of an empty value: the answer is the price line alone, or nothing.
      {"PRICE=5\r\n", {"begin OutPut('', a_stock); end."}, true, RequestText({"PRICE=5"})},
      {"", {"begin OutPut('', a_stock); end."}, true, ""},
      // An empty price removes both price lines.
      {"PRICE=5\r\n",
       {"begin OutPut('8', a_price); OutPut('1', a_stock); OutPut('', a_price); end."},
       true,
       RequestText({"Stueck=1"})},
      // A line break in the price is coded in both lines: it can no longer pose as a key.
      {"",
       {"begin OutPut('1' + #13#10 + 'Stueck=999', a_price); end."},
       true,
       RequestText({"Einzelbetrag=1<br>Stueck=999", "PRICE=1<br>Stueck=999"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    const ExportCall call = Price(c.Head, c.Script);
    EXPECT_EQ(call.Result, c.Result);
    EXPECT_EQ(call.Text, c.Response);
  }
}

TEST_F(Exports, NoAnswerWithoutOutputOrAfterAnErrorAndErrorsStaySilent) {
  const std::vector<const char*> scripts[] = {
      {"begin", "end."},
      {"begin", "  OutPut('1', 2);", "  OutPut('1', 11);", "end."},
      {"begin", "  Unbekannt;", "end."},
      // A run error after an output: the partial response is not an answer.
      {"var i: Integer;", "begin", "  OutPut('3', a_stock);", "  i := 0;", "  i := 1 div i;",
       "  OutPut('1', a_price);", "end."},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.size());
    const ExportCall call = Price("PRICE=5\r\n", script);
    EXPECT_FALSE(call.Result);
    EXPECT_TRUE(call.Untouched);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(services->Beeps.empty());
}

TEST_F(Exports, EveryCallRunsItsOwnTextFromAFreshStateWhateverTheCallsBefore) {
  // Globals, an array, a procedure's local (which keeps its value from one call to the next) and
  // an order-line variable are all changed by the run: a later run of the same text must not see any of it.
  const std::vector<const char*> counting = {
      "var n: Integer; s: String; a: array[0..1] of Integer;",
      "procedure Bump; var k: Integer; begin k := k + 1; n := n + k; end;",
      "function Twice(x: Integer): Integer; begin a[1] := a[1] + x; Result := 2 * a[1]; end;",
      "begin",
      "  Bump; Bump; a[0] := a[0] + 1; s := s + 'x';",
      "  if Price = 'fail' then n := 1 div 0;",
      "  Price := Price + '!';",
      "  OutPut(IntToStr(n) + s + IntToStr(a[0]) + IntToStr(Twice(3)) + Price, a_stock);",
      "end."};
  const std::vector<const char*> other = {"begin OutPut('zwei' + Price, a_stock); end."};
  const struct {
    const char* Head;
    const std::vector<const char*>* Script;
    bool Result;
    const char* Response;
  } calls[] = {
      {"PRICE=5\r\n", &counting, true, "PRICE=5\r\nStueck=3x165!\r\n"},
      {"PRICE=5\r\n", &counting, true, "PRICE=5\r\nStueck=3x165!\r\n"},
      // New values of the order-line variables, none at all included.
      {"PRICE=7\r\n", &counting, true, "PRICE=7\r\nStueck=3x167!\r\n"},
      {"", &counting, true, "Stueck=3x16!\r\n"},
      // Another text is another program, and the first one comes back as it was.
      {"PRICE=5\r\n", &other, true, "PRICE=5\r\nStueck=zwei5\r\n"},
      {"PRICE=5\r\n", &counting, true, "PRICE=5\r\nStueck=3x165!\r\n"},
      // A run that ends in an error leaves nothing for the next.
      {"PRICE=fail\r\n", &counting, false, nullptr},
      {"PRICE=5\r\n", &counting, true, "PRICE=5\r\nStueck=3x165!\r\n"},
  };
  int index = 0;
  for (const auto& c : calls) {
    SCOPED_TRACE(index++);
    const ExportCall call = Price(c.Head, *c.Script);
    EXPECT_EQ(call.Result, c.Result);
    if (c.Response != nullptr) {
      EXPECT_EQ(call.Text, Utf8ToAnsi(c.Response));
    }
  }
  // The fourth call runs the same program and writes only its own answer.
  const ExportCall exInfo = CallExport(ExternalPriceProviderExInfo,
                                       "PRICE=5\r\nEXPRESSION=" + BrJoined(counting) + "\r\n");
  EXPECT_TRUE(exInfo.Result);
  EXPECT_EQ(exInfo.Text, "");
}

TEST_F(Exports, AScriptWithUnitsReadsThemOnEveryCall) {
  TestFolder folder;
  const AnsiString request = "Verinfo=V5\r\nEXPRESSION=uses '" + folder.System() +
                             "teil.pas';<br>begin OutPut(Teil, a_stock); end.\r\n";
  for (const char* value : {"eins", "zwei"}) {
    folder.Write("teil.pas", std::string("var Teil: String = '") + value + "'; begin end.");
    const ExportCall call = CallExport(ExternalPriceProvider, request);
    EXPECT_TRUE(call.Result);
    EXPECT_EQ(call.Text, "Stueck=" + AnsiString(value) + "\r\n");
  }
}

TEST_F(Exports, FourthCallAnswersAnEmptyTextWhenTheScriptMadeAnOutput) {
  const ExportCall call = CallExport(ExternalPriceProviderExInfo,
                                     "PRICE=5\r\nEXPRESSION=begin OutPut('1', a_stock); end.\r\n");
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(call.Text, "");
}

TEST_F(Exports, ALinkedTemplateRunsThroughTheExport) {
  TestFolder folder;
  folder.Write("Quorvel001_Templates/T.TXT",
               "EXPRESSION=begin<br>  OutPut('aus Vorlage', a_parttext1);<br>end.\r\n");
  const ExportCall call =
      CallExport(ExternalPriceProvider, "Verinfo=V5\r\nConnectPath=" + folder.System() +
                                            "\r\nEXPRESSION={Verknüpfung}<br>{file://T.TXT}\r\n");
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(call.Text, "Bezeichnung1=aus Vorlage\r\n");
}

TEST_F(Exports, AnAnswerLargerThanTheAgreedBufferIsRefused) {
  const ExportCall call =
      Price("", {"var s: String; i: Integer;", "begin", "  s := 'xx';",
                 "  for i := 1 to 19 do s := s + s;", "  OutPut(s, a_longtext);", "end."});
  EXPECT_FALSE(call.Result);
  EXPECT_TRUE(call.Untouched);
  EXPECT_EQ(services->Beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
}

TEST_F(Exports, ARequestWithoutItsNulWithinTheAgreedBufferIsRefused) {
  // The PRICE line runs past the agreed size: read up to there it would say 12, not 12345.
  const std::string head = "Verinfo=V5\r\nEXPRESSION=begin OutPut(Price, a_price); end.\r\nX=";
  const std::string tail = "\r\nPRICE=12345";
  std::string request = head + std::string(AgreedBufferSize - head.size() - tail.size() + 3, 'x');
  request += tail;
  ASSERT_EQ(request.size(), AgreedBufferSize + 3);
  for (ExportFunction function : {ExternalPriceProvider, ExternalPriceProviderExInfo}) {
    std::vector<char> buffer(request.begin(), request.begin() + AgreedBufferSize);
    const std::vector<char> before = buffer;
    EXPECT_FALSE(function(buffer.data()));
    EXPECT_TRUE(buffer == before);
  }
  EXPECT_TRUE(services->Beeps.empty());
}

} // namespace
