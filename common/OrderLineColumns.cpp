#include "common/OrderLineColumns.h"

const std::array<AnsiString, 16>& OrderLineColumnNames() {
  // Built on first use, so every unit's load-time code finds the names whatever the order.
  static const std::array<AnsiString, 16> names = {
      "SecondLineCol", "Stueck",        "Einheit",      "Bezeichnung1",
      "Bezeichnung2",  "BestellNummer", "Seriennummer", "Artikelnummer",
      "Einzelbetrag",  "Steuer",        "SummeBetrag",  "intern",
      "ID_Artikel",    "benutzer",      "Pos.",         "Rabatt"};
  return names;
}
