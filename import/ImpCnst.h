#pragma once
// The import's shared German texts and small routines: the wide-string list with an Integer
// per entry, the table name of a data set, base64 decoding, character-set conversions of
// imported text and access to a data set's string properties by name.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Objects.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/LargeBlocks.h"
#include "platform/rtl/Variant.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- texts (1252; built once on first use and kept for the life of the process) -----------------
const AnsiString& SPropertyNotSpecified();       // "Die Eigenschaft %s wurde nicht spezifiziert."
const AnsiString& SImportSucceeded();            // "Der Datenimport wurde erfolgreich beendet."
const AnsiString& SImportFailed();               // "Fehler beim Datenimport."
const AnsiString& SImportCancelled();            // "Datenimport wurde vom Benutzer abgebrochen."
const AnsiString& STitleStatus();                // "Importiere..."
const AnsiString& SCannotCreateStatus();         // "Kann den Prozess-Dialog nicht erzeugen"
const AnsiString& SButtonOK();                   // "&OK"
const AnsiString& SButtonCancel();               // "&Abbrechen"
const AnsiString& SStatusProcessed();            // "Bearbeitet:"
const AnsiString& SStatusErrors();               // "Fehler:"
const AnsiString& SStatusAdded();                // "Hinzugefügt:"
const AnsiString& SStatusUpdated();              // "Aktualisiert:"
const AnsiString& SStatusDeleted();              // "Gelöscht:"
const AnsiString& SStatusSkipped();              // "Überspringen"
const AnsiString& SBooleanTrue();                // "Wahr (True)"
const AnsiString& SBooleanFalse();               // "Falsch (False)"
const AnsiString& SParameterSettings();          // "Parameter-Einstellungen"
const AnsiString& STextPrefix();                 // "Text"
const AnsiString& SDefaultSheetName();           // "Arbeitsblatt"
const AnsiString& SAllFilesFilter();             // "Alle Dateien (*.*)|*.*"
const AnsiString& SExcelTableFilter();           // "Excel Tabelle (*.xls)"
const AnsiString& SExcelFileFilter();            // "Excel Datei (*.xls)"
const AnsiString& SExcel12Filter();              // "Excel 12-Datei (*.xlsx)"
const AnsiString& SExcel12MacroFilter();         // "Excel 12-Datei mit Makros (*.xlsm)"
const AnsiString& SExcel12BinaryFilter();        // "Excel 12-Datei im Binärformat (*.xlsn)"
const AnsiString& SExcel12TemplateFilter();      // "Excel 12-Vorlage (*.xltx)"
const AnsiString& SExcel12MacroTemplateFilter(); // "Excel 12-Vorlage mit Makros (*.xltm)"
const AnsiString& SCategoryConstants();          // "Konstanten"
const AnsiString& SCategoryFunction();           // "Funktion"
const AnsiString& SCategoryAll();                // "<Alle>"
const AnsiString& SCategoryMathematical();       // "Mathematisch"

// ---- TWideStrings -------------------------------------------------------------------------------
// Raised for an index outside the list: "WideStrings index out of bounds".
RP_EXCEPTION_CLASS(EWideStringsError, Exception)

class TWideStrings : public TObject {
  RP_DECLARE_CLASS(TWideStrings)
public:
  TWideStrings() = default;
  ~TWideStrings() override;

  int Count() const { return static_cast<int>(texts_.size()); }
  // Empty outside 0..Count-1.
  WideString Get(int Index) const;
  // A reference to the text (a shared empty text outside the list), for readers that must
  // not copy.
  std::u16string_view Text(int Index) const;
  // The text as a wide-string value sharing the entry's storage (an empty text outside the
  // list): cells that show one shared string hold one copy of it.
  const Variant& Value(int Index) const {
    return Index >= 0 && Index < Count() ? texts_[size_t(Index)] : EmptyValue();
  }
  int Add(const WideString& S);
  int Add(WideString&& S);
  // Appends a new text of Length characters made in Arena and returns where they go: the caller
  // writes all of them before the entry is read.
  char16_t* AddArenaText(WideTextArena* Arena, size_t Length) {
    Variant& entry = texts_.emplace_back();
    try {
      return Arena->NewText(Length, entry);
    } catch (...) {
      texts_.pop_back();
      throw;
    }
  }
  // Appends a wide-text value as it is (sharing its body); other kinds are refused.
  int AddValue(Variant&& Value) {
    if (Value.Type() != varOleStr) [[unlikely]]
      NotATextError();
    texts_.push_back(std::move(Value));
    return Count() - 1;
  }
  // Index = Count appends; other indexes outside 0..Count-1 raise.
  void Put(int Index, const WideString& S);
  void Clear();
  void Reserve(int Capacity) { texts_.reserve(size_t(Capacity)); }

  virtual int GetObject(int Index) const; // 0 outside the list
  virtual void PutObject(int Index, int Obj);
  virtual void PutWithObject(int Index, const WideString& S, int Obj);
  virtual void Delete(int Index);
  virtual int AddObject(const WideString& S, int Obj);

private:
  [[noreturn]] static void IndexError();
  [[noreturn]] static void NotATextError();
  static const Variant& EmptyValue();
  // Always wide strings; a workbook's table of them is the size of a large block.
  std::vector<Variant, LargeBlockAllocator<Variant>> texts_;
  // The Integers, only as far as one was ever set: a workbook's shared strings have none.
  std::vector<int> objects_;
};

// ---- data-set routines --------------------------------------------------------------------------
// Value := ""; when DataSet's class publishes PropName: with Get, Value := its text, otherwise the
// property is set to NewValue.
void GetOrSetStrProp(TObject* DataSet, const AnsiString& PropName, bool Get, AnsiString& Value,
                     const AnsiString& NewValue);
// "TableName", else "CommandText", else the table after "FROM " in the "SQL" string list; the
// result is cut before its first ".".
AnsiString DataSetTableName(TObject* DataSet);

// ---- conversions of imported text ---------------------------------------------------------------
// The system's OEM-to-ANSI conversion (850 -> 1252, same length).
AnsiString OemToAnsiText(const AnsiString& S);
AnsiString ConvertOemIf(bool Flag, const AnsiString& S);
// Decodes UTF-8 sequences of one to three bytes into Dest (when given) and writes a closing
// zero. Returns the characters written plus one, or -1 for a broken or cut-off sequence;
// stops after MaxDestChars - 1 characters.
int Utf8ToWideChars(char16_t* Dest, size_t MaxDestChars, const char* Source, size_t SourceBytes);
// The WideString of S, empty when S is not valid (one- to three-byte) UTF-8: the unit's own
// rule, unlike the runtime's Utf8ToWide, which turns broken sequences into "?".
WideString Utf8ToWideOrEmpty(const AnsiString& S);
AnsiString Utf8ToAnsiText(const AnsiString& S);
// Decodes the UTF-8 pairs in text that is partly UTF-8 and partly 1252.
AnsiString MixedUtf8AnsiToAnsi(const AnsiString& S);
AnsiChar EbcdicToAnsiChar(uint8_t B);
AnsiString EbcdicText(const AnsiString& S);
// ToHex: two upper-case hex digits per character; otherwise pairs of hex digits back to
// characters (an odd last digit is ignored; a pair that is not hex raises EConvertError).
AnsiString HexText(const AnsiString& S, bool ToHex);
AnsiString Base64Decode(const AnsiString& S);
