/*
 * Turns paths into portable links by swapping a workstation root for its placeholder. It turns
 * links back by putting in each root until a file or folder of that name exists. The roots come
 * from a text file that LoadInternalRoots rereads and rewrites on each call, so MakeRootLink and
 * OpenRootLink each touch the file. OpenRootLink strips a link's URL form and resolves it. It then
 * reports a missing target, asks before starting a program, or hands the target to the shell,
 * falling back to an external editor when no program handles it.
 */
#include "common/LinkRoots.h"

#include "common/FileRoutines.h"
#include "common/TextRoutines.h"
#include "common/UserPrompts.h"
#include "common/uUserMode.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PlatformServices.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The order matches TInternalRootClass::Roots: index 0 is the server root and index 1 the internal
// one.
const char* const kPlaceholders[2] = {"[SERVER]", "[INTERN]"};

AnsiString ReplaceExact(const AnsiString& text, const AnsiString& find, const AnsiString& repl) {
  // An empty find would match at the same place forever.
  if (find.empty()) return text;
  AnsiString result;
  size_t pos = 0;
  for (;;) {
    // Matching is case-sensitive and non-overlapping, scanning left to right.
    size_t at = text.find(find, pos);
    if (at == AnsiString::npos) break;
    result.append(text, pos, at - pos);
    result += repl;
    pos = at + find.size();
  }
  result.append(text, pos, AnsiString::npos);
  return result;
}

// The link without "file://" (any case) and with every "*" as a blank.
AnsiString LinkText(const AnsiString& link) {
  AnsiString text = link;
  ReplaceAllText(text, "file://", AnsiString());
  for (char& c : text)
    if (c == '*') c = ' ';
  return text;
}

template <class Exists>
AnsiString Resolve(const TInternalRootClass& roots, const AnsiString& text, Exists exists) {
  // A text without the placeholder comes back unchanged, so the first test checks the text as it
  // stands. For example "[SERVER]a\b.txt" with server root "S:\" tries "S:\a\b.txt".
  for (int i = 0; i < 2; ++i) {
    AnsiString candidate = ReplaceExact(text, kPlaceholders[i], roots.Roots[i]);
    if (exists(candidate)) return candidate;
  }
  // Only when no placeholder form exists is a double backslash replaced by each root in turn.
  for (int i = 0; i < 2; ++i) {
    AnsiString candidate = ReplaceExact(text, "\\\\", roots.Roots[i]);
    if (exists(candidate)) return candidate;
  }
  return AnsiString();
}

bool IsExecutableFile(const AnsiString& path) {
  const std::string native = ToNativePath(path);
  struct stat st;
  // Only a regular file that this process may execute counts.
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

} // namespace

AnsiString RootsFilePath() {
  return HostFolder() + "_InternalRootsSetupFile.TXT";
}

AnsiString SystemFolder() {
  return FromNativePath("/usr/bin/");
}

void SaveInternalRoots(const TInternalRootClass& roots) {
  try {
    TStringList lines;
    lines.Add(roots.Roots[0]);
    lines.Add(roots.Roots[1]);
    lines.SaveToFile(RootsFilePath());
  } catch (...) {
    // Not saved; the roots in memory stay valid.
  }
}

void LoadInternalRoots(TInternalRootClass& roots) {
  // The roots are cleared first, so every early return leaves them defined; a missing file is
  // created with these empty roots.
  roots.Roots = {AnsiString(), AnsiString()};
  const AnsiString file = RootsFilePath();
  if (!FileExists(file)) {
    SaveInternalRoots(roots);
    return;
  }
  TStringList lines;
  try {
    lines.LoadFromFile(file);
  } catch (...) {
    // Unreadable now (locked, no permission): keep the file as it is. Writing the empty roots
    // back, as the original did, wiped both roots of the workstation.
    return;
  }
  for (int i = 0; i < 2; ++i)
    roots.Roots[i] = AddTrailingBackslash(i < lines.Count() ? lines[i] : AnsiString());
  SaveInternalRoots(roots);
}

AnsiString MakeRootLinkWith(const TInternalRootClass& roots, AnsiString& path, int flags,
                            int index) {
  // Any other index returns the path untouched, with no flags applied.
  if (index != 0 && index != 1) return path;
  if (!ContainsRootPlaceholder(path) && !roots.Roots[index].empty())
    ReplaceAllText(path, roots.Roots[index], kPlaceholders[index]);
  if (flags & rlFileUrl) {
    // Blanks become "*" so that the URL holds none; LinkText turns them back.
    for (char& c : path)
      if (c == ' ') c = '*';
    path = "file://" + path;
  }
  if (flags & rlAppendLineBreak) path += "\r\n";
  return path;
}

AnsiString MakeRootLink(const AnsiString& path, int flags, int index) {
  TInternalRootClass roots;
  // Reads, and rewrites, the roots file on each call.
  LoadInternalRoots(roots);
  AnsiString link = path;
  return MakeRootLinkWith(roots, link, flags, index);
}

bool ContainsRootPlaceholder(const AnsiString& text) {
  return text.find(kPlaceholders[0]) != AnsiString::npos ||
         text.find(kPlaceholders[1]) != AnsiString::npos;
}

AnsiString ResolveRootFile(const TInternalRootClass& roots, const AnsiString& link,
                           bool emptyForUrls) {
  const auto busy = BusyCursorScope();
  const AnsiString text = LinkText(link);
  // A URL or mail address is never resolved against the roots.
  if (IsUrlOrMail(text)) return emptyForUrls ? AnsiString() : text;
  return Resolve(roots, text, [](const AnsiString& path) { return FileExists(path); });
}

AnsiString ResolveRootFolder(const TInternalRootClass& roots, const AnsiString& link) {
  const auto busy = BusyCursorScope();
  const AnsiString text = LinkText(link);
  if (IsUrlOrMail(text)) return text;
  return Resolve(roots, text, [](const AnsiString& path) { return DirectoryExists(path); });
}

void OpenRootLink(const AnsiString& link, const AnsiString& operation) {
  if (Trim(link).empty()) return;
  TInternalRootClass roots;
  LoadInternalRoots(roots);
  const AnsiString text = LinkText(link);
  const bool isUrl = IsUrlOrMail(text);
  AnsiString target;
  AnsiString verb;
  // A trailing backslash marks a folder link, which is opened with "explore".
  if (!isUrl && !text.empty() && text.back() == '\\') {
    target = ResolveRootFolder(roots, link);
    verb = "explore";
  } else {
    target = ResolveRootFile(roots, link, false);
    verb = operation.empty() ? AnsiString("open") : operation;
  }

  if (target.empty()) {
    // Only the last 50 characters are shown, after "..".
    AnsiString name = text.size() > 50 ? text.substr(text.size() - 50) : text;
    UserPrompts().ShowHtmlMessage("\".." + name + "\"" + "<BR><B>nicht vorhanden.</B>",
                                  AnsiString(), AnsiString());
    return;
  }

  // A program runs only when the target really is one and the user agrees: the original
  // started anything whose name contained ".exe", straight from a document link.
  if (!IsUrlOrMail(target) && IsExecutableFile(target)) {
    if (UserPrompts().AskHtmlQuestion(
            "\"" + target + "\"" +
                Utf8ToAnsi("<BR><B>Die Verknüpfung zeigt auf ein Programm.</B>"
                           "<BR>Soll das Programm gestartet werden?"),
            AnsiString(), AnsiString()))
      RunAndWait(target, AnsiString(), false);
    return;
  }

  // soFailed only beeps; any other result needs nothing further.
  switch (ShellOpen(verb, target, true)) {
  case soFailed:
    PlatformServices().MessageBeep(MB_ICONEXCLAMATION);
    break;
  case soNoProgram: {
    // The system's default editor, Notepad in the Windows folder, cannot exist here. Without a
    // program in the setting the file goes to the desktop's program for text files.
    const AnsiString editor = ReadUserString("Shell.External.Editor", AnsiString());
    // The value is written back as it was read, empty when the setting was absent.
    WriteUserString("Shell.External.Editor", editor);
    const AnsiString editorName = editor.empty()
                                      ? AnsiString("dem Texteditor")
                                      : ChangeFileExt(ExtractFileName(editor), AnsiString());
    const AnsiString question =
        "\"" + target + "\"" + Utf8ToAnsi("<BR><B>Verknüpfung ungültig oder nicht vorhanden.</B>") +
        "<BR>Soll die Datei mit " + editorName + Utf8ToAnsi(" geöffnet werden?");
    const AnsiString help = Utf8ToAnsi(
        "Es wird standardmässig \"Notepad\" benutzt.<BR>Wenn Sie einen anderen Editor benutzen "
        "möchten, ändern Sie folgenden Eintrag in der Datei USERMODE.INI:<BR>"
        "Shell.External.Editor=[Vollständiger Pfad zu Ihrem Editor]");
    if (UserPrompts().AskHtmlQuestion(question, help, AnsiString())) {
      Application()->ProcessMessages();
      // Without an editor setting, the shell's "edit" verb opens the quoted target; otherwise the
      // editor starts with the target as its argument.
      if (editor.empty())
        PlatformServices().ShellExecute("edit", "\"" + target + "\"", AnsiString(), AnsiString(),
                                        SW_SHOW);
      else
        PlatformServices().StartProgram(editor, {ProgramArgumentPath(target)}, SW_SHOW);
    }
    break;
  }
  default:
    break;
  }
}
