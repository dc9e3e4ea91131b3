/*
 * Tests the file helpers: path and address checks, folders beside the host program, starting
 * programs, deleting folder trees, copying under a busy cursor, and how ShellOpen chooses between
 * the desktop's opener, a remembered program and a file dialog. The fixture points the host folder
 * at a temporary folder for each test and installs TTestPlatformServices, which records program
 * starts, sleeps, shell calls and file dialogs and answers them from preset fields. The tests
 * therefore inspect those records and the folder's content instead of real processes or windows.
 */
#include "common/FileRoutines.h"
#include "platform/ui/Controls.h"

#include "common/UserPrompts.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

class FileRoutinesTest : public testing::Test {
protected:
  // The host folder decides where PLUGINS lives, so each test points it at its own temporary
  // folder, and TearDown clears it again.
  void SetUp() override { SetHostFolder(dir.System()); }
  void TearDown() override { SetHostFolder(""); }
  TestFolder dir;
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};

} // namespace

TEST(FileRoutines, AddTrailingBackslashAndUrls) {
  struct Case {
    const char* folder;
    const char* expected;
  } folders[] = {{"", ""},     {"C", "C:\\"},    {"c", "c:\\"},
                 {"C:", "C:"}, {"C:\\", "C:\\"}, {"C:\\x", "C:\\x\\"},
                 {"1", "1\\"}, {"ab", "ab\\"},   {"/tmp/", "/tmp/"}};
  for (const Case& c : folders)
    EXPECT_EQ(AddTrailingBackslash(c.folder), c.expected) << c.folder;

  struct UrlCase {
    const char* target;
    bool isUrl;
  } targets[] = {{"http://x", true}, {"HTTPS://x", true}, {"www.x.de", true}, {"Ftp.x.de", true},
                 {"mailto:a", true}, {"a@b.de", true},    {"news:x", true},   {"C:\\http:", false},
                 {"wwwx", false},    {"datei.txt", false}};
  for (const UrlCase& c : targets)
    EXPECT_EQ(IsUrlOrMail(c.target), c.isUrl) << c.target;
}

TEST_F(FileRoutinesTest, FoldersBesideTheHost) {
  // The plugin temp folder lies under the host folder and exists after the call.
  EXPECT_EQ(PluginTempFolder(), dir.System() + "PLUGINS\\TMP\\");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Native() + "/PLUGINS/TMP"));
  EXPECT_EQ(WindowsTempFolder(), GetTempDir());
  EXPECT_TRUE(IsFolder(dir.System()));
  EXPECT_FALSE(IsFolder(dir.System() + "fehlt"));
}

TEST_F(FileRoutinesTest, RunAndWaitStartsWithAnArgumentVector) {
  // The arguments are split as on a command line, without a shell: quotes group words and ';' is
  // plain text, so "x;rm" stays one argument. Without waiting, the result is not 0 and nothing is
  // slept.
  EXPECT_NE(RunAndWait("\\usr\\bin\\tool", "-a \"zwei Worte\" x;rm", false), 0);
  ASSERT_EQ(services->ProgramCalls.size(), 1u);
  EXPECT_EQ(services->ProgramCalls[0].Program, "\\usr\\bin\\tool");
  EXPECT_EQ(services->ProgramCalls[0].Arguments,
            (std::vector<AnsiString>{"-a", "zwei Worte", "x;rm"}));
  EXPECT_EQ(services->ProgramCalls[0].ShowCommand, SW_MINIMIZE);
  EXPECT_TRUE(services->Sleeps.empty());

  // Waiting: checks every 100 ms until the program has ended.
  const TProgramId next = 1001;
  services->StillRunning.insert(next);
  // The program counts as running until the timer fires at 450 ms, so it is found ended only after
  // the fifth sleep of 100 ms.
  services->StartTimer(450, [&] { services->StillRunning.erase(next); });
  // When waiting, the result is the started program's id.
  EXPECT_EQ(RunAndWait("tool", "", true), next);
  EXPECT_EQ(services->Sleeps, (std::vector<unsigned>{100, 100, 100, 100, 100}));
  EXPECT_TRUE(services->ProgramCalls[1].Arguments.empty());

  services->FailProgramStart = true;
  // A start that fails gives 0.
  EXPECT_EQ(RunAndWait("fehlt", "", true), 0);
}

TEST_F(FileRoutinesTest, DeleteFolderTree) {
  // A second folder outside the tree holds a file that must survive the tree's deletion through
  // the link.
  TestFolder outside;
  outside.Write("keep.txt", "x");
  dir.Write("tree/a.txt", "a");
  dir.Write("tree/sub/b.txt", "b");
  dir.Write("tree/sub/deeper/c.txt", "c");
  chmod((dir.Native() + "/tree/sub/b.txt").c_str(), 0444);
  std::filesystem::create_directory_symlink(outside.Native(), dir.Native() + "/tree/link");
  // With false, files go but folders stay; even the read-only file is removed, and the symbolic
  // link is removed itself.
  EXPECT_TRUE(DeleteFolderTree(dir.System() + "tree", false));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Native() + "/tree/sub/deeper"));
  EXPECT_FALSE(dir.Exists("tree/sub/b.txt"));
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::symlink_status(dir.Native() + "/tree/link")));
  EXPECT_TRUE(outside.Exists("keep.txt")); // the link was not followed

  // The name is matched regardless of case and may end in a backslash; with true the folders go
  // too.
  EXPECT_TRUE(DeleteFolderTree(dir.System() + "TREE\\", true));
  EXPECT_FALSE(dir.Exists("tree"));

  // Names beginning with "." are skipped, so the folder cannot go.
  dir.Write("hidden/.name", "x");
  dir.Write("hidden/visible", "x");
  // The visible file is deleted even though the call reports failure.
  EXPECT_FALSE(DeleteFolderTree(dir.System() + "hidden", true));
  EXPECT_TRUE(dir.Exists("hidden/.name"));
  EXPECT_FALSE(dir.Exists("hidden/visible"));
  // A folder that does not exist gives false.
  EXPECT_FALSE(DeleteFolderTree(dir.System() + "fehlt", true));
}

TEST_F(FileRoutinesTest, CopyFileBusy) {
  std::string content;
  // The sequence i * 7 runs through every byte value, since 7 and 256 share no factor.
  for (int i = 0; i < 200000; ++i)
    content += static_cast<char>(i * 7);
  dir.Write("quelle.bin", content);
  // The source is found under a name of different case, and the missing folders neu and tief are
  // created.
  CopyFileBusy(dir.System() + "QUELLE.bin", dir.System() + "neu\\tief\\ziel.bin");
  EXPECT_EQ(dir.Read("neu/tief/ziel.bin"), content);
  EXPECT_EQ(UserPrompts().ScreenCursor(), crDefault);

  dir.Write("leer.bin", "");
  // An empty source still creates the target.
  CopyFileBusy(dir.System() + "leer.bin", dir.System() + "leer2.bin");
  EXPECT_TRUE(dir.Exists("leer2.bin"));

  EXPECT_THROW(CopyFileBusy(dir.System() + "fehlt.bin", dir.System() + "x.bin"), EFOpenError);
  EXPECT_EQ(UserPrompts().ScreenCursor(), crDefault); // back to default after the error too
}

// The cursors stay installed for the rest of the process, so only an unknown name shows what is
// not installed.
TEST(FileRoutines, BusyCursors) {
  // An unknown cursor name leaves the id uninstalled.
  LoadAnimatedCursor("unbekannt", -1);
  EXPECT_FALSE(AnimatedCursorInstalled(-1));
  InitBusyCursors();
  for (int cursor : {crCursor_ajax01, crCursor_ajax02, crCursor_ajax03, crCursor_ajax04})
    EXPECT_TRUE(AnimatedCursorInstalled(cursor));
  BeginBusyCursor();
  EXPECT_EQ(UserPrompts().ScreenCursor(), crBusyCursor);
  EndBusyCursor();
  EXPECT_EQ(UserPrompts().ScreenCursor(), crDefault);
}

TEST_F(FileRoutinesTest, ShellOpenOfAddressesGoesToTheDesktopOpener) {
  // The mapping for ".de" is not used for a web address: the shell's opener is asked, and no
  // program is started.
  dir.Write("PLUGINS/OpenFileEx.txt", ".de=\\usr\\bin\\never\r\n");
  // Shell results map to soOpened on success, to soNoProgram for the two association errors, and
  // to soFailed for anything else, 0 included.
  struct Case {
    int shellResult;
    int expected;
  } cases[] = {{SHELL_EXECUTE_OK, soOpened},
               {SE_ERR_NOASSOC, soNoProgram},
               {SE_ERR_ASSOCINCOMPLETE, soNoProgram},
               {SE_ERR_FNF, soFailed},
               {0, soFailed},
               {SE_ERR_DLLNOTFOUND, soFailed}};
  for (const Case& c : cases) {
    services->ShellExecuteResult = c.shellResult;
    EXPECT_EQ(ShellOpen("open", "www.beispiel.de", true), c.expected) << c.shellResult;
  }
  EXPECT_TRUE(services->ProgramCalls.empty());
  EXPECT_TRUE(services->FileDialogs.empty());
  ASSERT_FALSE(services->ShellCalls.empty());
  EXPECT_EQ(services->ShellCalls[0].Operation, "open");
  // The address is passed in double quotes.
  EXPECT_EQ(services->ShellCalls[0].Target, "\"www.beispiel.de\"");
  EXPECT_EQ(services->ShellCalls[0].ShowCommand, SW_SHOWNORMAL);
  services->ShellCalls.clear();
  // With choosing off, a failing mail address is reported after a single shell call.
  EXPECT_EQ(ShellOpen("open", "info@beispiel.de", false), soFailed);
  EXPECT_EQ(services->ShellCalls.size(), 1u);
}

TEST_F(FileRoutinesTest, ShellOpenChoosesAProgramOnceAndRemembersIt) {
  dir.Write("Bericht.XYZ", "x");
  // The file exists as "Bericht.XYZ" but is asked for in lower case.
  const AnsiString document = dir.System() + "bericht.xyz";
  // The queued answer is what the file dialog returns to its one question.
  services->FileDialogAnswers.push_back(std::vector<AnsiString>{"\\opt\\viewer"});
  EXPECT_EQ(ShellOpen("open", document, true), soOpened);
  ASSERT_EQ(services->FileDialogs.size(), 1u);
  EXPECT_EQ(services->FileDialogs[0].Filter,
            Utf8ToAnsi("Ausführbare Dateien|*.exe;*.com;*.bat|Alle Dateien|*.*"));
  EXPECT_EQ(services->FileDialogs[0].InitialDir, dir.System());
  // The choice is remembered under the lower-case extension in OpenFileEx.txt beside the host.
  EXPECT_EQ(dir.Read("PLUGINS/OpenFileEx.txt"), ".xyz=\\opt\\viewer\r\n");
  ASSERT_EQ(services->ProgramCalls.size(), 1u);
  EXPECT_EQ(services->ProgramCalls[0].Program, "\\opt\\viewer");
  // The program gets the file system's name of the document as one argument.
  EXPECT_EQ(services->ProgramCalls[0].Arguments,
            (std::vector<AnsiString>{Utf8ToAnsi(dir.Native() + "/Bericht.XYZ")}));
  EXPECT_EQ(services->ProgramCalls[0].ShowCommand, SW_SHOW);

  // The second call finds the extension in OpenFileEx.txt.
  EXPECT_EQ(ShellOpen("open", document, true), soOpened);
  EXPECT_EQ(services->FileDialogs.size(), 1u); // not asked again
  EXPECT_EQ(services->ProgramCalls.size(), 2u);

  // Right Ctrl held: asked again, preset with the known program; Cancel does nothing.
  services->KeysHeld.insert(0xA3);
  EXPECT_EQ(ShellOpen("open", document, true), soOpened);
  ASSERT_EQ(services->FileDialogs.size(), 2u);
  EXPECT_EQ(services->FileDialogs[1].FileName, "\\opt\\viewer");
  EXPECT_EQ(services->ProgramCalls.size(), 2u);
}

TEST_F(FileRoutinesTest, ShellOpenUsesTheDesktopAssociation) {
  dir.Write("a.pdf", "x");
  // An association for ".pdf" is used directly, without a dialog.
  services->Associations[".pdf"] = "\\usr\\bin\\xdg-open";
  EXPECT_EQ(ShellOpen("open", dir.System() + "a.pdf", true), soOpened);
  ASSERT_EQ(services->ProgramCalls.size(), 1u);
  EXPECT_EQ(services->ProgramCalls[0].Program, "\\usr\\bin\\xdg-open");
  EXPECT_TRUE(services->FileDialogs.empty());

  // Without choosing and without a program the desktop's opener reports the failure.
  services->ShellExecuteResult = SE_ERR_FNF;
  // With choosing off and nothing to start, the result comes from the shell's failure.
  EXPECT_EQ(ShellOpen("open", dir.System() + "fehlt.abc", false), soFailed);
}
