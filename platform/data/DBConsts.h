#pragma once
// The message texts of the data-set family (German, 1252, built once from the UTF-8 source).
// Placeholders are filled with FormatErrorText (Exceptions.h).
#include "platform/rtl/Strings.h"

const AnsiString& SFieldNotFound(); // "Feld '%s' nicht gefunden"
const AnsiString& SDataSetOpen();   // "Operation bei geöffneter Datenmenge nicht ausführbar"
const AnsiString& SDataSetClosed(); // "Operation bei geschlossener Datenmenge nicht ausführbar"
const AnsiString& SNotEditing();    // "Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus"
const AnsiString& SDataSetEmpty();  // "Operation bei leerer Datenmenge nicht ausführbar"
// "Eine schreibgeschützte Datenmenge kann nicht geändert werden"
const AnsiString& SDataSetReadOnly();
const AnsiString& SFieldRequired();       // "Feld '%s' muss einen Wert haben"
const AnsiString& SDuplicateFieldName();  // "Doppelter Feldname '%s'"
const AnsiString& SFieldNameMissing();    // "Feldname fehlt"
const AnsiString& SFieldTypeMismatch();   // "Typ von Feld '%s' stimmt nicht: erwartet %s, ..."
const AnsiString& SFieldSizeMismatch();   // "Größe von Feld '%s' stimmt nicht: erwartet %d, ..."
const AnsiString& SFieldAccessError();    // "Zugriff auf Feld '%s' als Typ %s nicht möglich"
const AnsiString& SInvalidIntegerValue(); // "'%s' ist kein gültiger Integerwert für Feld '%s'"
const AnsiString& SInvalidFloatValue();   // "'%s' ist kein gültiger Gleitkommawert für Feld '%s'"
const AnsiString& SInvalidBoolValue(); // "'%s' ist kein gültiger boolescher Wert für Feld '%s'"
// "%s ist kein gültiger Wert für Feld '%s'. Der erlaubte Bereich ist %s bis %s"
const AnsiString& SFieldRangeError();
const AnsiString& SRecordNotFound();       // "Datensatz nicht gefunden"
const AnsiString& SFieldReadOnly();        // "Feld '%s' kann nicht geändert werden"
const AnsiString& SInvalidFieldSize();     // "Ungültige Feldgröße"
const AnsiString& SUnsupportedFieldType(); // "Feld '%s' hat einen nicht unterstützten Typ (%s)"
const AnsiString& SDataSetMissing();       // "Feld '%s' hat keine Datenmenge"
const AnsiString& SParameterNotFound();    // "Parameter '%s' nicht gefunden"
const AnsiString& SFilterExpressionUnsupported(); // "Filterausdrücke werden nicht unterstützt: %s"
