/*
 * Checks the file layer, which takes backslash paths with drive letters or UNC prefixes and maps
 * them onto a case-sensitive POSIX filesystem. Each path component resolves ignoring case. The
 * tests cover name splitting and expansion, existence and folder operations, whole-file
 * replacement, DOS-style file times, and the host, library and settings folders. They also cover
 * private temp files, sharing modes enforced between handles and processes, and wildcard search.
 * TestFolder gives each folder as a system path ending in a backslash and as a native path without
 * a trailing slash. Checks that need a file size limit or a second process fork and report through
 * the exit status.
 */
#include "platform/rtl/Files.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads in binary so CRLF bytes compare exactly; a missing file yields an empty string.
std::string ReadAll(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(FileNameParts, SplitLikeThePlatform) {
  struct Case {
    const char* name;
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
  } cases[] = {
      {"C:\\Preise\\Liste.xls", "C:\\Preise\\", "C:\\Preise", "Liste.xls", ".xls"},
      {"RASTERFILES\\", "RASTERFILES\\", "RASTERFILES", "", ""},
      {"C:\\", "C:\\", "C:\\", "", ""},
      {"C:Datei.txt", "C:", "C:", "Datei.txt", ".txt"},
      {"a.b\\c", "a.b\\", "a.b", "c", ""},
      {"datei.", "", "", "datei.", "."},
      {".profil", "", "", ".profil", ".profil"},
      {"archiv.tar.gz", "", "", "archiv.tar.gz", ".gz"},
      {"/tmp/host/req.txt", "/tmp/host/", "/tmp/host", "req.txt", ".txt"},
      {"\\\\server\\share\\x.y", "\\\\server\\share\\", "\\\\server\\share", "x.y", ".y"},
  };
  // ExtractFilePath keeps the trailing delimiter and ExtractFileDir drops it, except for "C:\\",
  // which stays whole. A dot in a folder name gives no extension. A leading dot makes the whole
  // name the extension. Only the last dot counts, so archiv.tar.gz gives ".gz". Forward slashes
  // split too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
  }
}

TEST(FileNameParts, ChangeExtensionAndDelimiters) {
  // Only the file-name part is searched for a dot, so the folder "a.b" is left alone. An empty new
  // extension removes the old one.
  EXPECT_EQ(ChangeFileExt("a.b\\datei.ini", ".bak"), "a.b\\datei.bak");
  EXPECT_EQ(ChangeFileExt("a.b\\datei", ".bak"), "a.b\\datei.bak");
  EXPECT_EQ(ChangeFileExt("datei.ini", ""), "datei");
  EXPECT_EQ(IncludeTrailingPathDelimiter("RASTERFILES"), "RASTERFILES\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("RASTERFILES\\"), "RASTERFILES\\");
  // An empty path becomes the delimiter alone.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\b\\"), "a\\b");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\b"), "a\\b");
  EXPECT_EQ(ExtractFileDrive("C:\\x"), "C:");
  // A UNC drive is server plus share; a rooted path without a drive has none.
  EXPECT_EQ(ExtractFileDrive("\\\\srv\\share\\x"), "\\\\srv\\share");
  EXPECT_EQ(ExtractFileDrive("\\x"), "");
}

TEST(FileNameParts, ExpandFileNameFoldsDots) {
  AnsiString cwd = GetCurrentDir();
  // A relative name gains the current directory. "." drops out and ".." removes the previous
  // level, but not past the drive root. Doubled delimiters collapse, and '/' becomes '\\'.
  EXPECT_EQ(ExpandFileName("a\\.\\b\\..\\c.txt"), cwd + "\\a\\c.txt");
  EXPECT_EQ(ExpandFileName("C:\\a\\..\\..\\b"), "C:\\b");
  EXPECT_EQ(ExpandFileName("\\x\\\\y\\"), "\\x\\y\\");
  EXPECT_EQ(ExpandFileName("/x/y"), "\\x\\y");
  EXPECT_TRUE(IsAbsolutePath(ExpandFileName("rel")));
}

TEST(NativePath, ResolvesLetterCaseComponentByComponent) {
  TestFolder dir;
  dir.Write("RasterFiles/Preise.XLS", "x");
  dir.Write("Ümlaut/Datei.txt", "x"); // the real name on disk is UTF-8
  const AnsiString base = dir.System();
  const std::string root = dir.Native() + "/";
  struct Case {
    AnsiString systemPath;
    std::string expected;
  } cases[] = {
      {base + "rasterfiles\\preise.xls", root + "RasterFiles/Preise.XLS"},
      {base + "RASTERFILES\\", root + "RasterFiles/"},
      // A missing tail keeps its spelling; the existing part still resolves.
      {base + "RASTERFILES\\Neu\\x.txt", root + "RasterFiles/Neu/x.txt"},
      {base + Utf8ToAnsi("ümlaut\\DATEI.TXT"), root + "Ümlaut/Datei.txt"},
      {base + "RasterFiles\\..\\RASTERFILES\\Preise.xls",
       root + "RasterFiles/../RasterFiles/Preise.XLS"},
  };
  // Each component is matched against the real directory entries ignoring case, including
  // "ümlaut", whose ANSI spelling maps to the UTF-8 name on disk. ".." stays as written while
  // later components still resolve.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.systemPath);
    EXPECT_EQ(ToNativePath(c.systemPath), c.expected);
  }
  EXPECT_EQ(ToNativePath(""), "");
  // FromNativePath reverses the mapping: '/' becomes '\\' and UTF-8 becomes ANSI.
  EXPECT_EQ(FromNativePath(root + "Ümlaut/x"), base + Utf8ToAnsi("Ümlaut\\x"));
}

TEST(NativePath, ExactNameWinsOverCaseVariants) {
  TestFolder dir;
  dir.Write("datei.ini", "klein");
  dir.Write("DATEI.INI", "gross");
  dir.Write("Datei.Ini", "mixed");
  // When several names differ only in case, the exact spelling wins. Otherwise "DATEI.INI" is
  // chosen, since upper-case letters sort before lower-case bytes.
  EXPECT_EQ(ToNativePath(dir.System() + "DATEI.INI"), dir.Native() + "/DATEI.INI");
  // Without an exact match the choice is stable: the byte-wise smallest name.
  EXPECT_EQ(ToNativePath(dir.System() + "datei.INI"), dir.Native() + "/DATEI.INI");
}

TEST(Files, ExistenceAndFolders) {
  TestFolder dir;
  const AnsiString base = dir.System();
  dir.Write("Ordner/Datei.txt", "x");
  // Case is ignored here too. FileExists is false for a folder, and DirectoryExists is false for a
  // file.
  EXPECT_TRUE(FileExists(base + "ordner\\datei.TXT"));
  EXPECT_FALSE(FileExists(base + "ordner"));
  EXPECT_TRUE(DirectoryExists(base + "ORDNER"));
  EXPECT_FALSE(DirectoryExists(base + "ordner\\datei.txt"));
  EXPECT_FALSE(FileExists(""));

  // New levels below an existing one that is spelled differently join the existing folder.
  EXPECT_TRUE(ForceDirectories(base + "ORDNER\\a\\b\\"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Native() + "/Ordner/a/b"));
  EXPECT_TRUE(ForceDirectories(base + "ordner\\a"));               // exists already
  EXPECT_FALSE(ForceDirectories(base + "Ordner\\Datei.txt\\sub")); // a file is in the way
  // An empty path throws instead of returning false.
  EXPECT_THROW(ForceDirectories(""), Exception);

  EXPECT_TRUE(CreateDir(base + "neu"));
  // CreateDir fails when a case variant already exists.
  EXPECT_FALSE(CreateDir(base + "NEU"));
  EXPECT_FALSE(RemoveDir(base + "ordner")); // not empty
  // A trailing delimiter is accepted, and the case variant resolves to the folder made above.
  EXPECT_TRUE(RemoveDir(base + "Neu\\"));
  EXPECT_FALSE(DeleteFile(base + "Ordner")); // a folder is no file
  EXPECT_TRUE(DeleteFile(base + "ordner\\DATEI.txt"));
  EXPECT_FALSE(DeleteFile(base + "ordner\\DATEI.txt"));
  // A second delete fails and leaves ENOENT as the last OS error.
  EXPECT_EQ(GetLastOSError(), ENOENT);
}

TEST(Files, RenameRefusesToReplaceButReplaceFileDoes) {
  TestFolder dir;
  const AnsiString base = dir.System();
  dir.Write("alt.txt", "alt");
  dir.Write("ziel.txt", "ziel");
  // RenameFile never overwrites, and the target keeps its content. ReplaceFile does overwrite,
  // resolving ZIEL.TXT to ziel.txt and removing the source.
  EXPECT_FALSE(RenameFile(base + "alt.txt", base + "ziel.txt"));
  EXPECT_EQ(ReadAll(dir.Native() + "/ziel.txt"), "ziel");
  EXPECT_TRUE(RenameFile(base + "ALT.txt", base + "neu.txt"));
  EXPECT_TRUE(ReplaceFile(base + "neu.txt", base + "ZIEL.TXT"));
  EXPECT_EQ(ReadAll(dir.Native() + "/ziel.txt"), "alt");
  EXPECT_FALSE(std::filesystem::exists(dir.Native() + "/neu.txt"));
}

TEST(Files, WholeFileWritesReplaceTheOldFileOnlyWhenEverythingIsWritten) {
  TestFolder dir;
  const AnsiString name = dir.System() + "brief.rvf";
  const std::string native = dir.Native() + "/brief.rvf";
  const std::string big(154850, 'x');
  ASSERT_TRUE(WriteWholeFile(name, big.data(), big.size()));
  EXPECT_EQ(ReadAll(native), big);
  // Mode 0640 is set here so the later stat shows WriteWholeFile kept it.
  chmod(native.c_str(), 0640);

  // A write cut short by the file size limit (a full disk behaves the same) leaves the old file
  // whole and no half-written neighbour.
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string other(200000, 'y');
    const bool ok = WriteWholeFile(name, other.data(), other.size());
    _exit(!ok && GetLastOSError() == EFBIG ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(native), big);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Native()), {}), 1);

  // Permissions stay; a link keeps naming the file it pointed at.
  std::filesystem::create_symlink(native, dir.Native() + "/link.rvf");
  // Writing through the link changes the target's content, while link.rvf remains a symlink and
  // the target keeps mode 0640.
  ASSERT_TRUE(WriteWholeFile(dir.System() + "link.rvf", "neu", 3));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Native() + "/link.rvf"));
  EXPECT_EQ(ReadAll(native), "neu");
  struct stat st;
  ASSERT_EQ(stat(native.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A read-only file is refused and stays as it is.
  chmod(native.c_str(), 0444);
  // With mode 0444 the write is refused with EACCES, and the content written before stays.
  EXPECT_FALSE(WriteWholeFile(name, "x", 1));
  EXPECT_EQ(GetLastOSError(), EACCES);
  chmod(native.c_str(), 0644);
  EXPECT_EQ(ReadAll(native), "neu");
  // A folder path without a file name is refused.
  EXPECT_FALSE(WriteWholeFile(dir.System(), "x", 1));
}

TEST(Files, SizeAndAge) {
  TestFolder dir;
  dir.Write("d.bin", "12345");
  const AnsiString name = dir.System() + "D.BIN";
  // The upper-case name resolves ignoring case. A missing file gives -1 for both size and age.
  EXPECT_EQ(FileSize(name), 5);
  EXPECT_EQ(FileSize(dir.System() + "fehlt"), -1);
  EXPECT_EQ(FileAge(dir.System() + "fehlt"), -1);

  // 14.03.2024 10:20:31 local time; DOS time keeps seconds in steps of two.
  struct tm local {};
  // tm_year counts from 1900 and tm_mon from 0 (2 is March). tm_isdst -1 lets mktime decide
  // daylight saving.
  local.tm_year = 124;
  local.tm_mon = 2;
  local.tm_mday = 14;
  local.tm_hour = 10;
  local.tm_min = 20;
  local.tm_sec = 31;
  local.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = mktime(&local);
  // 500000000 ns adds half a second, which DOS time must drop and the TDateTime result must keep.
  times[0].tv_nsec = times[1].tv_nsec = 500000000;
  ASSERT_EQ(utimensat(AT_FDCWD, (dir.Native() + "/d.bin").c_str(), times, 0), 0);
  // Year minus 1980 goes in bits 25 and up, then the month from bit 21, the day from bit 16, the
  // hour from bit 11, the minute from bit 5, and seconds halved in the lowest bits, so 31 s stores
  // 15.
  const int expectedDos =
      ((2024 - 1980) << 25) | (3 << 21) | (14 << 16) | (10 << 11) | (20 << 5) | (31 / 2);
  EXPECT_EQ(FileAge(name), expectedDos);
  double dateTime = 0;
  ASSERT_TRUE(FileAge(name, dateTime));
  // 45365 = 14.03.2024 counted from 30.12.1899.
  EXPECT_NEAR(dateTime, 45365 + (10 * 3600 + 20 * 60 + 31.5) / 86400.0, 1e-8);
}

TEST(Files, HostAndLibraryFolders) {
  // The default host folder is the executable's folder from /proc/self/exe, in system form with a
  // trailing backslash.
  EXPECT_TRUE(DirectoryExists(HostFolder()));
  EXPECT_EQ(HostFolder().back(), '\\');
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_EQ(HostFolder(), ExtractFilePath(FromNativePath(exe)));
  SetHostFolder("\\tmp\\host");
  // SetHostFolder appends the missing delimiter, and an empty string brings back the default.
  EXPECT_EQ(HostFolder(), "\\tmp\\host\\");
  SetHostFolder("");
  EXPECT_EQ(HostFolder(), ExtractFilePath(FromNativePath(exe)));

  // The test program links the runtime statically, so "our library" is the program itself.
  EXPECT_EQ(LibraryFolder(), HostFolder());
  SetLibraryFolder("\\opt\\plugin\\");
  EXPECT_EQ(LibraryFolder(), "\\opt\\plugin\\");
  // Cleared again, like the host folder above.
  SetLibraryFolder("");
}

// Every test program runs with a settings folder of its own (tests/shared/RunSettings.cpp).
TEST(Files, TheSettingsFolderIsTheRunsOwnUnlessTheHostFolderIsSet) {
  // The settings folder is the folder in RASTERPREISE_SETTINGS plus a delimiter. A host folder set
  // explicitly takes precedence, and without the variable HostFolder is used. The variable is
  // saved and set again for later tests.
  const char* own = std::getenv("RASTERPREISE_SETTINGS");
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(DirectoryExists(FromNativePath(own)));
  EXPECT_EQ(SettingsFolder(), FromNativePath(std::string(own) + "/"));
  SetHostFolder("\\tmp\\host");
  EXPECT_EQ(SettingsFolder(), "\\tmp\\host\\");
  SetHostFolder("");
  const std::string saved = own;
  unsetenv("RASTERPREISE_SETTINGS");
  EXPECT_EQ(SettingsFolder(), HostFolder());
  setenv("RASTERPREISE_SETTINGS", saved.c_str(), 1);
}

TEST(Files, TempFilesAreNewPrivateAndUnpredictable) {
  TestFolder dir;
  std::set<AnsiString> names;
  for (int i = 0; i < 20; ++i) {
    // Each call yields a new name in the given folder with the given prefix and extension, empty
    // and with mode 0600. The set confirms that 20 calls gave 20 distinct names.
    AnsiString name = CreateTempFile(dir.System(), "ini", ".tmp");
    EXPECT_EQ(ExtractFilePath(name), dir.System());
    EXPECT_EQ(ExtractFileExt(name), ".tmp");
    EXPECT_EQ(ExtractFileName(name).substr(0, 3), "ini");
    names.insert(name);
    struct stat st;
    ASSERT_EQ(stat(ToNativePath(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
  EXPECT_EQ(names.size(), 20u);
  // Without a folder, GetTempDir is used; a missing folder throws EFCreateError.
  EXPECT_EQ(ExtractFilePath(CreateTempFile()), GetTempDir());
  EXPECT_THROW(CreateTempFile(dir.System() + "fehlt\\"), EFCreateError);

  AnsiString held;
  // The handle stays open and held receives the name; while it is open, even a deny-none read is
  // refused.
  int handle = CreateTempFileHandle(held, dir.System());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(FileOpen(held, fmOpenRead | fmShareDenyNone), -1); // held exclusively
  FileClose(handle);
}

TEST(Files, SharingModesConflictAsOnThePlatform) {
  TestFolder dir;
  dir.Write("geteilt.txt", "inhalt");
  const AnsiString name = dir.System() + "geteilt.txt";
  struct Case {
    std::uint32_t first;
    std::uint32_t second;
    bool secondOpens;
  } cases[] = {
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
      {fmOpenReadWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
      {fmOpenWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyRead, true},
      {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, false},
  };
  // A second open succeeds only when each handle's sharing flag allows the other's access. A
  // deny-write holder admits readers but not writers, and a read-write holder blocks an opener
  // that denies write. Compat behaves like exclusive here.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    int first = FileOpen(name, c.first);
    ASSERT_GE(first, 0);
    int second = FileOpen(name, c.second);
    EXPECT_EQ(second >= 0, c.secondOpens);
    if (second < 0) {
      // A conflict is reported as EBUSY, which IsFileLockError recognizes.
      EXPECT_EQ(GetLastOSError(), EBUSY);
      EXPECT_TRUE(IsFileLockError(GetLastOSError()));
    }
    FileClose(second);
    FileClose(first);
  }
  // Closing releases: the file opens exclusively again.
  int again = FileOpen(name, fmOpenReadWrite | fmShareExclusive);
  EXPECT_GE(again, 0);
  FileClose(again);
}

TEST(Files, RefusedCreateLeavesTheHoldersFileIntactAcrossProcesses) {
  TestFolder dir;
  dir.Write("daten.ini", "[S]\r\nK=V\r\n");
  const AnsiString name = dir.System() + "daten.ini";
  int held = FileOpen(name, fmOpenRead | fmShareDenyWrite);
  ASSERT_GE(held, 0);
  // The lock holds across processes. The child's FileCreate is refused with EBUSY while its read
  // open works. The parent's own create fails too and the content stays. After the holder closes,
  // FileCreate succeeds and truncates the file to empty.
  pid_t child = fork();
  if (child == 0) {
    // Another process: the create must be refused, the open for reading allowed.
    int created = FileCreate(name);
    int createError = GetLastOSError();
    int reader = FileOpen(name, fmOpenRead | fmShareDenyWrite);
    _exit(created < 0 && createError == EBUSY && reader >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FileCreate(name), -1);
  EXPECT_EQ(ReadAll(dir.Native() + "/daten.ini"), "[S]\r\nK=V\r\n");
  FileClose(held);
  int created = FileCreate(name);
  EXPECT_GE(created, 0);
  FileClose(created);
  EXPECT_EQ(ReadAll(dir.Native() + "/daten.ini"), "");
}

TEST(Files, LowLevelErrors) {
  TestFolder dir;
  // A missing file gives ENOENT, which is not a lock error.
  EXPECT_EQ(FileOpen(dir.System() + "fehlt.txt", fmOpenRead), -1);
  EXPECT_EQ(GetLastOSError(), ENOENT);
  EXPECT_FALSE(IsFileLockError(GetLastOSError()));
  EXPECT_EQ(FileOpen(dir.System(), fmOpenRead), -1); // a folder
  // A folder cannot be opened as a file, and creating inside a missing folder gives ENOENT.
  EXPECT_EQ(FileCreate(dir.System() + "fehlt\\x.txt"), -1);
  EXPECT_EQ(GetLastOSError(), ENOENT);
  dir.Write("x.txt", "x");
  EXPECT_EQ(FileOpen(dir.System() + "x.txt", 3), -1); // no such access value
  // The undefined access value is refused with EINVAL before any file is touched.
  EXPECT_EQ(GetLastOSError(), EINVAL);
}

TEST(FindFiles, MasksAttributesAndOrder) {
  TestFolder dir;
  dir.Write("b.xls", "x");
  dir.Write("A.XLS", "12");
  dir.Write("c.txt", "x");
  dir.Write(".versteckt.xls", "x");
  dir.Write("Unter/x.xls", "x");
  // Collects names until FindNext returns non-zero, calling FindClose only after a successful
  // FindFirst.
  auto find = [&](const AnsiString& mask, int attr) {
    std::vector<AnsiString> names;
    TSearchRec rec;
    if (FindFirst(dir.System() + mask, attr, rec) == 0) {
      do
        names.push_back(rec.Name);
      while (FindNext(rec) == 0);
      FindClose(rec);
    }
    return names;
  };
  using Names = std::vector<AnsiString>;
  // Results sort ignoring case (".", "..", A, b, c, Unter). Dot-names count as hidden and appear
  // only with faHidden. Folders, including "." and "..", appear only with faDirectory, and
  // attribute 0 gives plain files.
  EXPECT_EQ(find("*.xls", faAnyFile & ~faHidden & ~faDirectory), (Names{"A.XLS", "b.xls"}));
  EXPECT_EQ(find("*.XLS", faHidden), (Names{".versteckt.xls", "A.XLS", "b.xls"}));
  EXPECT_EQ(find("*", faDirectory), (Names{".", "..", "A.XLS", "b.xls", "c.txt", "Unter"}));
  EXPECT_EQ(find("*.*", 0), (Names{"A.XLS", "b.xls", "c.txt"}));
  EXPECT_EQ(find("?.txt", 0), (Names{"c.txt"}));
  // A mask may include a subfolder, which also resolves ignoring case.
  EXPECT_EQ(find("unter\\*.xls", 0), (Names{"x.xls"}));
  EXPECT_TRUE(find("*.doc", faAnyFile).empty());

  TSearchRec rec;
  ASSERT_EQ(FindFirst(dir.System() + "a.xls", 0, rec), 0);
  EXPECT_EQ(rec.Name, "A.XLS");
  EXPECT_EQ(rec.Size, 2);
  EXPECT_EQ(rec.Attr & faDirectory, 0);
  EXPECT_NE(rec.Time, 0);
  // After the last match FindNext returns ENOENT. A missing folder gives ENOTDIR, and a mask
  // without matches gives ENOENT.
  EXPECT_EQ(FindNext(rec), ENOENT);
  FindClose(rec);
  EXPECT_EQ(FindFirst(dir.System() + "fehlt\\*.*", faAnyFile, rec), ENOTDIR);
  EXPECT_EQ(FindFirst(dir.System() + "*.doc", faAnyFile, rec), ENOENT);
}

TEST(FindFiles, WindowsMaskRules) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"Preise.xls", "*.XLS", true},
      {"Preise", "*.*", true},
      {"Preise", "Preise.*", true},
      {"Preise.xlsx", "*.xls", false},
      {"a.b.c", "*.c", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abc", "*b*", true},
      {"abc", "", false},
      {"mAIN.ini", "main.INI", true},
      {"x", "*x*", true},
      {"xyz", "x*z*", true},
  };
  // "*.*" also matches names without a dot. "*.xls" does not match ".xlsx". '?' needs exactly one
  // character, and an empty mask matches nothing. Case is ignored, including ANSI umlauts.
  for (const Case& c : cases)
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
  EXPECT_TRUE(MatchesFileMask(Utf8ToAnsi("ÄRGER.txt"), Utf8ToAnsi("ärger.TXT")));
}
