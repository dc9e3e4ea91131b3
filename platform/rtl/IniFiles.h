#pragma once
// The platform's abstract INI-file class: everything beyond reading and writing one string is
// built on ReadString/WriteString here, so every concrete INI class (the library's TFastIniFile,
// the scripts' TIniFile) reads integers, Booleans, numbers and dates the same way.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Objects.h"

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
