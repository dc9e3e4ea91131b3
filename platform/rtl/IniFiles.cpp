#include "platform/rtl/IniFiles.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"

RP_IMPLEMENT_CLASS(TCustomIniFile, TObject) {}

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
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const AnsiString& section, const AnsiString& ident,
                                 double defaultValue) {
  AnsiString text = ReadString(section, ident, AnsiString());
  double value = defaultValue;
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
