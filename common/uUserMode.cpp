#include "common/uUserMode.h"

#include "common/FileNames.h"
#include "platform/rtl/Files.h"

namespace {

const char kSection[] = "MODE";

// The text of a stored string: up to the closing double quote, a doubled quote counting as one.
AnsiString Unquote(const AnsiString& value) {
  if (value.empty() || value[0] != '"') return value;
  AnsiString result;
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '"') {
      if (i + 1 < value.size() && value[i + 1] == '"') {
        result += '"';
        ++i;
        continue;
      }
      break;
    }
    result += value[i];
  }
  return result;
}

AnsiString Quote(const AnsiString& value) {
  AnsiString result = "\"";
  for (char c : value) {
    if (c == '"') result += '"';
    result += c;
  }
  return result + "\"";
}

// Opens, runs read, and reports whether the file could be read and whether the key was there.
template <class Read>
bool ReadSetting(const AnsiString& key, const AnsiString& folder, bool removeQuotes, bool& present,
                 Read read) {
  try {
    auto ini = OpenUserSettings(folder);
    ini->SetRemoveQuotes(removeQuotes);
    present = ini->ValueExists(kSection, key);
    read(*ini);
    ini->UpdateFile();
    return true;
  } catch (...) {
    return false;
  }
}

// No error leaves here, but the caller learns whether the value is stored: the file stays as it
// was when it cannot be written.
template <class Write> bool WriteSetting(const AnsiString& folder, Write write) {
  try {
    auto ini = OpenUserSettings(folder);
    write(*ini);
    ini->UpdateFile();
    return true;
  } catch (...) {
    return false;
  }
}

} // namespace

AnsiString UserSettingsFile(const AnsiString& folder) {
  return AddTrailingBackslash(folder.empty() ? SettingsFolder() : folder) + "UserMode.INI";
}

std::unique_ptr<TFastIniFile> OpenUserSettings(const AnsiString& folder) {
  return std::make_unique<TFastIniFile>(UserSettingsFile(folder));
}

bool ReadUserBool(const AnsiString& key, bool defaultValue, const AnsiString& folder,
                  bool writeBack) {
  if (key.empty()) return defaultValue;
  bool result = defaultValue;
  bool present = false;
  const bool read = ReadSetting(key, folder, false, present, [&](TFastIniFile& ini) {
    result = ini.ReadBool(kSection, key, defaultValue);
  });
  if (writeBack && read && !present) WriteUserBool(key, result, folder);
  return result;
}

int ReadUserInteger(const AnsiString& key, int defaultValue, const AnsiString& folder,
                    bool writeBack) {
  if (key.empty()) return defaultValue;
  int result = defaultValue;
  bool present = false;
  const bool read = ReadSetting(key, folder, false, present, [&](TFastIniFile& ini) {
    result = ini.ReadInteger(kSection, key, defaultValue);
  });
  if (writeBack && read && !present) WriteUserInteger(key, result, folder);
  return result;
}

AnsiString ReadUserString(const AnsiString& key, const AnsiString& defaultValue,
                          const AnsiString& folder, bool writeBack) {
  if (key.empty()) return AnsiString();
  AnsiString result = defaultValue;
  bool present = false;
  // Quote removal off: the stored quotes are taken off here, with doubled quotes inside. The
  // inline-comment rule stays, so only a quoted value can hold ";".
  const bool read = ReadSetting(key, folder, false, present, [&](TFastIniFile& ini) {
    result = Unquote(ini.ReadString(kSection, key, defaultValue));
  });
  if (writeBack && read && !present) WriteUserString(key, result, folder);
  return result;
}

bool WriteUserBool(const AnsiString& key, bool value, const AnsiString& folder) {
  if (key.empty()) return false;
  return WriteSetting(folder, [&](TFastIniFile& ini) { ini.WriteBool(kSection, key, value); });
}

bool WriteUserInteger(const AnsiString& key, int value, const AnsiString& folder) {
  if (key.empty()) return false;
  return WriteSetting(folder, [&](TFastIniFile& ini) { ini.WriteInteger(kSection, key, value); });
}

bool WriteUserString(const AnsiString& key, const AnsiString& value, const AnsiString& folder) {
  if (key.empty()) return false;
  return WriteSetting(folder,
                      [&](TFastIniFile& ini) { ini.WriteString(kSection, key, Quote(value)); });
}
