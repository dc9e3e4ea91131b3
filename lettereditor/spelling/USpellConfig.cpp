/*
 * Sets up the letter editors' spell component with a file-based configuration, %-placeholder paths
 * and German option texts, then points it at the DIC folder beside the host executable.
 * ConfigureEditorSpeller overrides some of the defaults and must run after them; it loads the
 * stored configuration and saves it again only when DIC is not yet among its folders.
 */
#include "lettereditor/spelling/USpellConfig.h"

#include "common/FileNames.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"

#include <algorithm>

void SetSpellComponentDefaults(TRVSpell3& spell) {
  spell.ConfigStorage = csFile;
  spell.ConfigID = "%UserName%";
  spell.ConfigFilename = "%AppDir%\\Spell.cfg";
  spell.DictionaryFolders = {"%AppDir%"};
  spell.UserOptionTexts = {
      Utf8ToAnsi("Vor Abschluss von Dokumenten immer Rechtschreibung prüfen"),
      Utf8ToAnsi("Optionalen Auftragskopf von dieser Prüfung ausnehmen"),
      Utf8ToAnsi("Im Hauptfenster erstellte Aufträge nicht prüfen"),
      Utf8ToAnsi("Abschluss von Dokumenten bei falscher Rechtschreibung ermöglichen")};
  spell.ConfigDefaultActiveCustom = "%ConfigID%.adu";
  spell.SuggestionsLearning = true;
  spell.SuggestionsLearningDict = "%AppDir%\\%UserName%_sp.adl";
  spell.QuoteChars = ">";
}

AnsiString GermanWordListPath() {
  return HostFolder() + "DIC\\German.txt";
}

void ConfigureEditorSpeller(TRVSpell3& spell) {
  // Replaces the "%UserName%" identity set by the defaults and is then built into the learning
  // dictionary's file name.
  spell.ConfigID = SanitizeFileName("Korvex", 0);
  // The two leading blanks are the original setting's; the component takes the text as it is.
  spell.SuggestionsLearningDict = "  %AppDir%\\" + spell.ConfigID + "_sp.adl";
  spell.ConfigDefaultActiveCustom = "%ConfigID%.adu";
  spell.ConfigFilename = "%AppDir%\\Spell.cfg";
  // Upper-cased with a trailing delimiter so that the comparison below ignores case and a missing
  // backslash; for example, "c:\app\dic" and "C:\APP\DIC\" compare equal.
  const AnsiString dic = AnsiUpperCase(IncludeTrailingPathDelimiter(HostFolder() + "DIC"));
  ForceDirectories(dic);
  spell.SuggestionsAutoReplace = true;
  spell.InternalCustomDictionary = dic + "IG_EX.DIC";
  spell.MappingDictionaryName = dic;
  // Loaded before the check so that it sees the folders already stored.
  spell.LoadConfiguration();
  auto& folders = spell.Configuration().AdditionalFolders;
  const bool present = std::any_of(folders.begin(), folders.end(), [&](const AnsiString& f) {
    return AnsiUpperCase(IncludeTrailingPathDelimiter(f)) == dic;
  });
  // Saves and reloads only when the folder was added, so later starts do not write the file again.
  if (!present) {
    folders.push_back(dic);
    spell.SaveConfiguration();
    spell.LoadConfiguration();
  }
}
