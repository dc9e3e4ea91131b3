// The script runner as a real process: exit codes, the error line formats and UTF-8 output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::MatchesRegex;

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs build/bin/scriptrun with the arguments in folder and collects both output streams.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& folder) {
  const std::string tool = std::string(RP_BIN_DIR) + "/scriptrun";
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  ToolRun run;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, 60000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class ScriptRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/scriptrun_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const std::string& file : files_)
      std::remove(file.c_str());
    rmdir(folder_.c_str());
  }
  // Writes the bytes (already Windows-1252 where they are not ASCII) as a file in the folder.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    return name;
  }
  ToolRun Tool(const std::vector<std::string>& args) { return RunTool(args, folder_); }

  std::string folder_;
  std::vector<std::string> files_;
};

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
  ToolRun run = Tool({script, "M\xC3\xA4", "two words"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Gr\xC3\xB6\xC3\x9F"
                     "e 5\n1,5\n2\nM\xC3\xA4|two words||\nshown\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ScriptRunTest, CompileErrorsGivePositionAndExitCodeOne) {
  // LF-only and CR LF files give the same positions.
  for (const char* eol : {"\n", "\r\n"}) {
    const std::string script = Write("bad.pas", std::string("begin") + eol + "  WriteLn(1);" + eol +
                                                    "  x := 2;" + eol + "end." + eol);
    ToolRun run = Tool({script});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The column is the compiler's business; the line and the layout are the tool's.
    EXPECT_THAT(run.err, MatchesRegex("3:[0-9]+: Undeclared identifier: 'x'\n"));
  }
}

TEST_F(ScriptRunTest, ErrorsInAUnitNameTheUnit) {
  Write("Helper.pas", "procedure Greet;\nbegin\n  WriteLn(y);\nend;\n\nbegin\nend.\n");
  const std::string script = Write("main.pas", "uses 'Helper.pas';\nbegin\n  Greet;\nend.\n");
  ToolRun run = Tool({script});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, MatchesRegex("Helper\\.pas:3:[0-9]+: Undeclared identifier: 'y'\n"));
}

TEST_F(ScriptRunTest, RunTimeErrorsGiveTheRunningStatementAndExitCodeTwo) {
  const std::string script = Write("fail.pas", "var i: Integer;\n"
                                               "begin\n"
                                               "  WriteLn('before');\n"
                                               "  i := StrToInt('abc');\n"
                                               "  WriteLn('after');\n"
                                               "end.\n");
  ToolRun run = Tool({script});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "before\n");
  // The platform's German message, as UTF-8.
  EXPECT_EQ(run.err, "4:3: 'abc' ist kein g\xC3\xBCltiger Integerwert\n");

  const std::string raised = Write("raise.pas", "procedure P;\n"
                                                "begin\n"
                                                "  RaiseException('stop');\n"
                                                "end;\n"
                                                "begin\n"
                                                "  P;\n"
                                                "end.\n");
  run = Tool({raised});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "3:3: stop\n");
}

TEST_F(ScriptRunTest, LanguageFromTheOptionOrTheScript) {
  const std::string basic = Write("hello.bas", "WriteLn(6 * 7)\n");
  ToolRun run = Tool({"--language", "BasicScript", basic});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "42\n");

  const std::string cpp =
      Write("hello.cpp", "#language C++Script\n{\n  WriteLn(\"c\" + \"pp\");\n}\n");
  run = Tool({cpp});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "cpp\n");

  run = Tool({"--language", "Cobol", basic});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Language 'Cobol' not found\n");
}

TEST_F(ScriptRunTest, MissingFileOrArgumentsFail) {
  ToolRun run = Tool({"no-such-file.pas"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err, "");
  run = Tool({});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("usage"), std::string::npos);
}

} // namespace
