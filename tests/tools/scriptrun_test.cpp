// The script runner as a real process: exit codes, the error line formats and UTF-8 output.
#include "tests/shared/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::MatchesRegex;

// Runs build/bin/scriptrun with the arguments in folder.
ChildRun RunTool(const std::vector<std::string>& args, const std::string& folder) {
  // The binary path comes first, then the arguments as given. Script names are passed bare, so
  // they are found only in the folder the child runs in.
  std::vector<std::string> command{std::string(RP_BIN_DIR) + "/scriptrun"};
  command.insert(command.end(), args.begin(), args.end());
  return RunChild(command, {.Folder = folder});
}

class ScriptRunTest : public ::testing::Test {
protected:
  // Writes the bytes (already Windows-1252 where they are not ASCII) as a file in the folder.
  std::string Write(const std::string& name, const std::string& bytes) {
    // Returns the bare name, not the path, because the tool runs in the folder itself.
    folder_.Write(name, bytes);
    return name;
  }
  ChildRun Tool(const std::vector<std::string>& args) { return RunTool(args, folder_.Native()); }

  TestFolder folder_;
};

// 'Größe' is five Windows-1252 bytes, so Length gives 5, and on output ö and ß become the UTF-8
// pairs C3 B6 and C3 9F. 1.5 prints as "1,5" with a decimal comma. ParamCount is 2 because the
// script's own name does not count, and ParamStr(3) beyond the count is empty.
TEST_F(ScriptRunTest, RunsAndPrintsUtf8) {
  // "Größe" in Windows-1252.
  const std::string script = Write("hello.pas", "var s: String;\n"
                                                "begin\n"
                                                "  s := 'Gr\xF6\xDF"
                                                "e';\n"
                                                "  Write(s + ' ');\n"
                                                "  WriteLn(Length(s));\n"
                                                "  WriteLn(1.5);\n"
                                                "  WriteLn(ParamCount);\n"
                                                "  WriteLn(ParamStr(1) + '|' + ParamStr(2) + '|' + "
                                                "ParamStr(3) + '|');\n"
                                                "  ShowMessage('shown');\n"
                                                "end.\n");
  // Everything after the script name goes to the script as ParamStr(1), ParamStr(2) and so on. The
  // UTF-8 "Mä" must come out byte for byte the same.
  ChildRun run = Tool({script, "M\xC3\xA4", "two words"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "Gr\xC3\xB6\xC3\x9F"
                     "e 5\n1,5\n2\nM\xC3\xA4|two words||\nshown\n");
  EXPECT_EQ(run.Err, "");
}

TEST_F(ScriptRunTest, CompileErrorsGivePositionAndExitCodeOne) {
  // LF-only and CR LF files give the same positions.
  for (const char* eol : {"\n", "\r\n"}) {
    const std::string script = Write("bad.pas", std::string("begin") + eol + "  WriteLn(1);" + eol +
                                                    "  x := 2;" + eol + "end." + eol);
    ChildRun run = Tool({script});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    // The column is the compiler's business; the line and the layout are the tool's.
    EXPECT_THAT(run.Err, MatchesRegex("3:[0-9]+: Undeclared identifier: 'x'\n"));
  }
}

TEST_F(ScriptRunTest, ErrorsInAUnitNameTheUnit) {
  Write("Helper.pas", "procedure Greet;\nbegin\n  WriteLn(y);\nend;\n\nbegin\nend.\n");
  const std::string script = Write("main.pas", "uses 'Helper.pas';\nbegin\n  Greet;\nend.\n");
  ChildRun run = Tool({script});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_THAT(run.Err, MatchesRegex("Helper\\.pas:3:[0-9]+: Undeclared identifier: 'y'\n"));
}

TEST_F(ScriptRunTest, RunTimeErrorsGiveTheRunningStatementAndExitCodeTwo) {
  const std::string script = Write("fail.pas", "var i: Integer;\n"
                                               "begin\n"
                                               "  WriteLn('before');\n"
                                               "  i := StrToInt('abc');\n"
                                               "  WriteLn('after');\n"
                                               "end.\n");
  ChildRun run = Tool({script});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "before\n");
  // The platform's German message, as UTF-8.
  EXPECT_EQ(run.Err, "4:3: 'abc' ist kein g\xC3\xBCltiger Integerwert\n");

  const std::string raised = Write("raise.pas", "procedure P;\n"
                                                "begin\n"
                                                "  RaiseException('stop');\n"
                                                "end;\n"
                                                "begin\n"
                                                "  P;\n"
                                                "end.\n");
  run = Tool({raised});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "3:3: stop\n");
}

TEST_F(ScriptRunTest, LanguageFromTheOptionOrTheScript) {
  // Given with --language, the language needs no marker in the file.
  const std::string basic = Write("hello.bas", "WriteLn(6 * 7)\n");
  ChildRun run = Tool({"--language", "BasicScript", basic});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "42\n");

  // With no --language, the "#language C++Script" first line chooses the language.
  const std::string cpp =
      Write("hello.cpp", "#language C++Script\n{\n  WriteLn(\"c\" + \"pp\");\n}\n");
  run = Tool({cpp});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "cpp\n");

  // An unknown language name is a start-up failure with exit code 1, not a run-time error with
  // exit code 2.
  run = Tool({"--language", "Cobol", basic});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "Language 'Cobol' not found\n");
}

TEST_F(ScriptRunTest, MissingFileOrArgumentsFail) {
  // A script that cannot be read gives exit code 1 with some message; only its being nonempty is
  // checked.
  ChildRun run = Tool({"no-such-file.pas"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err, "");
  run = Tool({});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("usage"), std::string::npos);
}

// Without a display and without rules nobody can answer a modal form: it is closed with Cancel
// and reported, as pricehost does, instead of waiting for ever. The application object is there
// for the script although the program made none before the bindings loaded.
TEST_F(ScriptRunTest, AModalFormWithoutDisplayIsClosedAndReported) {
  const std::string script = Write("modal.pas", "var F: TForm;\n"
                                                "begin\n"
                                                "  F := TForm.Create(nil);\n"
                                                "  F.Caption := 'Frage';\n"
                                                "  WriteLn(F.ShowModal);\n"
                                                "  WriteLn(Application.ExeName);\n"
                                                "  F.Free;\n"
                                                "end.\n");
  // DISPLAY, WAYLAND_DISPLAY and RASTERPREISE_DRIVE stand for the display and the rules the child
  // must do without, while offscreen still lets the GUI layer start. The 60 s limit makes a form
  // left waiting show as TimedOut.
  const ChildRun run = RunChild({std::string(RP_BIN_DIR) + "/scriptrun", script},
                                {.Folder = folder_.Native(),
                                 .Environment = {"DISPLAY", "WAYLAND_DISPLAY", "RASTERPREISE_DRIVE",
                                                 "QT_QPA_PLATFORM=offscreen"},
                                 .TimeLimit = std::chrono::seconds(60)});
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // The program's path as the system writes paths.
  std::string exeName = std::string(RP_BIN_DIR) + "/scriptrun";
  // ExeName gives the path with backslashes, so the expected text is built the same way from the
  // build path.
  std::replace(exeName.begin(), exeName.end(), '/', '\\');
  // ShowModal returns 2 because the form is closed with Cancel, which matches mrCancel = 2 in the
  // MessageDlg cases.
  EXPECT_EQ(run.Out, "2\n" + exeName + "\n");
  EXPECT_NE(run.Err.find("driver: unexpected form TForm \"Frage\" closed"), std::string::npos)
      << run.Err;
}

// MessageDlg in every syntax: the message types, the buttons as a sum of members or as a set
// constructor, and the result constants, answered by the modal driver's rules.
TEST_F(ScriptRunTest, MessageDlgTakesItsButtonsAsASumOrASetInEverySyntax) {
  // Each case gives a language, its source, the one rule that answers the dialog, and the expected
  // output. Printing the constant after the result checks that the script's constant matches what
  // the dialog returned (No 7, OK 1, Cancel 2, Retry 4).
  const struct {
    const char* Language;
    const char* Source;
    const char* Rule;
    const char* Output;
  } cases[] = {
      {"PascalScript",
       "begin\n  WriteLn(MessageDlg('Sicher?', mtConfirmation, mbYes + mbNo, 0));\n"
       "  WriteLn(mrNo);\nend.\n",
       "TMessageForm: expect Message~Sicher?; click No", "7\n7\n"},
      {"PascalScript",
       "begin\n  WriteLn(MessageDlg('Weiter?', mtWarning, [mbOK, mbCancel], 0) = mrCancel);\n"
       "end.\n",
       "TMessageForm: click Cancel", "True\n"},
      {"C++Script",
       "{\n  WriteLn(MessageDlg(\"Fehler\", mtError, [mbOK, mbCancel], 0));\n"
       "  WriteLn(mrOk);\n}\n",
       "TMessageForm: click OK", "1\n1\n"},
      {"BasicScript",
       "WriteLn(MessageDlg(\"Info\", mtInformation, mbYes + mbNo + mbCancel, 0))\n"
       "WriteLn(mrCancel)\n",
       "TMessageForm: key Escape", "2\n2\n"},
      {"JScript",
       "WriteLn(MessageDlg(\"Nochmal?\", mtCustom, [mbAbort, mbRetry, mbIgnore], 0));\n"
       "WriteLn(mrRetry);\n",
       "TMessageForm: click Retry", "4\n4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    // The .txt extension says nothing about the language, so only --language chooses it. Both
    // files are rewritten on every pass.
    const std::string script = Write("dlg.txt", c.Source);
    const std::string rules = Write("rules.txt", std::string(c.Rule) + "\n");
    // RASTERPREISE_DRIVE takes the absolute path of the rules file, because Write returns only the
    // bare name.
    const ChildRun run =
        RunChild({std::string(RP_BIN_DIR) + "/scriptrun", "--language", c.Language, script},
                 {.Folder = folder_.Native(),
                  .Environment = {"RASTERPREISE_DRIVE=" + folder_.Native() + "/" + rules,
                                  "QT_QPA_PLATFORM=offscreen"}});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Output) << run.Err;
    // No "driver:" line means the rule met its dialog, and no form was closed as unexpected.
    EXPECT_EQ(run.Err.find("driver:"), std::string::npos) << run.Err;
  }
}

} // namespace
