#include "script/bindings/fs_iinirtti.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringLists.h"
#include "script/fs_ibinding.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace fs_binding;

namespace {

// Every change of a script's INI file reads the file and writes it back whole. Two processes
// doing that at once each wrote back what they had read, without the other's key. A change
// therefore holds the file's name from the read to the rename, as the settings engine does:
// open for writing and denying other writers (so another holder, or the settings engine, waits),
// while plain readers still get in. The held name is checked against the handle, since the
// writer before us replaced the file by a rename while we waited.
class TIniChangeHold {
public:
  explicit TIniChangeHold(const AnsiString& fileName) : native_(ToNativePath(fileName)) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      int handle = FileOpen(fileName, fmOpenReadWrite | fmShareDenyWrite);
      int error = handle < 0 ? GetLastOSError() : 0;
      if (handle < 0 && (error == EACCES || error == EPERM || error == EROFS)) {
        // A read-only file: hold it for reading; the write itself will say why it cannot be.
        handle = FileOpen(fileName, fmOpenRead | fmShareDenyWrite);
        error = handle < 0 ? GetLastOSError() : 0;
      }
      if (handle < 0 && error == ENOENT) {
        // No file yet: make it empty, so that even the first writers hold one name.
        const int made = open(native_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made >= 0) {
          close(made);
          created_ = true;
          continue;
        }
        if (errno == EEXIST) continue;
        return; // nothing to hold (no folder, none that takes files): the write reports it
      }
      if (handle >= 0) {
        struct stat byHandle {};
        struct stat byName {};
        if (fstat(handle, &byHandle) == 0 && stat(native_.c_str(), &byName) == 0 &&
            byHandle.st_ino == byName.st_ino && byHandle.st_dev == byName.st_dev) {
          handle_ = handle;
          return;
        }
        FileClose(handle); // replaced while we waited: take the new file
        continue;
      }
      if (!IsFileLockError(error) ||
          std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
        return; // not ours to wait for; the change goes ahead as the platform's would
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~TIniChangeHold() {
    if (handle_ < 0) return;
    // A file made only to be held goes again when the change wrote nothing.
    struct stat byHandle {};
    struct stat byName {};
    if (created_ && fstat(handle_, &byHandle) == 0 && stat(native_.c_str(), &byName) == 0 &&
        byHandle.st_ino == byName.st_ino && byHandle.st_dev == byName.st_dev && byName.st_size == 0)
      unlink(native_.c_str());
    FileClose(handle_);
  }
  TIniChangeHold(const TIniChangeHold&) = delete;
  TIniChangeHold& operator=(const TIniChangeHold&) = delete;

private:
  std::string native_;
  int handle_ = -1;
  bool created_ = false;
};

TIniFile& Ini(TObject* self) {
  return As<TIniFile>(self);
}

// The object for a change: the file is held until the returned hold goes.
struct TIniChange {
  explicit TIniChange(TObject* self) : File(Ini(self)), Hold(File.FileName()) {}
  TIniFile& File;
  TIniChangeHold Hold;
};

Variant IniCreate(TObject*, TfsMethodHelper& call) {
  TIniFile* ini = new TIniFile(Text(Arg(call, 0)));
  AdoptScriptObject(ini);
  return Handle(ini);
}
// A line break in a section, key or value would make new lines of the file, read back as other
// keys and sections: such a write is refused.
const AnsiString& OneLine(const AnsiString& text) {
  if (text.find_first_of("\r\n") != AnsiString::npos)
    throw Exception(Utf8ToAnsi("INI-Einträge dürfen keinen Zeilenumbruch enthalten"));
  return text;
}
// Names the file could hold but never give back are refused as line breaks are: "]" ends a
// section's name early ("[S]x]" reads as "S"), a key starting with ";" is a comment and one
// starting with "[" a section header, and the first "=" ends a key.
void CheckNames(const AnsiString& section, const AnsiString& ident) {
  OneLine(section);
  OneLine(ident);
  if (section.find(']') != AnsiString::npos)
    throw Exception(Utf8ToAnsi("INI-Abschnitte dürfen kein \"]\" enthalten"));
  const std::size_t first = ident.find_first_not_of(" \t");
  if (first != AnsiString::npos && (ident[first] == ';' || ident[first] == '['))
    throw Exception(Utf8ToAnsi("INI-Schlüssel dürfen nicht mit \";\" oder \"[\" beginnen"));
  if (ident.find('=') != AnsiString::npos)
    throw Exception(Utf8ToAnsi("INI-Schlüssel dürfen kein \"=\" enthalten"));
}
// The object for a change of a key, once its names are known to read back.
TIniChange KeyChange(TObject* self, const AnsiString& section, const AnsiString& ident) {
  CheckNames(section, ident);
  return TIniChange(self);
}
Variant IniWriteString(TObject* self, TfsMethodHelper& call) {
  const AnsiString section = Text(Arg(call, 0)), ident = Text(Arg(call, 1));
  const AnsiString value = Text(Arg(call, 2));
  OneLine(value);
  KeyChange(self, section, ident).File.WriteString(section, ident, value);
  return Done();
}
Variant IniReadString(TObject* self, TfsMethodHelper& call) {
  return Variant(Ini(self).ReadString(Text(Arg(call, 0)), Text(Arg(call, 1)), Text(Arg(call, 2))));
}
Variant IniReadInteger(TObject* self, TfsMethodHelper& call) {
  return Variant(
      Ini(self).ReadInteger(Text(Arg(call, 0)), Text(Arg(call, 1)), Integer(Arg(call, 2))));
}
Variant IniWriteInteger(TObject* self, TfsMethodHelper& call) {
  const AnsiString section = Text(Arg(call, 0)), ident = Text(Arg(call, 1));
  KeyChange(self, section, ident).File.WriteInteger(section, ident, Integer(Arg(call, 2)));
  return Done();
}
Variant IniReadBool(TObject* self, TfsMethodHelper& call) {
  return Variant(Ini(self).ReadBool(Text(Arg(call, 0)), Text(Arg(call, 1)),
                                    fs_runtime::ToBoolean(Arg(call, 2))));
}
Variant IniWriteBool(TObject* self, TfsMethodHelper& call) {
  const AnsiString section = Text(Arg(call, 0)), ident = Text(Arg(call, 1));
  KeyChange(self, section, ident)
      .File.WriteBool(section, ident, fs_runtime::ToBoolean(Arg(call, 2)));
  return Done();
}
template <TDateTime (TCustomIniFile::*Read)(const AnsiString&, const AnsiString&, TDateTime)>
Variant IniReadDate(TObject* self, TfsMethodHelper& call) {
  return Variant::FromDate(
      (Ini(self).*Read)(Text(Arg(call, 0)), Text(Arg(call, 1)), Arg(call, 2).AsDate()));
}
template <void (TCustomIniFile::*Write)(const AnsiString&, const AnsiString&, TDateTime)>
Variant IniWriteDate(TObject* self, TfsMethodHelper& call) {
  const AnsiString section = Text(Arg(call, 0)), ident = Text(Arg(call, 1));
  (KeyChange(self, section, ident).File.*Write)(section, ident, Arg(call, 2).AsDate());
  return Done();
}
Variant IniReadFloat(TObject* self, TfsMethodHelper& call) {
  return Variant(
      Ini(self).ReadFloat(Text(Arg(call, 0)), Text(Arg(call, 1)), Arg(call, 2).AsDouble()));
}
Variant IniWriteFloat(TObject* self, TfsMethodHelper& call) {
  const AnsiString section = Text(Arg(call, 0)), ident = Text(Arg(call, 1));
  KeyChange(self, section, ident).File.WriteFloat(section, ident, Arg(call, 2).AsDouble());
  return Done();
}
Variant IniSectionExists(TObject* self, TfsMethodHelper& call) {
  return Variant(Ini(self).SectionExists(Text(Arg(call, 0))));
}
Variant IniDeleteKey(TObject* self, TfsMethodHelper& call) {
  TIniChange(self).File.DeleteKey(Text(Arg(call, 0)), Text(Arg(call, 1)));
  return Done();
}
Variant IniValueExists(TObject* self, TfsMethodHelper& call) {
  return Variant(Ini(self).ValueExists(Text(Arg(call, 0)), Text(Arg(call, 1))));
}
Variant IniReadSection(TObject* self, TfsMethodHelper& call) {
  Ini(self).ReadSection(Text(Arg(call, 0)), LiveObjectArg<TStrings>(Arg(call, 1)));
  return Done();
}
Variant IniReadSections(TObject* self, TfsMethodHelper& call) {
  Ini(self).ReadSections(LiveObjectArg<TStrings>(Arg(call, 0)));
  return Done();
}
Variant IniReadSectionValues(TObject* self, TfsMethodHelper& call) {
  Ini(self).ReadSectionValues(Text(Arg(call, 0)), LiveObjectArg<TStrings>(Arg(call, 1)));
  return Done();
}
Variant IniEraseSection(TObject* self, TfsMethodHelper& call) {
  TIniChange(self).File.EraseSection(Text(Arg(call, 0)));
  return Done();
}
Variant IniFileName(TObject* self) {
  return Variant(Ini(self).FileName());
}

TfsBindingModuleRegistration<fs_iinirtti::TFunctions> iniRegistration("fs_iinirtti", fmoIniFiles);

} // namespace

namespace fs_iinirtti {

void UseUnit() {}

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  DeclareClass(*script, TIniFile::StaticClass(), "TObject")
      .Constructor("constructor Create(const FileName: String)", IniCreate)
      .Method("procedure WriteString(const Section, Ident, Value: String)", IniWriteString)
      .Method("function ReadString(const Section, Ident, Default: String): String;", IniReadString)
      .Method("function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
              IniReadInteger)
      .Method("procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
              IniWriteInteger)
      .Method("function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
              IniReadBool)
      .Method("procedure WriteBool(const Section, Ident: String; Value: Boolean)", IniWriteBool)
      .Method("function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
              IniReadDate<&TCustomIniFile::ReadDate>)
      .Method("procedure WriteDate(const Section, Name: String; Value: TDateTime)",
              IniWriteDate<&TCustomIniFile::WriteDate>)
      .Method("function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
              IniReadDate<&TCustomIniFile::ReadDateTime>)
      .Method("procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
              IniWriteDate<&TCustomIniFile::WriteDateTime>)
      .Method("function ReadFloat(const Section, Name: String; Default: Double): Double",
              IniReadFloat)
      .Method("procedure WriteFloat(const Section, Name: String; Value: Double)", IniWriteFloat)
      .Method("function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
              IniReadDate<&TCustomIniFile::ReadTime>)
      .Method("procedure WriteTime(const Section, Name: String; Value: TDateTime);",
              IniWriteDate<&TCustomIniFile::WriteTime>)
      .Method("function SectionExists(const Section: String): Boolean", IniSectionExists)
      .Method("procedure DeleteKey(const Section, Ident: String)", IniDeleteKey)
      .Method("function ValueExists(const Section, Ident: String): Boolean", IniValueExists)
      .Method("procedure ReadSection(const Section: String; Strings: TStrings)", IniReadSection)
      .Method("procedure ReadSections(Strings: TStrings)", IniReadSections)
      .Method("procedure ReadSectionValues(const Section: String; Strings: TStrings)",
              IniReadSectionValues)
      .Method("procedure EraseSection(const Section: String)", IniEraseSection)
      .Property("FileName", "String", IniFileName);
}

} // namespace fs_iinirtti
