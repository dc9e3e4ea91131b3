#include "common/uUserMode.h"

#include "platform/rtl/Files.h"
#include "tests/support/TestTickClock.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class UserModeTest : public testing::Test {
protected:
  void SetUp() override { SetHostFolder(dir.System()); }
  void TearDown() override { SetHostFolder(""); }
  TestFolder dir;
};

} // namespace

TEST_F(UserModeTest, MissingKeysAreEnteredWithTheirDefault) {
  EXPECT_EQ(ReadUserInteger("Form.Width", 640), 640);
  EXPECT_TRUE(ReadUserBool("Form.Add0", true));
  EXPECT_EQ(ReadUserString("Shell.External.Editor", "C:\\x \"y\".exe"), "C:\\x \"y\".exe");
  EXPECT_EQ(ReadUserInteger("NoWriteBack", 1, "", false), 1);
  EXPECT_EQ(dir.Read("UserMode.INI"), "[MODE]\r\n"
                                      "Form.Width=640\r\n"
                                      "Form.Add0=1\r\n"
                                      "Shell.External.Editor=\"C:\\x \"\"y\"\".exe\"\r\n");
  // Present keys are read, not rewritten with the default.
  EXPECT_EQ(ReadUserInteger("form.width", 1), 640);
  EXPECT_EQ(ReadUserString("Shell.External.Editor", "other"), "C:\\x \"y\".exe");
}

TEST_F(UserModeTest, ValuesRoundTrip) {
  WriteUserBool("B", false);
  WriteUserInteger("I", -42);
  WriteUserString("S", "a;b \"c\" ");
  WriteUserString("", "ignored");
  EXPECT_FALSE(ReadUserBool("B", true));
  EXPECT_EQ(ReadUserInteger("I", 0), -42);
  EXPECT_EQ(ReadUserString("S", ""), "a;b \"c\" ");
  EXPECT_EQ(ReadUserString("", "default"), "");
  EXPECT_EQ(ReadUserInteger("", 7), 7);
  // Another folder has its own file.
  WriteUserInteger("I", 1, dir.System() + "sub");
  EXPECT_FALSE(dir.Exists("sub/UserMode.INI")); // the folder does not exist: nothing is written
}

TEST_F(UserModeTest, UnquotedValuesAreCutAtTheComment) {
  dir.Write("UserMode.INI",
            "[MODE]\r\nPlain=abc;def\r\nQuoted=\"abc;def\"\r\nNum=12 ; comment\r\n");
  EXPECT_EQ(ReadUserString("Plain", ""), "abc");
  EXPECT_EQ(ReadUserString("Quoted", ""), "abc;def");
  EXPECT_EQ(ReadUserInteger("Num", 0), 12);
}

TEST_F(UserModeTest, ALockedFileGivesDefaultsAndIsNotOverwritten) {
  TTestTickClock clock;
  const unsigned savedRetry = FileStreamExRetryTime();
  SetFileStreamExRetryTime(100);
  const std::string original = "[MODE]\r\nOther=1\r\n";
  dir.Write("UserMode.INI", original);
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  if (child == 0) {
    close(go[1]);
    int handle = FileOpen(dir.System() + "UserMode.INI", fmOpenReadWrite | fmShareExclusive);
    char c = handle >= 0 ? 'r' : 'e';
    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) < 0) _exit(1);
    _exit(0);
  }
  close(go[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'r');

  EXPECT_EQ(ReadUserString("Key", "default"), "default");
  EXPECT_EQ(ReadUserInteger("Other", 5), 5);
  EXPECT_TRUE(ReadUserBool("Flag", true));
  WriteUserString("Key", "value"); // swallowed

  close(go[1]);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
  // No default was written over the real values once the file was free again.
  EXPECT_EQ(dir.Read("UserMode.INI"), original);
  SetFileStreamExRetryTime(savedRetry);
}

// A folder that takes no new files leaves no safe way to replace the settings file: the file
// stays whole (here the disk is also full, so a rewrite in place would cut it) and the caller
// learns that the value was not stored. Run as a user who may not add files to the folder.
TEST_F(UserModeTest, AFolderThatTakesNoNewFilesKeepsTheFileWhole) {
  std::string original = "[MODE]\r\n";
  for (int i = 1; i <= 20; ++i)
    original += "Key" + std::to_string(i) + "=" + std::to_string(i * 1000) + "\r\n";
  dir.Write("UserMode.INI", original);
  ASSERT_EQ(chmod((dir.Native() + "/UserMode.INI").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.Native().c_str(), 0555), 0);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      64, 64
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    // 0: refused and reported; 1: reported as stored.
    const bool stored = WriteUserInteger("Key21", 21000);
    const bool changed = WriteUserString("Key5", "neu");
    _exit(stored || changed ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(dir.Native().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("UserMode.INI"), original);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"UserMode.INI"}));

  // Where the folder takes files again, the same writes are stored.
  EXPECT_TRUE(WriteUserInteger("Key21", 21000));
  EXPECT_EQ(ReadUserInteger("Key21", 0), 21000);
  EXPECT_EQ(ReadUserInteger("Key20", 0), 20000);
}
