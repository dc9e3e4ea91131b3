/*
 * Tests root links in both directions. A path under a configured root becomes a placeholder link
 * such as [SERVER] or [INTERN], and links resolve back to files or folders on this workstation.
 * The roots file in the host folder is created, padded and read. Opening a link reports missing
 * targets, asks before starting a program, and offers an editor when nothing opens it. Messages,
 * program starts, shell calls, file dialogs and beeps are checked through the recorded lists of
 * the test platform services and message box answers.
 */
#include "common/LinkRoots.h"

#include "common/FileRoutines.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// SetUp points the host folder at a fresh temporary folder, so the roots file and UserMode.INI are
// written there; TearDown clears it again so no later test sees that folder.
class RootsTest : public testing::Test {
protected:
  void SetUp() override { SetHostFolder(host.System()); }
  void TearDown() override { SetHostFolder(""); }
  TestFolder host;
  TestFolder server;
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};

} // namespace

TEST(RootLinks, MakeRootLinkWith) {
  TInternalRootClass roots;
  roots.Roots = {"S:\\Daten\\", "I:\\Intern\\"};
  struct Case {
    const char* path;
    int flags;
    int index;
    const char* link;
  } cases[] = {
      {"S:\\Daten\\Bilder\\a b.jpg", rlFileUrl, 0, "file://[SERVER]Bilder\\a*b.jpg"},
      {"s:\\daten\\x.txt", 0, 0, "[SERVER]x.txt"}, // ASCII letter case ignored
      {"I:\\Intern\\x.txt", rlAppendLineBreak, 1, "[INTERN]x.txt\r\n"},
      {"I:\\Intern\\x.txt", 0, 0, "I:\\Intern\\x.txt"},       // other root
      {"[INTERN]S:\\Daten\\x", 0, 0, "[INTERN]S:\\Daten\\x"}, // has a placeholder already
      {"S:\\Daten\\x", 0, 2, "S:\\Daten\\x"},                 // no such root
  };
  for (const Case& c : cases) {
    AnsiString path = c.path;
    EXPECT_EQ(MakeRootLinkWith(roots, path, c.flags, c.index), c.link) << c.path;
    EXPECT_EQ(path, c.link);
  }
  // The placeholder check is case-sensitive.
  EXPECT_TRUE(ContainsRootPlaceholder("a[SERVER]"));
  EXPECT_FALSE(ContainsRootPlaceholder("a[server]"));
}

TEST(RootLinks, SystemFolderIsAnExistingFolderWithATrailingBackslash) {
  const AnsiString folder = SystemFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_TRUE(DirectoryExists(folder));
}

// The first load writes one empty CRLF line per root, two in all. A one-line file gains the
// trailing backslash and is padded back to two lines.
TEST_F(RootsTest, RootsFileIsCreatedPaddedAndNeverWipedAfterAFailedRead) {
  TInternalRootClass roots;
  LoadInternalRoots(roots);
  EXPECT_EQ(host.Read("_InternalRootsSetupFile.TXT"), "\r\n\r\n");
  EXPECT_EQ(roots.ServerRoot(), "");

  host.Write("_InternalRootsSetupFile.TXT", "X:\\Server");
  LoadInternalRoots(roots);
  EXPECT_EQ(roots.ServerRoot(), "X:\\Server\\");
  EXPECT_EQ(roots.InternalRoot(), "");
  EXPECT_EQ(host.Read("_InternalRootsSetupFile.TXT"), "X:\\Server\\\r\n\r\n");

  // Held by someone else: the roots stay empty for now, and the file keeps its content.
  int handle = FileOpen(RootsFilePath(), fmOpenReadWrite | fmShareExclusive);
  ASSERT_GE(handle, 0);
  LoadInternalRoots(roots);
  EXPECT_EQ(roots.ServerRoot(), "");
  FileClose(handle);
  EXPECT_EQ(host.Read("_InternalRootsSetupFile.TXT"), "X:\\Server\\\r\n\r\n");
  EXPECT_EQ(MakeRootLink("x:\\server\\a b", rlFileUrl, 0), "file://[SERVER]a*b");
}

TEST_F(RootsTest, ResolvesLinksOnThisWorkstation) {
  server.Write("Bilder/a b.jpg", "x");
  TInternalRootClass roots;
  roots.Roots = {server.System(), AnsiString()};
  const AnsiString file = server.System() + "Bilder\\a b.jpg";
  EXPECT_EQ(ResolveRootFile(roots, "file://[SERVER]Bilder\\a*b.jpg", true), file);
  EXPECT_EQ(ResolveRootFile(roots, "FILE://[SERVER]Bilder\\a*b.jpg", true), file);
  EXPECT_EQ(ResolveRootFile(roots, "\\\\Bilder\\a b.jpg", true), file); // "\\" stands for a root
  EXPECT_EQ(ResolveRootFile(roots, "[SERVER]Bilder\\fehlt.jpg", true), "");
  EXPECT_EQ(ResolveRootFile(roots, "[SERVER]Bilder", true), ""); // a folder is no file
  EXPECT_EQ(ResolveRootFolder(roots, "[SERVER]Bilder"), server.System() + "Bilder");
  EXPECT_EQ(ResolveRootFile(roots, "http://x.de/a", true), "");
  EXPECT_EQ(ResolveRootFile(roots, "http://x.de/a", false), "http://x.de/a");
  EXPECT_EQ(ResolveRootFolder(roots, "www.x.de"), "www.x.de");
}

// The path in the message is cut to its tail: 80 letters plus " x.txt" make 86 characters, and
// substr(36) keeps the last 50 after "..". A blank link shows no box and starts nothing.
TEST_F(RootsTest, OpenRootLinkReportsMissingTargets) {
  TMessageBoxAnswers boxes;
  const std::string longName(80, 'n');
  OpenRootLink("file://[SERVER]" + longName + "*x.txt", "");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text,
            "\".." + (longName + " x.txt").substr(36) + "\"<br><B>nicht vorhanden.</B>");
  OpenRootLink("   ", "");
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_TRUE(services->ProgramCalls.empty());
  EXPECT_TRUE(boxes.Succeeded());
}

// The first question is answered "Nein", so nothing starts. The second open asks again and gets
// "Ja", and the program is started by its full path.
TEST_F(RootsTest, ProgramsStartOnlyWhenExecutableAndConfirmed) {
  host.Write("_InternalRootsSetupFile.TXT", std::string(server.System()) + "\r\n\r\n");
  server.Write("tool.sh", "#!/bin/sh\n");
  chmod((server.Native() + "/tool.sh").c_str(), 0755);
  server.Write("handbuch.exe.txt", "text"); // contains ".exe", but is a document

  // Asked: "Nein", then "Ja".
  TMessageBoxAnswers boxes({"click FB_BREAK1", "click FB_OK"});
  OpenRootLink("[SERVER]tool.sh", "");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_TRUE(services->ProgramCalls.empty());

  OpenRootLink("[SERVER]tool.sh", "");
  ASSERT_EQ(services->ProgramCalls.size(), 1u);
  EXPECT_EQ(services->ProgramCalls[0].Program, server.System() + "tool.sh");

  // The document is opened, not started: here the user is offered a program to open it with.
  OpenRootLink("[SERVER]handbuch.exe.txt", "");
  EXPECT_EQ(services->ProgramCalls.size(), 1u);
  EXPECT_EQ(services->FileDialogs.size(), 1u);
  EXPECT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_TRUE(boxes.Succeeded());
}

// With SE_ERR_NOASSOC the first shell call fails and a box offers the editor; Return accepts it.
// The second shell call is the "edit" operation on the quoted target, and an empty editor setting
// is written to UserMode.INI.
TEST_F(RootsTest, OpenRootLinkOffersTheEditorWhenNothingOpensIt) {
  services->ShellExecuteResult = SE_ERR_NOASSOC;
  TMessageBoxAnswers boxes({"key Return", "key Return"});
  OpenRootLink("www.beispiel.de", "");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const AnsiString start = Utf8ToAnsi("\"www.beispiel.de\"<br><B>Verknüpfung ungültig oder nicht "
                                      "vorhanden.</B><br>Soll die Datei mit dem Texteditor "
                                      "geöffnet werden?");
  EXPECT_EQ(boxes.Boxes()[0].Text.substr(0, start.size()), start);
  // No Windows program is named: the desktop's program for text files opens it ("edit").
  EXPECT_TRUE(services->ProgramCalls.empty());
  ASSERT_EQ(services->ShellCalls.size(), 2u);
  EXPECT_EQ(services->ShellCalls[1].Operation, "edit");
  EXPECT_EQ(services->ShellCalls[1].Target, "\"www.beispiel.de\"");
  EXPECT_NE(host.Read("UserMode.INI").find("Shell.External.Editor=\"\""), std::string::npos);

  // A program in the setting is started with the file.
  host.Write("UserMode.INI", "[MODE]\r\nShell.External.Editor=\"/usr/bin/mein-editor\"\r\n");
  OpenRootLink("www.beispiel.de", "");
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_NE(boxes.Boxes()[1].Text.find("mit mein-editor"), AnsiString::npos);
  ASSERT_EQ(services->ProgramCalls.size(), 1u);
  EXPECT_EQ(services->ProgramCalls[0].Program, "/usr/bin/mein-editor");
  EXPECT_TRUE(boxes.Succeeded());

  // With SE_ERR_FNF no box appears; the only sign is one exclamation beep.
  services->ShellExecuteResult = SE_ERR_FNF;
  OpenRootLink("www.beispiel.de", "");
  EXPECT_EQ(services->Beeps, (std::vector<unsigned>{MB_ICONEXCLAMATION}));
}
