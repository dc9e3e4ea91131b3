#pragma once
// The system's text types and string routines.
//
// AnsiString holds Windows-1252 bytes and Length counts bytes; WideString holds UTF-16. Positions
// are 1-based as on the original platform. Three letter-case rules exist side by side and every
// caller picks one on purpose:
//   - ASCII only: UpperCase, LowerCase, CompareText, SameText, CompareStr, SameStr, UpCase.
//   - the 1252 upper/lower-case table (what the system's CharUpperBuff over 0..255 gives):
//     AnsiUpperChar, AnsiLowerChar, AnsiUpperCase, AnsiLowerCase (the INI engine's rule).
//   - the locale-aware German comparison of 1252 text: AnsiCompareText, AnsiSameText,
//     AnsiCompareStr, AnsiSameStr (string lists, request lists, script identifiers).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

using AnsiString = std::string;
using WideString = std::u16string;
using AnsiChar = char;
using WideChar = char16_t;

// ---------------------------------------------------------------------------------------------
// Rule 1: ASCII-only folding ("a".."z" <-> "A".."Z", every other byte unchanged).
AnsiChar UpCase(AnsiChar c);
AnsiChar LowCase(AnsiChar c);
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);
// Byte comparison; the result is the difference of the first differing bytes (or of the lengths).
int CompareStr(std::string_view a, std::string_view b);
// Like CompareStr after ASCII upper-casing of both texts.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------------------------
// Rule 2: the 1252 upper/lower-case tables. Letters with diacritics are mapped ("ä" <-> "Ä",
// "ÿ" <-> "Ÿ"); "ß", "µ", "ª" and "º" have no counterpart and stay.
AnsiChar AnsiUpperChar(AnsiChar c);
AnsiChar AnsiLowerChar(AnsiChar c);
// The whole 256-byte table, for callers that hash or compare in their own loops.
const unsigned char* AnsiUpperTable();
const unsigned char* AnsiLowerTable();
AnsiString AnsiUpperCase(std::string_view s);
AnsiString AnsiLowerCase(std::string_view s);
// Equal after the upper-case table, byte by byte (the INI engine's and the file system's rule).
bool AnsiSameUpperCase(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------------------------
// Rule 3: the locale-aware (German) comparison of 1252 text. Letters compare by base letter first
// ("ä" next to "a", "ß" as "ss", "æ" as "ae"), diacritics are a secondary difference, letter case
// a tertiary one (lower case first); hyphen, apostrophe and soft hyphen weigh only when all else
// is equal. The order is total and stable: the Text variants give 0 exactly when the texts are
// equal after the 1252 case table, the Str variants exactly when they are byte-equal.
// Results are -1, 0 or 1. No allocation per call.
int AnsiCompareText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
bool AnsiSameStr(std::string_view a, std::string_view b);
// Same, for WideString; characters outside 1252 order after all 1252 letters by code point.
// WideSameText compares through WideUpperChar.
int WideCompareText(std::u16string_view a, std::u16string_view b);
int WideCompareStr(std::u16string_view a, std::u16string_view b);
bool WideSameText(std::u16string_view a, std::u16string_view b);
// Unicode simple case mapping (Latin, Greek, Cyrillic; other characters unchanged).
WideChar WideUpperChar(WideChar c);
WideString WideUpperCase(std::u16string_view s);
WideString WideLowerCase(std::u16string_view s);

// Prefix/suffix/containment tests: the ...Text forms match through the 1252 case table (as
// AnsiSameText), the ...Str forms byte for byte.
bool AnsiStartsText(std::string_view subText, std::string_view text);
bool AnsiEndsText(std::string_view subText, std::string_view text);
bool AnsiContainsText(std::string_view text, std::string_view subText);
bool AnsiStartsStr(std::string_view subText, std::string_view text);
bool AnsiEndsStr(std::string_view subText, std::string_view text);
// Index of the first entry AnsiSameText/AnsiSameStr to text, -1 when none.
int AnsiIndexText(std::string_view text, std::initializer_list<std::string_view> values);
int AnsiIndexStr(std::string_view text, std::initializer_list<std::string_view> values);

// ---------------------------------------------------------------------------------------------
// String routines with the platform's 1-based semantics.

// Removes leading/trailing characters with codes up to 32.
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);
WideString Trim(std::u16string_view s);

// Position (from 1) of the first occurrence of subStr in s; 0 when absent or subStr is empty.
int Pos(std::string_view subStr, std::string_view s);
int Pos(std::u16string_view subStr, std::u16string_view s);
// The same, starting the search at offset (1-based); 0 when offset < 1 or offset > Length(s).
int PosEx(std::string_view subStr, std::string_view s, int offset = 1);

// Substring from index (1-based) of at most count characters; index < 1 counts as 1, a count
// below 1 or an index past the end gives an empty text.
AnsiString Copy(std::string_view s, int index, int count);
WideString Copy(std::u16string_view s, int index, int count);
// Removes count characters from index; nothing happens when index is outside 1..Length(s) or
// count < 1.
void Delete(AnsiString& s, int index, int count);
// Inserts source before index; index < 1 counts as 1, index > Length(s) appends.
void Insert(std::string_view source, AnsiString& s, int index);
// Text cut to or padded with NUL bytes to length (the platform's SetLength on a string).
void SetLength(AnsiString& s, int length);

AnsiString LeftStr(std::string_view s, int count);
AnsiString RightStr(std::string_view s, int count);
AnsiString MidStr(std::string_view s, int index, int count);
AnsiString StringOfChar(AnsiChar c, int count);
WideString StringOfChar(WideChar c, int count);
AnsiString DupeString(std::string_view s, int count);
AnsiString ReverseString(std::string_view s);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) {
  return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Replaces the first (rfReplaceAll: every) occurrence of oldPattern; rfIgnoreCase matches
// through the 1252 upper-case table. An empty oldPattern changes nothing.
AnsiString StringReplace(std::string_view s, std::string_view oldPattern,
                         std::string_view newPattern, TReplaceFlags flags);
WideString WideStringReplace(std::u16string_view s, std::u16string_view oldPattern,
                             std::u16string_view newPattern, TReplaceFlags flags);
// Every occurrence, ignoring case (resp. exactly).
AnsiString AnsiReplaceText(std::string_view text, std::string_view fromText,
                           std::string_view toText);
AnsiString AnsiReplaceStr(std::string_view text, std::string_view fromText,
                          std::string_view toText);

// 'text' with embedded quotes doubled.
AnsiString QuotedStr(std::string_view s);
AnsiString AnsiQuotedStr(std::string_view s, AnsiChar quote);
// Reads a quoted text at the start of src (doubled quotes become one) and advances src past the
// closing quote (to the end when it is missing). Empty result, src unchanged, when src does not
// start with quote.
AnsiString AnsiExtractQuotedStr(std::string_view& src, AnsiChar quote);
// The unquoted text, or s itself when that is empty (s not quoted, or an empty quoted text).
AnsiString AnsiDequotedStr(std::string_view s, AnsiChar quote);

// 1-based index of the last character of s that occurs in delimiters (NUL never matches); 0 when
// none.
int LastDelimiter(std::string_view delimiters, std::string_view s);
// True when s[index] (1-based) exists, is not NUL and occurs in delimiters.
bool IsDelimiter(std::string_view delimiters, std::string_view s, int index);

enum TTextLineBreakStyle { tlbsLF, tlbsCRLF };
inline constexpr std::string_view sLineBreak = "\r\n";
// Every CR, LF and CR LF becomes the style's line break.
AnsiString AdjustLineBreaks(std::string_view s, TTextLineBreakStyle style = tlbsCRLF);
// Breaks a line into lines of at most maxCol characters at the break characters (which stay at
// the end of their line); quoted parts ("..." or '...') are never broken; existing breakStr
// sequences are kept.
AnsiString WrapText(std::string_view line, std::string_view breakStr = sLineBreak,
                    std::string_view breakChars = " -\t", int maxCol = 45);

// Letter, "_" first, then letters, digits, "_" (ASCII).
bool IsValidIdent(std::string_view ident);
// The last character of s; NUL for an empty text.
AnsiChar AnsiLastChar(std::string_view s);
