#pragma once
// The spell-checker component of the letter editors: its configuration (identity, file, the
// dictionary files and folders), the main dictionaries on hunspell, and the auto-correct pairs
// of its internal custom dictionary. The checking dialogs and live spelling come with the editor.
//
// Texts may hold the tokens "%AppDir%" (the host executable's folder, without a trailing "\"),
// "%UserName%" (the login name) and "%ConfigID%", expanded when the component uses them.
//
// The configuration is kept in ConfigFilename as an INI file, one section per ConfigID:
//   MainDictionaries   active main dictionary files, ";"-separated
//   ActiveCustom       the active custom dictionary file
//   AdditionalFolders  further folders searched for dictionaries, ";"-separated
//   Options            the option bits (TSpellOption order)
// A main dictionary is a hunspell pair NAME.dic + NAME.aff, found in the component's dictionary
// folders, the configuration's additional folders and Debian's /usr/share/hunspell.
#include "platform/rtl/Components.h"
#include "platform/rtl/Strings.h"

#include <map>
#include <memory>
#include <vector>

enum TSpellConfigStorage { csNone, csFile };

enum TSpellOption {
  soLiveSpelling,
  soLiveCorrect,
  soUpcase,
  soNumbers,
  soHTML,
  soInternet,
  soQuoted,
  soAbbreviations,
  soRepeated,
  soDUalCaps,
  soUser1,
  soUser2,
  soUser3,
  soUser4
};
using TSpellOptions = TSet<TSpellOption>;

struct TSpellConfiguration {
  std::vector<AnsiString> MainDictionaries;
  AnsiString ActiveCustom;
  std::vector<AnsiString> AdditionalFolders;
  TSpellOptions Options;
};

class TRVSpell3 : public TComponent {
  RP_DECLARE_CLASS(TRVSpell3)
public:
  explicit TRVSpell3(TComponent* owner);
  ~TRVSpell3() override;

  TSpellConfigStorage ConfigStorage = csFile;
  AnsiString ConfigID = "%UserName%";
  AnsiString ConfigFilename = "%AppDir%\\Spell.cfg";
  std::vector<AnsiString> DictionaryFolders{"%AppDir%"};
  // Debian carries no "American.adm": the German hunspell dictionary is the default here.
  AnsiString ConfigDefaultMain = "de_DE.dic";
  AnsiString ConfigDefaultActiveCustom = "%ConfigID%.adu";
  TSpellOptions ConfigDefaultOptions{soLiveSpelling, soLiveCorrect, soUpcase, soNumbers,
                                     soHTML,         soInternet,    soQuoted, soAbbreviations,
                                     soUser1,        soUser2,       soUser3,  soUser4};
  TSpellOptions ConfigAvailableOptions{
      soLiveSpelling,  soLiveCorrect, soUpcase,   soNumbers, soHTML,  soInternet, soQuoted,
      soAbbreviations, soRepeated,    soDUalCaps, soUser1,   soUser2, soUser3,    soUser4};
  std::vector<AnsiString> UserOptionTexts;
  bool SuggestionsLearning = true;
  AnsiString SuggestionsLearningDict = "%AppDir%\\%UserName%_sp.adl";
  bool SuggestionsAutoReplace = false;
  AnsiString QuoteChars = ">";
  // The file of the internal custom dictionary (auto-correct pairs and added words).
  AnsiString InternalCustomDictionary;
  AnsiString MappingDictionaryName;

  // Expands the tokens (see above); "%ConfigID%" takes the expanded ConfigID.
  AnsiString Expand(const AnsiString& text) const;

  // The configuration of ConfigID: LoadConfiguration reads it (defaults for what the file does
  // not hold), SaveConfiguration writes it.
  TSpellConfiguration& Configuration() { return config_; }
  void LoadConfiguration();
  void SaveConfiguration();

  // Main dictionary files found (file names, sorted, each once).
  std::vector<AnsiString> AvailableMainDictionaries() const;
  // The word is known to an active main dictionary (or no main dictionary could be loaded, so
  // nothing is marked as wrong) or was added to the internal dictionary.
  bool IsWordValid(const AnsiString& word);

  // The internal dictionary's auto-correct pairs; words compare exactly.
  bool FindAutoCorrection(const AnsiString& word, AnsiString& correction);
  void AddAutoCorrection(const AnsiString& word, const AnsiString& correction);

private:
  struct Checker;
  AnsiString DictionaryPath(const AnsiString& fileName) const;
  void LoadInternalDictionary();
  void SaveInternalDictionary();
  TSpellConfiguration config_;
  std::vector<std::unique_ptr<Checker>> checkers_;
  bool checkersLoaded_ = false;
  std::map<AnsiString, AnsiString> autoCorrect_;
  AnsiString loadedInternal_;
};
