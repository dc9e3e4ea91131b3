#pragma once
// Folders, files and other programs: trailing backslashes, the plug-in's temporary folder
// beside the host, starting a program (optionally waiting while the screen repaints), deleting a
// folder tree, copying a file under the busy cursor, and opening a file or address with the
// right program. Programs start with an argument vector, never through a shell; documents and
// addresses open through the platform services (the desktop's opener).
#include "common/FileNames.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

#include <cstdint>

// The animated cursors the busy-cursor unit installs, and the busy cursor among them. The
// platform's crDefault (0) comes from the GUI layer's cursor list.
constexpr int crCursor_ajax01 = -4997;
constexpr int crCursor_ajax02 = -4996;
constexpr int crCursor_ajax03 = -4995;
constexpr int crCursor_ajax04 = -4994;
constexpr int crBusyCursor = crCursor_ajax03;

// HostFolder() + "PLUGINS\TMP\", created with missing parents.
AnsiString PluginTempFolder();
// The system's temporary folder with a trailing backslash.
AnsiString WindowsTempFolder();
bool IsFolder(const AnsiString& path);

// Starts program with parameters (split into arguments by the platform's command-line rules),
// minimized. With wait, returns only when the program has ended, checking every 100 ms and
// letting repaints through meanwhile. Result: the process id, 0 when the start failed.
std::int64_t RunAndWait(const AnsiString& program, const AnsiString& parameters, bool wait);

// Deletes every entry of folder (names beginning with "." are skipped, as on the original
// platform), recursing into subfolders; with removeFolder the folder itself goes too when all
// else succeeded. Symbolic links are deleted, never followed. True when everything went.
bool DeleteFolderTree(const AnsiString& folder, bool removeFolder);
// Copies source to target (creating target's folder) in blocks under the busy cursor. Raises
// EFOpenError / EFCreateError / EReadError / EWriteError.
void CopyFileBusy(const AnsiString& source, const AnsiString& target);

void BeginBusyCursor();
void EndBusyCursor();
// The busy cursor until the returned guard goes, the default cursor again afterwards.
[[nodiscard]] inline auto BusyCursorScope() {
  BeginBusyCursor();
  return TScopeGuard(&EndBusyCursor);
}
// Installs the animated cursor of that name under index; unknown names are ignored. The four
// cursors "crCursor_ajax01".."crCursor_ajax04" are the library's.
void LoadAnimatedCursor(const AnsiString& resourceName, int index);
// The busy-cursor unit's load-time work: the four cursors, in order.
void InitBusyCursors();
// True when a cursor has been installed under index.
bool AnimatedCursorInstalled(int index);

// True when target starts (in any letter case) with a URL prefix ("http:", "https:", "ftp:",
// "telnet:", "gopher:", "prospero:", "nntp:", "wais:", "mailto:", "news:", "www.", "ftp.") or
// contains "@".
bool IsUrlOrMail(const AnsiString& target);

// ShellOpen results.
constexpr int soOpened = 0;
constexpr int soFailed = 1;
constexpr int soNoProgram = 2;
// Opens target with the program from the program list file ("PLUGINS\OpenFileEx.txt" beside the
// host: ".ext=program" lines) or the desktop's associated program; with allowChoosing the user
// may pick a program when none is known (or while the right Ctrl key is held), which is then
// remembered. URLs and mail addresses always go to the desktop's opener.
int ShellOpen(const AnsiString& operation, const AnsiString& target, bool allowChoosing);
// A path as an argument for a started program: the file system's form of it ("/", the real
// letter case of existing names), in 1252 like every argument.
AnsiString ProgramArgumentPath(const AnsiString& path);
// The program list file's full name.
AnsiString ProgramListFile();
