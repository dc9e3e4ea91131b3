#include "common/FastIniFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/TickClock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

RP_IMPLEMENT_CLASS(TFastIniFile, TCustomIniFile) {}

// ---- TFileStreamEx ------------------------------------------------------------------------------

namespace {

unsigned retryTime = 10000;

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

AnsiString TrimBlanks(std::string_view s) {
  size_t first = 0;
  size_t last = s.size();
  while (first < last && IsBlank(s[first]))
    ++first;
  while (last > first && IsBlank(s[last - 1]))
    --last;
  return AnsiString(s.substr(first, last - first));
}

// The first ";" outside double quotes (each double quote toggles), or npos.
size_t UnquotedSemicolon(const AnsiString& value) {
  bool quoted = false;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"')
      quoted = !quoted;
    else if (value[i] == ';' && !quoted)
      return i;
  }
  return AnsiString::npos;
}

int OpenRetrying(const AnsiString& fileName, std::uint16_t mode) {
  const bool create = (mode & 0xFF00) == 0xFF00;
  const std::uint32_t start = ClockTickCount();
  for (;;) {
    int handle = create ? FileCreate(fileName, mode & 0x00F0) : FileOpen(fileName, mode);
    if (handle >= 0) return handle;
    const int error = GetLastOSError();
    // Only a file that someone else holds can become free by waiting; a missing folder or a
    // refused permission will not, so waiting ten seconds for it only froze the host.
    if (!IsFileLockError(error) ||
        static_cast<std::uint32_t>(ClockTickCount() - start) > retryTime) {
      SetLastOSError(error);
      if (create) throw EFCreateError(FormatErrorText(SFCreateError(), {fileName}));
      throw EFOpenError(FormatErrorText(SFOpenError(), {fileName}));
    }
    ClockSleep(10);
  }
}

// Files this process holds through a TFastIniFile, by device and inode. A second object of the
// same process on the same file reads it without the lock: all callers run on one thread, so
// waiting for the first object would only wait for ourselves.
std::mutex heldMutex;
std::map<std::pair<std::uint64_t, std::uint64_t>, int> heldFiles;

bool HeldInProcess(std::uint64_t device, std::uint64_t inode) {
  std::lock_guard<std::mutex> lock(heldMutex);
  return heldFiles.count({device, inode}) != 0;
}

// What tells an unchanged file: every write replaces the file (a new inode) or changes its
// times.
struct FileStamp {
  std::uint64_t Device = 0, Inode = 0;
  std::int64_t Size = 0, ModifiedNs = 0, ChangedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

bool StampOf(int handle, FileStamp& stamp) {
  struct stat st;
  if (fstat(handle, &st) != 0) return false;
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  stamp.Size = st.st_size;
  stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.ChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

constexpr std::int64_t kRestedNs = 2000000000;

// The last store read (one file), kept by an object that only carries it.
std::mutex cachedMutex;
std::unique_ptr<TFastIniFile> cachedStore;
FileStamp cachedStamp;

AnsiString ReadWholeFile(int handle) {
  AnsiString text;
  // Sized once: growing by doubling held up to twice the file while it read.
  struct stat st;
  if (fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    std::int64_t n = FileRead(handle, buffer, sizeof buffer);
    if (n < 0) throw EReadError(SReadError());
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

bool WriteAll(int handle, const AnsiString& text) {
  return FileWrite(handle, text.data(), static_cast<std::int64_t>(text.size())) ==
         static_cast<std::int64_t>(text.size());
}

std::string NativeFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

unsigned FileStreamExRetryTime() {
  return retryTime;
}
void SetFileStreamExRetryTime(unsigned milliseconds) {
  retryTime = milliseconds;
}

TFileStreamEx::TFileStreamEx(const AnsiString& fileName, std::uint16_t mode)
    : THandleStream(OpenRetrying(fileName, mode)), fileName_(fileName) {}

TFileStreamEx::~TFileStreamEx() {
  if (handle_ >= 0) FileClose(handle_);
}

// ---- names -----------------------------------------------------------------------------------

std::uint32_t IniNameHash(std::string_view name) {
  const unsigned char* upper = AnsiUpperTable();
  std::uint32_t hash = 0;
  for (char c : name)
    hash = ((hash << 2) | (hash >> 30)) ^ upper[static_cast<unsigned char>(c)];
  return hash;
}

bool SameIniName(std::string_view a, std::string_view b) {
  return AnsiSameUpperCase(a, b);
}

// ---- the line store --------------------------------------------------------------------------

TFastIniFile::TFastIniFile(const AnsiString& fileName) : TCustomIniFile(fileName) {}

TFastIniFile::~TFastIniFile() {
  try {
    Flush();
  } catch (...) {
    // A destructor cannot pass the failure on; the previous file is still intact.
  }
  Clear();
}

void TFastIniFile::ResetStore() {
  lines_.clear();
  lines_.shrink_to_fit();
  owned_.clear();
  owned_.shrink_to_fit();
  text_.clear();
  text_.shrink_to_fit();
  for (auto& bucket : buckets_) {
    // Unlink iteratively: a long chain must not recurse through the destructors.
    while (bucket)
      bucket = std::move(bucket->Next);
  }
  cache_ = nullptr;
  keyIndexOn_ = false;
  blankLines_ = comments_ = otherLines_ = sections_ = 0;
}

void TFastIniFile::Clear() {
  ReleaseLock();
  ResetStore();
  loaded_ = false;
  modified_ = false;
}

void TFastIniFile::Grow() {
  const size_t capacity = lines_.capacity();
  if (lines_.size() < capacity) return;
  size_t grown = capacity <= 256    ? capacity + 128
                 : capacity <= 1024 ? capacity + 512
                                    : capacity + capacity / 4;
  lines_.reserve(grown);
}

// Leading blanks are not skipped here: an indented header or comment is an ordinary line.
void TFastIniFile::Classify(Rec& rec, std::string_view text) {
  if (text.empty()) {
    rec.Kind = ilBlank;
    ++blankLines_;
  } else if (text[0] == ';') {
    rec.Kind = ilComment;
    ++comments_;
  } else if (text[0] == '[' && text.back() == ']' && text.size() >= 2) {
    rec.Kind = ilSection;
    ++sections_;
    AddSection(AnsiString(text.substr(1, text.size() - 2)))->FirstLine =
        static_cast<int>(lines_.size()) + 1;
  } else {
    rec.Kind = ilUnparsed;
    ++otherLines_;
  }
}

void TFastIniFile::AddReadLine(std::uint64_t start, std::uint32_t length) {
  Grow();
  Rec rec;
  rec.Start = start;
  rec.Length = length;
  Classify(rec, std::string_view(text_).substr(start, length));
  lines_.push_back(rec);
}

void TFastIniFile::AddLine(AnsiString text) {
  Grow();
  Rec rec;
  Classify(rec, text);
  auto line = std::make_unique<TIniLine>();
  line->Kind = rec.Kind;
  line->Text = std::move(text);
  rec.Owned = true;
  rec.Start = owned_.size();
  owned_.push_back(std::move(line));
  lines_.push_back(rec);
}

void TFastIniFile::InsertLine(int index, std::unique_ptr<TIniLine> line) {
  Grow();
  Rec rec;
  rec.Kind = line->Kind;
  rec.Hash = line->Hash;
  rec.Owned = true;
  rec.Start = owned_.size();
  owned_.push_back(std::move(line));
  lines_.insert(lines_.begin() + index, rec);
  ShiftSections(index, 1);
  ShiftIndexes(index, 1);
}

void TFastIniFile::DeleteLines(int first, int count) {
  for (int i = first; i < first + count; ++i)
    if (lines_[i].Owned) owned_[lines_[i].Start].reset();
  lines_.erase(lines_.begin() + first, lines_.begin() + first + count);
  ShiftSections(first + count - 1, -count);
  ShiftIndexes(first + count, -count);
}

void TFastIniFile::ShiftSections(int fromLine, int delta) {
  for (auto& bucket : buckets_)
    for (Section* s = bucket.get(); s; s = s->Next.get())
      if (s->FirstLine > fromLine) s->FirstLine += delta;
}

// Key indexes name lines by their index: the lines from fromLine on moved by delta.
void TFastIniFile::ShiftIndexes(int fromLine, int delta) {
  if (!keyIndexOn_) return;
  for (auto& bucket : buckets_)
    for (Section* s = bucket.get(); s; s = s->Next.get())
      if (s->Index)
        for (auto& slot : s->Index->Slots)
          for (int& line : slot)
            if (line >= fromLine) line += delta;
}

std::string_view TFastIniFile::RawText(const Rec& rec) const {
  if (rec.Owned) return owned_[rec.Start]->Text;
  return std::string_view(text_).substr(rec.Start, rec.Length);
}

namespace {
// A key line as read: the name up to the first "=" (leading and trailing blanks dropped) and the
// value after it (blanks around it dropped).
void SplitKeyLine(std::string_view text, std::string_view& name, std::string_view& value) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start]))
    ++start;
  std::string_view rest = text.substr(start);
  const size_t equals = rest.find('=');
  name = rest.substr(0, equals);
  while (!name.empty() && IsBlank(name.back()))
    name.remove_suffix(1);
  value = equals == std::string_view::npos ? std::string_view() : rest.substr(equals + 1);
  while (!value.empty() && IsBlank(value.front()))
    value.remove_prefix(1);
  while (!value.empty() && IsBlank(value.back()))
    value.remove_suffix(1);
}
} // namespace

std::string_view TFastIniFile::KeyName(const Rec& rec) const {
  if (rec.Owned) return owned_[rec.Start]->Text;
  std::string_view name, value;
  SplitKeyLine(RawText(rec), name, value);
  return name;
}

std::string_view TFastIniFile::KeyValue(const Rec& rec) const {
  if (rec.Owned) return owned_[rec.Start]->Value;
  std::string_view name, value;
  SplitKeyLine(RawText(rec), name, value);
  return value;
}

// The line's own record, made from the text as read when it has none yet.
TIniLine& TFastIniFile::Own(int index) const {
  Rec& rec = lines_[index];
  if (rec.Owned) return *owned_[rec.Start];
  auto line = std::make_unique<TIniLine>();
  line->Kind = rec.Kind;
  line->Hash = rec.Hash;
  if (rec.Kind == ilKey) {
    line->Text = AnsiString(KeyName(rec));
    line->Value = AnsiString(KeyValue(rec));
  } else {
    line->Text = AnsiString(RawText(rec));
  }
  rec.Owned = true;
  rec.Start = owned_.size();
  owned_.push_back(std::move(line));
  return *owned_.back();
}

const TIniLine& TFastIniFile::Line(int index) const {
  if (index < 0 || index >= static_cast<int>(lines_.size()))
    throw EListError(FormatErrorText(SListIndexError(), {index}));
  return Own(index);
}

void TFastIniFile::ParseLine(Rec& rec) {
  if (rec.Kind != ilUnparsed) return;
  const std::string_view text = RawText(rec);
  if (text.find('=') != std::string_view::npos) {
    std::string_view name, value;
    SplitKeyLine(text, name, value);
    rec.Kind = ilKey;
    rec.Hash = IniNameHash(name);
    if (rec.Owned) {
      // A record made of an unparsed line follows it.
      TIniLine& line = *owned_[rec.Start];
      AnsiString keyName(name);
      line.Value = AnsiString(value);
      line.Text = std::move(keyName);
      line.Kind = ilKey;
      line.Hash = rec.Hash;
    }
  } else {
    // The text stays as read: without its leading blanks an indented "[x]" would be written
    // back as a section header, and the keys below it would move into that section.
    rec.Kind = ilText;
    if (rec.Owned) owned_[rec.Start]->Kind = ilText;
  }
}

TFastIniFile::Section* TFastIniFile::FindSection(const AnsiString& name) {
  if (cache_ && SameIniName(cache_->Name, name)) return cache_;
  const std::uint32_t hash = IniNameHash(name);
  for (Section* s = buckets_[hash & 0xFF].get(); s; s = s->Next.get()) {
    if (s->Hash == hash && SameIniName(s->Name, name)) {
      cache_ = s;
      return s;
    }
  }
  return nullptr;
}

TFastIniFile::Section* TFastIniFile::AddSection(const AnsiString& name) {
  auto entry = std::make_unique<Section>();
  entry->Name = name;
  entry->Hash = IniNameHash(name);
  auto& bucket = buckets_[entry->Hash & 0xFF];
  entry->Next = std::move(bucket);
  bucket = std::move(entry);
  return bucket.get();
}

int TFastIniFile::SectionEnd(const Section& section) const {
  int i = section.FirstLine;
  const int count = static_cast<int>(lines_.size());
  while (i < count && lines_[i].Kind != ilSection)
    ++i;
  return i;
}

void TFastIniFile::BuildKeyIndex(Section& section) {
  section.Index = std::make_unique<KeyIndex>();
  const int end = SectionEnd(section);
  for (int i = section.FirstLine; i < end; ++i) {
    Rec& line = lines_[i];
    ParseLine(line);
    if (line.Kind == ilKey) section.Index->Slots[line.Hash & 0xFF].push_back(i);
  }
}

int TFastIniFile::FindKey(Section& section, const AnsiString& key) {
  const std::uint32_t hash = IniNameHash(key);
  if (keyIndexOn_) {
    if (!section.Index) BuildKeyIndex(section);
    const auto& slot = section.Index->Slots[hash & 0xFF];
    for (auto it = slot.rbegin(); it != slot.rend(); ++it)
      if (lines_[*it].Hash == hash && SameIniName(KeyName(lines_[*it]), key)) return *it;
    return -1;
  }
  const int count = static_cast<int>(lines_.size());
  for (int i = section.FirstLine; i < count; ++i) {
    Rec& line = lines_[i];
    if (line.Kind == ilSection) break;
    ParseLine(line);
    if (line.Kind == ilKey && line.Hash == hash && SameIniName(KeyName(line), key)) return i;
  }
  return -1;
}

AnsiString TFastIniFile::ValueAsRead(std::string_view value) const {
  AnsiString result(value);
  if (stripComments_) {
    size_t semicolon = UnquotedSemicolon(result);
    if (semicolon != AnsiString::npos)
      result = TrimBlanks(std::string_view(result).substr(0, semicolon));
  }
  if (removeQuotes_ && result.size() >= 2 && (result[0] == '"' || result[0] == '\'') &&
      result.back() == result[0])
    result = result.substr(1, result.size() - 2);
  return result;
}

// ---- reading and writing the file ------------------------------------------------------------

namespace {

// Opens the file for holding it exclusively: read-write when allowed, else read-only (a file
// that may not be written is still held against other writers).
std::unique_ptr<TFileStreamEx> OpenHeld(const AnsiString& fileName) {
  try {
    return std::make_unique<TFileStreamEx>(fileName, fmOpenReadWrite | fmShareExclusive);
  } catch (const EFOpenError&) {
    const int error = GetLastOSError();
    if (error != EACCES && error != EPERM && error != EROFS) throw;
  }
  return std::make_unique<TFileStreamEx>(fileName, fmOpenRead | fmShareExclusive);
}

// Opens the file for holding it, creating it empty when it does not exist, so that even the first
// writer of a new file holds its name. created tells whether this call made the file. nullptr when
// there is no file and none can be made (a missing folder, one that takes no new files): then
// there is nothing to hold, and a write reports its own error.
std::unique_ptr<TFileStreamEx> OpenOrCreateHeld(const AnsiString& fileName, bool& created) {
  created = false;
  const std::string native = ToNativePath(fileName);
  // Bounded: a name that keeps vanishing and reappearing (a dangling link) is not held.
  for (int attempt = 0; attempt < 100; ++attempt) {
    try {
      return OpenHeld(fileName);
    } catch (const EFOpenError&) {
      if (GetLastOSError() != ENOENT) throw;
    }
    const int handle = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0) {
      close(handle);
      created = true;
    } else if (errno != EEXIST) {
      return nullptr;
    }
  }
  return nullptr;
}

} // namespace

void TFastIniFile::ReleaseLock() {
  if (!lock_) return;
  if (loaded_ && !modified_ && !wroteFile_) StashStore();
  wroteFile_ = false;
  {
    std::lock_guard<std::mutex> guard(heldMutex);
    auto it = heldFiles.find({lockedDevice_, lockedInode_});
    if (it != heldFiles.end() && --it->second <= 0) heldFiles.erase(it);
  }
  // A file made only to be held goes again when nothing was written to it (it is still the
  // file of that name, and empty).
  if (lockCreatedFile_) {
    lockCreatedFile_ = false;
    const std::string native = ToNativePath(FileName());
    struct stat byName;
    struct stat byHandle;
    if (stat(native.c_str(), &byName) == 0 && fstat(lock_->Handle(), &byHandle) == 0 &&
        byName.st_ino == byHandle.st_ino && byName.st_dev == byHandle.st_dev &&
        byHandle.st_size == 0)
      unlink(native.c_str());
  }
  lock_.reset();
}

void TFastIniFile::Load() {
  Clear();
  if (FileName().empty()) {
    loaded_ = true;
    return;
  }
  AnsiString text;
  const std::string native = ToNativePath(FileName());
  struct stat byName;
  const bool present = stat(native.c_str(), &byName) == 0;
  // A pipe or a device of that name would block the read for good; a folder is no file either.
  if (present && !S_ISREG(byName.st_mode)) {
    loaded_ = true;
    return;
  }
  if (present && HeldInProcess(byName.st_dev, byName.st_ino)) {
    // Another object of this process holds the file; its share lock refuses every open through
    // the runtime layer, so read it natively, as it is.
    int handle = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) throw EFOpenError(FormatErrorText(SFOpenError(), {FileName()}));
    try {
      text = ReadWholeFile(handle);
    } catch (...) {
      FileClose(handle);
      throw;
    }
    FileClose(handle);
  } else {
    // Hold the file's name from here to the flush, also when there is no file yet: two writers
    // that both started on a missing file each wrote only their own keys. When another process
    // replaced (or removed) the file while we waited, the handle belongs to the old file: take
    // the new one instead.
    for (int attempt = 0;; ++attempt) {
      bool created = false;
      auto held = OpenOrCreateHeld(FileName(), created);
      if (!held) {
        loaded_ = true;
        return;
      }
      struct stat byHandle;
      if (fstat(held->Handle(), &byHandle) != 0) RaiseLastOSError();
      if (stat(native.c_str(), &byName) == 0 && byName.st_ino == byHandle.st_ino &&
          byName.st_dev == byHandle.st_dev) {
        lock_ = std::move(held);
        lockedDevice_ = byHandle.st_dev;
        lockedInode_ = byHandle.st_ino;
        lockCreatedFile_ = created && byHandle.st_size == 0;
        break;
      }
      if (attempt > 100) throw EFOpenError(FormatErrorText(SFOpenError(), {FileName()}));
    }
    {
      std::lock_guard<std::mutex> guard(heldMutex);
      ++heldFiles[{lockedDevice_, lockedInode_}];
    }
    if (TakeCachedStore()) {
      loaded_ = true;
      return;
    }
    text = ReadWholeFile(lock_->Handle());
  }

  // A NUL ends the text, as for the platform's null-terminated text.
  size_t end = text.find('\0');
  if (end != AnsiString::npos) text.resize(end);
  text_ = std::move(text);
  const std::string_view all = text_;
  // The records are reserved for the lines there are: a reserve that grows and then shrinks
  // to the count held the record array nearly three times over on the way.
  size_t lineCount = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\n' || (all[i] == '\r' && (i + 1 == all.size() || all[i + 1] != '\n')))
      ++lineCount;
  lines_.reserve(lineCount + 1);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t stop = all.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) stop = all.size();
    // A line beyond what a record counts is cut there (no settings file has one).
    AddReadLine(pos, static_cast<std::uint32_t>(std::min<size_t>(stop - pos, UINT32_MAX)));
    if (stop == all.size()) break;
    pos = stop + 1;
    if (all[stop] == '\r' && pos < all.size() && all[pos] == '\n') ++pos;
  }
  lines_.shrink_to_fit();
  if (sections_ > 0 && otherLines_ / sections_ >= 250) keyIndexOn_ = true;
  loaded_ = true;
}

void TFastIniFile::Flush() {
  if (!modified_) {
    ReleaseLock();
    return;
  }
  size_t size = 0;
  for (const Rec& line : lines_)
    size += (line.Owned ? owned_[line.Start]->Text.size() + owned_[line.Start]->Value.size()
                        : line.Length) +
            4;
  AnsiString text;
  text.reserve(size);
  for (const Rec& line : lines_) {
    if (line.Kind != ilKey) {
      text += RawText(line);
      text += "\r\n";
      continue;
    }
    const std::string_view name = KeyName(line);
    // A key named like a comment or a section header (";x", "[x") is written indented, which
    // the reader skips; at the start of the line it would be read back as one and lost.
    if (!name.empty() && (name[0] == ';' || name[0] == '[')) text += ' ';
    text += name;
    text += '=';
    text += KeyValue(line);
    text += "\r\n";
  }
  WriteText(text);
  wroteFile_ = true;
  modified_ = false;
  ReleaseLock();
}

void TFastIniFile::SwapStore(TFastIniFile& other) noexcept {
  lines_.swap(other.lines_);
  owned_.swap(other.owned_);
  text_.swap(other.text_);
  buckets_.swap(other.buckets_);
  std::swap(cache_, other.cache_);
  std::swap(keyIndexOn_, other.keyIndexOn_);
  std::swap(blankLines_, other.blankLines_);
  std::swap(comments_, other.comments_);
  std::swap(otherLines_, other.otherLines_);
  std::swap(sections_, other.sections_);
}

// Takes over the kept store when it was read from the file now held, unchanged since.
bool TFastIniFile::TakeCachedStore() {
  FileStamp now;
  if (!StampOf(lock_->Handle(), now)) return false;
  std::lock_guard<std::mutex> guard(cachedMutex);
  if (!cachedStore || !(cachedStamp == now)) return false;
  SwapStore(*cachedStore);
  cachedStore.reset();
  return true;
}

// Hands the store, read from the file still held, to the cache; the object reads again (from
// the cache, while the file stays unchanged) when it is used once more.
void TFastIniFile::StashStore() {
  FileStamp now;
  if (!StampOf(lock_->Handle(), now)) return;
  // A file changed within the last moments could change again within the same tick of the file
  // system's clock, in place and to the same size, and still show these times: only a store of
  // a file that has rested is kept.
  if (ClockRealTimeNs() - std::max(now.ModifiedNs, now.ChangedNs) < kRestedNs) return;
  auto keeper = std::make_unique<TFastIniFile>(AnsiString());
  SwapStore(*keeper);
  keeper->loaded_ = true;
  loaded_ = false;
  std::unique_ptr<TFastIniFile> previous;
  {
    std::lock_guard<std::mutex> guard(cachedMutex);
    previous = std::move(cachedStore);
    cachedStore = std::move(keeper);
    cachedStamp = now;
  }
}

// The new text goes to a temporary file beside the old one, which it then replaces in one
// rename: the old file stays complete until the new one is complete on the disk. (Writing in
// place, as the engine once did, lost every setting on a full disk or a crash mid-write.)
void TFastIniFile::WriteText(const AnsiString& text) {
  std::string target = ToNativePath(FileName());
  char resolved[PATH_MAX];
  // Replace the file a symbolic link points to, not the link.
  if (realpath(target.c_str(), resolved)) target = resolved;

  struct stat old {};
  const bool exists = stat(target.c_str(), &old) == 0;
  // Serialise with other processes when this object does not hold the file yet.
  std::unique_ptr<TFileStreamEx> guard;
  if (!lock_ && exists && !HeldInProcess(old.st_dev, old.st_ino))
    guard = OpenHeld(FromNativePath(target));

  const std::string folder = NativeFolderOf(target);
  const AnsiString baseName = ExtractFileName(FromNativePath(target));
  AnsiString tempName;
  int handle = -1;
  try {
    handle =
        CreateTempFileHandle(tempName, FromNativePath(folder) + "\\", "." + baseName + "~", ".tmp");
  } catch (const EFCreateError&) {
    // A folder that takes no new files (read-only, out of inodes) leaves no safe way to write:
    // rewriting the file in place lost every key after the point where the disk gave out. The
    // old file stays as it is and the caller learns that the change was not stored.
    throw EFCreateError(FormatErrorText(SFCreateError(), {FileName()}));
  }

  const std::string tempNative = ToNativePath(tempName);
  auto discard = [&] {
    FileClose(handle);
    unlink(tempNative.c_str());
  };
  // New files get the permissions a plain create would give; a replaced file keeps its own.
  mode_t mode = exists ? (old.st_mode & 07777) : 0666;
  if (!exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  if (!WriteAll(handle, text) || fchmod(handle, mode) != 0 || !FileFlush(handle)) {
    discard();
    throw EWriteError(SWriteError());
  }
  FileClose(handle);
  if (rename(tempNative.c_str(), target.c_str()) != 0) {
    unlink(tempNative.c_str());
    throw EFCreateError(FormatErrorText(SFCreateError(), {FileName()}));
  }
  // Make the rename itself durable.
  int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
}

// ---- the INI interface -------------------------------------------------------------------------

AnsiString TFastIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                    const AnsiString& defaultValue) {
  EnsureLoaded();
  Section* s = FindSection(section);
  if (!s) return defaultValue;
  const int key = FindKey(*s, ident);
  if (key < 0) return defaultValue;
  return ValueAsRead(KeyValue(lines_[key]));
}

void TFastIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                               const AnsiString& value) {
  EnsureLoaded();
  if (ident.empty()) {
    if (!value.empty()) return;
    if (!section.empty())
      EraseSection(section);
    else
      Flush();
    return;
  }
  Section* s = FindSection(section);
  if (!s) {
    if (!lines_.empty() && lines_.back().Kind != ilBlank) AddLine(AnsiString());
    AddLine("[" + section + "]");
    s = FindSection(section);
    modified_ = true;
  }
  int index = FindKey(*s, ident);
  if (index < 0) {
    // After the section's last key or text line, before its trailing comments and blank lines.
    int at = s->FirstLine;
    const int end = SectionEnd(*s);
    for (int i = s->FirstLine; i < end; ++i) {
      TIniLineKind kind = lines_[i].Kind;
      if (kind == ilKey || kind == ilText || kind == ilUnparsed) at = i + 1;
    }
    auto line = std::make_unique<TIniLine>();
    line->Kind = ilKey;
    line->Text = TrimBlanks(ident);
    line->Hash = IniNameHash(line->Text);
    const std::uint32_t hash = line->Hash;
    InsertLine(at, std::move(line));
    if (keyIndexOn_ && s->Index) s->Index->Slots[hash & 0xFF].push_back(at);
    index = at;
    modified_ = true;
  }

  // A line as read gets a record of its own only when its value changes.
  const std::string_view current = KeyValue(lines_[index]);
  AnsiString oldValue(current);
  AnsiString comment;
  size_t commentAt = AnsiString::npos;
  if (stripComments_) {
    commentAt = UnquotedSemicolon(oldValue);
    if (commentAt != AnsiString::npos) {
      comment = oldValue.substr(commentAt, 255);
      oldValue = TrimBlanks(std::string_view(oldValue).substr(0, commentAt));
    }
  }
  if (oldValue == value) return;
  TIniLine* key = &Own(index);
  if (commentAt == AnsiString::npos)
    key->Value = value;
  else if (value.size() + 1 < commentAt + 1)
    key->Value = value + AnsiString(commentAt - value.size(), ' ') + comment; // keeps the column
  else
    key->Value = value + " " + comment;
  modified_ = true;
}

bool TFastIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
  EnsureLoaded();
  Section* s = FindSection(section);
  return s && FindKey(*s, ident) >= 0;
}

void TFastIniFile::ListSectionKeys(const AnsiString& section, TStrings& strings, bool withValues) {
  EnsureLoaded();
  strings.Clear();
  Section* s = FindSection(section);
  if (!s) return;
  const int end = SectionEnd(*s);
  for (int i = s->FirstLine; i < end; ++i) {
    ParseLine(lines_[i]);
    if (lines_[i].Kind != ilKey) continue;
    AnsiString name(KeyName(lines_[i]));
    strings.Add(withValues ? name + "=" + ValueAsRead(KeyValue(lines_[i])) : name);
  }
}

void TFastIniFile::ReadSection(const AnsiString& section, TStrings& strings) {
  ListSectionKeys(section, strings, false);
}

void TFastIniFile::ReadSections(TStrings& strings) {
  EnsureLoaded();
  strings.Clear();
  for (const Rec& line : lines_)
    if (line.Kind == ilSection) {
      const std::string_view text = RawText(line);
      strings.Add(AnsiString(text.substr(1, text.size() - 2)));
    }
}

void TFastIniFile::ReadSectionValues(const AnsiString& section, TStrings& strings) {
  ListSectionKeys(section, strings, true);
}

void TFastIniFile::EraseSection(const AnsiString& section) {
  EnsureLoaded();
  Section* s = FindSection(section);
  if (!s) return;
  const int header = s->FirstLine - 1;
  // Up to the last key, text or blank line; a comment at the end of the section and what
  // follows it belong to the next section and stay.
  int last = header;
  bool commentSeen = false;
  const int end = SectionEnd(*s);
  for (int i = s->FirstLine; i < end; ++i) {
    TIniLineKind kind = lines_[i].Kind;
    if (kind == ilKey || kind == ilText || kind == ilUnparsed) {
      last = i;
      commentSeen = false;
    } else if (kind == ilBlank && !commentSeen) {
      last = i;
    } else if (kind == ilComment) {
      commentSeen = true;
    }
  }
  // Forget the section before the lines go, so the shift below does not touch it.
  if (cache_ == s) cache_ = nullptr;
  auto* link = &buckets_[s->Hash & 0xFF];
  while (link->get() != s)
    link = &(*link)->Next;
  *link = std::move(s->Next);
  --sections_;
  DeleteLines(header, last - header + 1);
  modified_ = true;
}

void TFastIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  EnsureLoaded();
  Section* s = FindSection(section);
  if (!s) return;
  const int key = FindKey(*s, ident);
  if (key < 0) return;
  DeleteLines(key, 1);
  if (keyIndexOn_) s->Index.reset();
  modified_ = true;
}

int TFastIniFile::CompareLists(TStrings& listA, TStrings& listB) {
  if (listA.Count() > listB.Count()) return 1;
  if (listA.Count() < listB.Count()) return -1;
  for (int i = 0; i < listA.Count(); ++i) {
    int result = CompareStr(listA[i], listB[i]);
    if (result != 0) return result;
  }
  return 0;
}
