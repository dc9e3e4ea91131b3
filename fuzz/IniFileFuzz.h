#pragma once
// Harness: the INI engine on one file. The input holds a flag byte, the file's text (up to the
// first NUL) and then a list of operations (reads, writes, deletes, erases, flushes). The file is
// written to a private temporary folder, loaded, changed, saved and loaded again; the saved file
// must read back as the object saw it before saving.
#include "common/FastIniFile.h"
#include "fuzz/FuzzInput.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace fuzz {

namespace ini_detail {
// Names and values made of these bytes survive a save and a load unchanged (no blanks, ";",
// quotes, "=", brackets or line ends); umlauts test the 1252 letter case.
constexpr std::string_view CleanBytes = "abcABC019_\xE4\xC4\xF6";

inline AnsiString TextFor(InputReader& input, bool clean) {
  AnsiString text = input.ShortText();
  if (!clean) return text;
  if (text.size() > 8) text.resize(8);
  for (char& c : text)
    c = CleanBytes[static_cast<std::uint8_t>(c) % CleanBytes.size()];
  return text;
}

// Every section with its key lines, as ReadSections and ReadSectionValues give them.
inline AnsiString Snapshot(TFastIniFile& ini) {
  TStringList sections;
  ini.ReadSections(sections);
  AnsiString result;
  for (int i = 0; i < sections.Count(); ++i) {
    TStringList values;
    ini.ReadSectionValues(sections[i], values);
    result += "[" + sections[i] + "]\n" + values.Text();
  }
  return result;
}

// A private folder, removed with the process.
inline const AnsiString& FolderName() {
  static const struct Folder {
    Folder() {
      const char* base = std::getenv("TMPDIR");
      name = AnsiString(base && *base ? base : "/tmp") + "/inifuzz-XXXXXX";
      if (!mkdtemp(name.data())) throw std::runtime_error("no temporary folder");
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(name, ignored);
    }
    AnsiString name;
  } folder;
  return folder.name;
}
} // namespace ini_detail

inline void IniFileOne(const std::uint8_t* data, std::size_t size) {
  using namespace ini_detail;
  static const bool ready = [] {
    // Nothing else holds the file: a held file would be an error of the harness, not a wait.
    SetFileStreamExRetryTime(50);
    return true;
  }();
  (void)ready;
  InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  AnsiString content;
  for (std::uint8_t c; !input.Empty() && (c = input.Byte()) != 0;)
    content += static_cast<char>(c);
  const AnsiString fileName = FolderName() + "/fuzz.ini";
  if (std::FILE* file = std::fopen(fileName.c_str(), "wb")) {
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  } else {
    throw std::runtime_error("cannot write " + fileName);
  }

  const bool stripComments = !(flags & 1);
  const bool removeQuotes = flags & 2;
  auto open = [&](TFastIniFile& ini) {
    ini.SetStripComments(stripComments);
    ini.SetRemoveQuotes(removeQuotes);
  };
  bool allClean = true;
  AnsiString before;
  bool indexBefore = false;
  try {
    TFastIniFile ini(fileName);
    open(ini);
    for (int operations = 0; !input.Empty() && operations < 64; ++operations) {
      const std::uint8_t code = input.Byte();
      const bool clean = code & 8;
      allClean = allClean && clean;
      const AnsiString section = TextFor(input, clean);
      const AnsiString key = TextFor(input, clean);
      switch (code & 7) {
      case 0: {
        const AnsiString value = TextFor(input, clean);
        ini.WriteString(section, key, value);
        if (clean && !key.empty())
          Require(ini.ReadString(section, key, "\x01") == value, "value written is not read");
        break;
      }
      case 1:
        ini.DeleteKey(section, key);
        break;
      case 2:
        ini.EraseSection(section);
        break;
      case 3: {
        const bool exists = ini.ValueExists(section, key);
        const AnsiString value = ini.ReadString(section, key, "\x01");
        if (!exists) Require(value == "\x01", "a missing key has a value");
        break;
      }
      case 4: {
        TStringList names;
        ini.ReadSection(section, names);
        for (int i = 0; i < names.Count(); ++i)
          Require(ini.ValueExists(section, names[i]), "a listed key does not exist");
        break;
      }
      case 5:
        ini.UpdateFile();
        Require(!ini.Modified(), "still modified after saving");
        break;
      case 6:
        ini.Clear();
        break;
      default:
        (void)Snapshot(ini);
        break;
      }
    }
    before = Snapshot(ini);
    indexBefore = ini.KeyIndexOn();
    ini.UpdateFile();
  } catch (const Exception&) {
    return;
  }
  TFastIniFile reread(fileName);
  open(reread);
  const AnsiString after = Snapshot(reread);
  // Duplicate keys resolve to the first line without the key index and to the last one with it,
  // so the two views only agree when both use the index alike.
  if (allClean && indexBefore == reread.KeyIndexOn())
    Require(after == before, "the saved file reads back otherwise");
}

} // namespace fuzz
