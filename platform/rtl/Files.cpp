/*
 * Maps the platform's file API, with 1252 names, backslash paths and drive letters, onto POSIX
 * calls. ToNativePath is the way in: it turns a platform name into a UTF-8 path and resolves
 * letter case entry by entry. FromNativePath converts back. Handle opens go through OpenShared,
 * which copies the platform's share-mode refusals using open-file-description byte locks. Every
 * failure is recorded in the per-thread lastOSError, and callers read it through GetLastOSError.
 * FindFirst takes a sorted snapshot of a directory that FindNext walks and FindClose frees.
 */
#include "platform/rtl/Files.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Per thread, so one thread's failure is never reported by another. Only some successes reset it
// to 0: OpenShared, CreateTempFileHandle, FindFirst and WriteWholeNativeFile.
thread_local int lastOSError = 0;

void SetErrnoError() {
  lastOSError = errno;
}

// Records a failure and leaves it in errno for RaiseLastOSError().
void Fail(int code) {
  lastOSError = code;
  errno = code;
}

// Both separators count, since platform names arrive with '\\' and native-looking ones with '/'.
bool IsDelimiterChar(char c) {
  return c == '\\' || c == '/';
}

// The 1252 upper-case forms compared byte by byte: the file system's own case rule on the
// original platform treats "ä" and "Ä" as the same name.
bool SameNameIgnoringCase(const AnsiString& a, const AnsiString& b) {
  return AnsiSameUpperCase(a, b);
}

bool PathEntryExists(const std::string& native) {
  struct stat st;
  // lstat rather than stat, so a dangling symbolic link still counts as an existing entry and is
  // not case-resolved into something else.
  return lstat(native.c_str(), &st) == 0;
}

// The directory entry of folder whose name equals component (1252) ignoring letter case; the
// byte-wise smallest one when several differ only in case, so the choice does not depend on the
// directory's order. Names that do not convert to 1252 without loss never match.
bool FindEntryIgnoringCase(const std::string& folder, const AnsiString& component,
                           std::string& found) {
  // An empty folder means the current directory, as it does when a relative path is resolved from
  // its start.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    AnsiString ansi = Utf8ToAnsi(name);
    if (!SameNameIgnoringCase(ansi, component)) continue;
    if (AnsiToUtf8(ansi) != name) continue;
    if (!any || name < found) found = name;
    any = true;
  }
  closedir(dir);
  return any;
}

// "\" and "/" to "/", drive prefix dropped, still 1252.
AnsiString ToSlashes(const AnsiString& path) {
  // Example: "C:\Daten\a.txt" becomes "/Daten/a.txt"; the drive letter is dropped and the rest is
  // taken as rooted.
  AnsiString result = path;
  if (result.size() >= 2 && result[1] == ':' &&
      ((result[0] >= 'A' && result[0] <= 'Z') || (result[0] >= 'a' && result[0] <= 'z')))
    result.erase(0, 2);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

AnsiString WithTrailingDelimiter(AnsiString folder) {
  // An empty folder stays empty instead of becoming a bare delimiter.
  if (!folder.empty() && !IsDelimiterChar(folder.back())) folder += PathDelim;
  return folder;
}

std::mutex foldersMutex;
AnsiString hostFolderOverride;
AnsiString libraryFolderOverride;

// Examples: "file" gives ".", "/file" gives "/", and "/a/b" gives "/a".
std::string NativeDirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Packs a local time into the DOS date/time format; the year field only spans 1980 to 2107, so
// other years give -1. Example: 2000-01-01 12:00:00 gives date (20<<9)|(1<<5)|1 = 10273 and time
// 12<<11 = 24576, which together make 673275904.
int DosDateTime(time_t when) {
  struct tm local;
  if (!localtime_r(&when, &local)) return -1;
  int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  unsigned date = ((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
  // Seconds are stored in 2-second units, so odd seconds round down.
  unsigned time = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
  return static_cast<int>((date << 16) | time);
}

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day last. Example: 1970-01-01 gives y
  // 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// ---- sharing ---------------------------------------------------------------------------------
// The original platform refuses an open that conflicts with the sharing of handles already open
// on the file. We rebuild that with open-file-description locks on bytes far beyond any real
// file size: every handle holds shared locks on the bytes that say what it accesses and what it
// denies; a new open first checks the opposite bytes.
constexpr off_t kShareBase = 0x7FFFFFFFFFFF0000LL;
// Each kind of access and denial has its own byte, so one query tells whether any other handle
// does or forbids that one thing.
constexpr off_t kAccessReadByte = kShareBase + 1;
constexpr off_t kAccessWriteByte = kShareBase + 2;
constexpr off_t kDenyReadByte = kShareBase + 3;
constexpr off_t kDenyWriteByte = kShareBase + 4;

// Shared locks only: they need a descriptor open for reading, which is why write-only opens
// are made read-write underneath (see OpenShared).
bool LockByte(int fd, off_t offset, short type) {
  // OFD locks belong to the open file description, so they are released when that description is
  // last closed, and a file's sharing ends with FileClose.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  // F_OFD_SETLK does not wait; only an interrupted call is retried.
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Probing with a write lock reports any lock of another description on the byte. This
// description's own locks never conflict with the probe, and a failed query counts as "not held".
bool ByteHeldByOthers(int fd, off_t offset) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

// Serialises check-and-set between openers. A whole-file flock is used because a descriptor
// open for reading only cannot take a write lock on the guard byte; flock and the byte locks do
// not interact. Bounded, so a file system that maps flock onto byte locks cannot hang us.
bool LockGuard(int fd) {
  // 2000 tries 500 microseconds apart bound the wait at about a second; after that the caller goes
  // on unguarded.
  for (int attempt = 0; attempt < 2000; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    usleep(500);
  }
  return false;
}

// access: 0 read, 1 write, 2 both; share: the fmShare* bits. False on a sharing conflict.
bool ApplySharing(int fd, unsigned access, unsigned share) {
  // access 2 sets both flags; read and write are checked and locked separately.
  const bool accessRead = access == 0 || access == 2;
  const bool accessWrite = access == 1 || access == 2;
  // fmShareCompat behaved as exclusive on the original platform.
  const bool denyRead =
      share == fmShareCompat || share == fmShareExclusive || share == fmShareDenyRead;
  const bool denyWrite =
      share == fmShareCompat || share == fmShareExclusive || share == fmShareDenyWrite;
  // A file system without such locks (some network mounts) cannot enforce sharing; the open
  // itself still succeeds, as there is nobody we could protect against.
  const bool guarded = LockGuard(fd);
  // The open is refused when another handle denies what this one wants to do, or already does what
  // this one wants to deny. Example: a reader holding fmShareDenyWrite makes a later write open
  // fail, while a later read open with fmShareDenyNone passes.
  bool ok = !(accessRead && ByteHeldByOthers(fd, kDenyReadByte)) &&
            !(accessWrite && ByteHeldByOthers(fd, kDenyWriteByte)) &&
            !(denyRead && ByteHeldByOthers(fd, kAccessReadByte)) &&
            !(denyWrite && ByteHeldByOthers(fd, kAccessWriteByte));
  if (ok) {
    // Locks are taken only after the whole check passed, so a refused open leaves no trace.
    // LockByte failures are not checked.
    if (accessRead) LockByte(fd, kAccessReadByte, F_RDLCK);
    if (accessWrite) LockByte(fd, kAccessWriteByte, F_RDLCK);
    if (denyRead) LockByte(fd, kDenyReadByte, F_RDLCK);
    if (denyWrite) LockByte(fd, kDenyWriteByte, F_RDLCK);
  }
  // The guard is dropped only after the new locks exist, so the next opener's check already sees
  // them.
  if (guarded) flock(fd, LOCK_UN);
  return ok;
}

bool ValidShare(unsigned share) {
  return share == fmShareCompat || share == fmShareExclusive || share == fmShareDenyWrite ||
         share == fmShareDenyRead || share == fmShareDenyNone;
}

// Opens native with flags and applies the sharing; create mode truncates only after the sharing
// check passed, so a refused create leaves the other holder's file intact.
int OpenShared(const std::string& native, int flags, unsigned access, unsigned share,
               bool truncate) {
  // Retries only on EINTR. Mode 0666 applies only when O_CREAT creates the file and is then
  // reduced by the umask.
  auto openRetrying = [&native](int openFlags) {
    int result;
    do {
      result = open(native.c_str(), openFlags | O_CLOEXEC, 0666);
    } while (result < 0 && errno == EINTR);
    return result;
  };
  int fd = -1;
  // Opening a pipe waits for its other end: the open must not block, and only a regular file
  // (or a new one) is what a file name stands for here.
  flags |= O_NONBLOCK;
  // A write-only descriptor could not hold the shared sharing locks; read-write gives the caller
  // the same access to the file.
  if ((flags & O_ACCMODE) == O_WRONLY) fd = openRetrying((flags & ~O_ACCMODE) | O_RDWR);
  // Falls back to the caller's flags when the first open was not tried, or when the read-write
  // attempt was refused with EACCES, as for a file that may be written but not read.
  if (fd < 0 && ((flags & O_ACCMODE) != O_WRONLY || errno == EACCES)) fd = openRetrying(flags);
  if (fd < 0) {
    SetErrnoError();
    return -1;
  }
  struct stat st;
  // A failed fstat lets the descriptor through; only a type that is known and not regular is
  // refused. A directory gives EISDIR and a pipe or device gives EINVAL.
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    close(fd);
    Fail(folder ? EISDIR : EINVAL);
    return -1;
  }
  // Blocking mode comes back for later reads and writes; O_NONBLOCK was needed only for the open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!ApplySharing(fd, access, share)) {
    close(fd);
    Fail(EBUSY);
    return -1;
  }
  // Truncation happens only after the sharing check, so a refused create never empties another
  // holder's file.
  if (truncate && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    Fail(error);
    return -1;
  }
  // A successful open resets the per-thread error, so GetLastOSError shows no stale failure.
  lastOSError = 0;
  return fd;
}

const char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// Twelve characters, each from the 36 in kNameCharacters. Reading loops until all bytes arrive,
// and any failure other than EINTR throws.
AnsiString RandomNamePart() {
  unsigned char bytes[12];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception(Utf8ToAnsi("Zufallszahlen nicht verfügbar"));
    }
    got += static_cast<size_t>(n);
  }
  AnsiString part;
  for (unsigned char b : bytes)
    part += kNameCharacters[b % 36];
  return part;
}

// A snapshot taken by FindFirst: entries are sorted once and next is the cursor. The object is
// owned through TSearchRec::FindHandle until FindClose.
struct SearchState {
  struct Entry {
    AnsiString name;
    int attr;
    std::int64_t size;
    int time;
  };
  std::vector<Entry> entries;
  size_t next = 0;
  int excludeAttr = 0;
};

// Skips every entry carrying any excluded attribute bit. The cursor moves past each inspected
// entry, returned or not.
bool FillSearchRec(SearchState& state, TSearchRec& rec) {
  while (state.next < state.entries.size()) {
    const SearchState::Entry& e = state.entries[state.next++];
    if (e.attr & state.excludeAttr) continue;
    rec.Name = e.name;
    rec.Attr = e.attr;
    rec.Size = e.size;
    rec.Time = e.time;
    return true;
  }
  return false;
}

// upper folds both sides, so matching ignores case. '?' matches exactly one character, so "a?"
// never matches "a". On a mismatch after a '*', the star takes one more name character and
// matching resumes: "a*c" against "abbc" lets '*' take "b" and then "bb".
bool MaskMatch(const unsigned char* upper, const char* name, const char* nameEnd, const char* mask,
               const char* maskEnd) {
  // Iterative glob with one backtrack point for the last "*".
  const char* starMask = nullptr;
  const char* starName = nullptr;
  while (name < nameEnd) {
    if (mask < maskEnd && (*mask == '?' || upper[static_cast<unsigned char>(*mask)] ==
                                               upper[static_cast<unsigned char>(*name)])) {
      ++mask;
      ++name;
    } else if (mask < maskEnd && *mask == '*') {
      starMask = ++mask;
      starName = name;
    } else if (starMask) {
      mask = starMask;
      name = ++starName;
    } else {
      return false;
    }
  }
  // Trailing stars match an empty rest, so "abc*" matches "abc".
  while (mask < maskEnd && *mask == '*')
    ++mask;
  return mask == maskEnd;
}

} // namespace

// ---- the file-system boundary ----------------------------------------------------------------

std::string ToNativePath(const AnsiString& path) {
  // Example: with "/daten/preise.TXT" on disk, "c:\Daten\Preise.txt" is not found directly. The
  // loop then resolves "Daten" to "daten" in "/" and "Preise.txt" to "preise.TXT".
  AnsiString slashed = ToSlashes(path);
  std::string direct = AnsiToUtf8(slashed);
  // Empty names and names that already exist skip the per-component directory scans.
  if (direct.empty() || PathEntryExists(direct)) return direct;

  const bool absolute = slashed[0] == '/';
  std::string result = absolute ? "/" : "";
  size_t pos = absolute ? 1 : 0;
  bool resolving = true;
  // The loop runs to pos == size so the last component, which has no delimiter after it, is also
  // handled.
  while (pos <= slashed.size()) {
    size_t slash = slashed.find('/', pos);
    if (slash == AnsiString::npos) slash = slashed.size();
    AnsiString component = slashed.substr(pos, slash - pos);
    const bool last = slash >= slashed.size();
    pos = slash + 1;
    if (component.empty()) {
      if (!last) continue; // doubled delimiter
      break;
    }
    std::string nativeComponent = AnsiToUtf8(component);
    // "." and ".." are kept literally and left for the file system to interpret.
    if (resolving && component != "." && component != "..") {
      std::string candidate = result + nativeComponent;
      if (!PathEntryExists(candidate)) {
        std::string found;
        if (FindEntryIgnoringCase(result, component, found))
          nativeComponent = found;
        else
          resolving = false; // nothing below a missing folder can exist
      }
    }
    // Once resolving stops, the remaining components are appended exactly as given.
    result += nativeComponent;
    if (!last) result += '/';
  }
  // A name that ended with a delimiter keeps it in native form, marking a folder.
  if (!slashed.empty() && slashed.back() == '/' && (result.empty() || result.back() != '/'))
    result += '/';
  return result;
}

AnsiString FromNativePath(const std::string& nativePath) {
  AnsiString result = Utf8ToAnsi(nativePath);
  // Example: "/tmp/a" gives "\tmp\a"; no drive letter is added back.
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

AnsiString HostFolder() {
  {
    std::lock_guard<std::mutex> lock(foldersMutex);
    // The lock is held only while reading the override, not during the readlink call.
    if (!hostFolderOverride.empty()) return hostFolderOverride;
  }
  char buffer[PATH_MAX];
  // readlink does not terminate the text; the - 1 leaves room for the terminator added below. If
  // the link cannot be read, the current directory is used.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return WithTrailingDelimiter(GetCurrentDir());
  buffer[n] = 0;
  return WithTrailingDelimiter(FromNativePath(NativeDirName(buffer)));
}

void SetHostFolder(const AnsiString& folder) {
  std::lock_guard<std::mutex> lock(foldersMutex);
  // An empty folder clears the override, and HostFolder falls back to the executable's folder.
  hostFolderOverride = folder.empty() ? folder : WithTrailingDelimiter(folder);
}

AnsiString SettingsFolder() {
  {
    std::lock_guard<std::mutex> lock(foldersMutex);
    // A host-folder override outranks the environment variable too, so settings follow an
    // overridden host folder.
    if (!hostFolderOverride.empty()) return hostFolderOverride;
  }
  const char* own = getenv("RASTERPREISE_SETTINGS");
  if (own != nullptr && *own != '\0') return WithTrailingDelimiter(FromNativePath(own));
  return HostFolder();
}

AnsiString LibraryFolder() {
  {
    std::lock_guard<std::mutex> lock(foldersMutex);
    if (!libraryFolderOverride.empty()) return libraryFolderOverride;
  }
  Dl_info info{};
  // dladdr on one of this file's own functions names the shared object that holds this code. If it
  // cannot, the host folder is used.
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname)
    return HostFolder();
  char resolved[PATH_MAX];
  // realpath resolves symbolic links so the folder is that of the real file; if it fails, the name
  // dladdr reported is used.
  std::string file = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  return WithTrailingDelimiter(FromNativePath(NativeDirName(file)));
}

void SetLibraryFolder(const AnsiString& folder) {
  std::lock_guard<std::mutex> lock(foldersMutex);
  libraryFolderOverride = folder.empty() ? folder : WithTrailingDelimiter(folder);
}

AnsiString GetTempDir() {
  const char* env = getenv("TMPDIR");
  std::string dir = env && *env ? env : "/tmp";
  struct stat st;
  // A TMPDIR that is unset, empty or not a directory falls back to "/tmp".
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) dir = "/tmp";
  return WithTrailingDelimiter(FromNativePath(dir));
}

int CreateTempFileHandle(AnsiString& fileName, const AnsiString& folder, const AnsiString& prefix,
                         const AnsiString& extension) {
  AnsiString base = WithTrailingDelimiter(folder.empty() ? GetTempDir() : folder);
  std::string nativeFolder = ToNativePath(base);
  // Up to 100 random names are tried. A taken name or an interrupted call tries another name; any
  // other error stops at once and leads to the exception below.
  for (int attempt = 0; attempt < 100; ++attempt) {
    AnsiString name = prefix + RandomNamePart() + extension;
    std::string native = nativeFolder + AnsiToUtf8(name);
    // O_EXCL: never reuse or follow a name someone else placed there.
    int fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      SetErrnoError();
      break;
    }
    // The new file gets exclusive sharing. The result is not checked, since nobody else can yet
    // hold the new name.
    ApplySharing(fd, 2, fmShareExclusive);
    fileName = FromNativePath(native);
    lastOSError = 0;
    return fd;
  }
  // The message names the pattern, "folder + prefix*extension", because no single name was settled
  // on.
  throw EFCreateError(FormatErrorText(SFCreateError(), {base + prefix + "*" + extension}));
}

AnsiString CreateTempFile(const AnsiString& folder, const AnsiString& prefix,
                          const AnsiString& extension) {
  AnsiString name;
  int fd = CreateTempFileHandle(name, folder, prefix, extension);
  // Closing ends the sharing locks; the file itself stays and only its name is returned.
  close(fd);
  return name;
}

// ---- name parts ------------------------------------------------------------------------------

namespace {
// 1-based index of the last character of chars in s, 0 when none (LastDelimiter).
size_t LastOf(const AnsiString& s, const char* chars) {
  // The 1-based result lets 0 mean "none" and serve directly as a substr length or start: for
  // "C:\a\b.txt" it is 5, giving path "C:\a\" and name "b.txt".
  size_t i = s.find_last_of(chars);
  return i == AnsiString::npos ? 0 : i + 1;
}
} // namespace

AnsiString ExtractFilePath(const AnsiString& fileName) {
  return fileName.substr(0, LastOf(fileName, "\\/:"));
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
  size_t i = LastOf(fileName, "\\/:");
  // Drops the trailing delimiter unless it ends a root. "C:\a\b.txt" gives "C:\a", while
  // "C:\b.txt" keeps "C:\" because a ':' precedes the delimiter.
  if (i > 1 && IsDelimiterChar(fileName[i - 1]) && !IsDelimiterChar(fileName[i - 2]) &&
      fileName[i - 2] != ':')
    --i;
  return fileName.substr(0, i);
}

AnsiString ExtractFileName(const AnsiString& fileName) {
  return fileName.substr(LastOf(fileName, "\\/:"));
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
  size_t i = LastOf(fileName, ".\\/:");
  // The extension includes its dot and must follow the last delimiter. "arc.tar.gz" gives ".gz",
  // and "a.b\c" gives "".
  if (i > 0 && fileName[i - 1] == '.') return fileName.substr(i - 1);
  return AnsiString();
}

AnsiString ExtractFileDrive(const AnsiString& fileName) {
  if (fileName.size() >= 2 && fileName[1] == ':') return fileName.substr(0, 2);
  // Only backslashes are recognised here. "\\srv\share\x" gives "\\srv\share", and "\\srv" without
  // a share gives "".
  if (fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\') {
    // "\\server\share"
    size_t server = fileName.find('\\', 2);
    if (server == AnsiString::npos) return AnsiString();
    size_t share = fileName.find('\\', server + 1);
    return fileName.substr(0, share == AnsiString::npos ? fileName.size() : share);
  }
  return AnsiString();
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
  size_t i = LastOf(fileName, ".\\/:");
  // Without an extension the new one is appended: "dir.d\file" with ".bak" gives "dir.d\file.bak",
  // while "a.txt" gives "a.bak".
  if (i == 0 || fileName[i - 1] != '.') return fileName + extension;
  return fileName.substr(0, i - 1) + extension;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& path) {
  if (!path.empty() && IsDelimiterChar(path.back())) return path;
  return path + PathDelim;
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& path) {
  if (!path.empty() && IsDelimiterChar(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

bool IsAbsolutePath(const AnsiString& path) {
  if (!path.empty() && IsDelimiterChar(path[0])) return true;
  // "C:x" is relative; only a drive followed by a delimiter counts as absolute.
  return path.size() >= 3 && path[1] == ':' && IsDelimiterChar(path[2]);
}

// ---- file-system queries and changes -----------------------------------------------------------

AnsiString GetCurrentDir() {
  std::vector<char> buffer(PATH_MAX);
  // The buffer doubles for as long as getcwd reports ERANGE; any other failure yields an empty
  // string.
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return AnsiString();
    buffer.resize(buffer.size() * 2);
  }
  return FromNativePath(buffer.data());
}

bool SetCurrentDir(const AnsiString& dir) {
  if (chdir(ToNativePath(dir).c_str()) != 0) {
    SetErrnoError();
    return false;
  }
  return true;
}

AnsiString ExpandFileName(const AnsiString& fileName) {
  if (fileName.empty()) return AnsiString();
  AnsiString prefix;
  AnsiString rest;
  // Two leading delimiters of either kind are normalised to "\\" so ExtractFileDrive can find the
  // server and share.
  if (fileName.size() >= 2 && IsDelimiterChar(fileName[0]) && IsDelimiterChar(fileName[1])) {
    AnsiString unc = ExtractFileDrive(AnsiString(fileName).replace(0, 2, "\\\\"));
    prefix = unc;
    rest = fileName.substr(unc.size());
  } else if (fileName.size() >= 2 && fileName[1] == ':') {
    prefix = fileName.substr(0, 2);
    rest = fileName.substr(2);
    // "C:x" is taken as "C:\x"; no per-drive current directory exists here.
    if (rest.empty() || !IsDelimiterChar(rest[0])) rest = "\\" + rest;
  } else if (IsDelimiterChar(fileName[0])) {
    rest = fileName;
  } else {
    rest = IncludeTrailingPathDelimiter(GetCurrentDir()) + fileName;
  }
  // ".." removes the previous part but never climbs above the root. Example: "C:\a\..\b\.\c\"
  // gives "C:\b\c\".
  std::vector<AnsiString> parts;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = rest.find_first_of("\\/", pos);
    if (end == AnsiString::npos) end = rest.size();
    AnsiString part = rest.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  AnsiString result = prefix;
  for (const AnsiString& part : parts)
    result += "\\" + part;
  // A trailing delimiter is kept, and an empty part list yields the root, so "C:" gives "C:\".
  if (parts.empty() || (!rest.empty() && IsDelimiterChar(rest.back()))) result += "\\";
  return result;
}

bool FileExists(const AnsiString& fileName) {
  if (fileName.empty()) return false;
  struct stat st;
  // stat follows symbolic links. Anything that is not a directory counts, devices and pipes
  // included, unlike IsRegularFile.
  return stat(ToNativePath(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsRegularFile(const AnsiString& fileName) {
  if (fileName.empty()) return false;
  struct stat st;
  return stat(ToNativePath(fileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const AnsiString& dir) {
  if (dir.empty()) return false;
  struct stat st;
  return stat(ToNativePath(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const AnsiString& dir) {
  // An empty name throws rather than returning false, unlike the other failures here.
  if (dir.empty()) throw Exception(SCannotCreateDir());
  std::string native = ToNativePath(ExcludeTrailingPathDelimiter(dir));
  if (native.empty()) return true; // the root itself
  struct stat st;
  // Create each missing level from the top down; the resolved name already carries the real
  // letter case of every existing level.
  for (size_t pos = native[0] == '/' ? 1 : 0; pos <= native.size(); ++pos) {
    if (pos != native.size() && native[pos] != '/') continue;
    std::string level = native.substr(0, pos);
    // Empty levels from doubled or trailing delimiters are skipped.
    if (level.empty() || level.back() == '/') continue;
    if (stat(level.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        Fail(EEXIST);
        return false;
      }
      continue;
    }
    // EEXIST is tolerated because another process may create the same level between the stat and
    // the mkdir.
    if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
      SetErrnoError();
      return false;
    }
  }
  // The final stat confirms the whole chain exists as a directory.
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const AnsiString& dir) {
  if (mkdir(ToNativePath(dir).c_str(), 0777) != 0) {
    SetErrnoError();
    return false;
  }
  return true;
}

bool RemoveDir(const AnsiString& dir) {
  if (rmdir(ToNativePath(ExcludeTrailingPathDelimiter(dir)).c_str()) != 0) {
    SetErrnoError();
    return false;
  }
  return true;
}

bool DeleteFile(const AnsiString& fileName) {
  std::string native = ToNativePath(fileName);
  struct stat st;
  // lstat, so a symbolic link to a directory is unlinked as a link; only a real directory is
  // refused.
  if (lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(EISDIR);
    return false;
  }
  if (unlink(native.c_str()) != 0) {
    SetErrnoError();
    return false;
  }
  return true;
}

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  std::string from = ToNativePath(oldName);
  std::string to = ToNativePath(newName);
  // RENAME_NOREPLACE makes the rename fail with EEXIST instead of overwriting, as the platform's
  // rename does.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace rename: check, then rename.
    if (PathEntryExists(to) && from != to) {
      Fail(EEXIST);
      return false;
    }
    if (rename(from.c_str(), to.c_str()) == 0) return true;
  }
  SetErrnoError();
  return false;
}

bool ReplaceFile(const AnsiString& source, const AnsiString& target) {
  // Unlike RenameFile, plain rename replaces an existing target in one step.
  if (rename(ToNativePath(source).c_str(), ToNativePath(target).c_str()) != 0) {
    SetErrnoError();
    return false;
  }
  return true;
}

bool WriteWholeFile(const AnsiString& fileName, const void* data, std::size_t size) {
  return WriteWholeNativeFile(ToNativePath(fileName), data, size);
}

bool WriteWholeNativeFile(const std::string& nativePath, const void* data, std::size_t size) {
  std::string native = nativePath;
  struct stat st;
  // A symbolic link is resolved so the link stays and its target's content is replaced; when
  // realpath fails, the link name is used.
  if (lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* resolved = realpath(native.c_str(), nullptr);
    if (resolved != nullptr) {
      native = resolved;
      free(resolved);
    }
  }
  const bool exists = stat(native.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    Fail(EISDIR);
    return false;
  }
  // Replacing by rename would get past a file the user made read-only.
  if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    Fail(EACCES);
    return false;
  }
  // The temporary name sits beside the target, so the final rename stays within one directory.
  std::string temporary = native + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    SetErrnoError();
    return false;
  }
  // A replacement takes over the old file's permission bits; a new file gets 0644.
  bool written = fchmod(fd, exists ? (st.st_mode & 07777) : 0644) == 0;
  const char* bytes = static_cast<const char*>(data);
  for (std::size_t done = 0; written && done < size;) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure and ends the loop.
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // fsync before the rename, so the name never points at data that is not yet on disk.
  written = written && fsync(fd) == 0;
  if (!written) SetErrnoError();
  if (close(fd) != 0 && written) {
    SetErrnoError();
    written = false;
  }
  if (written && rename(temporary.c_str(), native.c_str()) != 0) {
    SetErrnoError();
    written = false;
  }
  // The first recorded error is kept across the cleanup unlink of the temporary file.
  const int saved = lastOSError;
  if (!written) unlink(temporary.c_str());
  lastOSError = written ? 0 : saved;
  return written;
}

int FileAge(const AnsiString& fileName) {
  struct stat st;
  // Missing files and directories give -1, as do times outside the DOS range.
  if (stat(ToNativePath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return DosDateTime(st.st_mtim.tv_sec);
}

bool FileAge(const AnsiString& fileName, double& dateTime) {
  struct stat st;
  if (stat(ToNativePath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  struct tm local;
  time_t seconds = st.st_mtim.tv_sec;
  if (!localtime_r(&seconds, &local)) return false;
  // 25569 = days from 30.12.1899 to 01.01.1970.
  double days = static_cast<double>(
      DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + 25569);
  double secondsOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                        std::min(st.st_mtim.tv_nsec / 1000000, 999L) / 1000.0;
  dateTime = days + secondsOfDay / 86400.0;
  return true;
}

std::int64_t FileSize(const AnsiString& fileName) {
  struct stat st;
  // Missing files and directories give -1.
  if (stat(ToNativePath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

// ---- low-level file handles ---------------------------------------------------------------------

int FileOpen(const AnsiString& fileName, std::uint32_t mode) {
  // The low two bits hold the access (0 read, 1 write, 2 both) and bits 4 to 7 the share mode;
  // access 3 and unknown share values give EINVAL.
  const unsigned access = mode & 0x3;
  const unsigned share = mode & 0xF0;
  if (access == 3 || !ValidShare(share)) {
    Fail(EINVAL);
    return -1;
  }
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  return OpenShared(ToNativePath(fileName), flags, access, share, false);
}

int FileCreate(const AnsiString& fileName, std::uint32_t mode) {
  unsigned share = mode & 0xF0;
  // With every share bit set, the mode is read as exclusive.
  if (share == 0xF0) share = fmShareExclusive; // plain fmCreate
  if (!ValidShare(share)) {
    Fail(EINVAL);
    return -1;
  }
  // Always read-write; an existing file is truncated, but only once the sharing check has passed.
  return OpenShared(ToNativePath(fileName), O_RDWR | O_CREAT, 2, share, true);
}

void FileClose(int handle) {
  if (handle >= 0) close(handle);
}

std::int64_t FileRead(int handle, void* buffer, std::int64_t count) {
  if (count < 0) {
    Fail(EINVAL);
    return -1;
  }
  std::int64_t done = 0;
  char* out = static_cast<char*>(buffer);
  // Loops until count bytes arrive or end of file. After a later error the partial count is
  // returned, and -1 only when nothing was read.
  while (done < count) {
    ssize_t n = read(handle, out + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErrnoError();
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::int64_t FileWrite(int handle, const void* buffer, std::int64_t count) {
  if (count < 0) {
    Fail(EINVAL);
    return -1;
  }
  std::int64_t done = 0;
  const char* in = static_cast<const char*>(buffer);
  // Short writes are continued. An error after some bytes returns the count written so far, and -1
  // only when nothing was written.
  while (done < count) {
    ssize_t n = write(handle, in + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetErrnoError();
      return done > 0 ? done : -1;
    }
    done += n;
  }
  return done;
}

std::int64_t FileSeek(int handle, std::int64_t offset, int origin) {
  // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END. The result is the new position from
  // the file's start.
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) {
    Fail(EINVAL);
    return -1;
  }
  off_t result = lseek(handle, offset, whence);
  if (result < 0) {
    SetErrnoError();
    return -1;
  }
  return result;
}

bool FileTruncate(int handle, std::int64_t size) {
  if (ftruncate(handle, size) != 0) {
    SetErrnoError();
    return false;
  }
  return true;
}

bool FileFlush(int handle) {
  if (fsync(handle) != 0) {
    SetErrnoError();
    return false;
  }
  return true;
}

int GetLastOSError() {
  return lastOSError;
}
void SetLastOSError(int code) {
  lastOSError = code;
}
bool IsFileLockError(int code) {
  // EBUSY is what OpenShared records for a sharing conflict; EAGAIN and ETXTBSY also count as the
  // file being in use.
  return code == EBUSY || code == EAGAIN || code == ETXTBSY;
}

// ---- searching ----------------------------------------------------------------------------------

bool MatchesFileMask(const AnsiString& name, const AnsiString& mask) {
  // "*" and "*.*" match every name, including names without a dot.
  if (mask == "*" || mask == "*.*") return true;
  const unsigned char* upper = AnsiUpperTable();
  const char* n = name.data();
  if (MaskMatch(upper, n, n + name.size(), mask.data(), mask.data() + mask.size())) return true;
  // "name.*" also matches "name" without an extension, as on the original platform.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0)
    return MaskMatch(upper, n, n + name.size(), mask.data(), mask.data() + mask.size() - 2);
  return false;
}

int FindFirst(const AnsiString& path, int attr, TSearchRec& searchRec) {
  searchRec.FindHandle = nullptr;
  AnsiString folder = ExtractFilePath(path);
  AnsiString mask = ExtractFileName(path);
  // An empty folder part searches the current directory. The name part, e.g. "*.txt", is the mask.
  std::string nativeFolder = folder.empty() ? std::string(".") : ToNativePath(folder);
  DIR* dir = opendir(nativeFolder.c_str());
  if (!dir) {
    // Any failure to open the folder is reported as ENOTDIR, whatever the underlying cause.
    Fail(ENOTDIR);
    return lastOSError;
  }
  auto state = std::make_unique<SearchState>();
  // Hidden, system and folder entries only when asked for; read-only and archive always.
  state->excludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  std::string prefix =
      nativeFolder.empty() || nativeFolder.back() == '/' ? nativeFolder : nativeFolder + "/";
  while (dirent* entry = readdir(dir)) {
    std::string native = entry->d_name;
    AnsiString name = Utf8ToAnsi(native);
    if (!MatchesFileMask(name, mask)) continue;
    SearchState::Entry e{name, 0, 0, 0};
    struct stat st;
    // stat follows links; the lstat fallback keeps dangling links, which are listed as system
    // entries.
    if (stat((prefix + native).c_str(), &st) != 0 && lstat((prefix + native).c_str(), &st) != 0)
      continue;
    if (S_ISDIR(st.st_mode))
      e.attr |= faDirectory;
    else if (S_ISREG(st.st_mode))
      e.attr |= faArchive;
    else
      e.attr |= faSysFile;
    // Dot names count as hidden. "." is excluded by the length test and ".." by the comparison.
    if (native.size() > 1 && native[0] == '.' && native != "..") e.attr |= faHidden;
    // Read-only when the owner has no write permission; other permission bits are not considered.
    if (!(st.st_mode & S_IWUSR)) e.attr |= faReadOnly;
    e.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    e.time = DosDateTime(st.st_mtim.tv_sec);
    state->entries.push_back(std::move(e));
  }
  closedir(dir);
  // The original platform lists in name order; sorting also keeps results independent of the
  // directory's internal order.
  const unsigned char* upper = AnsiUpperTable();
  // Sorted case-insensitively through the 1252 upper-case table, matching the order MaskMatch's
  // case folding implies.
  std::sort(state->entries.begin(), state->entries.end(),
            [upper](const SearchState::Entry& a, const SearchState::Entry& b) {
              return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(),
                                                  b.name.end(), [upper](char x, char y) {
                                                    return upper[static_cast<unsigned char>(x)] <
                                                           upper[static_cast<unsigned char>(y)];
                                                  });
            });
  searchRec.ExcludeAttr = state->excludeAttr;
  // No visible entry gives ENOENT. The unique_ptr frees the snapshot, and FindHandle stays null.
  if (!FillSearchRec(*state, searchRec)) {
    Fail(ENOENT);
    return lastOSError;
  }
  // The snapshot now belongs to searchRec and lives until FindClose deletes it.
  searchRec.FindHandle = state.release();
  lastOSError = 0;
  return 0;
}

int FindNext(TSearchRec& searchRec) {
  auto* state = static_cast<SearchState*>(searchRec.FindHandle);
  // A null handle, as left by a failed FindFirst, is reported as ENOENT too.
  if (!state || !FillSearchRec(*state, searchRec)) {
    Fail(ENOENT);
    return lastOSError;
  }
  return 0;
}

void FindClose(TSearchRec& searchRec) {
  // Deleting a null handle does nothing, so FindClose after a failed FindFirst has no effect.
  delete static_cast<SearchState*>(searchRec.FindHandle);
  searchRec.FindHandle = nullptr;
}
