/*
 * Provides typed INI access. TCustomIniFile builds integer, boolean, float and date values on its
 * ReadString, WriteString and ReadSection, and TIniFile implements these on an in-memory copy of
 * the file's lines. Every TIniFile operation calls Refresh first. Refresh rereads only when the
 * file's stamp of existence, size, nanosecond modification time and inode has changed, or when
 * nothing has been read yet. Every change rewrites the whole file through Save. pending_ marks a
 * change that is not yet written, and it keeps Refresh from discarding that change. Lookups go
 * FindSection, then SectionEnd, then FindKey, and each compares names without regard to case.
 */
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RP_IMPLEMENT_CLASS(TCustomIniFile, TObject) {}

// A missing key reads as empty text, and StrToIntDef then returns the default, as it does for any
// text that is not an integer.
std::int32_t TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident,
                                         std::int32_t defaultValue) {
  return StrToIntDef(ReadString(section, ident, AnsiString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident,
                                  std::int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const AnsiString& section, const AnsiString& ident,
                              bool defaultValue) {
  // Any non-zero integer counts as true. Text such as "yes" is not an integer, so it yields the
  // default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const AnsiString& section, const AnsiString& ident,
                                 double defaultValue) {
  AnsiString text = ReadString(section, ident, AnsiString());
  double value = defaultValue;
  // Both this read and WriteFloat go through the process-wide format settings. With the German
  // defaults, 1.5 is stored as "1,5" and reads back only while the decimal separator is still ",".
  if (text.empty() || !TryStrToFloat(text, value)) return defaultValue;
  return value;
}

void TCustomIniFile::WriteFloat(const AnsiString& section, const AnsiString& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

namespace {
template <class Convert>
TDateTime ReadDateValue(TCustomIniFile& ini, const AnsiString& section, const AnsiString& ident,
                        TDateTime defaultValue, Convert convert) {
  AnsiString text = ini.ReadString(section, ident, AnsiString());
  // An empty or missing value returns the default without trying to convert it. Exceptions other
  // than EConvertError still propagate.
  if (text.empty()) return defaultValue;
  // Only a conversion error falls back to the default, as on the platform.
  try {
    return convert(text);
  } catch (const EConvertError&) {
    return defaultValue;
  }
}
} // namespace

TDateTime TCustomIniFile::ReadDate(const AnsiString& section, const AnsiString& ident,
                                   TDateTime defaultValue) {
  return ReadDateValue(*this, section, ident, defaultValue,
                       [](const AnsiString& text) { return StrToDate(text); });
}

void TCustomIniFile::WriteDate(const AnsiString& section, const AnsiString& ident,
                               TDateTime value) {
  WriteString(section, ident, DateToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(const AnsiString& section, const AnsiString& ident,
                                       TDateTime defaultValue) {
  return ReadDateValue(*this, section, ident, defaultValue,
                       [](const AnsiString& text) { return StrToDateTime(text); });
}

void TCustomIniFile::WriteDateTime(const AnsiString& section, const AnsiString& ident,
                                   TDateTime value) {
  WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TCustomIniFile::ReadTime(const AnsiString& section, const AnsiString& ident,
                                   TDateTime defaultValue) {
  return ReadDateValue(*this, section, ident, defaultValue,
                       [](const AnsiString& text) { return StrToTime(text); });
}

void TCustomIniFile::WriteTime(const AnsiString& section, const AnsiString& ident,
                               TDateTime value) {
  WriteString(section, ident, TimeToStr(value));
}

// Only key lines are counted, so a section that holds just comments or blank lines reports false.
bool TCustomIniFile::SectionExists(const AnsiString& section) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) > -1;
}

// ---- TIniFile ---------------------------------------------------------------------------------

namespace {

bool IsBlank(char c) {
  // Only spaces and tabs are trimmed; other whitespace stays part of names and values.
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// "[name]" (blanks allowed around it and the name): the name.
bool SectionHeader(std::string_view line, std::string_view& name) {
  line = TrimBlanks(line);
  // The name runs up to the first "]", and anything after it is ignored: "[Main] ; note" gives
  // "Main".
  if (line.size() < 2 || line.front() != '[') return false;
  std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimBlanks(line.substr(1, close - 1));
  return true;
}

// "name=value": both trimmed. Comments, headers and lines without "=" hold no key.
bool KeyLine(std::string_view line, std::string_view& name, std::string_view& value) {
  std::string_view trimmed = TrimBlanks(line);
  // A line that starts with ";" is a comment. The split is at the first "=": "a=b=c" gives the
  // name "a" and the value "b=c". A line like "=x" has an empty name, so it holds no key.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
  std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return false;
  name = TrimBlanks(trimmed.substr(0, equals));
  value = TrimBlanks(trimmed.substr(equals + 1));
  return !name.empty();
}

AnsiString Unquoted(std::string_view value) {
  // Quotes are removed only when the same quote character opens and closes the value: 'x' becomes
  // x, while "x' stays as it is. A single quote character alone is kept.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return AnsiString(value);
}

// The file named in the file system's form, as people here write paths.
AnsiString WriteErrorText(const AnsiString& fileName) {
  return FormatErrorText(Utf8ToAnsi("Schreiben in %s nicht möglich"),
                         {Utf8ToAnsi(ToNativePath(fileName))});
}

} // namespace

RP_IMPLEMENT_CLASS(TIniFile, TCustomIniFile) {}

// The name is expanded once here. Every later Refresh and Save use that expanded name.
TIniFile::TIniFile(const AnsiString& fileName) : TCustomIniFile(ExpandFileName(fileName)) {}

TIniFile::~TIniFile() = default;

void TIniFile::Refresh() {
  const std::string native = ToNativePath(FileName());
  Stamp now;
  struct stat st;
  if (::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    now.Exists = true;
    now.Size = st.st_size;
    // Seconds and nanoseconds are joined into one count (2 s and 5 ns give 2000000005), so two
    // writes within the same second still give different stamps.
    now.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    now.Inode = st.st_ino;
  }
  // A change that could not be written stays until it can: rereading would lose it.
  if (pending_ || (read_ && now == stamp_)) return;
  lines_.clear();
  stamp_ = now;
  read_ = true;
  // A missing file leaves lines_ empty with a stamp whose Exists is false. The first write then
  // creates the file.
  if (!now.Exists) return;
  int handle = FileOpen(FileName(), fmOpenRead | fmShareDenyNone);
  if (handle < 0) return; // unreadable reads as empty, as the platform's profile functions do
  AnsiString text;
  char buffer[65536];
  // The file is read in 64 KiB pieces until FileRead returns 0 or less.
  for (std::int64_t n; (n = FileRead(handle, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  FileClose(handle);
  std::size_t start = 0;
  // CR, LF and CRLF all end a line: "a\r\nb\nc" gives "a", "b", "c". A final terminator adds no
  // empty line, so "a\n\n" gives "a" and "".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines_.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines_.push_back(text.substr(start));
}

void TIniFile::Save() {
  // pending_ is set before writing. If the write throws, the flag stays set, so Refresh keeps the
  // unsaved lines and UpdateFile can try again.
  pending_ = true;
  AnsiString text;
  for (const AnsiString& line : lines_) {
    text += line;
    text += "\r\n";
  }
  // A full disk or a crash leaves the previous file; a read-only file stays as it is.
  if (!WriteWholeFile(FileName(), text.data(), text.size()))
    throw EIniFileException(WriteErrorText(FileName()));
  pending_ = false;
  // Clearing read_ makes the next Refresh reread the file it just wrote and record that file's
  // stamp.
  read_ = false; // the next call takes the new stamp
}

// Only the first header with a matching name counts. Keys under a later header of the same name
// are never found.
int TIniFile::FindSection(const AnsiString& section) const {
  std::string_view name;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (SectionHeader(lines_[i], name) && AnsiSameUpperCase(name, section))
      return static_cast<int>(i);
  return -1;
}

// Returns the index of the next header, or lines_.size() when there is none. The section's lines
// lie strictly between header and that index.
int TIniFile::SectionEnd(int header) const {
  std::string_view name;
  std::size_t i = static_cast<std::size_t>(header) + 1;
  while (i < lines_.size() && !SectionHeader(lines_[i], name))
    ++i;
  return static_cast<int>(i);
}

int TIniFile::FindKey(int header, const AnsiString& ident) const {
  std::string_view name, value;
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i)
    if (KeyLine(lines_[i], name, value) && AnsiSameUpperCase(name, ident)) return i;
  return -1;
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& defaultValue) {
  Refresh();
  const int header = FindSection(section);
  const int line = header < 0 ? -1 : FindKey(header, ident);
  if (line < 0) return defaultValue;
  std::string_view name, value;
  // FindKey already matched this line, so parsing it again here cannot fail.
  KeyLine(lines_[line], name, value);
  return Unquoted(value);
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                           const AnsiString& value) {
  Refresh();
  int header = FindSection(section);
  if (header < 0) {
    // A blank line goes before a new section unless the file is empty or already ends with a blank
    // line.
    if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + section + "]");
    header = static_cast<int>(lines_.size()) - 1;
  }
  const int line = FindKey(header, ident);
  if (line >= 0) {
    std::string_view name, old;
    KeyLine(lines_[line], name, old);
    // The line is rebuilt from the trimmed name, keeping the file's spelling of it: "  Key = old"
    // becomes "Key=new".
    lines_[line] = AnsiString(name) + "=" + value;
  } else {
    // After the section's last line that is not blank, so blank lines keep separating sections.
    int at = SectionEnd(header);
    // For "[A]", "x=1", "", "[B]", SectionEnd gives 3 and the walk back gives 2. The new key lands
    // before the blank line, which still separates the sections.
    while (at > header + 1 && TrimBlanks(lines_[at - 1]).empty())
      --at;
    lines_.insert(lines_.begin() + at, ident + "=" + value);
  }
  // Each WriteString writes the whole file at once, so many writes in a row each pay for a full
  // rewrite.
  Save();
}

void TIniFile::ListSection(const AnsiString& section, TStrings& strings, bool withValues) {
  strings.BeginUpdate();
  strings.Clear();
  Refresh();
  const int header = FindSection(section);
  if (header >= 0) {
    std::string_view name, value;
    const int end = SectionEnd(header);
    // Keys come in file order, and a name that repeats within the section is listed once for each
    // line.
    for (int i = header + 1; i < end; ++i)
      if (KeyLine(lines_[i], name, value))
        strings.Add(withValues ? AnsiString(name) + "=" + Unquoted(value) : AnsiString(name));
  }
  strings.EndUpdate();
}

void TIniFile::ReadSection(const AnsiString& section, TStrings& strings) {
  ListSection(section, strings, false);
}

void TIniFile::ReadSections(TStrings& strings) {
  strings.BeginUpdate();
  strings.Clear();
  Refresh();
  std::string_view name;
  for (const AnsiString& line : lines_)
    if (SectionHeader(line, name)) strings.Add(AnsiString(name));
  strings.EndUpdate();
}

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings& strings) {
  ListSection(section, strings, true);
}

void TIniFile::EraseSection(const AnsiString& section) {
  Refresh();
  const int header = FindSection(section);
  if (header < 0) return;
  // The erased range runs up to the next header, so comments and blank lines at the end of the
  // section go with it.
  lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
  Save();
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  Refresh();
  const int header = FindSection(section);
  const int line = header < 0 ? -1 : FindKey(header, ident);
  // A missing section or key changes nothing and writes nothing.
  if (line < 0) return;
  lines_.erase(lines_.begin() + line);
  Save();
}

void TIniFile::UpdateFile() {
  // Each change is already saved, so this only retries a save that failed earlier.
  if (pending_) Save();
}
