/*
 * Implements the spell checker. It reads and writes its configuration as one INI section, finds
 * hunspell .dic/.aff pairs and custom dictionary files in the configured folders, and answers word
 * checks, auto-corrections and suggestions. Configuration changes and dictionary edits only call
 * ReloadDictionaries, which marks the loaded state stale. The next call that needs dictionaries
 * rebuilds the hunspell engines, the internal and active custom dictionaries and the word lists
 * through LoadDictionaries. Check walks a TCheckSession word by word, asks OnPrompt about each
 * rejected or repeated word, and keeps a history of answers so that paUndo can take back ignores,
 * additions and replacements.
 */
#include "platform/spell/RVSpell3.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/spell/SpellWords.h"

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <fstream>
#include <pwd.h>
#include <set>
#include <unistd.h>

namespace {

// Searched after every configured folder, so a dictionary of the same name in a component or
// additional folder wins.
const char* const kDebianDictionaries = "/usr/share/hunspell/";

AnsiString LoginName() {
  // When the user database has no entry or name for the process's user, the fixed name "User" is
  // used.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr)
    return FromNativePath(entry->pw_name);
  return "User";
}

// Writes a list in the ";"-separated form of the configuration file; Split reads it back.
AnsiString Joined(const std::vector<AnsiString>& parts) {
  AnsiString text;
  for (const AnsiString& part : parts) {
    if (!text.empty()) text += ';';
    text += part;
  }
  return text;
}

// Empty parts are dropped: "a;;b" gives {"a","b"} (start 0 finds ";" at 1 and takes "a"; start 2
// finds ";" at 2 and takes nothing; start 3 finds no ";" so end becomes 4 and it takes "b"). An
// empty text gives an empty list.
std::vector<AnsiString> Split(const AnsiString& text) {
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

} // namespace

namespace {

// Refuses what Load would read back as something else: a "=" would turn the word into an
// auto-correct pair, a leading "!" into an excluded word, and a line break into two lines.
bool Storable(const AnsiString& word) {
  return !word.empty() && word.find_first_of("=\r\n") == AnsiString::npos && word.front() != '!';
}

bool HasDigit(const AnsiString& word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The second test needs at least one letter that has case, so "ABC" passes while "123" fails: both
// case conversions leave "123" unchanged.
bool AllUpper(const AnsiString& word) {
  return AnsiUpperCase(word) == word && AnsiLowerCase(word) != word;
}

// Two capitals and then a small letter: "HAus", "DUal".
bool DualCaps(const AnsiString& word) {
  // A character counts as a capital only when lowering it changes it, and as small only when
  // raising it changes it, so digits and marks are neither.
  const auto upper = [](char c) { return AnsiLowerChar(c) != c; };
  const auto lower = [](char c) { return AnsiUpperChar(c) != c; };
  return word.size() >= 3 && upper(word[0]) && upper(word[1]) && lower(word[2]);
}

bool LooksLikeAddress(const AnsiString& word) {
  const AnsiString lower = LowerCase(word);
  return lower.find('@') != AnsiString::npos || lower.find("://") != AnsiString::npos ||
         lower.rfind("www.", 0) == 0;
}

// A plain file name: no folder part, nothing that leaves the dictionary folder.
bool PlainFileName(const AnsiString& name) {
  return !name.empty() && name.find_first_of("\\/:") == AnsiString::npos && name != "." &&
         name != "..";
}

} // namespace

// One loaded main dictionary. Utf8 records whether the dictionary declares UTF-8, so that Ansi
// words are converted before they are passed to hunspell and proposals are converted back.
struct TRVSpell3::Checker {
  std::unique_ptr<Hunspell> Engine;
  bool Utf8 = false;
};

RP_IMPLEMENT_CLASS(TRVSpell3, TComponent) {}

TRVSpell3::TRVSpell3(TComponent* owner) : TComponent(owner) {}
TRVSpell3::~TRVSpell3() = default;

// Example: ConfigID "%UserName%" and text "%ConfigID%.adu" for login user1 give "user1.adu".
// ConfigID loses any "%ConfigID%" of its own before it is substituted, then the whole result gets
// the basic expansion.
AnsiString TRVSpell3::Expand(const AnsiString& text) const {
  // The identity may itself hold the other tokens, never its own.
  const auto expandBasic = [](AnsiString value) {
    // HostFolder loses its trailing delimiter, so "%AppDir%\\Spell.cfg" comes out with exactly one
    // separator.
    value = StringReplace(value, "%AppDir%", ExcludeTrailingPathDelimiter(HostFolder()),
                          rfReplaceAll | rfIgnoreCase);
    // The login name is looked up only when the token occurs.
    if (value.find("%UserName%") != AnsiString::npos)
      value = StringReplace(value, "%UserName%", LoginName(), rfReplaceAll | rfIgnoreCase);
    return value;
  };
  AnsiString result = text;
  if (result.find("%ConfigID%") != AnsiString::npos)
    result = StringReplace(result, "%ConfigID%",
                           expandBasic(StringReplace(ConfigID, "%ConfigID%", "", rfReplaceAll)),
                           rfReplaceAll | rfIgnoreCase);
  return expandBasic(result);
}

void TRVSpell3::LoadConfiguration() {
  // Everything is reset to the defaults first; the INI file then overrides only the keys it holds.
  config_ = {};
  config_.MainDictionaries = {ConfigDefaultMain};
  config_.ActiveCustom = ConfigDefaultActiveCustom;
  config_.Options = ConfigDefaultOptions;
  if (ConfigStorage == csFile) {
    TIniFile file(Expand(ConfigFilename));
    const AnsiString section = Expand(ConfigID);
    // ValueExists separates a missing key (the default stays) from a stored empty list. An empty
    // list leaves no main dictionary, and MainAccepts then accepts every word.
    if (file.ValueExists(section, "MainDictionaries"))
      config_.MainDictionaries = Split(file.ReadString(section, "MainDictionaries", ""));
    config_.ActiveCustom = file.ReadString(section, "ActiveCustom", config_.ActiveCustom);
    config_.AdditionalFolders = Split(file.ReadString(section, "AdditionalFolders", ""));
    config_.Options = TSpellOptions::FromBits(static_cast<std::uint32_t>(
        file.ReadInteger(section, "Options", static_cast<int>(config_.Options.Bits()))));
  }
  if (ConfigStorage == csFile) {
    TIniFile file(Expand(ConfigFilename));
    const AnsiString section = Expand(ConfigID);
    config_.WordLists = Split(file.ReadString(section, "WordLists", ""));
    config_.Inactive = Split(file.ReadString(section, "Inactive", ""));
  }
  // Only marks the loaded dictionaries as stale; they are rebuilt on the next check.
  ReloadDictionaries();
}

void TRVSpell3::SaveConfiguration() {
  // With csNone nothing is written; the configuration lives only in memory.
  if (ConfigStorage != csFile) return;
  TIniFile file(Expand(ConfigFilename));
  const AnsiString section = Expand(ConfigID);
  file.WriteString(section, "MainDictionaries", Joined(config_.MainDictionaries));
  file.WriteString(section, "ActiveCustom", config_.ActiveCustom);
  file.WriteString(section, "AdditionalFolders", Joined(config_.AdditionalFolders));
  file.WriteInteger(section, "Options", static_cast<int>(config_.Options.Bits()));
  file.WriteString(section, "WordLists", Joined(config_.WordLists));
  file.WriteString(section, "Inactive", Joined(config_.Inactive));
}

// Returns the first folder's path where both the .dic and its .aff exist, or "" when there is
// none. A name with a folder part is refused, so lookups stay inside the listed folders.
AnsiString TRVSpell3::DictionaryPath(const AnsiString& fileName) const {
  if (!PlainFileName(fileName)) return {};
  std::vector<AnsiString> folders = DictionaryFolderList();
  folders.push_back(FromNativePath(kDebianDictionaries));
  for (const AnsiString& folder : folders) {
    const AnsiString path = IncludeTrailingPathDelimiter(folder) + fileName;
    if (FileExists(path) && FileExists(ChangeFileExt(path, ".aff"))) return path;
  }
  return {};
}

std::vector<AnsiString> TRVSpell3::AvailableMainDictionaries() const {
  // The set sorts the names and keeps a name found in several folders once.
  std::set<AnsiString> names;
  std::vector<AnsiString> folders = DictionaryFolderList();
  folders.push_back(FromNativePath(kDebianDictionaries));
  for (const AnsiString& folder : folders) {
    TSearchRec found;
    // FindFirst returns non-zero when nothing matches. That folder is skipped, and FindClose runs
    // only after a successful search.
    if (FindFirst(IncludeTrailingPathDelimiter(folder) + "*.dic", faAnyFile - faDirectory, found) !=
        0)
      continue;
    do {
      if (FileExists(ChangeFileExt(IncludeTrailingPathDelimiter(folder) + found.Name, ".aff")))
        names.insert(found.Name);
    } while (FindNext(found) == 0);
    FindClose(found);
  }
  return {names.begin(), names.end()};
}

void TSpellDictionary::Load() {
  // Cleared first, so reloading does not merge old entries with the file's.
  Words.clear();
  AutoCorrect.clear();
  Excluded.clear();
  if (fileName_.empty()) return;
  // A missing or unreadable file fails the first getline and leaves the dictionary empty. Binary
  // mode keeps the bytes as stored.
  std::ifstream in(ToNativePath(fileName_), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Files written with CRLF line ends lose the CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '!') {
      // A lone "!" names no word and is skipped.
      if (line.size() > 1) Excluded.insert(line.substr(1));
      continue;
    }
    const std::size_t equals = line.find('=');
    // A line starting with "=" has no word and is skipped.
    if (equals == 0) continue;
    // The first "=" separates the pair: "teh=the" becomes a pair, while "Haus=Haus" is read as the
    // added word "Haus".
    if (equals == std::string::npos)
      Words.insert(line);
    else if (line.substr(0, equals) == line.substr(equals + 1))
      Words.insert(line.substr(0, equals)); // how older files kept an added word
    else
      AutoCorrect[line.substr(0, equals)] = line.substr(equals + 1);
  }
}

bool TSpellDictionary::Save() const {
  if (fileName_.empty()) return false;
  // The whole file is rewritten: words, then pairs, then excluded words, each group sorted by its
  // container, with CRLF line ends.
  std::ofstream out(ToNativePath(fileName_), std::ios::binary | std::ios::trunc);
  for (const AnsiString& word : Words)
    out << word << "\r\n";
  for (const auto& [word, correction] : AutoCorrect)
    out << word << "=" << correction << "\r\n";
  for (const AnsiString& word : Excluded)
    out << "!" << word << "\r\n";
  // False when the file could not be opened or a write failed.
  return static_cast<bool>(out);
}

bool TSpellDictionary::CanHold(const AnsiString& word) {
  return Storable(word);
}

bool TSpellDictionary::AddWord(const AnsiString& word) {
  if (!Storable(word)) return false;
  // Words and Excluded are kept apart, so moving a word in takes it out of the other set. The
  // result is false when the word was already in Words.
  Excluded.erase(word);
  return Words.insert(word).second;
}

bool TSpellDictionary::AddPair(const AnsiString& word, const AnsiString& correction) {
  // The correction may hold "=" or "!", because Load splits at the first "="; an existing pair for
  // the word is overwritten.
  if (!Storable(word) || correction.find_first_of("\r\n") != AnsiString::npos) return false;
  AutoCorrect[word] = correction;
  return true;
}

bool TSpellDictionary::AddExcluded(const AnsiString& word) {
  if (!Storable(word)) return false;
  Words.erase(word);
  return Excluded.insert(word).second;
}

// The component's folders come before the configuration's, which sets the search order of
// DictionaryPath.
std::vector<AnsiString> TRVSpell3::DictionaryFolderList() const {
  std::vector<AnsiString> folders;
  for (const AnsiString& folder : DictionaryFolders)
    folders.push_back(Expand(folder));
  for (const AnsiString& folder : config_.AdditionalFolders)
    folders.push_back(Expand(folder));
  return folders;
}

AnsiString TRVSpell3::CustomDictionaryFolder() const {
  // The last additional folder is the one the configuration step entered (DIC), else the
  // component's own folder.
  if (!config_.AdditionalFolders.empty())
    return IncludeTrailingPathDelimiter(Expand(config_.AdditionalFolders.back()));
  return DictionaryFolders.empty() ? HostFolder()
                                   : IncludeTrailingPathDelimiter(Expand(DictionaryFolders[0]));
}

AnsiString TRVSpell3::CustomDictionaryPath(const AnsiString& fileName) const {
  // An empty name stands for the internal dictionary, and a name with a folder part is used as a
  // full path unchanged.
  if (fileName.empty()) return InternalDictionaryPath();
  if (!PlainFileName(fileName)) return fileName;
  return CustomDictionaryFolder() + fileName;
}

std::vector<AnsiString> TRVSpell3::CustomDictionaries() const {
  std::set<AnsiString> names;
  TSearchRec found;
  if (FindFirst(CustomDictionaryFolder() + "*.adu", faAnyFile - faDirectory, found) == 0) {
    do
      names.insert(found.Name);
    while (FindNext(found) == 0);
    FindClose(found);
  }
  const AnsiString active = ActiveCustomDictionary();
  // The active dictionary is listed even before its file exists, so LoadDictionaries opens it as
  // an empty dictionary.
  if (!active.empty() && PlainFileName(active)) names.insert(active);
  return {names.begin(), names.end()};
}

AnsiString TRVSpell3::ActiveCustomDictionary() const {
  return Expand(config_.ActiveCustom);
}

bool TRVSpell3::IsDictionaryActive(const AnsiString& fileName) const {
  const auto& off = config_.Inactive;
  // Every dictionary counts as active unless its name is listed in Inactive; names compare
  // exactly.
  return std::find(off.begin(), off.end(), fileName) == off.end();
}

void TRVSpell3::SetDictionaryActive(const AnsiString& fileName, bool active) {
  auto& off = config_.Inactive;
  // All copies are removed before at most one is appended again, so the list never holds a name
  // twice.
  off.erase(std::remove(off.begin(), off.end(), fileName), off.end());
  if (!active) off.push_back(fileName);
  ReloadDictionaries();
}

bool TRVSpell3::CreateCustomDictionary(const AnsiString& fileName) {
  if (!PlainFileName(fileName)) return false;
  const AnsiString path = CustomDictionaryPath(fileName);
  // An existing file is never overwritten. Saving an empty dictionary writes an empty file.
  if (FileExists(path)) return false;
  ForceDirectories(ExcludeTrailingPathDelimiter(CustomDictionaryFolder()));
  return TSpellDictionary(path).Save();
}

bool TRVSpell3::DeleteCustomDictionary(const AnsiString& fileName) {
  if (!PlainFileName(fileName)) return false;
  const bool deleted = DeleteFile(CustomDictionaryPath(fileName));
  // When the deleted dictionary was the active one, the setting is cleared so that AddWord falls
  // back to the internal dictionary.
  if (deleted && ActiveCustomDictionary() == fileName) config_.ActiveCustom.clear();
  ReloadDictionaries();
  return deleted;
}

bool TRVSpell3::RenameCustomDictionary(const AnsiString& oldName, const AnsiString& newName) {
  if (!PlainFileName(oldName) || !PlainFileName(newName)) return false;
  // Refuses to replace an existing file of the new name.
  if (FileExists(CustomDictionaryPath(newName))) return false;
  if (!RenameFile(CustomDictionaryPath(oldName), CustomDictionaryPath(newName))) return false;
  // The active setting follows the rename.
  if (ActiveCustomDictionary() == oldName) config_.ActiveCustom = newName;
  ReloadDictionaries();
  return true;
}

// The returned copy is separate from the loaded dictionaries; changes reach the checker only
// through SaveDictionary.
TSpellDictionary TRVSpell3::OpenDictionary(const AnsiString& path) const {
  TSpellDictionary dictionary(path);
  dictionary.Load();
  return dictionary;
}

void TRVSpell3::SaveDictionary(const TSpellDictionary& dictionary) {
  dictionary.Save();
  ReloadDictionaries();
}

AnsiString TRVSpell3::MainDictionaryName(const AnsiString& fileName) const {
  const AnsiString path = DictionaryPath(fileName);
  if (path.empty()) return "???";
  // The affix file's language line names the dictionary; without one its file name does.
  std::ifstream in(ToNativePath(ChangeFileExt(path, ".aff")), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Example: the line "LANG de_DE" in de_DE.aff gives "de_DE".
    if (line.rfind("LANG ", 0) == 0) return Trim(line.substr(5));
  }
  return in.eof() ? ChangeFileExt(fileName, "") : AnsiString("???");
}

void TRVSpell3::ReloadDictionaries() {
  loaded_ = false;
  // Cached results depend on the dictionaries, so they go too; the engines stay until the next
  // LoadDictionaries replaces them.
  known_.clear();
}

void TRVSpell3::LoadDictionaries() {
  if (loaded_) return;
  // Set before loading, so a dictionary that fails to load is not retried on every word.
  loaded_ = true;
  checkers_.clear();
  known_.clear();
  for (const AnsiString& name : config_.MainDictionaries) {
    const AnsiString path = DictionaryPath(name);
    // Configured names that no folder holds are skipped.
    if (path.empty()) continue;
    auto checker = std::make_unique<Checker>();
    checker->Engine = std::make_unique<Hunspell>(ToNativePath(ChangeFileExt(path, ".aff")).c_str(),
                                                 ToNativePath(path).c_str());
    checker->Utf8 = checker->Engine->get_dict_encoding() == "UTF-8";
    checkers_.push_back(std::move(checker));
  }
  internal_ = TSpellDictionary(InternalDictionaryPath());
  internal_.Load();
  active_.clear();
  for (const AnsiString& name : CustomDictionaries())
    if (IsDictionaryActive(name)) active_.push_back(OpenDictionary(CustomDictionaryPath(name)));
  wordLists_.clear();
  std::vector<AnsiString> lists = config_.WordLists;
  for (const AnsiString& list : lists) {
    if (!IsDictionaryActive(list)) continue;
    std::ifstream in(ToNativePath(Expand(list)), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Each non-empty line is taken whole as one word, with no trimming beyond the CR.
      if (!line.empty()) wordLists_.insert(line);
    }
  }
}

bool TRVSpell3::MainAccepts(const AnsiString& word) {
  // Without any loaded main dictionary, nothing is marked as wrong.
  if (checkers_.empty()) return true;
  // Letters repeat: a letter of fifty pages holds a few thousand distinct words.
  if (const auto found = known_.find(word); found != known_.end()) return found->second;
  bool accepted = false;
  for (const auto& checker : checkers_)
    if (checker->Engine->spell(checker->Utf8 ? AnsiToUtf8(word) : word)) {
      accepted = true;
      break;
    }
  // The cache is keyed by the word as passed, including any trailing mark, and holds the answer of
  // all engines together: one engine accepting is enough.
  known_.emplace(word, accepted);
  return accepted;
}

bool TRVSpell3::IsWordValid(const AnsiString& word) {
  // The text may carry the dot or hyphen that follows the word (SpellWords.h): the lists the
  // user keeps hold the word as shown, the main dictionaries are asked with the mark.
  const AnsiString shown = ShownSpellingWord(word);
  // Text with no word in it is not reported.
  if (shown.empty()) return true;
  LoadDictionaries();
  const auto holds = [&](const std::set<AnsiString>& words) {
    // Looks up the shown word, and also the full text when a mark was stripped from it.
    return words.count(shown) != 0 || (shown.size() != word.size() && words.count(word) != 0);
  };
  // Excluded words of the active custom dictionaries win over everything else, including ignored
  // words and word lists.
  for (const TSpellDictionary& dictionary : active_)
    if (holds(dictionary.Excluded)) return false;
  if (holds(ignored_) || holds(internal_.Words) || holds(wordLists_)) return true;
  for (const TSpellDictionary& dictionary : active_)
    if (holds(dictionary.Words)) return true;
  const TSpellOptions& options = config_.Options;
  if (options.Contains(soNumbers) && HasDigit(shown)) return true;
  if (options.Contains(soUpcase) && AllUpper(shown)) return true;
  if (options.Contains(soInternet) && LooksLikeAddress(shown)) return true;
  if (MainAccepts(word)) return true;
  // Two capitals at the start ("HAus") are reported only when the option asks for it; else the
  // word counts as typed with one.
  if (!options.Contains(soDUalCaps) && DualCaps(shown))
    return MainAccepts(word.substr(0, 1) + AnsiLowerChar(word[1]) + word.substr(2));
  return false;
}

bool TRVSpell3::FindAutoCorrection(const AnsiString& word, AnsiString& correction) {
  LoadDictionaries();
  const auto lookIn = [&](const TSpellDictionary& dictionary) {
    const auto found = dictionary.AutoCorrect.find(word);
    // A pair that maps a word to itself corrects nothing and is skipped.
    if (found == dictionary.AutoCorrect.end() || found->second == word) return false;
    correction = found->second;
    return true;
  };
  if (lookIn(internal_)) return true;
  // The internal dictionary is asked first, then the active custom dictionaries in their
  // sorted-name order; the first match wins.
  return std::any_of(active_.begin(), active_.end(), lookIn);
}

void TRVSpell3::AddAutoCorrection(const AnsiString& word, const AnsiString& correction) {
  LoadDictionaries();
  // The loaded internal dictionary is changed directly, so no reload is needed. Without a file
  // name, Save writes nothing.
  if (internal_.AddPair(word, correction)) internal_.Save();
}

void TRVSpell3::IgnoreAll(const AnsiString& word) {
  // Kept in memory only; Check's undo takes it out again.
  if (!word.empty()) ignored_.insert(word);
}

void TRVSpell3::AddWord(const AnsiString& word) {
  LoadDictionaries();
  const AnsiString active = ActiveCustomDictionary();
  TSpellDictionary dictionary =
      active.empty() ? internal_ : OpenDictionary(CustomDictionaryPath(active));
  if (active.empty() && dictionary.FileName().empty()) {
    IgnoreAll(word); // nowhere to keep it: it counts for the session
    return;
  }
  // A word that is already held, or that the format cannot store, leaves the file untouched.
  if (!dictionary.AddWord(word)) return;
  if (!active.empty()) ForceDirectories(ExcludeTrailingPathDelimiter(CustomDictionaryFolder()));
  SaveDictionary(dictionary);
  // A switched-off dictionary is switched on again, otherwise the added word would still be
  // reported.
  if (!active.empty() && !IsDictionaryActive(active)) SetDictionaryActive(active, true);
}

AnsiString TRVSpell3::LearningDictionaryPath() const {
  return Expand(Trim(SuggestionsLearningDict));
}

void TRVSpell3::LearnCorrection(const AnsiString& word, const AnsiString& correction) {
  // A correction identical to the word teaches nothing.
  if (!SuggestionsLearning || word == correction) return;
  const AnsiString path = LearningDictionaryPath();
  if (path.empty()) return;
  TSpellDictionary learned(path);
  learned.Load();
  // The file is read and rewritten for each learned pair.
  if (learned.AddPair(word, correction)) learned.Save();
}

std::vector<AnsiString> TRVSpell3::Suggestions(const AnsiString& word) {
  std::vector<AnsiString> result;
  const auto add = [&](const AnsiString& suggestion) {
    // Skips empty entries, the word itself and repeats, so a proposal that equals a learned
    // correction appears once.
    if (!suggestion.empty() && suggestion != word &&
        std::find(result.begin(), result.end(), suggestion) == result.end())
      result.push_back(suggestion);
  };
  if (word.empty()) return result;
  LoadDictionaries();
  if (SuggestionsLearning) {
    // Re-read on every call, so corrections learned in this session are already offered.
    TSpellDictionary learned(LearningDictionaryPath());
    learned.Load();
    if (const auto found = learned.AutoCorrect.find(word); found != learned.AutoCorrect.end())
      add(found->second);
  }
  AnsiString correction;
  if (FindAutoCorrection(word, correction)) add(correction);
  for (const auto& checker : checkers_)
    for (const std::string& proposal :
         checker->Engine->suggest(checker->Utf8 ? AnsiToUtf8(word) : word))
      add(checker->Utf8 ? Utf8ToAnsi(proposal) : AnsiString(proposal));
  return result;
}

int TRVSpell3::CheckWithDialog(TCheckSession& session, int) {
  TComponent* form = nullptr;
  if (OnCreateSpellDialog) OnCreateSpellDialog(*this, form, true);
  // The guard releases the dialog on every way out of this method, including exceptions from
  // Check.
  const TScopeGuard release([&] {
    if (OnCreateSpellDialog && form != nullptr) OnCreateSpellDialog(*this, form, false);
  });
  const int shown = Check(session);
  // A cancelled check ends without the end message.
  if (!cancelled_ && OnShowEndMessage) OnShowEndMessage(*this);
  return shown;
}

int TRVSpell3::Check(TCheckSession& session) {
  int shown = 0;
  cancelled_ = false;
  history_.clear();
  // Change-all choices and the undo history last only for this check; ignored words stay for the
  // whole session.
  const TScopeGuard done([&] {
    changeAll_.clear();
    history_.clear();
  });
  AnsiString text, previous;
  // The mark is taken before NextWord, so an answer's mark leads back to just before its word.
  for (int mark = session.Mark(); session.NextWord(text, previous); mark = session.Mark()) {
    // The text checked may carry the dot or hyphen after the word; what is shown, replaced and
    // remembered is the word itself.
    const AnsiString word = ShownSpellingWord(text);
    if (const auto change = changeAll_.find(word); change != changeAll_.end()) {
      session.ShowWord(false);
      session.ReplaceWord(change->second);
      // Silent replacements are counted on the latest answer, so undoing that answer takes back
      // every replacement made since it, in reverse order.
      if (!history_.empty()) ++history_.back().Replacements;
      continue;
    }
    const bool repeated = config_.Options.Contains(soRepeated) && !previous.empty() &&
                          AnsiLowerCase(ShownSpellingWord(previous)) == AnsiLowerCase(word);
    if (!repeated && IsWordValid(text)) continue;
    TPrompt prompt;
    prompt.Word = repeated ? ShownSpellingWord(previous) + " " + word : word;
    prompt.Repeated = repeated;
    session.ShowWord(repeated);
    ++shown;
    // Without a prompt handler the check stops at the first word to show.
    if (!OnPrompt) {
      cancelled_ = true;
      break;
    }
    OnPrompt(*this, prompt);
    // Recorded for undo; paIgnoreOnce has nothing to revert but is still recorded, so that undo
    // can reach it.
    TAnswered answered{mark, prompt.Answer, word, 0};
    switch (prompt.Answer) {
    case paIgnoreOnce:
      break;
    case paIgnoreAll:
      IgnoreAll(word);
      if (OnWordValidated) OnWordValidated(word);
      break;
    case paChange:
      LearnCorrection(word, prompt.Replacement);
      session.ReplaceWord(prompt.Replacement);
      answered.Replacements = 1;
      break;
    case paChangeAll:
      LearnCorrection(word, prompt.Replacement);
      changeAll_[word] = prompt.Replacement;
      session.ReplaceWord(prompt.Replacement);
      answered.Replacements = 1;
      break;
    case paAdd:
      AddWord(word);
      if (OnWordValidated) OnWordValidated(word);
      break;
    case paCancel:
      cancelled_ = true;
      // Returns directly; the guard still clears the change-all map and the history.
      return shown;
    case paUndo: {
      // Nothing answered yet: the word is simply asked again.
      session.Restore(mark);
      if (history_.empty()) continue;
      const TAnswered last = history_.back();
      history_.pop_back();
      for (int i = 0; i < last.Replacements; ++i)
        session.UndoReplace();
      // A replacement answer is only reverted through UndoReplace above; the extra steps here
      // revert what the answer stored.
      if (last.Answer == paIgnoreAll) ignored_.erase(last.Word);
      if (last.Answer == paChangeAll) changeAll_.erase(last.Word);
      if (last.Answer == paAdd) RemoveWord(last.Word);
      // Going back to the answer's own mark makes NextWord give that word again, so it is asked
      // anew.
      session.Restore(last.Mark);
      continue;
    }
    }
    // Only real answers are recorded; paUndo has already continued the loop.
    history_.push_back(answered);
  }
  return shown;
}

void TRVSpell3::RemoveWord(const AnsiString& word) {
  LoadDictionaries();
  const AnsiString active = ActiveCustomDictionary();
  // The same dictionary that AddWord chose.
  TSpellDictionary dictionary =
      active.empty() ? internal_ : OpenDictionary(CustomDictionaryPath(active));
  // The file is rewritten, and the dictionaries reloaded, only when the word was actually held.
  if (dictionary.Words.erase(word) != 0) SaveDictionary(dictionary);
}
