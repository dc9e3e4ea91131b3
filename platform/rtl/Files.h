#pragma once
// Paths and files. The system's paths are 1252 texts with "\" as the delimiter (request values
// and settings carry paths like "RASTERFILES\"); this module is the one place where they meet
// the file system: "\" becomes "/", a name that does not exist exactly is looked up without
// regard to letter case (component by component), and names are converted 1252 <-> UTF-8.
// The Extract* routines also accept "/" so that paths handed in by the Linux host work.
#include "platform/rtl/Strings.h"
#include <cstdint>
#include <string>

constexpr char PathDelim = '\\';
constexpr char DriveDelim = ':';
constexpr char PathSep = ';';

// Open modes of TFileStream and FileOpen: one access value combined with one sharing value.
// fmCreate creates (or truncates) the file and opens it for reading and writing.
constexpr std::uint16_t fmCreate = 0xFFFF;
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

// ---- the file-system boundary ----------------------------------------------------------------
// System path (1252, "\") -> UTF-8 path for the OS. Existing names are matched without regard to
// letter case when the exact name does not exist; the missing rest is kept as written. A drive
// prefix ("C:") is dropped, so "C:\Temp" means "/Temp" (or "/tmp" by the case rule).
std::string ToNativePath(const AnsiString& path);
// UTF-8 OS path -> system path (1252, "\").
AnsiString FromNativePath(const std::string& nativePath);

// The host executable's folder (from /proc/self/exe) and this library's folder (from dladdr),
// both as system paths with a trailing "\". SetHostFolder/SetLibraryFolder override them (tests);
// an empty text restores the real folder.
AnsiString HostFolder();
void SetHostFolder(const AnsiString& folder);
AnsiString LibraryFolder();
void SetLibraryFolder(const AnsiString& folder);
// The folder of the host's settings file (UserMode.INI): the host folder, unless the run names a
// folder of its own in the environment variable RASTERPREISE_SETTINGS (the tests and the
// screenshot tool do, so that the settings a user keeps neither steer nor change them). A folder
// set with SetHostFolder wins over both.
AnsiString SettingsFolder();

// The folder for temporary files (TMPDIR or /tmp), with a trailing "\".
AnsiString GetTempDir();
// Creates a new empty file with an unpredictable name (prefix + random + extension) in folder
// (GetTempDir() when empty), exclusively: an existing file is never reused. Returns its system
// path; raises EFCreateError when no file can be created.
AnsiString CreateTempFile(const AnsiString& folder = AnsiString(), const AnsiString& prefix = "tmp",
                          const AnsiString& extension = ".tmp");
// The same, but returns the open handle (read/write, fmShareExclusive) and the name in fileName.
int CreateTempFileHandle(AnsiString& fileName, const AnsiString& folder = AnsiString(),
                         const AnsiString& prefix = "tmp", const AnsiString& extension = ".tmp");

// ---- name parts (pure text, no file-system access) ----------------------------------------------
AnsiString ExtractFilePath(const AnsiString& fileName); // up to and including the last "\"
AnsiString ExtractFileDir(const AnsiString& fileName);  // the same without the trailing "\"
AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName); // with the dot; "" when there is none
AnsiString ExtractFileDrive(const AnsiString& fileName);
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& path);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& path);
// A path that starts at the root ("\x", "/x", "C:\x", "\\server\share").
bool IsAbsolutePath(const AnsiString& path);

// ---- file-system queries and changes (system paths) -------------------------------------------
AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& dir);
// Absolute form of fileName against the current folder, with "." and ".." folded.
AnsiString ExpandFileName(const AnsiString& fileName);
bool FileExists(const AnsiString& fileName); // a file, not a folder
// An existing plain file: no folder, pipe, socket or device (opening those can block for good).
bool IsRegularFile(const AnsiString& fileName);
bool DirectoryExists(const AnsiString& dir);
// Creates dir and every missing parent; raises Exception "Verzeichnis kann nicht erstellt werden"
// for an empty name; returns false when a folder cannot be created.
bool ForceDirectories(const AnsiString& dir);
bool CreateDir(const AnsiString& dir);
bool RemoveDir(const AnsiString& dir);
bool DeleteFile(const AnsiString& fileName);
// Fails when newName exists, as on the original platform.
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
// Puts source in target's place in one step (rename over an existing target): readers see either
// the old or the new file, never a half-written one.
bool ReplaceFile(const AnsiString& source, const AnsiString& target);
// Writes size bytes as the whole new content of fileName without ever leaving it cut short: the
// bytes go to a new file beside it, which replaces the old one in one rename once everything is
// written and flushed. A failure leaves the old file as it was and removes the new one (false,
// GetLastOSError() tells why). The old file's permissions are kept, a read-only file is refused,
// and a symbolic link keeps pointing at the file it names, which is the one replaced.
bool WriteWholeFile(const AnsiString& fileName, const void* data, std::size_t size);
// The same for a path in the file system's own form, taken as it is (no search for a name that
// differs only in case, which reads the whole folder).
bool WriteWholeNativeFile(const std::string& nativePath, const void* data, std::size_t size);
// Last write time as a DOS date-time (date in the high word), -1 when the file does not exist.
int FileAge(const AnsiString& fileName);
// Last write time as a TDateTime (days since 30.12.1899, local time); false when missing.
bool FileAge(const AnsiString& fileName, double& dateTime);
std::int64_t FileSize(const AnsiString& fileName); // -1 when missing

// ---- low-level file handles ---------------------------------------------------------------------
// FileOpen (mode fmOpen* | fmShare*) and FileCreate (optionally | fmShare*) return a handle or -1;
// GetLastOSError() then tells why. Sharing is enforced between all handles opened here (in this
// and other processes) with open-file-description locks: a conflicting open fails (EBUSY), as it
// does on the original platform. fmShareCompat counts as exclusive, as it did there.
int FileOpen(const AnsiString& fileName, std::uint32_t mode);
int FileCreate(const AnsiString& fileName, std::uint32_t mode = fmShareExclusive);
void FileClose(int handle);
std::int64_t FileRead(int handle, void* buffer, std::int64_t count);        // -1 on failure
std::int64_t FileWrite(int handle, const void* buffer, std::int64_t count); // -1 on failure
std::int64_t FileSeek(int handle, std::int64_t offset, int origin);         // -1 on failure
bool FileTruncate(int handle, std::int64_t size);
bool FileFlush(int handle); // to the disk (fsync)

// Why the last call of this module failed on this thread, as an errno value (also left in errno,
// so RaiseLastOSError() and SysErrorMessage() of Exceptions.h describe it). A sharing conflict,
// the original platform's ERROR_SHARING_VIOLATION, is reported as EBUSY.
int GetLastOSError();
void SetLastOSError(int code);
// True for the errors that mean "someone else holds the file" and may pass when retried.
bool IsFileLockError(int code);

// ---- searching ----------------------------------------------------------------------------------
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02; // names starting with "."
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

struct TSearchRec {
  int Time = 0;          // DOS date-time of the last write
  std::int64_t Size = 0; // bytes
  int Attr = 0;
  AnsiString Name; // 1252
  int ExcludeAttr = 0;
  void* FindHandle = nullptr; // owned by FindFirst/FindNext/FindClose
};

// path = folder + mask ("RASTERFILES\*.xls"); "*" and "?" match without regard to letter case,
// "*.*" matches every name. Entries with a hidden, system or folder attribute that attr does not
// allow are skipped, as on the original platform. Returns 0 or an errno value (ENOENT when
// nothing (more) matches, ENOTDIR when the folder does not exist). Call FindClose after a
// successful FindFirst.
int FindFirst(const AnsiString& path, int attr, TSearchRec& searchRec);
int FindNext(TSearchRec& searchRec);
void FindClose(TSearchRec& searchRec);
// Windows-style mask match ("*", "?"; "*.*" matches names without a dot too), case-insensitive.
bool MatchesFileMask(const AnsiString& name, const AnsiString& mask);
