#pragma once
// The system's text types. AnsiString holds Windows-1252 bytes; Length counts bytes.
#include <string>

using AnsiString = std::string;
using WideString = std::u16string;
