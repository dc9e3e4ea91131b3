#pragma once
// Link roots: documents of the host installation link to files below a server root or an
// internal root through the placeholders "[SERVER]" and "[INTERN]", because every workstation
// mounts these folders elsewhere. Each workstation keeps its two roots in
// "_InternalRootsSetupFile.TXT" beside the host executable (line 1 server, line 2 internal).
#include "platform/rtl/Strings.h"

#include <array>

class TInternalRootClass {
public:
  // Index 0 the server root, 1 the internal root; each empty or with a trailing backslash.
  std::array<AnsiString, 2> Roots;
  const AnsiString& ServerRoot() const { return Roots[0]; }
  const AnsiString& InternalRoot() const { return Roots[1]; }
};

// Reads the roots file. A missing file is created with two empty lines; a file that cannot be
// read leaves both roots empty and is never written (writing then would wipe the real roots).
// A file that was read is written back padded to exactly two lines with trailing backslashes.
void LoadInternalRoots(TInternalRootClass& roots);
// Writes both roots as two lines; a failure is ignored.
void SaveInternalRoots(const TInternalRootClass& roots);
AnsiString RootsFilePath();

// Link flags.
constexpr int rlAppendLineBreak = 1; // CR LF is appended
constexpr int rlFileUrl = 2;         // "file://" in front, every blank as "*"

// Replaces root number index by its placeholder (unless path has a placeholder already), then
// applies the flags. path receives the link, which is also returned.
AnsiString MakeRootLinkWith(const TInternalRootClass& roots, AnsiString& path, int flags,
                            int index);
// The same after loading the roots.
AnsiString MakeRootLink(const AnsiString& path, int flags, int index);
bool ContainsRootPlaceholder(const AnsiString& text);

// An existing file (folder) that the link names, the URL itself (for files: empty when
// emptyForUrls), or empty.
AnsiString ResolveRootFile(const TInternalRootClass& roots, const AnsiString& link,
                           bool emptyForUrls);
AnsiString ResolveRootFolder(const TInternalRootClass& roots, const AnsiString& link);

// Opens what the link names: a folder link (ending in "\") with "explore", anything else with
// operation ("open" when empty). A program is started only when the target is an executable
// file and the user confirms; a document without a program offers the external editor
// (user setting "Shell.External.Editor"); a missing target is reported.
void OpenRootLink(const AnsiString& link, const AnsiString& operation);

// The system's program folder with a trailing backslash (where the default editor is looked for).
AnsiString SystemFolder();
