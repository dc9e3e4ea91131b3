/*
 * Supplies the German message texts for the accessor functions declared in DBConsts.h, one
 * RP_MESSAGE entry per name, in the same order as the header. The texts become exception messages:
 * callers pass them to DatabaseError directly or after FormatErrorText has filled their %s and %d
 * placeholders.
 */
#include "platform/data/DBConsts.h"

#include "platform/rtl/MessageText.h"

// The placeholders in each text must match, in count and order, the arguments the callers supply.
// For example, RangeError in FieldTypes.cpp fills SFieldRangeError with the value, the field's
// display name, the low bound and the high bound, in that order. Reordering the placeholders here
// without changing every such caller would put the wrong values into the message.
RP_MESSAGE(SFieldNotFound, "Feld '%s' nicht gefunden")
RP_MESSAGE(SDataSetOpen, "Operation bei geöffneter Datenmenge nicht ausführbar")
RP_MESSAGE(SDataSetClosed, "Operation bei geschlossener Datenmenge nicht ausführbar")
RP_MESSAGE(SNotEditing, "Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus")
RP_MESSAGE(SDataSetEmpty, "Operation bei leerer Datenmenge nicht ausführbar")
RP_MESSAGE(SDataSetReadOnly, "Eine schreibgeschützte Datenmenge kann nicht geändert werden")
RP_MESSAGE(SFieldRequired, "Feld '%s' muss einen Wert haben")
RP_MESSAGE(SDuplicateFieldName, "Doppelter Feldname '%s'")
RP_MESSAGE(SFieldNameMissing, "Feldname fehlt")
RP_MESSAGE(SFieldTypeMismatch, "Typ von Feld '%s' stimmt nicht: erwartet %s, tatsächlich %s")
RP_MESSAGE(SFieldSizeMismatch, "Größe von Feld '%s' stimmt nicht: erwartet %d, tatsächlich %d")
RP_MESSAGE(SFieldAccessError, "Zugriff auf Feld '%s' als Typ %s nicht möglich")
RP_MESSAGE(SInvalidIntegerValue, "'%s' ist kein gültiger Integerwert für Feld '%s'")
RP_MESSAGE(SInvalidFloatValue, "'%s' ist kein gültiger Gleitkommawert für Feld '%s'")
RP_MESSAGE(SInvalidBoolValue, "'%s' ist kein gültiger boolescher Wert für Feld '%s'")
RP_MESSAGE(SFieldRangeError,
           "%s ist kein gültiger Wert für Feld '%s'. Der erlaubte Bereich ist %s bis %s")
RP_MESSAGE(SRecordNotFound, "Datensatz nicht gefunden")
RP_MESSAGE(SFieldReadOnly, "Feld '%s' kann nicht geändert werden")
RP_MESSAGE(SInvalidFieldSize, "Ungültige Feldgröße")
RP_MESSAGE(SUnsupportedFieldType, "Feld '%s' hat einen nicht unterstützten Typ (%s)")
RP_MESSAGE(SDataSetMissing, "Feld '%s' hat keine Datenmenge")
RP_MESSAGE(SParameterNotFound, "Parameter '%s' nicht gefunden")
RP_MESSAGE(SFilterExpressionUnsupported, "Filterausdrücke werden nicht unterstützt: %s")
