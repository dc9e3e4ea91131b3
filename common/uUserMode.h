#pragma once
// The user settings store: section "MODE" of "UserMode.INI" in the host executable's folder (or
// the folder the caller names). Every routine opens the file, does its one operation and frees
// it again, and none lets an error out: a settings problem never stops the plug-in.
#include "common/FastIniFile.h"

#include <memory>

// A new TFastIniFile on folder + "UserMode.INI" (the host's folder when folder is empty).
std::unique_ptr<TFastIniFile> OpenUserSettings(const AnsiString& folder);
AnsiString UserSettingsFile(const AnsiString& folder);

// With writeBack, a key that is not in the file yet is entered with the default, so the file
// shows every setting after its first use. The value is written back only when the file could be
// read and the key was absent: after a failed read the default would overwrite the real value.
bool ReadUserBool(const AnsiString& key, bool defaultValue, const AnsiString& folder = AnsiString(),
                  bool writeBack = true);
int ReadUserInteger(const AnsiString& key, int defaultValue,
                    const AnsiString& folder = AnsiString(), bool writeBack = true);
// Strings are stored in double quotes with inner quotes doubled; the quotes go when reading.
AnsiString ReadUserString(const AnsiString& key, const AnsiString& defaultValue,
                          const AnsiString& folder = AnsiString(), bool writeBack = true);
// True when the value is stored; false (the file left as it was) when it could not be.
bool WriteUserBool(const AnsiString& key, bool value, const AnsiString& folder = AnsiString());
bool WriteUserInteger(const AnsiString& key, int value, const AnsiString& folder = AnsiString());
bool WriteUserString(const AnsiString& key, const AnsiString& value,
                     const AnsiString& folder = AnsiString());
