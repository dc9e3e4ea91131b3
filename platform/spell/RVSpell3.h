#pragma once
// The spell-checker component of the letter editors: its configuration (identity, file, the
// dictionary files and folders), the main dictionaries on hunspell, the custom dictionaries and
// word lists kept as files, suggestions (with the corrections it has learned), and the check of a
// text through a checking session that a dialog answers. The editors' live spelling asks it word
// by word; the dialogs themselves live above it.
//
// Texts may hold the tokens "%AppDir%" (the host executable's folder, without a trailing "\"),
// "%UserName%" (the login name) and "%ConfigID%", expanded when the component uses them.
//
// The configuration is kept in ConfigFilename as an INI file, one section per ConfigID:
//   MainDictionaries   active main dictionary files, ";"-separated
//   ActiveCustom       the active custom dictionary file
//   AdditionalFolders  further folders searched for dictionaries, ";"-separated
//   Options            the option bits (TSpellOption order)
//   WordLists          word-list files (plain text, one word a line), ";"-separated
//   Inactive           custom dictionaries and word lists switched off, ";"-separated
// A main dictionary is a hunspell pair NAME.dic + NAME.aff, found in the component's dictionary
// folders, the configuration's additional folders and Debian's /usr/share/hunspell.
//
// A custom dictionary (".adu", and the internal one) is a text file in Windows-1252, one entry a
// line: "word" an added word, "word=correction" an auto-correct pair, "!word" an excluded word
// (marked as misspelt although a main dictionary knows it).
#include "platform/rtl/Components.h"
#include "platform/rtl/Strings.h"

#include <functional>
#include <map>
#include <set>
#include <unordered_map>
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
  std::vector<AnsiString> WordLists;
  std::vector<AnsiString> Inactive;
};

// One custom dictionary file.
class TSpellDictionary {
public:
  explicit TSpellDictionary(AnsiString fileName = {}) : fileName_(std::move(fileName)) {}
  const AnsiString& FileName() const { return fileName_; }
  std::set<AnsiString> Words;
  std::map<AnsiString, AnsiString> AutoCorrect;
  std::set<AnsiString> Excluded;
  bool Empty() const { return Words.empty() && AutoCorrect.empty() && Excluded.empty(); }
  // A missing file is an empty dictionary; Save creates the file. Entries the format cannot hold
  // (line breaks, "=" in a word, a leading "!") are refused by the adders; CanHold tells.
  static bool CanHold(const AnsiString& word);
  void Load();
  bool Save() const;
  bool AddWord(const AnsiString& word);
  bool AddPair(const AnsiString& word, const AnsiString& correction);
  bool AddExcluded(const AnsiString& word);

private:
  AnsiString fileName_;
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
  // nothing is marked as wrong), was added to a custom dictionary or word list, or passes by the
  // options (capitals, digits, addresses; two capitals at the start unless soDUalCaps). An
  // auto-correct pair does not make its word right. The word may carry the dot or hyphen that
  // follows it in the text (SpellWords.h).
  bool IsWordValid(const AnsiString& word);

  // The auto-correct pairs of the internal and the active custom dictionaries; words compare
  // exactly.
  bool FindAutoCorrection(const AnsiString& word, AnsiString& correction);
  void AddAutoCorrection(const AnsiString& word, const AnsiString& correction);

  // Suggestions for a word, best first: a correction learned for it, then the main
  // dictionaries' proposals, each once.
  std::vector<AnsiString> Suggestions(const AnsiString& word);
  // The word counts as correct for the rest of the session.
  void IgnoreAll(const AnsiString& word);
  // Adds the word to the active custom dictionary (the internal one when none is active).
  void AddWord(const AnsiString& word);
  // Remembers the correction the user chose for a word (suggestions learning).
  void LearnCorrection(const AnsiString& word, const AnsiString& correction);
  // The learning dictionary's file: SuggestionsLearningDict with blanks around it removed and
  // the tokens expanded; the setting itself keeps the text as it was given.
  AnsiString LearningDictionaryPath() const;

  // --- custom dictionaries and word lists (file names; the custom ones live in
  // CustomDictionaryFolder)
  AnsiString CustomDictionaryFolder() const;
  std::vector<AnsiString> CustomDictionaries() const;
  AnsiString ActiveCustomDictionary() const;
  bool IsDictionaryActive(const AnsiString& fileName) const;
  void SetDictionaryActive(const AnsiString& fileName, bool active);
  // A new empty dictionary file; False when the name is not a plain file name or exists.
  bool CreateCustomDictionary(const AnsiString& fileName);
  bool DeleteCustomDictionary(const AnsiString& fileName);
  bool RenameCustomDictionary(const AnsiString& oldName, const AnsiString& newName);
  // The dictionary's full path ("" for the internal one's name gives the internal file).
  AnsiString CustomDictionaryPath(const AnsiString& fileName) const;
  AnsiString InternalDictionaryPath() const { return Expand(InternalCustomDictionary); }
  // A dictionary loaded from its file; the caller saves it back through SaveDictionary (which
  // also makes the component see the change).
  TSpellDictionary OpenDictionary(const AnsiString& path) const;
  void SaveDictionary(const TSpellDictionary& dictionary);
  // The name a main dictionary file gives itself (its language tag), "???" when unreadable.
  AnsiString MainDictionaryName(const AnsiString& fileName) const;
  // Drops the loaded dictionaries and remembered results (after a change of configuration).
  void ReloadDictionaries();

  // --- the check of a text. A session gives the words one by one; the component asks OnPrompt
  // for every word it does not accept, and the prompt answers through the session.
  struct TCheckSession {
    virtual ~TCheckSession() = default;
    // The next word after the last one given (false at the end), as checked (it may carry the
    // dot or hyphen after it, SpellWords.h), and the word before it in the same paragraph when
    // only blanks stand between them (for repeated words).
    virtual bool NextWord(AnsiString& word, AnsiString& previous) = 0;
    // Shows (selects) the current word, for a repeated word together with the one before it;
    // ReplaceWord replaces what is shown.
    virtual void ShowWord(bool withPrevious) = 0;
    virtual void ReplaceWord(const AnsiString& replacement) = 0;
    // For the dialog's undo: where the walk stands (before the next word), going back there,
    // and taking back one replacement (the last one made).
    virtual int Mark() const = 0;
    virtual void Restore(int mark) = 0;
    virtual void UndoReplace() = 0;
  };
  // paUndo takes the last answer back and asks for its word again.
  enum TPromptAnswer { paIgnoreOnce, paIgnoreAll, paChange, paChangeAll, paAdd, paCancel, paUndo };
  // The dialog's answer to a prompt; Replacement for the changes. A repeated word is shown as
  // both words with a blank between them.
  struct TPrompt {
    AnsiString Word;
    bool Repeated = false;
    TPromptAnswer Answer = paCancel;
    AnsiString Replacement;
  };
  std::function<void(TRVSpell3& sender, TPrompt& prompt)> OnPrompt;
  // A word ignored or added during a check (live spelling takes its marks away).
  std::function<void(const AnsiString& word)> OnWordValidated;
  // Runs the check to its end or to a cancel; the number of words shown. Words to change
  // always are replaced without asking again.
  int Check(TCheckSession& session);
  bool LastCheckCancelled() const { return cancelled_; }
  // A running check has an answer to take back.
  bool CanUndoCheck() const { return !history_.empty(); }

  // The dialogs are the program's (the component has none of its own): the spelling dialog is
  // created (create) and released again through OnCreateSpellDialog; the others are shown by
  // their events with the owner to give them.
  std::function<void(TRVSpell3& sender, TComponent*& spellForm, bool create)> OnCreateSpellDialog;
  std::function<void(TRVSpell3& sender, TComponent* owner)> OnShowConfigDialog;
  std::function<void(TRVSpell3& sender, TComponent* owner)> OnShowCustomDictionariesDialog;
  std::function<void(TRVSpell3& sender, TComponent* owner, const AnsiString& dictionary)>
      OnShowEditCustomDictionaryDialog;
  std::function<void(TRVSpell3& sender)> OnShowEndMessage;
  // The configuration was changed and saved through a dialog (the editors follow its options).
  std::function<void(TRVSpell3& sender)> OnConfigurationChanged;
  // The check with the spelling dialog: the dialog is created, the check runs, the end message
  // follows unless the user cancelled, the dialog is released. The check type is the caller's
  // choice of what to check; the session already is that.
  int CheckWithDialog(TCheckSession& session, int checkType);

private:
  struct Checker;
  AnsiString DictionaryPath(const AnsiString& fileName) const;
  std::vector<AnsiString> DictionaryFolderList() const;
  void LoadDictionaries();
  bool MainAccepts(const AnsiString& word);
  TSpellConfiguration config_;
  std::vector<std::unique_ptr<Checker>> checkers_;
  bool loaded_ = false;
  TSpellDictionary internal_;
  std::vector<TSpellDictionary> active_;
  std::set<AnsiString> wordLists_;
  std::set<AnsiString> ignored_;
  std::map<AnsiString, AnsiString> changeAll_;
  std::unordered_map<AnsiString, bool> known_;
  bool cancelled_ = false;
  // The answers of the running check: where the walk stood before the word, the answer, the
  // word, and how many replacements the answer made (with "change all" the later ones too).
  struct TAnswered {
    int Mark = 0;
    TPromptAnswer Answer = paIgnoreOnce;
    AnsiString Word;
    int Replacements = 0;
  };
  std::vector<TAnswered> history_;
  // Takes the word out of the active custom dictionary again.
  void RemoveWord(const AnsiString& word);
};
