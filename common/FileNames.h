#pragma once
// The file-name unit of the library: turning free text into a name that any file system takes,
// and the folder names that paths are put together from.
#include "platform/rtl/Strings.h"

// Removes every CR LF pair and every TAB, replaces each of \ ? | > < : / * and the double quote
// by "_", and (when maxLength > 0) cuts the text to maxLength characters.
AnsiString SanitizeFileName(const AnsiString& text, int maxLength);
// "" stays ""; a text ending in ":" or "\" (or "/") stays; a single letter becomes "X:\";
// anything else gets "\".
AnsiString AddTrailingBackslash(const AnsiString& folder);
