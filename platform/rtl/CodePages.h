#pragma once
// Code-page tables and conversions between Windows-1252 (the system's AnsiString), code page 850
// (the OEM code page of text files written by DOS programs), UTF-8 (Qt, file names, terminal)
// and UTF-16 (WideString). Characters a target cannot hold become "?"; malformed UTF-8 input
// becomes "?" per broken sequence. No conversion raises.
#include "platform/rtl/Strings.h"

#include <string>
#include <string_view>

enum : int {
  CP_ACP = 0,   // the system's ANSI code page: 1252 here
  CP_OEMCP = 1, // the system's OEM code page: 850 here
  CP_UTF8 = 65001,
  CP_1252 = 1252,
  CP_850 = 850,
};

// The UTF-16 character of one 1252 / 850 byte. 1252's five unassigned bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control of the same number, as the system's conversion does, so
// every byte round-trips.
WideChar AnsiCharToWide(AnsiChar c);
WideChar Cp850CharToWide(AnsiChar c);
// The 1252 / 850 byte of a UTF-16 character; false when the code page cannot hold it.
bool WideCharToAnsi(WideChar w, AnsiChar& out);
bool WideCharToCp850(WideChar w, AnsiChar& out);

WideString AnsiToWide(std::string_view ansi);
AnsiString WideToAnsi(std::u16string_view wide);
// Windows-1252 agrees with UTF-16 on 0x00..0x7F and 0xA0..0xFF. A wide text made only of those
// characters (the common case of workbook cells) is narrowed byte by byte into out; answers
// false, leaving out unspecified, when another character needs the code page's table.
bool NarrowLatin(std::u16string_view wide, AnsiString& out);
// NarrowLatin into out (wide.size() bytes), also answering false for a text that holds a NUL;
// out's bytes are unspecified then.
bool NarrowLatinText(std::u16string_view wide, char* out);
std::string AnsiToUtf8(std::string_view ansi);
// Also THE helper that turns the UTF-8 literals of the source into 1252 text, once:
//   static const AnsiString kText = Utf8ToAnsi("Möglicher Fehler");
AnsiString Utf8ToAnsi(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);
WideString Utf8ToWide(std::string_view utf8);
// Strict decoding: false (and out untouched) when utf8 is not well-formed UTF-8.
bool TryUtf8ToWide(std::string_view utf8, WideString& out);
bool IsValidUtf8(std::string_view utf8);

// Code page 850 <-> 1252 (the system's OEM-to-ANSI and ANSI-to-OEM conversions; same length).
AnsiString Cp850ToAnsi(std::string_view oem);
AnsiString AnsiToCp850(std::string_view ansi);

// Code-page-generic forms. Known code pages: CP_ACP/1252, CP_OEMCP/850, CP_UTF8; any other code
// page is read and written as 1252.
WideString CodePageToWide(int codePage, std::string_view bytes);
std::string WideToCodePage(int codePage, std::u16string_view wide);
