// The letteredit window as a person uses it, driven from outside: the menu bar reaches the
// actions by keyboard, the title names the file, closing with changes asks first.
#include "tests/shared/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LetterEditWindowTest : public ::testing::Test {
protected:
  ChildRun Drive(const std::string& rules, const std::vector<std::string>& more = {}) {
    dir.Write("rules.txt", rules);
    std::vector<std::string> command{std::string(RP_BIN_DIR) + "/letteredit", "--drive",
                                     dir.Native() + "/rules.txt"};
    command.insert(command.end(), more.begin(), more.end());
    return RunChild(command, {.Environment = {"QT_QPA_PLATFORM=offscreen"}});
  }
  TestFolder dir;
};

TEST_F(LetterEditWindowTest, ClosingWithChangesAsksWhetherToSave) {
  dir.Write("brief.txt", "Hallo\r\n");
  const std::string file = dir.Native() + "/brief.txt";
  struct Case {
    const char* Rules;
    const char* Saved; // the file afterwards
  } cases[] = {
      // Cancel keeps the window open; No then closes it without saving.
      {"TLetterEditForm: set Editor=neu ; result 2; result 2\n"
       "MessageBox: expect Text~nderungen in brief.txt speichern?; result 2\n"
       "MessageBox: result 7\n",
       "Hallo\r\n"},
      // Yes saves (the text format asks once more before it writes).
      {"TLetterEditForm: set Editor=neu ; result 2\n"
       "MessageBox: result 6\n"
       "MessageBox: expect Text~kann Funktionalit; result 6\n",
       "Hallo\r\nneu\r\n"},
      // Unchanged, the window closes without a word.
      {"TLetterEditForm: result 2\n", "Hallo\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rules);
    dir.Write("brief.txt", "Hallo\r\n");
    const ChildRun run = Drive(c.Rules, {file});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(dir.Read("brief.txt"), c.Saved);
  }
  // The title names the file.
  const ChildRun run = Drive("TLetterEditForm: capture; result 1\n", {file});
  EXPECT_NE(run.Err.find("form TLetterEditForm \"brief.txt - Brief\""), std::string::npos)
      << run.Err;
}

TEST_F(LetterEditWindowTest, TheMenuBarReachesTheActionsByKeyboard) {
  // Alt+T opens "Text", whose third item is "Fett". F10 opens "Datei"; Left six times goes
  // round to "Absatz", whose third item centres the paragraph.
  const ChildRun run =
      Drive("TLetterEditForm: set Editor=Hallo; key Shift+Home; key Alt+t; key Down; key Down; "
            "key Down; key Return; key F10; key Left; key Left; key Left; key Left; key Left; "
            "key Left; key Down; key Down; key Down; key Return; result 1\n",
            {"--dump"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("0 text style=1 para=1 text=\"Hallo\""), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("  1 font=\"Arial\" size=10 style=bold "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(" align=center "), std::string::npos) << run.Out;
}

} // namespace
