#include "common/FileRoutines.h"

#include "common/TextRoutinesWindows.h"
#include "common/UserPrompts.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/PlatformServices.h"

#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The right Ctrl key (VK_RCONTROL): held while opening, it asks for another program.
constexpr int kRightControlKey = 0xA3;
constexpr std::int64_t kCopyBlock = 61440;

std::set<int>& InstalledCursors() {
  static std::set<int> cursors;
  return cursors;
}

AnsiString Quoted(const AnsiString& text) {
  return "\"" + text + "\"";
}

} // namespace

// A path as a started program needs it: the file system's form ("/" and the real letter case),
// still 1252 like every argument.
AnsiString ProgramArgumentPath(const AnsiString& path) {
  return Utf8ToAnsi(ToNativePath(path));
}

AnsiString PluginTempFolder() {
  AnsiString folder = HostFolder() + "PLUGINS\\" + "TMP";
  ForceDirectories(folder);
  return AddTrailingBackslash(folder);
}

AnsiString WindowsTempFolder() {
  return AddTrailingBackslash(GetTempDir());
}

bool IsFolder(const AnsiString& path) {
  return DirectoryExists(path);
}

std::int64_t RunAndWait(const AnsiString& program, const AnsiString& parameters, bool wait) {
  TPlatformServices& services = PlatformServices();
  std::vector<AnsiString> arguments;
  if (!parameters.empty()) arguments = SplitCommandLine(parameters);
  TProgramId id = services.StartProgram(program, arguments, SW_MINIMIZE);
  if (id == 0) return 0;
  if (wait) {
    int exitCode = 0;
    while (!services.ProgramEnded(id, &exitCode)) {
      PumpPaintMessages();
      services.Sleep(100);
    }
  }
  return id;
}

bool DeleteFolderTree(const AnsiString& folder, bool removeFolder) {
  bool result = IsFolder(folder);
  if (!result) return false;
  const AnsiString base = AddTrailingBackslash(folder);
  TSearchRec rec;
  bool listed = false;
  if (FindFirst(base + "*.*", faAnyFile, rec) == 0) {
    do {
      // Also skips names such as ".name", as the original did.
      if (rec.Name.empty() || rec.Name[0] == '.') continue;
      if (rec.Attr & faVolumeID) continue;
      const AnsiString path = base + rec.Name;
      struct stat st {};
      const std::string native = ToNativePath(path);
      // A link to a folder is removed as a link: following it would empty a folder elsewhere.
      if (lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        result = (unlink(native.c_str()) == 0) && result;
        continue;
      }
      if (rec.Attr & faDirectory) {
        result = DeleteFolderTree(path, removeFolder) && result;
        continue;
      }
      if (rec.Attr & faReadOnly) chmod(native.c_str(), (st.st_mode | S_IWUSR) & 07777);
      result = DeleteFile(path) && result;
    } while (FindNext(rec) == 0);
    FindClose(rec);
    listed = GetLastOSError() == ENOENT;
  } else {
    listed = GetLastOSError() == ENOENT; // an empty folder
  }
  if (removeFolder && result && listed) {
    const AnsiString bare = ExcludeTrailingPathDelimiter(folder);
    // Never a drive ("X:") or the root itself.
    const bool isDrive = bare.size() == 2 && bare[1] == ':';
    if (!bare.empty() && !isDrive && ToNativePath(bare) != "/") result = RemoveDir(bare) && result;
  }
  return result;
}

void CopyFileBusy(const AnsiString& source, const AnsiString& target) {
  const auto busy = BusyCursorScope();
  const AnsiString targetFolder = ExtractFilePath(target);
  if (!targetFolder.empty()) ForceDirectories(targetFolder);
  TFileStream input(source, fmOpenRead | fmShareDenyNone);
  TFileStream output(target, fmCreate);
  std::int64_t left = input.Size();
  std::vector<char> buffer(
      static_cast<size_t>(std::min(std::max<std::int64_t>(left, 1), kCopyBlock)));
  PumpPaintMessages();
  std::int64_t blocks = 0;
  while (left > 0) {
    const std::int64_t n = std::min(left, kCopyBlock);
    input.ReadBuffer(buffer.data(), n);
    output.WriteBuffer(buffer.data(), n);
    left -= n;
    if (++blocks % 1000 == 0) PumpPaintMessages();
  }
}

void BeginBusyCursor() {
  UserPrompts().SetScreenCursor(crBusyCursor);
}

void EndBusyCursor() {
  UserPrompts().SetScreenCursor(0); // crDefault
}

void LoadAnimatedCursor(const AnsiString& resourceName, int index) {
  // The library's animated cursors are drawn by the desktop's busy cursor here; a name the
  // library does not carry leaves the cursor uninstalled, as a failed load did.
  static const char* const known[] = {"crCursor_ajax01", "crCursor_ajax02", "crCursor_ajax03",
                                      "crCursor_ajax04"};
  for (const char* name : known)
    if (SameText(resourceName, name)) InstalledCursors().insert(index);
}

void InitBusyCursors() {
  LoadAnimatedCursor("crCursor_ajax01", crCursor_ajax01);
  LoadAnimatedCursor("crCursor_ajax02", crCursor_ajax02);
  LoadAnimatedCursor("crCursor_ajax03", crCursor_ajax03);
  LoadAnimatedCursor("crCursor_ajax04", crCursor_ajax04);
}

bool AnimatedCursorInstalled(int index) {
  return InstalledCursors().count(index) != 0;
}

bool IsUrlOrMail(const AnsiString& target) {
  static const char* const prefixes[] = {
      "HTTP:", "HTTPS:", "FTP:",    "TELNET:", "GOPHER:", "PROSPERO:",
      "NNTP:", "WAIS:",  "MAILTO:", "NEWS:",   "WWW.",    "FTP."};
  const AnsiString upper = AnsiUpperCase(target);
  for (const char* prefix : prefixes)
    if (upper.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) return true;
  return target.find('@') != AnsiString::npos;
}

AnsiString ProgramListFile() {
  return HostFolder() + "PLUGINS\\" + "OpenFileEx.txt";
}

int ShellOpen(const AnsiString& operation, const AnsiString& target, bool allowChoosing) {
  TPlatformServices& services = PlatformServices();
  if (!IsUrlOrMail(target)) {
    const AnsiString extension = AnsiLowerCase(ExtractFileExt(target));
    AnsiString program;
    const AnsiString listFile = ProgramListFile();
    try {
      ForceDirectories(ExtractFilePath(listFile));
      if (FileExists(listFile)) {
        TStringList list;
        list.LoadFromFile(listFile);
        program = list.Values(extension);
      }
    } catch (...) {
      program.clear(); // an unreadable list counts as empty
    }
    if (program.empty()) program = Trim(services.FindExecutable(target));

    if (allowChoosing && (program.empty() || services.KeyDown(kRightControlKey))) {
      TFileDialogRequest request;
      request.Kind = TFileDialogKind::Open;
      request.Filter = Utf8ToAnsi("Ausführbare Dateien|*.exe;*.com;*.bat|Alle Dateien|*.*");
      // Programs here carry no extension: start on "Alle Dateien".
      request.FilterIndex = 2;
      if (!program.empty())
        request.FileName = program;
      else
        request.InitialDir = ExtractFilePath(ExpandFileName(target));
      if (!services.ExecuteFileDialog(request)) return soOpened; // the user cancelled
      program = request.FileName;
      try {
        TStringList list;
        if (FileExists(listFile)) list.LoadFromFile(listFile);
        list.SetValues(extension, program);
        list.SaveToFile(listFile);
      } catch (...) {
        // Not remembered; this time the program is used all the same.
      }
    }
    if (!program.empty()) {
      // The target is one argument of its own, so no character of it can act as a command.
      services.StartProgram(program, {ProgramArgumentPath(target)}, SW_SHOW);
      return soOpened;
    }
  }
  const int result =
      services.ShellExecute(operation, Quoted(target), AnsiString(), AnsiString(), SW_SHOWNORMAL);
  if (result == SE_ERR_ASSOCINCOMPLETE || result == SE_ERR_NOASSOC) return soNoProgram;
  if (result <= 32) return soFailed;
  return soOpened;
}
