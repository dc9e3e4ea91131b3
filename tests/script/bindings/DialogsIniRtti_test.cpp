// Scripts show the common dialogs, the message dialog and the input box and query, answered by
// driver rules, and keep settings in INI files.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "script/bindings/fs_iguiunits.h"
#include "tests/support/DriverFailures.h"
#include "tests/script/ScriptRunSupport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using script_test::RunScript;
using script_test::RunScriptIn;

// A temporary folder; the dialogs are the desktop's real ones.
class DialogsIniRttiTest : public ::testing::Test {
protected:
  // Registers the GUI units and puts a.txt into the temporary folder, the file the first
  // open-dialog rule picks.
  DialogsIniRttiTest() {
    UseScriptGuiUnits();
    folder_.Write("a.txt", "x");
  }

  // Builds a driver from rule text, one rule a line, sets its watchdog to 10000 milliseconds
  // before installing it, and keeps it in driver_ so it lives as long as the fixture; a later call
  // replaces the kept driver.
  TModalDriver& Drive(const std::string& rules) {
    driver_ = TModalDriver::FromText(rules);
    driver_->WatchdogMilliseconds = 10000;
    driver_->Install();
    return *driver_;
  }
  // The folder as scripts name it (a Windows-style path).
  std::function<void(TfsScript&)> DeclareFolder() {
    // The callback declares Folder as a String constant holding the folder's system path; scripts
    // append file names to it directly, as in Folder + 'a.txt'.
    return [this](TfsScript& script) {
      script.DeclareScriptConst("Folder", "String", Variant(folder_.System()));
    };
  }
  // Reads a folder file's bytes without a script, so tests can check what was really stored,
  // encoding and line ends included.
  std::string ReadNative(const std::string& name) const { return folder_.Read(name); }

  TApplication* application = Application();
  TestFolder folder_;
  std::unique_ptr<TModalDriver> driver_;
};

// Each dialog once answered and once cancelled; the script reads what the answer left behind.
TEST_F(DialogsIniRttiTest, CommonDialogsReturnTheRulesAnswer) {
  // Each dialog class has two rules, taken in turn by its two Execute calls: the first answers,
  // the second cancels by button or Escape, in some cases after changing a value that must then
  // not show.
  TModalDriver& driver = Drive("TOpenDialog: set FileName=a.txt; click OK\n"
                               "TOpenDialog: click Cancel\n"
                               "TSaveDialog: set FileName=neu.txt; click OK\n"
                               "TSaveDialog: key Escape\n"
                               "TColorDialog: set Color=$000000FF; click OK\n"
                               "TColorDialog: set Color=clBlue; click Cancel\n"
                               "TFontDialog: set Size=14; set Bold=1; click OK\n"
                               "TFontDialog: set Size=30; key Escape\n"
                               "TPrintDialog: set Copies=3; click OK\n"
                               "TPrintDialog: set Copies=9; click Cancel\n"
                               "TPrinterSetupDialog: set Landscape=1; click OK\n"
                               "TPrinterSetupDialog: key Escape\n");
  const auto outcome = RunScript(R"(
var O: TOpenDialog; S: TSaveDialog; C: TColorDialog; F: TFontDialog; P: TPrintDialog;
  PS: TPrinterSetupDialog; D: TCommonDialog;
begin
  O := TOpenDialog.Create(nil);
  O.InitialDir := Folder;
  Check(O.Execute);
  Check(O.FileName = Folder + 'a.txt');
  O.FileName := '';
  Check(O.Execute);
  Check(O.FileName);
  O.Free;
  S := TSaveDialog.Create(nil);
  S.InitialDir := Folder;
  Check(S.Execute);
  Check(S.FileName = Folder + 'neu.txt');
  Check(S.Execute);
  S.Free;
  C := TColorDialog.Create(nil);
  Check(C.Execute);
  Check(C.Color);
  Check(C.Execute);
  Check(C.Color);
  C.Free;
  F := TFontDialog.Create(nil);
  F.Font.Size := 10;
  Check(F.Execute);
  Check(F.Font.Size);
  Check(F.Execute);
  Check(F.Font.Size);
  F.Free;
  P := TPrintDialog.Create(nil);
  Check(P.Execute);
  Check(P.Copies);
  Check(P.Execute);
  Check(P.Copies);
  P.Free;
  PS := TPrinterSetupDialog.Create(nil);
  D := PS;
  Check(D.Execute);
  Check(D.Execute);
  PS.Free;
end.
)",
                                 DeclareFolder());
  ASSERT_EQ(outcome.error, "");
  // Traced in pairs: the cancelled open dialog leaves the cleared FileName empty; $000000FF reads
  // as 255 and stays 255 after the cancelled clBlue; the font keeps 14 after the cancelled 30; the
  // copies keep 3 after the cancelled 9; each cancelled Execute gives False.
  const std::vector<std::string> expected = {
      "True", "True", "False", "",   "True", "True", "False", "True", "255",  "False", "255",
      "True", "14",   "False", "14", "True", "3",    "False", "3",    "True", "False"};
  ASSERT_EQ(outcome.values.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(outcome.values[i].AsString(), expected[i]) << i;
  // DriverFailures lists the driver's failures and unexpected forms, one a line, when a rule was
  // not met.
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

// ShowMessage shows the platform's message box; the message dialog shows the buttons the sum
// names and returns the pressed one's result; the input box gives the default when cancelled;
// the input query writes the edited text back.
TEST_F(DialogsIniRttiTest, MessageDialogInputBoxAndInputQuery) {
  // Rules in call order: ShowMessage's box and the first message dialog are checked for their
  // text, the second message dialog is left by Escape; the input box is confirmed then cancelled;
  // the input query is confirmed by Return with a new value, then left by Escape.
  TModalDriver& driver = Drive("TMessageForm: expect Message~Hallo; click OK\n"
                               "TMessageForm: expect Message~Sure?; click No\n"
                               "TMessageForm: key Escape\n"
                               "TInputQueryForm: set Value=Fenster; click OK\n"
                               "TInputQueryForm: set Value=weg; click Cancel\n"
                               "TInputQueryForm: expect Value~alt; set Value=Größe; key Return\n"
                               "TInputQueryForm: set Value=weg; key Escape\n");
  const auto outcome = RunScript(R"(
var S: String;
begin
  ShowMessage('Hallo');
  Check(MessageDlg('Sure?', mtConfirmation, mbYes + mbNo, 0));
  Check(MessageDlg('Weiter?', mtWarning, mbOK + mbCancel, 0));
  Check(InputBox('Titel', 'Name', 'vorgabe'));
  Check(InputBox('Titel', 'Name', 'vorgabe'));
  S := 'alt';
  Check(InputQuery('Titel', 'Prompt', S));
  Check(S);
  Check(InputQuery('Titel', 'Prompt', S));
  Check(S);
end.
)");
  ASSERT_EQ(outcome.error, "");
  // ShowMessage records nothing, so eight values: two dialog results, two input box texts and two
  // pairs of query result and S.
  ASSERT_EQ(outcome.values.size(), 8u);
  EXPECT_EQ(outcome.values[0].AsInteger(), mrNo);
  EXPECT_EQ(outcome.values[1].AsInteger(), mrCancel);
  EXPECT_EQ(outcome.values[2].AsString(), "Fenster");
  // The cancelled input box gives its default, not the typed 'weg'.
  EXPECT_EQ(outcome.values[3].AsString(), "vorgabe");
  EXPECT_TRUE(outcome.values[4].AsBoolean());
  EXPECT_EQ(outcome.values[5].AsString(), Utf8ToAnsi("Größe"));
  // The query left by Escape returns False and S keeps the value written by the confirmed one.
  EXPECT_FALSE(outcome.values[6].AsBoolean());
  EXPECT_EQ(outcome.values[7].AsString(), Utf8ToAnsi("Größe"));
  EXPECT_TRUE(driver.Succeeded()) << DriverFailures(driver);
}

// A message type outside the enumeration is an error, not a look-up past the platform's tables.
TEST_F(DialogsIniRttiTest, MessageDialogRejectsAnUnknownType) {
  // A driver with no rules: the call must fail before any dialog needs an answer.
  Drive("");
  const auto outcome = RunScript("begin MessageDlg('x', 9, mbOK, 0); end.");
  // rfind from position 0 matches only at the start, so this checks that the error begins with
  // EInvalidCast.
  EXPECT_EQ(outcome.error.rfind("EInvalidCast", 0), 0u) << outcome.error;
}

// Names the file cannot give back are refused like line breaks, whichever value is written,
// and the file keeps what it held.
TEST_F(DialogsIniRttiTest, IniNamesThatCannotBeReadBackAreRefused) {
  // The file starts with one key; every refused write below must leave these bytes exactly.
  folder_.Write("werte.ini", "[S]\r\nK=1\r\n");
  // Each case pairs one write call with a part of the error text it must raise.
  const struct {
    const char *Write, *Error;
  } cases[] = {
      {"Ini.WriteString('S]x', 'K', '2')", "INI-Abschnitte dürfen kein \"]\" enthalten"},
      {"Ini.WriteInteger('S', ';K', 2)",
       "INI-Schlüssel dürfen nicht mit \";\" oder \"[\" beginnen"},
      {"Ini.WriteBool('S', ' [T]', True)",
       "INI-Schlüssel dürfen nicht mit \";\" oder \"[\" beginnen"},
      {"Ini.WriteFloat('S', 'a=b', 2.5)", "INI-Schlüssel dürfen kein \"=\" enthalten"},
      {"Ini.WriteDate('S', 'K' + #10 + 'L', 0)",
       "INI-Einträge dürfen keinen Zeilenumbruch enthalten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Write);
    // The write sits in try/finally, so Ini.Free runs even when the write raises, and the error
    // still reaches the outcome.
    const auto outcome = RunScript("var Ini: TIniFile;\nbegin\n  Ini := TIniFile.Create(Folder + "
                                   "'werte.ini');\n  try\n    " +
                                       std::string(c.Write) +
                                       ";\n  finally\n    Ini.Free;\n  "
                                       "end;\nend.\n",
                                   DeclareFolder());
    // Searched as a part of the message, not compared whole.
    EXPECT_NE(outcome.error.find(c.Error), std::string::npos) << outcome.error;
    // Compared byte for byte with the seed, so the refusal must come before anything is written to
    // the file.
    EXPECT_EQ(ReadNative("werte.ini"), "[S]\r\nK=1\r\n");
  }
  // Blanks and the other characters stay allowed in names.
  const auto fine = RunScript(R"(
var Ini: TIniFile;
begin
  Ini := TIniFile.Create(Folder + 'werte.ini');
  Ini.WriteString('[S', 'K;x [y]', 'a=b;c');
  Check(Ini.ReadString('[S', 'K;x [y]', ''));
  Ini.Free;
end.
)",
                              DeclareFolder());
  ASSERT_EQ(fine.error, "");
  ASSERT_EQ(fine.values.size(), 1u);
  EXPECT_EQ(fine.values[0].AsString(), "a=b;c");
}

// One script writes every kind of value; the file is the system's text (1252, CR LF); a second
// script, in another language, reads it back, lists and removes.
TEST_F(DialogsIniRttiTest, IniFileRoundTripThroughARealFile) {
  const auto written = RunScript(R"(
var Ini: TIniFile;
begin
  Ini := TIniFile.Create(Folder + 'preise.ini');
  Ini.WriteString('Artikel', 'Name', 'Größe L');
  Ini.WriteInteger('Artikel', 'Menge', -12);
  Ini.WriteBool('Artikel', 'Aktiv', True);
  Ini.WriteFloat('Artikel', 'Preis', 2.5);
  Ini.WriteDate('Zeit', 'Tag', EncodeDate(2024, 2, 29));
  Ini.WriteDateTime('Zeit', 'Stempel', EncodeDate(2024, 2, 29) + EncodeTime(8, 15, 0, 0));
  Ini.WriteTime('Zeit', 'Uhr', EncodeTime(17, 45, 30, 0));
  Ini.WriteString('Leer', 'X', '1');
  Check(Ini.FileName = Folder + 'preise.ini');
  Ini.Free;
end.
)",
                                 DeclareFolder());
  ASSERT_EQ(written.error, "");
  ASSERT_EQ(written.values.size(), 1u);
  EXPECT_TRUE(written.values[0].AsBoolean());
  const std::string bytes = ReadNative("preise.ini");
  // The name's two non-ASCII letters must be single bytes; the literal is split after \xDF so the
  // following e is not read as part of the hex escape.
  EXPECT_NE(bytes.find("[Artikel]\r\nName=Gr\xF6\xDF"
                       "e L\r\nMenge=-12\r\n"),
            std::string::npos)
      << bytes;
  // Every LF must follow a CR; the i > 0 test keeps an LF at the very start from reading before
  // the string.
  for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
    ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line end without CR at " << i;

  // The reading script runs in JScript, so values written from Pascal must read the same in
  // another language.
  const auto read = RunScriptIn("JScript", R"(
var Ini = new TIniFile(Folder + "preise.ini");
var L = new TStringList;
Check(Ini.ReadString("Artikel", "Name", "?"));
Check(Ini.ReadString("Artikel", "Fehlt", "vorgabe"));
Check(Ini.ReadInteger("Artikel", "Menge", 0));
Check(Ini.ReadInteger("Artikel", "Name", 7));
Check(Ini.ReadBool("Artikel", "Aktiv", false));
Check(Ini.ReadFloat("Artikel", "Preis", 0));
Check(FormatDateTime("dd.mm.yyyy", Ini.ReadDate("Zeit", "Tag", 0)));
Check(FormatDateTime("dd.mm.yyyy hh:nn", Ini.ReadDateTime("Zeit", "Stempel", 0)));
Check(FormatDateTime("hh:nn:ss", Ini.ReadTime("Zeit", "Uhr", 0)));
Check(Ini.SectionExists("Zeit"));
Check(Ini.ValueExists("Artikel", "Preis"));
Ini.ReadSections(L); Check(L.CommaText);
Ini.ReadSection("Artikel", L); Check(L.CommaText);
Ini.DeleteKey("Artikel", "Preis");
Check(Ini.ValueExists("Artikel", "Preis"));
Ini.EraseSection("Leer");
Check(Ini.SectionExists("Leer"));
Ini.ReadSectionValues("Zeit", L); Check(L.Count);
L.Free;
Ini.Free;
)",
                                DeclareFolder());
  ASSERT_EQ(read.error, "");
  // Traced: a missing key gives its default; Name is not a number, so ReadInteger gives the
  // default 7; the float prints as 2,5; sections and keys list in write order; the deleted key and
  // the erased section no longer exist; Zeit holds three entries.
  const std::vector<std::string> expected = {"Größe L",
                                             "vorgabe",
                                             "-12",
                                             "7",
                                             "True",
                                             "2,5",
                                             "29.02.2024",
                                             "29.02.2024 08:15",
                                             "17:45:30",
                                             "True",
                                             "True",
                                             "Artikel,Zeit,Leer",
                                             "Name,Menge,Aktiv,Preis",
                                             "False",
                                             "False",
                                             "3"};
  ASSERT_EQ(read.values.size(), expected.size());
  // The expected texts are UTF-8 literals and are converted with Utf8ToAnsi before comparison with
  // the script's strings.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(read.values[i].AsString(), Utf8ToAnsi(expected[i])) << i;
  // The deletions must also reach the file on disk, not just the object's view.
  EXPECT_EQ(ReadNative("preise.ini").find("Preis="), std::string::npos);
  EXPECT_EQ(ReadNative("preise.ini").find("[Leer]"), std::string::npos);
}

} // namespace
