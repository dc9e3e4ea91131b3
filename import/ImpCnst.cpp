/*
 * Defines the import's German message texts and a list of wide-string Variants that can carry an
 * Integer per entry, whose texts_ and objects_ vectors share indexes though objects_ is only grown
 * by PutObject. It also finds a data set's table name through its published properties, and
 * converts imported text from UTF-8, code page 850, a byte table, hex and base64. The UTF-8
 * routines stack: MixedUtf8AnsiToAnsi calls Utf8ToAnsiText, which calls Utf8ToWideOrEmpty, which
 * runs Utf8ToWideChars once to count and once to fill.
 */
#include "import/ImpCnst.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MessageText.h"
#include "platform/rtl/StringLists.h"

// ---- texts --------------------------------------------------------------------------------------
RP_MESSAGE(SPropertyNotSpecified, "Die Eigenschaft %s wurde nicht spezifiziert.")
RP_MESSAGE(SImportSucceeded, "Der Datenimport wurde erfolgreich beendet.")
RP_MESSAGE(SImportFailed, "Fehler beim Datenimport.")
RP_MESSAGE(SImportCancelled, "Datenimport wurde vom Benutzer abgebrochen.")
RP_MESSAGE(STitleStatus, "Importiere...")
RP_MESSAGE(SCannotCreateStatus, "Kann den Prozess-Dialog nicht erzeugen")
RP_MESSAGE(SButtonOK, "&OK")
RP_MESSAGE(SButtonCancel, "&Abbrechen")
RP_MESSAGE(SStatusProcessed, "Bearbeitet:")
RP_MESSAGE(SStatusErrors, "Fehler:")
RP_MESSAGE(SStatusAdded, "Hinzugefügt:")
RP_MESSAGE(SStatusUpdated, "Aktualisiert:")
RP_MESSAGE(SStatusDeleted, "Gelöscht:")
RP_MESSAGE(SStatusSkipped, "Überspringen")
RP_MESSAGE(SBooleanTrue, "Wahr (True)")
RP_MESSAGE(SBooleanFalse, "Falsch (False)")
RP_MESSAGE(SParameterSettings, "Parameter-Einstellungen")
RP_MESSAGE(STextPrefix, "Text")
RP_MESSAGE(SDefaultSheetName, "Arbeitsblatt")
RP_MESSAGE(SAllFilesFilter, "Alle Dateien (*.*)|*.*")
RP_MESSAGE(SExcelTableFilter, "Excel Tabelle (*.xls)")
RP_MESSAGE(SExcelFileFilter, "Excel Datei (*.xls)")
RP_MESSAGE(SExcel12Filter, "Excel 12-Datei (*.xlsx)")
RP_MESSAGE(SExcel12MacroFilter, "Excel 12-Datei mit Makros (*.xlsm)")
RP_MESSAGE(SExcel12BinaryFilter, "Excel 12-Datei im Binärformat (*.xlsn)")
RP_MESSAGE(SExcel12TemplateFilter, "Excel 12-Vorlage (*.xltx)")
RP_MESSAGE(SExcel12MacroTemplateFilter, "Excel 12-Vorlage mit Makros (*.xltm)")
RP_MESSAGE(SCategoryConstants, "Konstanten")
RP_MESSAGE(SCategoryFunction, "Funktion")
RP_MESSAGE(SCategoryAll, "<Alle>")
RP_MESSAGE(SCategoryMathematical, "Mathematisch")

// ---- TWideStrings -------------------------------------------------------------------------------
RP_IMPLEMENT_CLASS(TWideStrings, TObject) {}

TWideStrings::~TWideStrings() {
  Clear();
}

void TWideStrings::IndexError() {
  throw EWideStringsError("WideStrings index out of bounds");
}

// Copies the text out of the entry's Variant. Text returns a view of the same storage, and outside
// 0..Count-1 both fall back to the shared empty value that Value supplies.
WideString TWideStrings::Get(int Index) const {
  return WideString(Text(Index));
}

std::u16string_view TWideStrings::Text(int Index) const {
  return Value(Index).RawWideString();
}

// Built on the first call and kept for the process, so views that Text hands out for bad indexes
// never dangle.
const Variant& TWideStrings::EmptyValue() {
  static const Variant empty{WideString()};
  return empty;
}

int TWideStrings::Add(const WideString& S) {
  texts_.emplace_back(S);
  return Count() - 1;
}

int TWideStrings::Add(WideString&& S) {
  texts_.emplace_back(std::move(S));
  return Count() - 1;
}

void TWideStrings::NotATextError() {
  throw EWideStringsError("WideStrings value is not a text");
}

// Index == Count goes through Add and leaves objects_ alone; any other valid index replaces the
// Variant in place and keeps that entry's Integer.
void TWideStrings::Put(int Index, const WideString& S) {
  if (Index == Count()) {
    Add(S);
    return;
  }
  if (Index < 0 || Index > Count()) IndexError();
  texts_[size_t(Index)] = Variant(S);
}

void TWideStrings::Clear() {
  while (!texts_.empty())
    texts_.pop_back();
  objects_.clear();
}

// objects_ can be shorter than texts_ because only PutObject grows it, so entries past its end
// read as 0.
int TWideStrings::GetObject(int Index) const {
  if (Index < 0 || size_t(Index) >= objects_.size()) return 0;
  return objects_[size_t(Index)];
}

void TWideStrings::PutObject(int Index, int Obj) {
  if (Index < 0 || Index >= Count()) IndexError();
  // Grows only when needed and fills the gap with 0: setting index 5 while objects_ is empty makes
  // it six long, with 0 at 0..4.
  if (size_t(Index) >= objects_.size()) objects_.resize(size_t(Index) + 1, 0);
  objects_[size_t(Index)] = Obj;
}

void TWideStrings::PutWithObject(int Index, const WideString& S, int Obj) {
  Put(Index, S);
  PutObject(Index, Obj);
}

void TWideStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) IndexError();
  texts_.erase(texts_.begin() + Index);
  // Erased only when objects_ reaches that far, so each remaining Integer stays aligned with its
  // text after the shift.
  if (size_t(Index) < objects_.size()) objects_.erase(objects_.begin() + Index);
}

int TWideStrings::AddObject(const WideString& S, int Obj) {
  const int index = Add(S);
  PutObject(index, Obj);
  return index;
}

// ---- data-set routines --------------------------------------------------------------------------
namespace {

// The string value of a published property, or false when the class has none of that name.
bool ReadStrProp(TObject* object, const char* name, AnsiString& value) {
  // A null object, an unknown name or a property without a getter all give false and leave value
  // untouched.
  const TPropInfo* info = object ? object->ClassType()->FindProperty(name) : nullptr;
  if (!info || !info->Get) return false;
  value = VarToStr(info->Get(object));
  return true;
}

// Position (0-based) of what in text after ASCII upper-casing, npos when absent.
size_t FindUpper(const AnsiString& text, const char* what) {
  return UpperCase(text).find(what);
}

} // namespace

void GetOrSetStrProp(TObject* DataSet, const AnsiString& PropName, bool Get, AnsiString& Value,
                     const AnsiString& NewValue) {
  // Cleared first, so Value stays empty on the set path, for a null DataSet and for an unknown
  // property.
  Value.clear();
  const TPropInfo* info = DataSet ? DataSet->ClassType()->FindProperty(PropName) : nullptr;
  if (!info) return;
  if (Get) {
    if (info->Get) Value = VarToStr(info->Get(DataSet));
  } else if (info->Set) {
    info->Set(DataSet, Variant(NewValue));
  }
}

AnsiString DataSetTableName(TObject* DataSet) {
  AnsiString result;
  if (!DataSet) return result;
  // Each fallback runs only when the previous property is missing or unreadable; a TableName that
  // exists but is empty still ends the search with an empty result.
  if (!ReadStrProp(DataSet, "TableName", result) && !ReadStrProp(DataSet, "CommandText", result)) {
    const TPropInfo* info = DataSet->ClassType()->FindProperty("SQL");
    if (info && info->Kind == tkClass && info->GetObject) {
      auto* list = dynamic_cast<TStrings*>(info->GetObject(DataSet));
      if (list) {
        const AnsiString sql = list->Text();
        const size_t from = FindUpper(sql, "FROM ");
        if (from != AnsiString::npos) {
          // Upper-casing keeps the length, so the position applies to sql. Example: "select * from
          // dbo.Orders where x=1" finds "FROM " at 9, takes "dbo.Orders where x=1" from 14, and
          // the cut at the first space leaves "dbo.Orders".
          result = sql.substr(from + 5);
          for (const char* stop : {" ", "\r", "\n"}) {
            const size_t at = result.find(stop);
            if (at != AnsiString::npos) result.resize(at);
          }
          const size_t where = FindUpper(result, "WHERE ");
          if (where != AnsiString::npos) result.resize(where);
        }
      }
    }
  }
  // Applies to every source, so "dbo.Orders" from the example above, or a TableName of "a.b", is
  // cut to "dbo" or "a".
  const size_t dot = result.find('.');
  if (!result.empty() && dot != AnsiString::npos) result.resize(dot);
  return result;
}

// ---- conversions --------------------------------------------------------------------------------
AnsiString OemToAnsiText(const AnsiString& S) {
  return Cp850ToAnsi(S);
}

AnsiString ConvertOemIf(bool Flag, const AnsiString& S) {
  return Flag ? OemToAnsiText(S) : S;
}

int Utf8ToWideChars(char16_t* Dest, size_t MaxDestChars, const char* Source, size_t SourceBytes) {
  if (!Source) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(Source);
  auto continuation = [&](size_t at) { return at < SourceBytes && (bytes[at] & 0xC0) == 0x80; };
  size_t written = 0;
  size_t i = 0;
  while (i < SourceBytes) {
    // With a buffer, the loop stops while one slot is still free for the closing zero. Without
    // one, MaxDestChars is ignored and the whole input is counted.
    if (Dest && written + 1 >= MaxDestChars) break;
    const uint8_t lead = bytes[i];
    char16_t c;
    if (lead < 0x80) {
      c = lead;
      i += 1;
    } else if ((lead & 0xE0) == 0xC0) {
      if (!continuation(i + 1)) return -1;
      // Example: the bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
      c = char16_t(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
      i += 2;
    } else if ((lead & 0xF0) == 0xE0) {
      if (!continuation(i + 1) || !continuation(i + 2)) return -1;
      c = char16_t(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
      i += 3;
    } else {
      return -1; // a continuation byte or a four-byte lead where a character should start
    }
    if (Dest) Dest[written] = c;
    ++written;
  }
  if (Dest && MaxDestChars > 0) Dest[written < MaxDestChars ? written : MaxDestChars - 1] = 0;
  // The count includes the closing zero: "aé", three bytes, returns 3.
  return int(written + 1);
}

WideString Utf8ToWideOrEmpty(const AnsiString& S) {
  // The first pass only counts. A result of 1 (empty input) or -1 (broken input) both give the
  // empty string.
  const int count = Utf8ToWideChars(nullptr, 0, S.data(), S.size());
  if (count <= 1) return WideString();
  // Sized to hold the zero the second pass writes; the resize then drops it.
  WideString result(size_t(count), u'\0');
  Utf8ToWideChars(result.data(), size_t(count), S.data(), S.size());
  result.resize(size_t(count - 1));
  return result;
}

AnsiString Utf8ToAnsiText(const AnsiString& S) {
  return WideToAnsi(Utf8ToWideOrEmpty(S));
}

AnsiString MixedUtf8AnsiToAnsi(const AnsiString& S) {
  AnsiString result;
  result.reserve(S.size());
  size_t i = 0;
  while (i < S.size()) {
    // Tries each two-byte window. "ab" decodes to two characters, so only 'a' is copied and the
    // window moves one byte. The bytes C3 A9 decode to one character and are replaced by it. A
    // lone high byte is not valid UTF-8, decodes to nothing and is copied as it is.
    const AnsiString decoded = Utf8ToAnsiText(S.substr(i, 2));
    if (decoded.size() == 1) {
      result += decoded;
      i += 2;
    } else {
      result += S[i];
      i += 1;
    }
  }
  return result;
}

namespace {

struct EbcdicTable {
  uint8_t map[256];
  EbcdicTable() {
    // Code page 037 for the printable 7-bit characters 32..126, with the import's own choices
    // for [ ] ^ ` |.
    static const uint8_t printable[95] = {
        0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60,
        0x4B, 0x61, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E,
        0x4C, 0x7E, 0x6E, 0x6F, 0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
        0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6,
        0xE7, 0xE8, 0xE9, 0xAD, 0xE0, 0xBD, 0x5F, 0x6D, 0x7D, 0x81, 0x82, 0x83, 0x84, 0x85,
        0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0xA2,
        0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x6A, 0xD0, 0xA1};
    // Bytes below 32 map to themselves and all bytes from 127 up map to one value; only 32..126
    // come from the list.
    for (int i = 0; i < 32; ++i)
      map[i] = uint8_t(i);
    for (int i = 32; i < 127; ++i)
      map[i] = printable[i - 32];
    for (int i = 127; i < 256; ++i)
      map[i] = 0x4B;
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // '=' counts as 0, so the padding adds no bits to the bytes a group still yields.
  if (c == '=') return 0;
  return 99; // outside the alphabet: not rejected, it just yields wrong bits
}

} // namespace

AnsiChar EbcdicToAnsiChar(uint8_t B) {
  // Built on the first call. B indexes it directly, and every one of the 256 values has an entry.
  static const EbcdicTable table;
  return AnsiChar(table.map[B]);
}

AnsiString EbcdicText(const AnsiString& S) {
  AnsiString result(S);
  for (char& c : result)
    c = EbcdicToAnsiChar(uint8_t(c));
  return result;
}

AnsiString HexText(const AnsiString& S, bool ToHex) {
  static const char digits[] = "0123456789ABCDEF";
  AnsiString result;
  if (ToHex) {
    result.reserve(S.size() * 2);
    for (char c : S) {
      // High nibble first: "A" (0x41) gives "41".
      result += digits[uint8_t(c) >> 4];
      result += digits[uint8_t(c) & 15];
    }
    return result;
  }
  result.reserve(S.size() / 2);
  // Steps in pairs. An odd last digit fails i + 1 < size and is dropped, so "414" gives "A".
  for (size_t i = 0; i + 1 < S.size(); i += 2) {
    const int high = HexDigit(S[i]), low = HexDigit(S[i + 1]);
    if (high < 0 || low < 0)
      throw EConvertError(FormatErrorText(SInvalidInteger(), {"$" + S.substr(i, 2)}));
    result += char(high * 16 + low);
  }
  return result;
}

AnsiString Base64Decode(const AnsiString& S) {
  AnsiString result;
  result.reserve(S.size() / 4 * 3);
  // Only whole groups of four are read; up to three trailing characters are ignored.
  for (size_t i = 0; i + 4 <= S.size(); i += 4) {
    // A group that begins with '=' yields no bytes.
    if (S[i] == '=') continue;
    const int v0 = Base64Value(S[i]), v1 = Base64Value(S[i + 1]);
    const int v2 = Base64Value(S[i + 2]), v3 = Base64Value(S[i + 3]);
    // Example "TWE=": T=19, W=22 and E=4 give (19 << 2) | (22 >> 4) = 77 'M'. Next comes (22 << 4)
    // | 1 = 353, which the cast reduces to 97 'a'. The third byte is skipped because of '=', so
    // the result is "Ma".
    result += char(uint8_t((v0 << 2) | (v1 >> 4)));
    if (S[i + 2] == '=') continue;
    result += char(uint8_t((v1 << 4) | (v2 >> 2)));
    if (S[i + 3] == '=') continue;
    result += char(uint8_t((v2 << 6) | v3));
  }
  return result;
}
