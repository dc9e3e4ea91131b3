#pragma once
// The platform's abstract INI-file class: everything beyond reading and writing one string is
// built on ReadString/WriteString here, so every concrete INI class (the library's TFastIniFile,
// the scripts' TIniFile) reads integers, Booleans, numbers and dates the same way.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Objects.h"

#include <cstdint>
#include <vector>

class TStrings;

class TCustomIniFile : public TObject {
  RP_DECLARE_CLASS(TCustomIniFile)
public:
  explicit TCustomIniFile(AnsiString fileName) : fileName_(std::move(fileName)) {}

  const AnsiString& FileName() const { return fileName_; }

  virtual AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& defaultValue) = 0;
  virtual void WriteString(const AnsiString& section, const AnsiString& ident,
                           const AnsiString& value) = 0;
  virtual void ReadSection(const AnsiString& section, TStrings& strings) = 0;
  virtual void ReadSections(TStrings& strings) = 0;
  virtual void ReadSectionValues(const AnsiString& section, TStrings& strings) = 0;
  virtual void EraseSection(const AnsiString& section) = 0;
  virtual void DeleteKey(const AnsiString& section, const AnsiString& ident) = 0;
  virtual void UpdateFile() = 0;

  // Decimal text; "0x"/"0X" introduces hexadecimal; an unreadable value gives the default.
  virtual std::int32_t ReadInteger(const AnsiString& section, const AnsiString& ident,
                                   std::int32_t defaultValue);
  virtual void WriteInteger(const AnsiString& section, const AnsiString& ident, std::int32_t value);
  // "1"/"0"; any non-zero number reads as True.
  virtual bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue);
  virtual void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  // In the process-wide formats; an unreadable value gives the default.
  virtual double ReadFloat(const AnsiString& section, const AnsiString& ident, double defaultValue);
  virtual void WriteFloat(const AnsiString& section, const AnsiString& ident, double value);
  virtual TDateTime ReadDate(const AnsiString& section, const AnsiString& ident,
                             TDateTime defaultValue);
  virtual void WriteDate(const AnsiString& section, const AnsiString& ident, TDateTime value);
  virtual TDateTime ReadDateTime(const AnsiString& section, const AnsiString& ident,
                                 TDateTime defaultValue);
  virtual void WriteDateTime(const AnsiString& section, const AnsiString& ident, TDateTime value);
  virtual TDateTime ReadTime(const AnsiString& section, const AnsiString& ident,
                             TDateTime defaultValue);
  virtual void WriteTime(const AnsiString& section, const AnsiString& ident, TDateTime value);

  // True when the section holds at least one key.
  virtual bool SectionExists(const AnsiString& section);
  virtual bool ValueExists(const AnsiString& section, const AnsiString& ident);

private:
  AnsiString fileName_;
};

RP_EXCEPTION_CLASS(EIniFileException, Exception)

// The platform's INI file: every call reads the file as it is now and every change is written to
// it at once, as the platform's profile functions do, so several objects (and processes) on one
// file see each other's changes. The file is Windows-1252 text with CR LF line ends (CR, LF and
// CR LF are read); section and key names compare by the 1252 upper-case table; blanks around
// names and values and one pair of enclosing quotes around a value are dropped when reading;
// lines starting with ";" are comments. A missing file reads as empty and is created by the first
// change. A file that cannot be written raises EIniFileException "Schreiben in %s nicht möglich"
// and keeps its old content (the new text replaces it in one rename).
class TIniFile : public TCustomIniFile {
  RP_DECLARE_CLASS(TIniFile)
public:
  // A name without a folder means the current folder.
  explicit TIniFile(const AnsiString& fileName);
  ~TIniFile() override;

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& defaultValue) override;
  void WriteString(const AnsiString& section, const AnsiString& ident,
                   const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const AnsiString& section, TStrings& strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  // Every change is on disk already; this only writes the file when a change could not be.
  void UpdateFile() override;

private:
  struct Stamp {
    bool Exists = false;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::uint64_t Inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  void Refresh();
  void Save();
  int FindSection(const AnsiString& section) const; // header line index, -1 when none
  int SectionEnd(int header) const;                 // index of the next header or line count
  int FindKey(int header, const AnsiString& ident) const;
  void ListSection(const AnsiString& section, TStrings& strings, bool withValues);

  std::vector<AnsiString> lines_;
  Stamp stamp_;
  bool read_ = false;
  bool pending_ = false;
};
