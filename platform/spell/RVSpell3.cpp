#include "platform/spell/RVSpell3.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <fstream>
#include <pwd.h>
#include <set>
#include <unistd.h>

namespace {

const char* const kDebianDictionaries = "/usr/share/hunspell/";

AnsiString LoginName() {
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr)
    return FromNativePath(entry->pw_name);
  return "User";
}

AnsiString Joined(const std::vector<AnsiString>& parts) {
  AnsiString text;
  for (const AnsiString& part : parts) {
    if (!text.empty()) text += ';';
    text += part;
  }
  return text;
}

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

struct TRVSpell3::Checker {
  std::unique_ptr<Hunspell> Engine;
  bool Utf8 = false;
};

RP_IMPLEMENT_CLASS(TRVSpell3, TComponent) {}

TRVSpell3::TRVSpell3(TComponent* owner) : TComponent(owner) {}
TRVSpell3::~TRVSpell3() = default;

AnsiString TRVSpell3::Expand(const AnsiString& text) const {
  // The identity may itself hold the other tokens, never its own.
  const auto expandBasic = [](AnsiString value) {
    value = StringReplace(value, "%AppDir%", ExcludeTrailingPathDelimiter(HostFolder()),
                          rfReplaceAll | rfIgnoreCase);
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
  config_ = {};
  config_.MainDictionaries = {ConfigDefaultMain};
  config_.ActiveCustom = ConfigDefaultActiveCustom;
  config_.Options = ConfigDefaultOptions;
  if (ConfigStorage == csFile) {
    TIniFile file(Expand(ConfigFilename));
    const AnsiString section = Expand(ConfigID);
    if (file.ValueExists(section, "MainDictionaries"))
      config_.MainDictionaries = Split(file.ReadString(section, "MainDictionaries", ""));
    config_.ActiveCustom = file.ReadString(section, "ActiveCustom", config_.ActiveCustom);
    config_.AdditionalFolders = Split(file.ReadString(section, "AdditionalFolders", ""));
    config_.Options = TSpellOptions::FromBits(static_cast<std::uint32_t>(
        file.ReadInteger(section, "Options", static_cast<int>(config_.Options.Bits()))));
  }
  checkers_.clear();
  checkersLoaded_ = false;
}

void TRVSpell3::SaveConfiguration() {
  if (ConfigStorage != csFile) return;
  TIniFile file(Expand(ConfigFilename));
  const AnsiString section = Expand(ConfigID);
  file.WriteString(section, "MainDictionaries", Joined(config_.MainDictionaries));
  file.WriteString(section, "ActiveCustom", config_.ActiveCustom);
  file.WriteString(section, "AdditionalFolders", Joined(config_.AdditionalFolders));
  file.WriteInteger(section, "Options", static_cast<int>(config_.Options.Bits()));
}

AnsiString TRVSpell3::DictionaryPath(const AnsiString& fileName) const {
  std::vector<AnsiString> folders;
  for (const AnsiString& folder : DictionaryFolders)
    folders.push_back(Expand(folder));
  for (const AnsiString& folder : config_.AdditionalFolders)
    folders.push_back(Expand(folder));
  folders.push_back(FromNativePath(kDebianDictionaries));
  for (const AnsiString& folder : folders) {
    const AnsiString path = IncludeTrailingPathDelimiter(folder) + fileName;
    if (FileExists(path) && FileExists(ChangeFileExt(path, ".aff"))) return path;
  }
  return {};
}

std::vector<AnsiString> TRVSpell3::AvailableMainDictionaries() const {
  std::set<AnsiString> names;
  std::vector<AnsiString> folders;
  for (const AnsiString& folder : DictionaryFolders)
    folders.push_back(Expand(folder));
  for (const AnsiString& folder : config_.AdditionalFolders)
    folders.push_back(Expand(folder));
  folders.push_back(FromNativePath(kDebianDictionaries));
  for (const AnsiString& folder : folders) {
    TSearchRec found;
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

bool TRVSpell3::IsWordValid(const AnsiString& word) {
  if (word.empty()) return true;
  LoadInternalDictionary();
  if (autoCorrect_.count(word) != 0) return true;
  if (!checkersLoaded_) {
    checkersLoaded_ = true;
    for (const AnsiString& name : config_.MainDictionaries) {
      const AnsiString path = DictionaryPath(name);
      if (path.empty()) continue;
      auto checker = std::make_unique<Checker>();
      checker->Engine = std::make_unique<Hunspell>(
          ToNativePath(ChangeFileExt(path, ".aff")).c_str(), ToNativePath(path).c_str());
      checker->Utf8 = checker->Engine->get_dict_encoding() == "UTF-8";
      checkers_.push_back(std::move(checker));
    }
  }
  if (checkers_.empty()) return true;
  for (const auto& checker : checkers_)
    if (checker->Engine->spell(checker->Utf8 ? AnsiToUtf8(word) : word)) return true;
  return false;
}

void TRVSpell3::LoadInternalDictionary() {
  const AnsiString file = Expand(InternalCustomDictionary);
  if (file == loadedInternal_) return;
  loadedInternal_ = file;
  autoCorrect_.clear();
  if (file.empty()) return;
  std::ifstream in(ToNativePath(file), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == 0 || line.empty()) continue;
    if (equals == std::string::npos)
      autoCorrect_[line] = line;
    else
      autoCorrect_[line.substr(0, equals)] = line.substr(equals + 1);
  }
}

void TRVSpell3::SaveInternalDictionary() {
  const AnsiString file = Expand(InternalCustomDictionary);
  if (file.empty()) return;
  std::ofstream out(ToNativePath(file), std::ios::binary | std::ios::trunc);
  for (const auto& [word, correction] : autoCorrect_)
    out << word << (word == correction ? "" : "=" + correction) << "\r\n";
}

bool TRVSpell3::FindAutoCorrection(const AnsiString& word, AnsiString& correction) {
  LoadInternalDictionary();
  const auto found = autoCorrect_.find(word);
  if (found == autoCorrect_.end() || found->second == word) return false;
  correction = found->second;
  return true;
}

void TRVSpell3::AddAutoCorrection(const AnsiString& word, const AnsiString& correction) {
  if (word.empty() || word.find_first_of("=\r\n") != AnsiString::npos ||
      correction.find_first_of("\r\n") != AnsiString::npos)
    return;
  LoadInternalDictionary();
  autoCorrect_[word] = correction;
  SaveInternalDictionary();
}
