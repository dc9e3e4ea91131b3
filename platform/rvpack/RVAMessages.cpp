// The German table. Texts are written in UTF-8 and converted to 1252 once, on first use.
#include "platform/rvpack/RVAMessages.h"

#include "platform/rtl/CodePages.h"

#include <utility>
#include <vector>

namespace {

// Pairs a message number with its text in UTF-8. The number becomes the text's index in Table.
struct Entry {
  int Id;
  const char* Text;
};

// The numbers rise but have gaps (190–191, 204, 206–217 and others). The slots in the gaps stay
// empty, so RVAMessage gives an empty text for them. A caption's hint sits at the next number,
// with its short text before "|" and its long text after. "&" marks the accelerator letter, and
// "%s" or "%d" are filled in by callers. 243–282 are the colour names that RVNamedColors refers
// to.
constexpr Entry kGerman[] = {
    {18, "&Neu"},
    {19, "Neu|Erstellt ein leeres neues Dokument"},
    {20, "&Öffnen..."},
    {21, "Öffnen|Öffnet ein Dokument aus einer Datei"},
    {22, "&Speichern"},
    {23, "Speichern|Speichert das Dokument"},
    {24, "Speichern &Unter..."},
    {25, "Speichern unter...|Speichert das Dokument unter einem neuen Namen"},
    {26, "&Exportieren..."},
    {27, "Exportieren|Exportiert das Dokument in eine Datei eines anderen Formats"},
    {28, "Druck&vorschau"},
    {29, "Druckvorschau|Zeigt das Dokument so an, wie es gedruckt wird"},
    {30, "&Drucken..."},
    {31, "Drucken|Legt die Druckeinstellungen fest und druckt das Dokument"},
    {32, "&Drucken"},
    {33, "Drucken|Druckt das Dokument ohne weitere Nachfrage"},
    {34, "S&eite einrichten.."},
    {35, "Seite einrichten|Legt Ränder, Kopf- und Fußzeile des Ausdrucks fest"},
    {36, "Ausschnei&den"},
    {37, "Ausschneiden|Schneidet die Markierung aus und legt sie in die Zwischenablage"},
    {38, "&Kopieren"},
    {39, "Kopieren|Kopiert die Markierung in die Zwischenablage"},
    {40, "E&infügen"},
    {41, "Einfügen|Fügt den Inhalt der Zwischenablage ein"},
    {42, "Einfügen al&s..."},
    {43, "Einfügen als|Fügt den Inhalt der Zwischenablage in einem wählbaren Format ein"},
    {44, "&Alles markieren"},
    {45, "Alles markieren|Markiert das ganze Dokument"},
    {46, "&Rückgängig"},
    {47, "Rückgängig|Macht die letzte Änderung rückgängig"},
    {48, "&Wiederherstellen"},
    {49, "Wiederherstellen|Stellt die zuletzt rückgängig gemachte Änderung wieder her"},
    {50, "&Suchen..."},
    {51, "Suchen|Sucht einen Text im Dokument"},
    {52, "&Weitersuchen"},
    {53, "Weitersuchen|Sucht die nächste Fundstelle"},
    {54, "&Ersetzen..."},
    {55, "Ersetzen|Sucht einen Text und ersetzt ihn"},
    {56, "&Datei..."},
    {57, "Datei einfügen|Fügt den Inhalt einer Datei an der Schreibmarke ein"},
    {58, "&Grafik..."},
    {59, "Grafik einfügen|Fügt eine Grafik aus einer Datei ein"},
    {60, "&Horizontale Linie"},
    {61, "Horizontale Linie|Fügt eine horizontale Linie ein"},
    {62, "Hyper&link..."},
    {63, "Hyperlink|Fügt einen Hyperlink ein oder ändert ihn"},
    {64, "&Symbol..."},
    {65, "Symbol|Fügt ein Sonderzeichen ein"},
    {66, "&Nummerierung und Aufzählungszeichen..."},
    {67, "Nummerierung und Aufzählungszeichen|Legt Nummerierung und Aufzählungszeichen der "
         "markierten Absätze fest"},
    {68, "&Aufzählungszeichen"},
    {69, "Aufzählungszeichen|Versieht die markierten Absätze mit Aufzählungszeichen"},
    {70, "&Nummerierung"},
    {71, "Nummerierung|Nummeriert die markierten Absätze"},
    {72, "Hintergrundf&arbe..."},
    {73, "Hintergrundfarbe|Ändert die Hintergrundfarbe des Dokuments"},
    {74, "&Füllfarbe..."},
    {75, "Füllfarbe|Ändert die Füllfarbe von Text, Absätzen oder Zellen"},
    {76, "&Seitenumbruch einfügen"},
    {77, "Seitenumbruch einfügen|Fügt vor dem aktuellen Absatz einen Seitenumbruch ein"},
    {78, "Seitenumbruch &löschen"},
    {79, "Seitenumbruch löschen|Entfernt den Seitenumbruch vor dem aktuellen Absatz"},
    {80, "Objekt &Einstellungen..."},
    {81, "Objekt Einstellungen|Ändert die Eigenschaften des markierten Objekts"},
    {82, "&Hintergrund..."},
    {83, "Hintergrund|Legt Hintergrundfarbe und -bild des Dokuments fest"},
    {84, "&Absatz..."},
    {85, "Absatz|Ändert Einzüge, Abstände und Ausrichtung der Absätze"},
    {86, "&Einzug vergrößern"},
    {87, "Einzug vergrößern|Vergrößert den linken Einzug der markierten Absätze"},
    {88, "Einzug &verkleinern"},
    {89, "Einzug verkleinern|Verkleinert den linken Einzug der markierten Absätze"},
    {90, "&Zeilenumbruch"},
    {91, "Zeilenumbruch|Schaltet den Zeilenumbruch der markierten Absätze ein oder aus"},
    {92, "&Linksbündig"},
    {93, "Linksbündig|Richtet die Absätze linksbündig aus"},
    {94, "&Rechtsbündig"},
    {95, "Rechtsbündig|Richtet die Absätze rechtsbündig aus"},
    {96, "&Zentriert"},
    {97, "Zentriert|Zentriert die Absätze"},
    {98, "&Blocksatz"},
    {99, "Blocksatz|Richtet die Absätze am linken und rechten Rand aus"},
    {100, "Absatz &Hintergrundfarbe..."},
    {101, "Absatz Hintergrundfarbe|Ändert die Hintergrundfarbe der Absätze"},
    {102, "&Einfacher Zeilenabstand"},
    {103, "Einfacher Zeilenabstand|Setzt einfachen Zeilenabstand"},
    {104, "1,5-facher Zeile&nabstand"},
    {105, "1,5-facher Zeilenabstand|Setzt den Zeilenabstand auf das 1,5-fache"},
    {106, "&Doppelter Zeilenabstand"},
    {107, "Doppelter Zeilenabstand|Setzt doppelten Zeilenabstand"},
    {108, "A&bsatz Rahmen und Hintergrundfarbe..."},
    {109, "Absatz Rahmen und Hintergrundfarbe|Legt Rahmen und Hintergrund der Absätze fest"},
    {110, "Tabelle &einfügen..."},
    {111, "Tabelle einfügen|Fügt eine neue Tabelle ein"},
    {112, "Zeile &oberhalb einfügen"},
    {113, "Zeile oberhalb einfügen|Fügt über der aktuellen Zeile eine Zeile ein"},
    {114, "Zeile &unterhalb einfügen"},
    {115, "Zeile unterhalb einfügen|Fügt unter der aktuellen Zeile eine Zeile ein"},
    {116, "Spalte &links einfügen"},
    {117, "Spalte links einfügen|Fügt links der aktuellen Spalte eine Spalte ein"},
    {118, "Spalte &rechts einfügen"},
    {119, "Spalte rechts einfügen|Fügt rechts der aktuellen Spalte eine Spalte ein"},
    {120, "&Zeilen löschen"},
    {121, "Zeilen löschen|Löscht die markierten Zeilen"},
    {122, "&Spalten löschen"},
    {123, "Spalten löschen|Löscht die markierten Spalten"},
    {124, "&Tabelle löschen"},
    {125, "Tabelle löschen|Löscht die Tabelle"},
    {126, "Zellen &verbinden"},
    {127, "Zellen verbinden|Verbindet die markierten Zellen"},
    {128, "Zellen &teilen..."},
    {129, "Zellen teilen|Teilt die markierten Zellen"},
    {130, "Tabelle &markieren"},
    {131, "Tabelle markieren|Markiert die ganze Tabelle"},
    {132, "Zeilen m&arkieren"},
    {133, "Zeilen markieren|Markiert die Zeilen der Tabelle"},
    {134, "S&palten markieren"},
    {135, "Spalten markieren|Markiert die Spalten der Tabelle"},
    {136, "Z&elle markieren"},
    {137, "Zelle markieren|Markiert die aktuelle Zelle"},
    {138, "Zellinhalt &oben ausrichten"},
    {139, "Oben ausrichten|Richtet den Zellinhalt oben aus"},
    {140, "Zellinhalt &mittig ausrichten"},
    {141, "Mittig ausrichten|Richtet den Zellinhalt mittig aus"},
    {142, "Zellinhalt &unten ausrichten"},
    {143, "Unten ausrichten|Richtet den Zellinhalt unten aus"},
    {144, "&Standard für vertikale Zellausrichtung"},
    {145,
     "Standard vertikale Ausrichtung|Setzt die vertikale Ausrichtung der Zellen auf den Standard"},
    {146, "Tabellen&eigenschaften..."},
    {147, "Tabelleneigenschaften|Ändert die Eigenschaften der Tabelle und ihrer Zellen"},
    {148, "&Gitternetzlinien anzeigen"},
    {149,
     "Gitternetzlinien anzeigen|Zeigt die Gitternetzlinien von Tabellen an oder blendet sie aus"},
    {150, "&Linker Rahmen"},
    {151, "Linker Rahmen|Schaltet den linken Rahmen der Zellen ein oder aus"},
    {152, "&Rechter Rahmen"},
    {153, "Rechter Rahmen|Schaltet den rechten Rahmen der Zellen ein oder aus"},
    {154, "&Oberer Rahmen"},
    {155, "Oberer Rahmen|Schaltet den oberen Rahmen der Zellen ein oder aus"},
    {156, "&Unterer Rahmen"},
    {157, "Unterer Rahmen|Schaltet den unteren Rahmen der Zellen ein oder aus"},
    {158, "&Zellrahmen"},
    {159, "Zellrahmen|Schaltet alle Rahmen der Zellen ein"},
    {160, "&Keine Rahmen"},
    {161, "Keine Rahmen|Schaltet alle Rahmen der Zellen aus"},
    {162, "&Schriftart..."},
    {163, "Schriftart|Ändert die Schriftart des markierten Textes"},
    {164, "&Fett"},
    {165, "Fett|Formatiert den markierten Text fett"},
    {166, "&Kursiv"},
    {167, "Kursiv|Formatiert den markierten Text kursiv"},
    {168, "&Unterstrichen"},
    {169, "Unterstrichen|Unterstreicht den markierten Text"},
    {170, "&Durchgestrichen"},
    {171, "Durchgestrichen|Streicht den markierten Text durch"},
    {172, "Schriftart ver&größern"},
    {173, "Schriftart vergrößern|Vergrößert die Schrift des markierten Textes"},
    {174, "Sc&hriftart verkleinern"},
    {175, "Schriftart verkleinern|Verkleinert die Schrift des markierten Textes"},
    {176, "Schriftart um einen Punkt verg&rößern"},
    {177, "Schriftart um einen Punkt vergrößern|Vergrößert die Schrift des markierten Textes um "
          "einen Punkt"},
    {178, "Schriftart um einen Punkt verkleinern"},
    {179, "Schriftart um einen Punkt verkleinern|Verkleinert die Schrift des markierten Textes um "
          "einen Punkt"},
    {180, "&Alles Großbuchstaben"},
    {181, "Alles Großbuchstaben|Zeigt den markierten Text in Großbuchstaben"},
    {182, "&Linie über Text"},
    {183, "Linie über Text|Zeichnet eine Linie über den markierten Text"},
    {184, "Text &Farbe..."},
    {185, "Textfarbe|Ändert die Farbe des markierten Textes"},
    {186, "Text Hinter&grund Farbe..."},
    {187, "Text Hintergrundfarbe|Ändert die Hintergrundfarbe des markierten Textes"},
    {188, "Recht&schreibprüfung"},
    {189, "Rechtschreibprüfung|Prüft die Rechtschreibung des Dokuments"},
    {192, "Links nach Rechts"},
    {193, "Links nach Rechts|Setzt die Schreibrichtung der Absätze auf links nach rechts"},
    {194, "Rechts nach Links"},
    {195, "Rechts nach Links|Setzt die Schreibrichtung der Absätze auf rechts nach links"},
    {196, "Text Links nach Rechts"},
    {197, "Text Links nach Rechts|Setzt die Schreibrichtung des markierten Textes auf links nach "
          "rechts"},
    {198, "Text Rechts nach Links"},
    {199, "Text Rechts nach Links|Setzt die Schreibrichtung des markierten Textes auf rechts nach "
          "links"},
    {200, "Groß-/Kleinschreibung"},
    {201, "Groß-/Kleinschreibung|Wechselt die Groß- und Kleinschreibung des markierten Textes"},
    {202, "&Nicht-druckbare Zeichen"},
    {203, "Nicht-druckbare Zeichen|Zeigt Absatzmarken, Leerzeichen und Tabulatoren an oder blendet "
          "sie aus"},
    {205, "Abbrechen"},
    {218, "Änderungen in %s speichern?"},
    {219, "Bitte bestätigen"},
    {220, "%s kann Funktionalitäten enthalten die mit dem gewählten Speicherformat nicht "
          "kompatibel sind.\rMöchten Sie das Dokument wirklich in diesem Format speichern?"},
    {221, "RVF Format"},
    {222, "Fehler"},
    {223, "Fehler beim Laden der Datei.\r\rMögliche Ursachen:\r- das Format dieser Datei wird "
          "nicht unterstützt;\r- die Datei ist beschädigt;\r- die Datei ist gesperrt, weil sie "
          "bereits von einer anderen Anwendung verwendet wird."},
    {224, "Fehler beim Laden der Grafikdatei.\r\rMögliche Ursachen:\r- die Datei liegt in einem "
          "Grafikformat vor, dass nicht unterstützt wird;\r- die Datei enthält keine Grafik;\r- "
          "die Datei ist beschädigt;\r- die Datei ist gesperrt, weil sie bereits von einer anderen "
          "Anwendung verwendet wird."},
    {225, "Fehler beim Speichern der Datei.\r\rMögliche Ursachen:\r- kein freier Speicherplatz;\r- "
          "das Speichermedium ist schreibgeschützt;\r- austauschbarer Datenträger ist nicht "
          "eingelegt;\r- die Datei ist gesperrt, weil sie bereits von einer anderen Anwendung "
          "verwendet wird;\r- das Speichermedium ist beschädigt."},
    {226, "RVF Dateien (*.rvf)|*.rvf"},
    {227, "RichText Dateien (*.rtf)|*.rtf"},
    {228, "XML Dateien (*.xml)|*.xml"},
    {229, "Text Dateien (*.txt)|*.txt"},
    {230, "Text Dateien - Unicode (*.txt)|*.txt"},
    {231, "Text Dateien - Automatische Auswahl (*.txt)|*.txt"},
    {232, "HTML Dateien (*.htm;*.html)|*.htm;*.html"},
    {233, "HTML (*.htm;*.html)|*.htm;*.html"},
    {234, "HTML - Einfach (*.htm;*.html)|*.htm;*.html"},
    {235, "Suche beendet"},
    {236, "Suchtext '%s' nicht gefunden."},
    {237, "1 Eintrag ersetzt"},
    {238, "%d Einträge ersetzt."},
    {239, "Ende des Dokuments erreicht. Am Beginn des Dokuments fortsetzen?"},
    {240, "Anfang des Dokuments erreicht. Am Ende des Dokuments fortsetzen?"},
    {241, "Transparent"},
    {242, "Auto"},
    // The names of the colour table.
    {243, "Schwarz"},
    {244, "Braun"},
    {245, "Olivgrün"},
    {246, "Dunkelgrün"},
    {247, "Grünblau"},
    {248, "Dunkelblau"},
    {249, "Indigo"},
    {250, "Grau-80%"},
    {251, "Dunkelrot"},
    {252, "Orange"},
    {253, "Dunkelgelb"},
    {254, "Grün"},
    {255, "Blaugrün"},
    {256, "Blau"},
    {257, "Blaugrau"},
    {258, "Grau-50%"},
    {259, "Rot"},
    {260, "Hellorange"},
    {261, "Limone"},
    {262, "Meeresgrün"},
    {263, "Aqua"},
    {264, "Hellblau"},
    {265, "Violett"},
    {266, "Grau-40%"},
    {267, "Rosa"},
    {268, "Gold"},
    {269, "Gelb"},
    {270, "Strahlend Grün"},
    {271, "Türkis"},
    {272, "Himmelblau"},
    {273, "Pflaume"},
    {274, "Grau-25%"},
    {275, "Rose"},
    {276, "Bräunlich"},
    {277, "Hellgelb"},
    {278, "Hellgrün"},
    {279, "Helltürkis"},
    {280, "Blassblau"},
    {281, "Lila"},
    {282, "Weiss"},
    {303, "Text"},
    {304, "Absatz"},
    {305, "Tabelle"},
    {306, "Zelle"},
    {345, "<<Auswahl>>"},
    {430, "Einfügen als"},
    {431, "&Einfügen als:"},
    // The formats of the paste-special list.
    {432, "Rich Text Format"},
    {433, "Unformatierter Text"},
    {434, "Unformatierter Unicode-Text"},
    {435, "Bitmap"},
    {436, "Metadatei"},
    {584, "Zeilen hinzufügen"},
    {585, "Anza&hl der Zeilen:"},
    {630, "&Alle ignorieren"},
    {631, "&Zum Wörterbuch hinzufügen"},
};

// Builds an index-addressed copy of kGerman the first time it is called. Initialising a
// function-local static is thread-safe in C++11 and later, and the conversion runs only once.
const std::vector<AnsiString>& Table() {
  static const std::vector<AnsiString> table = [] {
    std::vector<AnsiString> t;
    for (const Entry& e : kGerman) {
      // Grows the vector so the slot for the current number exists. The first entry, 18, grows it
      // to 19 slots and leaves 0–17 empty; the last, 631, makes 632. If a number appears twice,
      // the later text wins.
      if (static_cast<std::size_t>(e.Id) >= t.size()) t.resize(static_cast<std::size_t>(e.Id) + 1);
      // Converting here, and not in RVAMessage, means lookups cost only an index and a copy.
      t[static_cast<std::size_t>(e.Id)] = Utf8ToAnsi(e.Text);
    }
    return t;
  }();
  return table;
}

// A mutable static, changed only by SetRVALanguage.
AnsiString& Language() {
  static AnsiString language = "German";
  return language;
}

} // namespace

// A number below zero or past the end of the table gives an empty text, as does an empty slot, so
// callers cannot tell an unknown number from an empty message.
AnsiString RVAMessage(int id) {
  const auto& table = Table();
  if (id < 0 || static_cast<std::size_t>(id) >= table.size()) return {};
  return table[static_cast<std::size_t>(id)];
}

// Returns a reference to the static. It stays valid, but its contents change if SetRVALanguage is
// called later.
const AnsiString& RVALanguage() {
  return Language();
}

// Replaces only the stored name. Table reads kGerman alone, so RVAMessage returns the same texts
// whatever name is set.
void SetRVALanguage(const AnsiString& name) {
  Language() = name;
}
