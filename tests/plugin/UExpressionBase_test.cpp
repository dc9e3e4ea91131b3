// The price-script runner: inputs, template links, declarations, the output filter, and (once
// the engine builds programs) compile and run.
#include "plugin/UExpressionBase.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "plugin/UScriptTables.h"
#include "script/fs_iclasses.h"
#include "script/fs_iinterpreter.h"
#include "tests/plugin/support/PluginTestSupport.h"
#include "tests/support/DriverFailures.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Opens the protected steps and records what reaches EmitOutput.
class RecordingRunner : public TExpressionBase {
public:
  // The runner has no owner, and its request list is its own `request` member, so a test fills
  // `request` before calling any step.
  RecordingRunner() : TExpressionBase(nullptr) {
    RequestList = &request;
    // Each output that gets past the selector filter is appended as (selector, text), so tests can
    // check the order, the selectors and the texts.
    OnScriptOutput = TScriptOutputEvent(
        this, [this](const AnsiString& value, int index) { outputs.emplace_back(index, value); });
  }
  using TExpressionBase::ReadScriptInputs;
  using TExpressionBase::ReadScriptText;

  // The run calls this hook after declaring the order-line names. It counts its calls and declares
  // ExtraName so tests can find it in the same script. It then hands the script to the optional
  // per-test callback.
  void RegisterExtraFunctions() override {
    ++extraRegistrations;
    fsScript()->DeclareScriptVariable("ExtraName", "String", Variant(AnsiString("extra")));
    // extraFunctions is empty unless a test sets it. The time-limit tests use it to declare a
    // Probe method that reads state while the script runs.
    if (extraFunctions) extraFunctions(*fsScript());
  }

  TStringList request;
  std::vector<std::pair<int, AnsiString>> outputs;
  // Goes up by one on each run, which shows the hook is called again for every program and not
  // once per runner.
  int extraRegistrations = 0;
  std::function<void(TfsScript&)> extraFunctions;
};

// Changes the current folder for the lifetime of the object.
class CurrentFolder {
public:
  // Keeps the folder that was current at construction and restores it in the destructor. The
  // restore also happens when an ASSERT leaves the test early, so a folder change never reaches
  // later tests.
  explicit CurrentFolder(const AnsiString& folder) : previous_(GetCurrentDir()) {
    SetCurrentDir(folder);
  }
  ~CurrentFolder() { SetCurrentDir(previous_); }

private:
  AnsiString previous_;
};

// The runner must hold exactly eight components, checked by index in creation order: the script
// first, then the three RTTI helpers, then the four language components.
TEST(ExpressionBase, OwnsItsEngineAndTheEngineComponentsInCreationOrder) {
  RecordingRunner runner;
  const struct {
    const char* Name;
    const char* ClassName; // empty: not checked
  } expected[] = {{"fsScript", "TfsScript"},    {"frClassesRTTI1", "TfsClassesRTTI"},
                  {"frGraphicsRTTI1", ""},      {"frFormsRTTI1", ""},
                  {"fsPascal1", "TfsPascal"},   {"fsCPP1", "TfsCPP"},
                  {"fsJScript1", "TfsJScript"}, {"fsBasic1", "TfsBasic"}};
  ASSERT_EQ(runner.ComponentCount(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(runner.Components(i)->Name(), expected[i].Name);
    // An empty ClassName skips the class check, so the graphics and forms RTTI components are
    // compared by name only.
    if (*expected[i].ClassName != '\0') {
      EXPECT_EQ(runner.Components(i)->ClassName(), expected[i].ClassName);
    }
  }
  // Component 0 is the very object fsScript() returns, so the script is created before every other
  // component.
  EXPECT_EQ(runner.Components(0), runner.fsScript());
}

TEST(ExpressionBase, OutputFilterPassesSelectorsZeroToTenExceptTwo) {
  // Both bounds are probed from both sides: -1 and 11 fall outside, 2 is the one gap inside, and
  // the smallest int is written as -2147483647 - 1 because 2147483648 alone does not fit in int.
  const struct {
    int Selector;
    bool Passes;
  } cases[] = {{-1, false}, {0, true},  {1, true},   {2, false},
               {3, true},   {10, true}, {11, false}, {-2147483647 - 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Selector);
    // A fresh runner per case keeps the outputs of earlier cases out of the size check.
    RecordingRunner runner;
    runner.DispatchOutput("v", c.Selector);
    ASSERT_EQ(runner.outputs.size(), c.Passes ? 1u : 0u);
    if (c.Passes) {
      EXPECT_EQ(runner.outputs[0], std::make_pair(c.Selector, AnsiString("v")));
    }
  }
}

// Selectors 0 to 7 each give a column text that ends in a blank; 8 and -1 give an empty string.
TEST(ExpressionBase, CellProtectTextsEndInABlankAndAreEmptyOutsideTheTable) {
  const struct {
    int Selector;
    const char* Text;
  } cases[] = {{0, "READONLYCOL-Stueck=1 "},
               {1, "READONLYCOL-Einzelbetrag=1 "},
               {2, "READONLYCOL-Einheit=1 "},
               {3, "READONLYCOL-Bezeichnung1=1 "},
               {4, "READONLYCOL-Bezeichnung2=1 "},
               {5, "READONLYCOL-Artikelnummer=1 "},
               {6, "READONLYCOL-Seriennummer=1 "},
               {7, "READONLYCOL-BestellNummer=1 "},
               {8, ""},
               {-1, ""}};
  // CellProtectText is static, so no runner is needed; the selector is streamed on failure to name
  // the case.
  for (const auto& c : cases)
    EXPECT_EQ(TExpressionBase::CellProtectText(c.Selector), c.Text) << c.Selector;
}

TEST(ExpressionBase, InputsComeFromTheRequestWithLineBreaksDecoded) {
  RecordingRunner runner;
  runner.request.SetText(
      RequestText({"STUECK=3", "Einzelbetrag=99", "SecondLineCol=a<BR>b<br>c", "benutzer=MB=1000",
                   "EXINFO=1", "OrderDate=01.02.2024", "EXPRESSION=x<br>y"}));
  // ReadScriptInputs fills tables reached through free functions, not through the runner. The
  // reference taken below therefore sees the second read rewrite the same storage.
  runner.ReadScriptInputs();
  const auto& table = ScriptInputTable();
  EXPECT_EQ(table[0].InputValue, "3"); // request names ignore letter case
  EXPECT_EQ(table[1].InputValue, "");  // the price comes from "PRICE" only
  // EXPRESSION "x<br>y" lands in row 2 with the break turned into CRLF, and upper and lower case
  // <BR> are decoded alike in row 3.
  EXPECT_EQ(table[2].InputValue, "x\r\ny");
  EXPECT_EQ(table[3].InputValue, "a\r\nb\r\nc");
  // The request value splits at the first '=' only, so the user row keeps "MB=1000" whole.
  EXPECT_EQ(table[10].InputValue, "MB=1000");
  EXPECT_EQ(ScriptExtraInputTable()[3].InputValue, "1");
  EXPECT_EQ(ScriptExtraInputTable()[6].InputValue, "01.02.2024");

  // A later request without those values leaves nothing of the earlier one behind.
  runner.request.SetText(RequestText({"PRICE=12,5", "Einzelbetrag=99"}));
  // The second read has to blank every row the new request lacks. Otherwise the shared tables
  // would still hold 3, the decoded text and the EXINFO value from the first read.
  runner.ReadScriptInputs();
  EXPECT_EQ(table[0].InputValue, "");
  EXPECT_EQ(table[1].InputValue, "12,5");
  EXPECT_EQ(table[3].InputValue, "");
  EXPECT_EQ(ScriptExtraInputTable()[3].InputValue, "");
}

// In the first case PRICE=5 and price=6 differ only in letter case, and only the first survives.
// In the second case there is no PRICE line, so the request ends empty although Einzelbetrag was
// sent.
TEST(ExpressionBase, RunLeavesOnlyTheFirstPriceLineInTheRequest) {
  const struct {
    const char* Request;
    const char* Left;
  } cases[] = {
      {"Stueck=2\r\nPRICE=5\r\nprice=6\r\nEXPRESSION=begin end.\r\n", "PRICE=5\r\n"},
      {"Stueck=2\r\nEinzelbetrag=7\r\nEXPRESSION=begin end.\r\n", ""},
  };
  for (const auto& c : cases) {
    RecordingRunner runner;
    runner.request.SetText(c.Request);
    // RunExpression rewrites the request list in place and keeps the full original in the work
    // list.
    runner.RunExpression();
    EXPECT_EQ(runner.request.Text(), c.Left) << c.Request;
    // The work list keeps the whole request for the grid-price functions.
    EXPECT_EQ(runner.WorkList()->Text(), c.Request);
  }
}

TEST(ExpressionBase, RunDeclaresTheOrderLineNamesBeforeTheExtraHook) {
  RecordingRunner runner;
  runner.request.SetText(RequestText({"PRICE=12,5", "Bezeichnung1=Rahmen", "AdressName=Meier"}));
  // One run declares the request values as variables, the selector numbers as write-locked
  // constants and the script-callable methods, and then calls the extra hook.
  runner.RunExpression();
  TfsScript& script = *runner.fsScript();
  EXPECT_EQ(script.Name(), "fsScript");
  EXPECT_EQ(script.SyntaxType(), "PascalScript");
  EXPECT_EQ(script.ParentScript, GlobalScriptUnit());

  const struct {
    const char* Name;
    Variant Value;
    bool Constant;
  } values[] = {
      {"Price", Variant(AnsiString("12,5")), false},
      {"PartText1", Variant(AnsiString("Rahmen")), false},
      {"Stock", Variant(AnsiString()), false},
      {"AdressName", Variant(AnsiString("Meier")), false},
      {"OrderDate", Variant(AnsiString()), false},
      {"a_stock", Variant(0), true},
      {"a_price", Variant(1), true},
      {"a_longtext", Variant(3), true},
      {"a_partuser", Variant(10), true},
      {"c_stock", Variant(0), true},
      {"c_partordernumber", Variant(7), true},
      {"ExtraName", Variant(AnsiString("extra")), false},
  };
  // Names the request lacks (Stock, OrderDate) still exist, with empty strings. The constants
  // carry the selector numbers, for example a_price 1, a_partuser 10 and c_partordernumber 7.
  for (const auto& v : values) {
    SCOPED_TRACE(v.Name);
    TfsCustomVariable* item = script.FindLocalScriptItem(v.Name);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->ReadValue() == v.Value);
    EXPECT_EQ(item->WriteLocked, v.Constant);
  }
  // The script text row has no variable, no constant.
  EXPECT_EQ(script.FindLocalScriptItem("a_"), nullptr);
  // dynamic_cast to TfsMethodHelper shows these names are callable methods, not variables that
  // happen to share the name.
  for (const char* method : {"OutPut", "GetCellProtect", "Move2MultiMon"})
    EXPECT_NE(dynamic_cast<TfsMethodHelper*>(script.FindLocalScriptItem(method)), nullptr)
        << method;
  EXPECT_EQ(runner.extraRegistrations, 1);

  // Every run starts from a cleared program: the values are those of the new request.
  runner.request.SetText(RequestText({"PRICE=3"}));
  runner.RunExpression();
  EXPECT_TRUE(script.FindLocalScriptItem("Price")->ReadValue() == Variant(AnsiString("3")));
  EXPECT_EQ(runner.extraRegistrations, 2);
}

// ---- template links --------------------------------------------------------------------------

class TemplateLinks : public ::testing::Test {
protected:
  // The template lies in data/Quorvel001_Templates and ConnectPath points at data, so relative
  // links resolve to that folder. Its <br> breaks and its PRICE line let tests check both the
  // decoded script and the replaced work list.
  void SetUp() override {
    folder.Write("data/Quorvel001_Templates/Rahmen.TXT",
                 "PRICE=7\r\nEXPRESSION=begin<br>  OutPut('t', a_stock);<br>end.\r\n");
    runner.request.SetValues("ConnectPath", folder.System() + "data");
  }
  // The EXPRESSION is a comment line and the link line joined by <br>. When the template cannot be
  // read, this joined text with CRLF breaks is what ReadScriptText returns.
  void Link(const AnsiString& linkLine) {
    runner.request.SetValues("EXPRESSION", BrJoined({"{Es wird die im Link angegebene Datei "
                                                     "ausgeführt.}"}) +
                                               "<br>" + linkLine);
  }

  TestFolder folder;
  RecordingRunner runner;
};

TEST_F(TemplateLinks, ALinkedTemplateReplacesScriptAndWorkList) {
  // A link without its closing brace and a lower-case file name both still find Rahmen.TXT.
  for (const char* link : {"{file://Rahmen.TXT}", "{file://Rahmen.TXT", "{file://rahmen.txt}"}) {
    SCOPED_TRACE(link);
    Link(link);
    AnsiString script;
    EXPECT_TRUE(runner.ReadScriptText(script));
    EXPECT_EQ(script, "begin\r\n  OutPut('t', a_stock);\r\nend.");
    // The work list now holds the template's two lines, PRICE=7 and EXPRESSION, instead of the
    // request.
    EXPECT_EQ(runner.WorkList()->Values("PRICE"), "7");
    EXPECT_EQ(runner.WorkList()->Count(), 2);
  }
}

TEST_F(TemplateLinks, AnAbsoluteLinkIsTakenAsItIs) {
  folder.Write("elsewhere/T.TXT", "EXPRESSION=begin end.\r\n");
  // The absolute path is used as given, without joining it to the template folder.
  Link("{file://" + folder.System() + "elsewhere\\T.TXT}");
  AnsiString script;
  EXPECT_TRUE(runner.ReadScriptText(script));
  EXPECT_EQ(script, "begin end.");
}

TEST_F(TemplateLinks, AMissingTemplateLeavesTheLinkTextAsTheScript) {
  runner.WorkList()->SetText("before=1\r\n");
  Link("{file://Fehlt.TXT}");
  AnsiString script;
  // false means no template was read. The script falls back to the link text, and the work list
  // keeps "before=1" untouched.
  EXPECT_FALSE(runner.ReadScriptText(script));
  EXPECT_EQ(script, Utf8ToAnsi("{Es wird die im Link angegebene Datei ausgeführt.}\r\n"
                               "{file://Fehlt.TXT}"));
  EXPECT_EQ(runner.WorkList()->Text(), "before=1\r\n");
}

TEST_F(TemplateLinks, ARelativeLinkNeverResolvesInTheWorkingFolder) {
  // A file of the linked name in the host's working folder is not a template.
  folder.Write("work/Fremd.TXT", "EXPRESSION=begin OutPut('fremd', a_stock); end.\r\n");
  // The working folder is switched to the one holding Fremd.TXT. The script must still not come
  // from there, because a relative link only looks in the template folder.
  CurrentFolder cwd(folder.System() + "work");
  Link("{file://Fremd.TXT}");
  AnsiString script;
  EXPECT_FALSE(runner.ReadScriptText(script));
  EXPECT_EQ(script.find("fremd"), AnsiString::npos);
}

TEST_F(TemplateLinks, ARelativeLinkStaysInsideTheTemplateFolderOfTheDataFolder) {
  // A parent step leads out of the template folder, also below the data folder.
  folder.Write("data/Oben.TXT", "EXPRESSION=begin OutPut('oben', a_stock); end.\r\n");
  AnsiString script;
  // Both separator styles of a parent step are refused.
  for (const char* link : {"{file://..\\Oben.TXT}", "{file://../Oben.TXT}"}) {
    Link(link);
    EXPECT_FALSE(runner.ReadScriptText(script)) << link;
  }

  // Without a data folder there is no template folder: nothing is made in the working folder
  // and nothing there is read.
  folder.Write("work/Fremd.TXT", "EXPRESSION=begin OutPut('fremd', a_stock); end.\r\n");
  CurrentFolder cwd(folder.System() + "work");
  for (const char* link : {"{file://Fremd.TXT}", "{file://..\\work\\Fremd.TXT}"}) {
    // A fresh runner per link is needed because the template folder is read once per object. With
    // no ConnectPath it stays empty, and no folder is made.
    RecordingRunner bare;
    bare.request.SetValues("EXPRESSION", link);
    EXPECT_FALSE(bare.ReadScriptText(script)) << link;
    EXPECT_EQ(bare.TemplateFolder(), "");
  }
  EXPECT_FALSE(folder.Exists("work/Quorvel001_Templates"));
}

TEST_F(TemplateLinks, ATemplateThatIsNoPlainFileCountsAsMissing) {
  // A named pipe nobody writes to would block the read for good.
  ASSERT_EQ(mkfifo((folder.Native() + "/data/Quorvel001_Templates/Rohr.TXT").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((folder.Native() + "/Rohr.TXT").c_str(), 0600), 0);
  for (const AnsiString& link :
       {AnsiString("{file://Rohr.TXT}"), "{file://" + folder.System() + "Rohr.TXT}"}) {
    Link(link);
    AnsiString script;
    EXPECT_FALSE(runner.ReadScriptText(script)) << link;
  }
}

TEST_F(TemplateLinks, TheTemplateFolderIsCreatedBelowConnectPathAndReadOnce) {
  RecordingRunner fresh;
  // The template folder path ends in a backslash, and the missing neu and daten parents are
  // created along with it.
  fresh.request.SetValues("ConnectPath", folder.System() + "neu\\daten");
  EXPECT_EQ(fresh.TemplateFolder(), folder.System() + "neu\\daten\\Quorvel001_Templates\\");
  EXPECT_TRUE(folder.Exists("neu/daten/Quorvel001_Templates"));
  // The ConnectPath is read once per object.
  fresh.request.SetValues("ConnectPath", folder.System() + "anders");
  EXPECT_EQ(fresh.TemplateFolder(), folder.System() + "neu\\daten\\Quorvel001_Templates\\");
}

TEST_F(TemplateLinks, ATemplateFolderThatCannotBeCreatedRaises) {
  // "datei" is a plain file, so no folder can be created below it, and TemplateFolder raises
  // Exception instead of returning a path.
  folder.Write("datei", "x");
  RecordingRunner blocked;
  blocked.request.SetValues("ConnectPath", folder.System() + "datei");
  EXPECT_THROW(blocked.TemplateFolder(), Exception);
}

// ---- compile and run --------------------------------------------------------------------------

TExpressionBaseResult RunText(RecordingRunner& runner, const AnsiString& text) {
  // Each call starts from a fresh result, so fields from an earlier run cannot carry over.
  TExpressionBaseResult result;
  runner.RunScriptText(text, result);
  return result;
}

TEST(ExpressionBaseRun, CompileErrorsGoIntoTheResultWithoutUnitPrefix) {
  RecordingRunner runner;
  // Unbekannt sits on the script's second line, so the compile position starts with "2:".
  const TExpressionBaseResult result = RunText(runner, "begin\r\n  Unbekannt;\r\nend.");
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.ErrorText, runner.fsScript()->CompileErrorText);
  EXPECT_NE(result.ErrorText.find("Unbekannt"), AnsiString::npos);
  EXPECT_EQ(runner.fsScript()->CompileErrorPos.substr(0, 2), "2:");
}

TEST(ExpressionBaseRun, AUsedUnitThatIsNoPlainFileCountsAsMissing) {
  // A named pipe nobody writes to would block the compile for good.
  TestFolder folder;
  ASSERT_EQ(mkfifo((folder.Native() + "/rohr.pas").c_str(), 0600), 0);
  RecordingRunner runner;
  // The unit that cannot be read fails the compile, with the file error as its message.
  for (const char* unit : {"rohr.pas", "fehlt.pas"}) {
    const TExpressionBaseResult result =
        RunText(runner, "uses '" + folder.System() + unit + "';\r\nbegin\r\nend.");
    EXPECT_FALSE(result.Success) << unit;
    EXPECT_NE(result.ErrorText.find(unit), AnsiString::npos) << result.ErrorText;
    EXPECT_NE(result.ErrorText.find("kann nicht ge"), AnsiString::npos) << result.ErrorText;
  }
}

TEST(ExpressionBaseRun, RunErrorsKeepEarlierOutputsAndTheMessage) {
  RecordingRunner runner;
  // The division by zero stops the run after the first OutPut. The run still counts as a success,
  // with the error text ending in two CRLF, and only ('1', a_stock = 0) is recorded.
  const TExpressionBaseResult result =
      RunText(runner, "var i: Integer;\r\nbegin\r\n  OutPut('1', a_stock);\r\n  i := 0;\r\n"
                      "  i := 10 div i;\r\n  OutPut('2', a_price);\r\nend.");
  EXPECT_TRUE(result.Success);
  ASSERT_GE(result.ErrorText.size(), 4u);
  EXPECT_EQ(result.ErrorText.substr(result.ErrorText.size() - 4), "\r\n\r\n");
  ASSERT_EQ(runner.outputs.size(), 1u);
  EXPECT_EQ(runner.outputs[0], std::make_pair(0, AnsiString("1")));
}

TEST(ExpressionBaseRun, ScriptSeesInputsAndSelectorsAndIgnoresBadSelectors) {
  RecordingRunner runner;
  runner.request.SetText(RequestText({"PRICE=12,5", "Stueck=3", "benutzer=MB=1<br>MH=2"}));
  runner.ReadScriptInputs();
  // Price reaches a_price (1), Stock reaches a_stock (0), and PartUser arrives with <br> decoded.
  // Selectors 2, 11 and -1 are dropped without any error. GetCellProtect(c_price) gives the
  // Einzelbetrag text and GetCellProtect(8) gives "", so the result is "READONLYCOL-Einzelbetrag=1
  // ||".
  const TExpressionBaseResult result = RunText(
      runner, "begin\r\n  OutPut(Price, a_price);\r\n  OutPut(Stock, a_stock);\r\n"
              "  OutPut(PartUser, a_partuser);\r\n  OutPut('x', 2);\r\n  OutPut('y', 11);\r\n"
              "  OutPut('z', -1);\r\n  OutPut(GetCellProtect(c_price) + '|' + "
              "GetCellProtect(8) + '|', a_longtext);\r\nend.");
  EXPECT_TRUE(result.Success);
  EXPECT_EQ(result.ErrorText, "");
  const std::vector<std::pair<int, AnsiString>> expected = {
      {1, "12,5"}, {0, "3"}, {10, "MB=1\r\nMH=2"}, {3, "READONLYCOL-Einzelbetrag=1 ||"}};
  EXPECT_EQ(runner.outputs, expected);
}

// A modal form of a script that nobody can see does not wait: hidden while showing or by its own
// button it ends as cancelled at once, and a form placed on another cannot wait modally at all.
// (The driver's watchdog would otherwise end each wait and count a failure.)
TEST(ExpressionBaseRun, AModalFormNobodyCanSeeDoesNotWait) {
  const struct {
    const char* Name;
    const char* Setup; // statements between creating F (with button B) and ShowModal
    const char* Rules;
    const char* Output; // what ShowModal returned ("" when it raised)
    const char* Error;  // the run's error ("" when none)
  } cases[] = {
      {"hidden in OnShow", "F.OnShow := 'HideF';", "TForm: wait 1", "2", ""},
      {"hidden by a button", "B.OnClick := 'HideF';", "TForm: click B", "2", ""},
      {"placed on another form", "G := TForm.Create(nil); F.Parent := G;", "", "",
       "Sichtbares Fenster kann nicht modal gemacht werden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto driver = TModalDriver::FromText(c.Rules);
    // The watchdog ends any wait after 5000 ms and records a failure; the capture sink discards
    // dialog captures.
    driver->WatchdogMilliseconds = 5000;
    driver->CaptureSink = [](const AnsiString&) {};
    driver->Install();
    RecordingRunner runner;
    const TExpressionBaseResult result = RunText(
        runner, AnsiString("var F, G: TForm; B: TButton;\r\n"
                           "procedure HideF(Sender: TObject); begin F.Hide; end;\r\n"
                           "begin\r\n  F := TForm.Create(nil);\r\n"
                           "  B := TButton.Create(F); B.Parent := F; B.Name := 'B';\r\n  ") +
                    c.Setup + "\r\n  OutPut(IntToStr(F.ShowModal), a_stock);\r\nend.");
    // An empty Error selects the branch where ShowModal returned and its value was written out.
    if (*c.Error == '\0') {
      EXPECT_EQ(result.ErrorText, "");
      ASSERT_EQ(runner.outputs.size(), 1u);
      EXPECT_EQ(runner.outputs[0].second, c.Output);
    } else {
      // The expected message is written in UTF-8 and converted, because the run's error text is in
      // the ANSI code page.
      EXPECT_NE(result.ErrorText.find(Utf8ToAnsi(c.Error)), AnsiString::npos) << result.ErrorText;
      EXPECT_TRUE(runner.outputs.empty());
    }
    // An empty failure text shows that no rule went unmet and the watchdog never had to end a
    // wait.
    EXPECT_EQ(DriverFailures(*driver), "");
  }
}

// A form is at most as large as the desktop with its frame; a control's window has the
// platform's largest extent, and what its pixels take counts against the run's memory.
TEST(ExpressionBaseRun, WindowSizesAreBoundedAndTheirPixelsAreTheScriptsMemory) {
  // The installed test services give the desktop its 1024 x 768 monitor.
  const TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  RecordingRunner runner;
  const TExpressionBaseResult result =
      RunText(runner, "var F: TForm; P: TPanel;\r\nbegin\r\n  F := TForm.Create(nil);\r\n"
                      "  F.SetBounds(0, 0, 30000, 30000);\r\n"
                      "  OutPut(IntToStr(F.Width) + ' ' + IntToStr(F.ClientHeight), a_stock);\r\n"
                      "  P := TPanel.Create(F);\r\n  P.Parent := F;\r\n"
                      "  P.SetBounds(0, 0, 2147483647, 2147483647);\r\n"
                      "  OutPut('not refused', a_price);\r\nend.");
  // Only the size output is recorded; the huge panel bounds raise before 'not refused' is written.
  ASSERT_EQ(runner.outputs.size(), 1u);
  // The test desktop is one monitor of 1024 x 768.
  TForm probe(nullptr);
  const TRect frame = probe.WindowFrame();
  // The form's width is clamped to the desktop width plus the frame's left and right parts: 1024 +
  // Left + Right. The client height is clamped to 768.
  EXPECT_EQ(runner.outputs[0].second,
            IntToStr(1024 + frame.Left + frame.Right) + " " + IntToStr(768));
  EXPECT_NE(result.ErrorText.find(SOutOfMemory()), AnsiString::npos) << result.ErrorText;
}

TEST(ExpressionBaseRun, TheTimeLimitIsTheUserSettingAndModalLoopsPauseIt) {
  struct Case {
    const char* settings;
    int limit; // milliseconds
  };
  // Without a setting the limit is 60000 ms. The setting is taken as seconds, so 7 gives 7000, and
  // 0 is kept as 0.
  const Case cases[] = {
      {"", 60000}, {"Script.TimeLimit=7\r\n", 7000}, {"Script.TimeLimit=0\r\n", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    TestFolder folder;
    folder.Write("UserMode.INI", std::string("[MODE]\r\n") + c.settings);
    // Pointing the host folder at the test folder makes the run read this UserMode.INI.
    SetHostFolder(folder.System());
    RecordingRunner runner;
    int limit = -1;
    bool hooked = false;
    // Probe is declared through the extra hook, so it exists in the program RunScriptText
    // compiles. It samples the limit and the modal-loop hook while the script runs.
    runner.extraFunctions = [&](TfsScript& script) {
      script.DeclareScriptMethod("procedure Probe",
                                 [&](TObject*, TClass, const AnsiString&, Variant&) {
                                   limit = runner.fsScript()->TimeLimit();
                                   hooked = static_cast<bool>(ui_hooks::ModalLoopChanged);
                                   return Variant(0);
                                 });
    };
    const TExpressionBaseResult result = RunText(runner, "begin Probe; end.");
    // The host folder is cleared before the checks, so the next case and later tests start without
    // it.
    SetHostFolder("");
    EXPECT_EQ(result.ErrorText, "");
    EXPECT_EQ(limit, c.limit);
    EXPECT_TRUE(hooked);
    // The modal-loop hook is set only for the run and cleared when it ends.
    EXPECT_FALSE(ui_hooks::ModalLoopChanged) << "the hook goes with the run";
  }
}

TEST(ExpressionBaseRun, AChangedTimeLimitHoldsFromTheNextCall) {
  TestFolder folder;
  SetHostFolder(folder.System());
  // One runner serves every step, so each run has to read the rewritten settings file again
  // instead of keeping the first value.
  RecordingRunner runner;
  int limit = -1;
  runner.extraFunctions = [&](TfsScript& script) {
    script.DeclareScriptMethod("procedure Probe",
                               [&](TObject*, TClass, const AnsiString&, Variant&) {
                                 limit = runner.fsScript()->TimeLimit();
                                 return Variant(0);
                               });
  };
  // Each value is longer than the one before, so the file differs in size even when the clock
  // gives both writes the same time.
  const std::pair<const char*, int> steps[] = {{"[MODE]\r\nScript.TimeLimit=7\r\n", 7000},
                                               {"[MODE]\r\nScript.TimeLimit=7\r\n", 7000},
                                               {"[MODE]\r\nScript.TimeLimit=12\r\n", 12000},
                                               {"[MODE]\r\nScript.TimeLimit=000\r\n", 0}};
  for (const auto& [settings, expected] : steps) {
    folder.Write("UserMode.INI", settings);
    // Each run must finish without error and see the value written just before it. "000" reads as
    // 0.
    EXPECT_EQ(RunText(runner, "begin Probe; end.").ErrorText, "");
    EXPECT_EQ(limit, expected) << settings;
  }
  SetHostFolder("");
}

} // namespace
