#pragma once
// The file-name unit of the library: turning free text into a name that any file system takes.
#include "platform/rtl/Strings.h"

// Removes every CR LF pair and every TAB, replaces each of \ ? | > < : / * and the double quote
// by "_", and (when maxLength > 0) cuts the text to maxLength characters.
AnsiString SanitizeFileName(const AnsiString& text, int maxLength);
