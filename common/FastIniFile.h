#pragma once
// The library's INI file class. The whole file is held as an array of line records (over the
// file's text as read, so the store costs little more than the file); sections
// are found through a 256-bucket hash table with a one-entry cache; lines are parsed only when a
// lookup passes them; a file with 250 or more unparsed lines per section switches on a hashed
// key index per section. The file is read on first access and written back only when something
// changed; inline comments keep their column when a value changes.
//
// Writing is crash-safe: the new text goes to a temporary file in the same folder, which then
// replaces the old file in one rename, so a full disk or a crash leaves the previous file; a
// folder that takes no new file fails the write (EFCreateError) and leaves the file as it was.
// From the first read until the flush the object holds the file exclusively (a missing file is
// created empty for that, and removed again when nothing is written), so two processes that
// update the same file do not lose each other's changes. A name that is no plain file (a pipe,
// a device) reads as a missing file.
//
// The store of the last file read stays in memory after its object goes, with the file's
// identity, size and times: the next object on the unchanged file takes it over instead of
// reading and parsing the file again (the settings store opens the file for every single value).
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// How long TFileStreamEx keeps retrying a file that another process holds (milliseconds;
// 10,000 by default). Tests shorten it.
unsigned FileStreamExRetryTime();
void SetFileStreamExRetryTime(unsigned milliseconds);

// A file stream that waits for a file held by another process: the open (or create) is retried
// every 10 ms until it succeeds or FileStreamExRetryTime() has passed. Only errors that can pass
// (a sharing or lock conflict) are retried; any other failure raises at once. Raises
// EFCreateError "Datei %s kann nicht erstellt werden" (fmCreate) or EFOpenError
// "Datei %s kann nicht geöffnet werden".
class TFileStreamEx : public THandleStream {
public:
  TFileStreamEx(const AnsiString& fileName, std::uint16_t mode);
  ~TFileStreamEx() override;
  const AnsiString& FileName() const { return fileName_; }

private:
  AnsiString fileName_;
};

// Line kinds of the line store.
enum TIniLineKind : std::uint8_t {
  ilKey = 0,      // parsed key line: Text is the name, Value the value
  ilText = 1,     // parsed line without "=" (kept as read)
  ilUnparsed = 2, // not looked at yet
  ilSection = 3,  // "[name]"
  ilComment = 4,  // first character ";"
  ilBlank = 5,
};

struct TIniLine {
  TIniLineKind Kind = ilUnparsed;
  std::uint32_t Hash = 0;
  AnsiString Text;
  AnsiString Value;
};

// The hash of a section or key name: rotate left by 2, XOR the 1252 upper-case byte.
std::uint32_t IniNameHash(std::string_view name);
// Names compare equal when their 1252 upper-case forms are equal.
bool SameIniName(std::string_view a, std::string_view b);

class TFastIniFile : public TCustomIniFile {
  RP_DECLARE_CLASS(TFastIniFile)
public:
  explicit TFastIniFile(const AnsiString& fileName);
  // Flushes. A failure of that flush cannot leave a C++ destructor (the object root's is
  // non-throwing); callers that must know call UpdateFile first, as every caller here does.
  ~TFastIniFile() override;

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& defaultValue) override;
  void WriteString(const AnsiString& section, const AnsiString& ident,
                   const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const AnsiString& section, TStrings& strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  void UpdateFile() override { Flush(); }
  // A direct lookup of the key (no section listing).
  bool ValueExists(const AnsiString& section, const AnsiString& ident) override;

  virtual void Clear();
  virtual int CompareLists(TStrings& listA, TStrings& listB);
  virtual void Flush();
  virtual void Load();

  // Inline ";" comments are cut off values when reading (on by default).
  bool StripComments() const { return stripComments_; }
  void SetStripComments(bool value) { stripComments_ = value; }
  // Values enclosed in matching double or single quotes lose them when reading (off by default).
  bool RemoveQuotes() const { return removeQuotes_; }
  void SetRemoveQuotes(bool value) { removeQuotes_ = value; }

  bool Loaded() const { return loaded_; }
  bool Modified() const { return modified_; }
  bool KeyIndexOn() const { return keyIndexOn_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // The line record at index; EListError "Der Index der Liste überschreitet das Maximum (%d)"
  // outside the array.
  const TIniLine& Line(int index) const;

private:
  // One line of the store, 24 bytes: a line as read stays in the file's text (text_) and is
  // parsed there; a line made or changed since has its record in owned_. (A record per line
  // with its own strings cost twenty times the file's size on files of short lines.)
  struct Rec {
    std::uint64_t Start = 0;  // read: offset in text_; owned: index in owned_
    std::uint32_t Length = 0; // read: the line's length
    std::uint32_t Hash = 0;   // key lines
    TIniLineKind Kind = ilUnparsed;
    bool Owned = false;
  };
  struct KeyIndex {
    std::array<std::vector<int>, 256> Slots; // line indexes
  };
  struct Section {
    AnsiString Name;
    std::uint32_t Hash = 0;
    int FirstLine = 0; // the line after the header
    std::unique_ptr<KeyIndex> Index;
    std::unique_ptr<Section> Next;
  };

  void EnsureLoaded() {
    if (!loaded_) Load();
  }
  void ResetStore();
  void AddReadLine(std::uint64_t start, std::uint32_t length);
  void AddLine(AnsiString text);
  void Classify(Rec& rec, std::string_view text);
  void InsertLine(int index, std::unique_ptr<TIniLine> line);
  void DeleteLines(int first, int count);
  void Grow();
  void ShiftSections(int fromLine, int delta);
  void ShiftIndexes(int fromLine, int delta);
  void ParseLine(Rec& rec);
  std::string_view RawText(const Rec& rec) const;
  std::string_view KeyName(const Rec& rec) const;
  std::string_view KeyValue(const Rec& rec) const;
  TIniLine& Own(int index) const;
  Section* FindSection(const AnsiString& name);
  Section* AddSection(const AnsiString& name);
  int SectionEnd(const Section& section) const; // index of the next header or the line count
  // The section's key names ("name=value" with withValues) into strings, in file order.
  void ListSectionKeys(const AnsiString& section, TStrings& strings, bool withValues);
  int FindKey(Section& section, const AnsiString& key);
  void BuildKeyIndex(Section& section);
  AnsiString ValueAsRead(std::string_view value) const;
  void WriteText(const AnsiString& text);
  void ReleaseLock();
  void SwapStore(TFastIniFile& other) noexcept;
  bool TakeCachedStore();
  void StashStore();

  AnsiString text_;
  // Line() hands out records of lines as read too: they are made on demand.
  mutable std::vector<Rec> lines_;
  mutable std::vector<std::unique_ptr<TIniLine>> owned_;
  std::array<std::unique_ptr<Section>, 256> buckets_{};
  Section* cache_ = nullptr;
  bool keyIndexOn_ = false;
  int blankLines_ = 0;
  int comments_ = 0;
  int otherLines_ = 0;
  int sections_ = 0;

  bool loaded_ = false;
  bool modified_ = false;
  bool stripComments_ = true;
  bool removeQuotes_ = false;

  // The handle that holds the file from Load to Flush, and whether this object registered it.
  std::unique_ptr<TFileStreamEx> lock_;
  std::uint64_t lockedDevice_ = 0;
  std::uint64_t lockedInode_ = 0;
  // The held file was created empty by Load (so that it could be held): it goes again when
  // nothing was written to it.
  bool lockCreatedFile_ = false;
  // This hold wrote the file: the store then no longer belongs to the held (replaced) file.
  bool wroteFile_ = false;
};
