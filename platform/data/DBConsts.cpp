#include "platform/data/DBConsts.h"

#include "platform/rtl/CodePages.h"

#define RP_DB_TEXT(Name, Utf8)                                                                     \
  const AnsiString& Name() {                                                                       \
    static const AnsiString text = Utf8ToAnsi(Utf8);                                               \
    return text;                                                                                   \
  }

RP_DB_TEXT(SFieldNotFound, "Feld '%s' nicht gefunden")
RP_DB_TEXT(SDataSetOpen, "Operation bei geöffneter Datenmenge nicht ausführbar")
RP_DB_TEXT(SDataSetClosed, "Operation bei geschlossener Datenmenge nicht ausführbar")
RP_DB_TEXT(SNotEditing, "Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus")
RP_DB_TEXT(SDataSetEmpty, "Operation bei leerer Datenmenge nicht ausführbar")
RP_DB_TEXT(SDataSetReadOnly, "Eine schreibgeschützte Datenmenge kann nicht geändert werden")
RP_DB_TEXT(SFieldRequired, "Feld '%s' muss einen Wert haben")
RP_DB_TEXT(SDuplicateFieldName, "Doppelter Feldname '%s'")
RP_DB_TEXT(SFieldNameMissing, "Feldname fehlt")
RP_DB_TEXT(SFieldTypeMismatch, "Typ von Feld '%s' stimmt nicht: erwartet %s, tatsächlich %s")
RP_DB_TEXT(SFieldSizeMismatch, "Größe von Feld '%s' stimmt nicht: erwartet %d, tatsächlich %d")
RP_DB_TEXT(SFieldAccessError, "Zugriff auf Feld '%s' als Typ %s nicht möglich")
RP_DB_TEXT(SInvalidIntegerValue, "'%s' ist kein gültiger Integerwert für Feld '%s'")
RP_DB_TEXT(SInvalidFloatValue, "'%s' ist kein gültiger Gleitkommawert für Feld '%s'")
RP_DB_TEXT(SInvalidBoolValue, "'%s' ist kein gültiger boolescher Wert für Feld '%s'")
RP_DB_TEXT(SFieldRangeError,
           "%s ist kein gültiger Wert für Feld '%s'. Der erlaubte Bereich ist %s bis %s")
RP_DB_TEXT(SRecordNotFound, "Datensatz nicht gefunden")
RP_DB_TEXT(SFieldReadOnly, "Feld '%s' kann nicht geändert werden")
RP_DB_TEXT(SInvalidFieldSize, "Ungültige Feldgröße")
RP_DB_TEXT(SUnsupportedFieldType, "Feld '%s' hat einen nicht unterstützten Typ (%s)")
RP_DB_TEXT(SDataSetMissing, "Feld '%s' hat keine Datenmenge")
RP_DB_TEXT(SParameterNotFound, "Parameter '%s' nicht gefunden")
RP_DB_TEXT(SFilterExpressionUnsupported, "Filterausdrücke werden nicht unterstützt: %s")
