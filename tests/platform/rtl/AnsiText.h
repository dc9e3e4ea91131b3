#pragma once
// The tests write their texts in UTF-8; the runtime's strings hold Windows-1252.
#include "platform/rtl/CodePages.h"

#include <string_view>

inline AnsiString A(std::string_view utf8) {
  return Utf8ToAnsi(utf8);
}
