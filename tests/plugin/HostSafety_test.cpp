// Price scripts that try to take the host down: freeing forms and controls inside their own
// handlers, failing OnDestroy handlers, parent rings, forms that never agree to close. Each runs
// through the command-line host with the leak checker on; the host must answer and end cleanly.
#include "tests/plugin/support/PluginTestSupport.h"
#include "tests/shared/ChildProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::string kHost = std::string(RP_BIN_DIR) + "/pricehost";

struct PriceRun {
  ChildRun Run;
  std::string Describe() const {
    return "exit " + std::to_string(Run.ExitCode) + " signal " + std::to_string(Run.Signal) +
           "\nout:\n" + Run.Out + "\nerr:\n" + Run.Err;
  }
};

const std::string kLibrary = std::string(RP_LIB_DIR) + "/librasterpreise.so";

// The script (lines joined as a request carries them) as a price call through pricehost, the
// dialogs answered by the rules; a sanitizer finding, a leak at unload included, gives exit 86.
// The run's settings folder is the test's folder, whose UserMode.INI holds the settings.
PriceRun RunPrice(const std::vector<const char*>& script, const std::string& rules,
                  const std::string& settings = {}) {
  TestFolder folder;
  folder.Write("request.txt", "Verinfo=V5\nEXPRESSION=" + BrJoined(script) + "\n");
  folder.Write("rules.txt", rules + "\n");
  if (!settings.empty()) folder.Write("UserMode.INI", "[MODE]\r\n" + settings + "\r\n");
  return {
      RunChild({kHost, "--library", kLibrary, "--drive", "rules.txt", "price", "request.txt"},
               {.Folder = folder.Native(),
                // The leak checker's walk over dynamically allocated thread-local
                // blocks reads stale slots once the plug-in that showed windows is
                // unloaded, and crashes; heap, stacks and globals are still searched.
                .Environment = {"ASAN_OPTIONS=detect_leaks=1:exitcode=86", "LSAN_OPTIONS=use_tls=0",
                                "RASTERPREISE_SETTINGS=" + folder.Native()},
                .TimeLimit = std::chrono::seconds(120)})};
}

void ExpectCleanEnd(const PriceRun& price) {
  EXPECT_TRUE(price.Run.Started && !price.Run.TimedOut && price.Run.Signal == 0)
      << price.Describe();
  EXPECT_NE(price.Run.ExitCode, 86) << price.Describe();
  EXPECT_EQ(price.Run.Err.find("AddressSanitizer"), std::string::npos) << price.Describe();
  EXPECT_EQ(price.Run.Err.find("runtime error"), std::string::npos) << price.Describe();
}

// A form F with an edit E (focused first), a second edit E2 and a button B; the case's handler
// frees something while its own handling runs, and the script then reports that it went on.
TEST(HostSafety, FreeingInsideItsOwnHandlerIsDeferredUntilTheHandlingReturns) {
  const struct {
    const char* Name;
    const char* Hook;    // the handler assignment
    const char* Handler; // procedure H(...) with the event's parameters
    const char* Rules;
  } cases[] = {
      {"click frees the form", "B.OnClick := 'H';",
       "procedure H(Sender: TObject); begin F.Free; end;", "TForm: click B"},
      {"click frees the button", "B.OnClick := 'H';",
       "procedure H(Sender: TObject); begin B.Free; F.ModalResult := mrOk; end;", "TForm: click B"},
      {"close query frees the form", "F.OnCloseQuery := 'H';",
       "procedure H(Sender: TObject; var CanClose: Boolean); begin F.Free; end;",
       "TForm: result 1"},
      {"close frees the form", "F.OnClose := 'H';",
       "procedure H(Sender: TObject; var Action: TCloseAction); begin F.Free; end;",
       "TForm: result 1"},
      {"show frees the form", "F.OnShow := 'H';",
       "procedure H(Sender: TObject); begin F.Free; end;", "*: result 2"},
      {"hide frees the form", "F.OnHide := 'H';",
       "procedure H(Sender: TObject); begin F.Free; end;", "TForm: result 1"},
      {"key press frees the form", "E.OnKeyPress := 'H';",
       "procedure H(Sender: TObject; var Key: Char); begin F.Free; end;", "TForm: key a"},
      {"key press frees its edit", "E.OnKeyPress := 'H';",
       "procedure H(Sender: TObject; var Key: Char); begin E.Free; F.ModalResult := mrOk; end;",
       "TForm: key a"},
      {"exit frees the next control", "E.OnExit := 'H';",
       "procedure H(Sender: TObject); begin E2.Free; end;", "TForm: key Tab; result 1"},
      {"exit frees the form", "E.OnExit := 'H';",
       "procedure H(Sender: TObject); begin F.Free; end;", "TForm: key Tab"},
      {"timer tick frees the form", "T.OnTimer := 'H';",
       "procedure H(Sender: TObject); begin F.Free; end;", "TForm: wait 300; result 2"},
      {"timer tick frees its timer", "T.OnTimer := 'H';",
       "procedure H(Sender: TObject); begin T.Free; F.ModalResult := mrOk; end;",
       "TForm: wait 300; result 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PriceRun price = RunPrice(
        {"var F: TForm; E, E2: TEdit; B: TButton; T: TTimer;", c.Handler, "begin",
         "  F := TForm.Create(nil);", "  E := TEdit.Create(F); E.Name := 'E'; E.Parent := F;",
         "  E2 := TEdit.Create(F); E2.Name := 'E2'; E2.Parent := F; E2.Top := 30;",
         "  B := TButton.Create(F); B.Name := 'B'; B.Parent := F; B.Top := 60;",
         "  T := TTimer.Create(F); T.Interval := 20;", c.Hook, "  F.ShowModal;",
         "  OutPut('1', a_stock);", "end."},
        c.Rules);
    ExpectCleanEnd(price);
    EXPECT_EQ(price.Run.ExitCode, 0) << price.Describe();
    EXPECT_EQ(price.Run.Out, "True\nStueck=1\n") << price.Describe();
  }
}

TEST(HostSafety, AnErrorInOnDestroyIsAScriptError) {
  const char* handler = "procedure D(Sender: TObject); begin RaiseException('kaputt'); end;";
  const struct {
    const char* Name;
    const char* Body;
    int ExitCode;
  } cases[] = {
      // Caught by the script: the form stays, the run goes on.
      {"freed inside try", "try F.Free; except OutPut('1', a_stock); end;", 0},
      {"freed without try", "F.Free; OutPut('1', a_stock);", 1},
      // Left behind: the run's end frees it and reports the error.
      {"left behind", "OutPut('1', a_stock);", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PriceRun price = RunPrice({"var F: TForm;", handler, "begin", "  F := TForm.Create(nil);",
                                     "  F.OnDestroy := 'D';", c.Body, "end."},
                                    "*: result 2");
    ExpectCleanEnd(price);
    EXPECT_EQ(price.Run.ExitCode, c.ExitCode) << price.Describe();
    if (c.ExitCode == 0)
      EXPECT_EQ(price.Run.Out, "True\nStueck=1\n") << price.Describe();
    else
      EXPECT_NE(price.Run.Err.find("kaputt"), std::string::npos) << price.Describe();
  }
}

TEST(HostSafety, AParentRingIsRefusedAsTheDirectCaseIs) {
  const char* message = "Ein Steuerelement kann nicht sein eigenes übergeordnetes Element sein";
  for (const char* ring : {"G.Parent := G;", "H.Parent := G; G.Parent := H;",
                           "H.Parent := G; K.Parent := H; G.Parent := K;"}) {
    SCOPED_TRACE(ring);
    const PriceRun price =
        RunPrice({"var G, H, K: TGroupBox;", "begin",
                  "  G := TGroupBox.Create(nil); H := TGroupBox.Create(nil);",
                  "  K := TGroupBox.Create(nil);", ring, "  OutPut('1', a_stock);", "end."},
                 "*: result 2");
    ExpectCleanEnd(price);
    EXPECT_EQ(price.Run.ExitCode, 1) << price.Describe();
    EXPECT_NE(price.Run.Err.find(message), std::string::npos) << price.Describe();
  }
}

// Nobody answers the form (no rule for it): the driver closes it, and when its OnCloseQuery
// refuses for ever the driver's give-up ends the modal loop all the same and says so.
TEST(HostSafety, TheDriversGiveUpEndsAModalLoopThatNeverAgreesToClose) {
  const PriceRun price = RunPrice(
      {"var F: TForm; Asked: Integer;", "procedure Q(Sender: TObject; var CanClose: Boolean);",
       "begin Asked := Asked + 1; CanClose := False; end;", "begin",
       "  F := TForm.Create(nil); F.Caption := 'Zu'; F.OnCloseQuery := 'Q';", "  F.ShowModal;",
       "  OutPut(IntToStr(Asked), a_stock);", "  F.Free;", "end."},
      "TOther: result 1");
  ExpectCleanEnd(price);
  EXPECT_EQ(price.Run.ExitCode, 0) << price.Describe();
  EXPECT_EQ(price.Run.Out, "True\nStueck=1\n") << price.Describe();
  EXPECT_NE(price.Run.Err.find("driver: form TForm \"Zu\" refused to close, its modal loop ended"),
            std::string::npos)
      << price.Describe();
}

// With a time limit of one second, script code that never ends stops wherever it runs: in the
// handlers of a form the script shows (its wait for the user does not count, its handlers do), in
// a loop that shows one dialog after another, in a loop whose every pass is slow.
TEST(HostSafety, TheTimeLimitStopsScriptCodeWhereverItRuns) {
  const struct {
    const char* Name;
    std::vector<const char*> Script;
    const char* Rules;
  } cases[] = {
      {"a click handler during a modal form",
       {"var F: TForm; B: TButton;", "procedure H(Sender: TObject);", "begin", "  while True do ;",
        "end;", "begin", "  F := TForm.Create(nil);",
        "  B := TButton.Create(F); B.Name := 'B'; B.Parent := F; B.OnClick := 'H';",
        "  F.ShowModal;", "  OutPut('1', a_stock);", "end."},
       "TForm: click B"},
      {"OnShow of a modal form",
       {"var F: TForm;", "procedure H(Sender: TObject);", "var i: Integer;", "begin",
        "  while True do i := i + 1;", "end;", "begin", "  F := TForm.Create(nil);",
        "  F.OnShow := 'H';", "  F.ShowModal;", "  OutPut('1', a_stock);", "end."},
       "*: result 2"},
      {"one dialog after another",
       {"begin", "  while True do InputBox('Preis', 'Wert', '1');", "  OutPut('1', a_stock);",
        "end."},
       "*: result 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PriceRun price = RunPrice(c.Script, c.Rules, "Script.TimeLimit=1");
    ExpectCleanEnd(price);
    EXPECT_EQ(price.Run.ExitCode, 1) << price.Describe();
    EXPECT_NE(price.Run.Err.find("Script time limit exceeded"), std::string::npos)
        << price.Describe();
  }
}

// An error in a handler that the platform runs (a click during the modal form) ends the run as
// an error of the main body does: False, and the diagnostic line with the handler's position.
TEST(HostSafety, AnErrorInAnEventHandlerIsAScriptErrorWithItsPosition) {
  const PriceRun price =
      RunPrice({"var F: TForm; B: TButton; i: Integer;", "procedure H(Sender: TObject);", "begin",
                "  i := StrToInt('x');", "end;", "begin", "  F := TForm.Create(nil);",
                "  B := TButton.Create(F); B.Name := 'B'; B.Parent := F; B.OnClick := 'H';",
                "  F.ShowModal;", "  OutPut('1', a_stock);", "end."},
               "TForm: click B; result 1");
  ExpectCleanEnd(price);
  EXPECT_EQ(price.Run.ExitCode, 1) << price.Describe();
  EXPECT_EQ(price.Run.Out.substr(0, 6), "False\n") << price.Describe();
  EXPECT_NE(price.Run.Err.find("rasterpreise: 4:3: 'x' ist kein g"), std::string::npos)
      << price.Describe();
  EXPECT_EQ(price.Run.Err.find("MessageBox"), std::string::npos) << price.Describe();
}

// What a run allocates counts against one budget, and a single picture or stream past the value
// limit is refused before it is made: "Zu wenig Arbeitsspeicher", not the host's memory.
TEST(HostSafety, ARunsAllocationsAreRefusedPastItsMemoryBudget) {
  const struct {
    const char* Name;
    std::vector<const char*> Script;
  } cases[] = {
      {"arrays that add up",
       {"var A, B, C, D, E, G: Variant;", "begin", "  A := VarArrayCreate([0, 15000000], 12);",
        "  B := VarArrayCreate([0, 15000000], 12);", "  C := VarArrayCreate([0, 15000000], 12);",
        "  D := VarArrayCreate([0, 15000000], 12);", "  E := VarArrayCreate([0, 15000000], 12);",
        "  G := VarArrayCreate([0, 15000000], 12);", "  OutPut('1', a_stock);", "end."}},
      {"a huge bitmap",
       {"var P: TBitmap;", "begin", "  P := TBitmap.Create;", "  P.Width := 30000;",
        "  P.Height := 30000;", "  OutPut('1', a_stock);", "end."}},
      {"a bitmap past the picture limit",
       {"var P: TBitmap;", "begin", "  P := TBitmap.Create;", "  P.Width := 100000;",
        "  P.Height := 100000;", "  OutPut('1', a_stock);", "end."}},
      {"a memory stream written far out",
       {"var S: TMemoryStream;", "begin", "  S := TMemoryStream.Create;",
        "  S.Position := 2000000000;", "  S.Write('abc', 3);", "  OutPut('1', a_stock);", "end."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PriceRun price = RunPrice(c.Script, "*: result 2");
    ExpectCleanEnd(price);
    EXPECT_EQ(price.Run.ExitCode, 1) << price.Describe();
    EXPECT_NE(price.Run.Err.find("Zu wenig Arbeitsspeicher"), std::string::npos)
        << price.Describe();
  }
}

// A pipe, /dev/zero or a folder are no rules file: "cannot be read" (exit 2) before anything
// runs, never a wait or an allocation failure.
TEST(HostSafety, DriveRulesThatAreNoRegularFileCannotBeRead) {
  TestFolder folder;
  const std::string pipe = folder.Native() + "/rules.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& rules : {pipe, std::string("/dev/zero"), folder.Native()}) {
    SCOPED_TRACE(rules);
    const ChildRun run =
        RunChild({kHost, "--drive", rules, "info"}, {.TimeLimit = std::chrono::seconds(60)});
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 2) << run.Err;
    EXPECT_NE(run.Err.find("rules file"), std::string::npos) << run.Err;
  }
}

// A script's own file reads of something that is no regular file fail with an error at once.
TEST(HostSafety, ScriptFileReadsOfAPipeFailInsteadOfWaiting) {
  TestFolder folder;
  const std::string pipe = folder.Native() + "/data.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string load = "  L.LoadFromFile('" + pipe + "');";
  const std::string stream = "  S := TFileStream.Create('" + pipe + "', fmOpenRead);";
  for (const std::string& read : {load, stream}) {
    SCOPED_TRACE(read);
    const PriceRun price =
        RunPrice({"var L: TStringList; S: TFileStream;", "begin", "  L := TStringList.Create;",
                  read.c_str(), "  OutPut('1', a_stock);", "end."},
                 "*: result 2");
    ExpectCleanEnd(price);
    EXPECT_FALSE(price.Run.TimedOut);
    EXPECT_EQ(price.Run.ExitCode, 1) << price.Describe();
    EXPECT_NE(price.Run.Err.find("data.pipe"), std::string::npos) << price.Describe();
  }
}

// Binding calls that did wrong things quietly now fail with an error that says what is wrong.
TEST(HostSafety, BindingMisusesFailWithAClearError) {
  const struct {
    const char* Name;
    std::vector<const char*> Script;
    const char* Error;
  } cases[] = {
      {"Selected of an empty list box",
       {"var L: TListBox;", "begin", "  L := TListBox.Create(nil);",
        "  if L.Selected[-1] then OutPut('1', a_stock);", "end."},
       "Der Index der Liste überschreitet das Maximum (-1)"},
      {"an INI value with a line break",
       {"var I: TIniFile;", "begin", "  I := TIniFile.Create('werte.ini');",
        "  I.WriteString('S', 'K', 'a' + #13#10 + '[T]');", "  OutPut('1', a_stock);", "end."},
       "INI-Einträge dürfen keinen Zeilenumbruch enthalten"},
      {"a freed object",
       {"var L: TStringList;", "begin", "  L := TStringList.Create;", "  L.Free;", "  L.Add('x');",
        "end."},
       "Class type required ("},
      {"a stray number",
       {"var L: TStringList;", "begin", "  L := TStringList(12345);", "  L.Add('x');", "end."},
       "Class type required (12345: no object)"},
      {"a cast to the wrong class",
       {"var F: TForm;", "begin", "  F := TForm(TStringList.Create);", "  F.Show;", "end."},
       "Class type required (TStringList is no "},
      {"writing a tree view's items",
       {"var T: TTreeView;", "begin", "  T := TTreeView.Create(nil);", "  T.Items := nil;", "end."},
       "Left side cannot be assigned to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PriceRun price = RunPrice(c.Script, "*: result 2");
    ExpectCleanEnd(price);
    EXPECT_EQ(price.Run.ExitCode, 1) << price.Describe();
    EXPECT_NE(price.Run.Err.find(c.Error), std::string::npos) << price.Describe();
  }
  // The freed object is named as one.
  const PriceRun freed = RunPrice(cases[2].Script, "*: result 2");
  EXPECT_NE(freed.Run.Err.find(": object already freed)"), std::string::npos) << freed.Describe();
}

// A list's text set by a script leaves nothing behind when the host unloads the library.
TEST(HostSafety, AStringListsTextLeavesNothingBehindAtUnload) {
  const PriceRun price = RunPrice({"var L: TStringList;", "begin", "  L := TStringList.Create;",
                                   "  L.Text := 'a' + #13#10 + 'b';",
                                   "  OutPut(IntToStr(L.Count), a_stock);", "  L.Free;", "end."},
                                  "*: result 2");
  ExpectCleanEnd(price);
  EXPECT_EQ(price.Run.Out, "True\nStueck=2\n") << price.Describe();
}

// What the forms bindings list is there for a price script: the application object with its
// program name, data modules, a list box that scripts fill and whose focus and key events they
// take, and the resize events of the classes that have them (the splitter's with its own shape).
TEST(HostSafety, ThePriceScriptHasTheListedFormsBindings) {
  const PriceRun price = RunPrice(
      {"var D: TDataModule; L: TListBox; S: TSplitter; P: TPanel; Keys: Integer;",
       "procedure Key(Sender: TObject; var Key: Word; Shift: TShiftState);",
       "begin Keys := Keys + 1; end;",
       "procedure Entered(Sender: TObject); begin end;",
       "procedure Sized(Sender: TObject); begin end;",
       "procedure CanSize(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean);",
       "begin end;",
       "procedure CanSplit(Sender: TObject; var NewSize: Integer; var Accept: Boolean);",
       "begin end;",
       "begin",
       "  D := TDataModule.Create(nil);",
       "  L := TListBox.Create(D);",
       "  L.Items.Add('b'); L.Items.Add('a'); L.Sorted := True;",
       "  L.Style := lbOwnerDrawFixed;",
       "  L.TabOrder := 0;",
       "  L.OnKeyDown := 'Key'; L.OnEnter := 'Entered';",
       "  S := TSplitter.Create(D); S.OnCanResize := 'CanSplit';",
       "  P := TPanel.Create(D); P.OnResize := 'Sized'; P.OnCanResize := 'CanSize';",
       "  if Pos('pricehost', Application.ExeName) > 0 then",
       "    OutPut(IntToStr(L.Items.Count) + L.Items[0], a_stock);",
       "  D.Free;",
       "end."},
      "*: result 2");
  ExpectCleanEnd(price);
  EXPECT_EQ(price.Run.ExitCode, 0) << price.Describe();
  EXPECT_EQ(price.Run.Out, "True\nStueck=2a\n") << price.Describe();
}

} // namespace
