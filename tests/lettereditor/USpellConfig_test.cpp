/*
 * Tests the letter editor's spell-checker setup inside a temporary folder that serves as the host
 * folder, so expanded paths such as the config file point into it. Each test builds a TRVSpell3
 * and runs ConfigureEditorSpeller on it, then checks what lands in Spell.cfg, the DIC folder,
 * custom dictionary files and the learning file. A second speller configured afterwards shows what
 * was kept on disk. The last two tests drive Check through a scripted TCheckSession and a prompt
 * handler that answers each unknown word, including undo.
 */
#include "lettereditor/spelling/USpellConfig.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

class SpellConfigTest : public testing::Test {
protected:
  // Points the host folder at the temporary folder before any speller is built, so paths resolve
  // there.
  void SetUp() override { SetHostFolder(dir.System()); }
  // Clears the host folder again so it does not outlive the temporary folder.
  void TearDown() override { SetHostFolder(""); }
  // Returns the raw text of Spell.cfg, so comparing two reads detects any rewrite of the file.
  std::string Config() const { return dir.Read("Spell.cfg"); }
  TestFolder dir;
};

} // namespace

// On the first start the DIC folder is created and the defaults are stored. Two later starts must
// neither add the folder again nor change the file.
TEST_F(SpellConfigTest, FirstStartCreatesDicAndEntersItOnce) {
  ASSERT_FALSE(dir.Exists("DIC"));
  {
    // The block ends this speller's lifetime before the file is read.
    TRVSpell3 spell(nullptr);
    SetSpellComponentDefaults(spell);
    ConfigureEditorSpeller(spell);
    EXPECT_TRUE(dir.Exists("DIC"));
    EXPECT_EQ(spell.ConfigID, "Korvex");
    EXPECT_EQ(spell.Expand(spell.ConfigFilename), dir.System() + "Spell.cfg");
    EXPECT_EQ(spell.Expand(spell.ConfigDefaultActiveCustom), "Korvex.adu");
    // The stored setting keeps its leading spaces. Only the resolved path is trimmed, as a later
    // test shows.
    EXPECT_EQ(spell.SuggestionsLearningDict, "  %AppDir%\\Korvex_sp.adl");
    EXPECT_TRUE(spell.SuggestionsAutoReplace);
    // The DIC folder is expected upper-cased and with a trailing backslash.
    const AnsiString dic = AnsiUpperCase(dir.System() + "DIC\\");
    EXPECT_EQ(spell.MappingDictionaryName, dic);
    EXPECT_EQ(spell.InternalCustomDictionary, dic + "IG_EX.DIC");
    ASSERT_EQ(spell.Configuration().AdditionalFolders.size(), 1u);
    EXPECT_EQ(spell.Configuration().AdditionalFolders[0], dic);
  }
  const std::string first = Config();
  EXPECT_NE(first.find("[Korvex]"), std::string::npos);
  // Two further starts still see one additional folder, and the unchanged file at the end shows
  // nothing was appended or rewritten.
  for (int start = 0; start < 2; ++start) {
    TRVSpell3 spell(nullptr);
    ConfigureEditorSpeller(spell);
    EXPECT_EQ(spell.Configuration().AdditionalFolders.size(), 1u);
  }
  EXPECT_EQ(Config(), first);
}

// A lower-case entry without the trailing backslash is taken as the DIC folder. The result is two
// folders, the foreign one and it, not three, and the preset main dictionary stays.
TEST_F(SpellConfigTest, AFolderEnteredInOtherCaseOrWithoutBackslashCounts) {
  // The section is written before any speller starts, so configuration finds existing values.
  TIniFile config(dir.System() + "Spell.cfg");
  config.WriteString("Korvex", "AdditionalFolders",
                     "\\somewhere\\else;" + LowerCase(dir.System()) + "dic");
  config.WriteString("Korvex", "MainDictionaries", "de_DE.dic");
  TRVSpell3 spell(nullptr);
  ConfigureEditorSpeller(spell);
  EXPECT_EQ(spell.Configuration().AdditionalFolders.size(), 2u);
  EXPECT_EQ(spell.Configuration().MainDictionaries, std::vector<AnsiString>{"de_DE.dic"});
}

TEST_F(SpellConfigTest, DebianGermanDictionaryChecksWordsAndPairsAreKeptInDic) {
  TRVSpell3 spell(nullptr);
  ConfigureEditorSpeller(spell);
  const std::vector<AnsiString> available = spell.AvailableMainDictionaries();
  ASSERT_NE(std::find(available.begin(), available.end(), "de_DE.dic"), available.end());
  EXPECT_TRUE(spell.IsWordValid("Haus"));
  // Utf8ToAnsi is used because the speller is given ANSI text.
  EXPECT_TRUE(spell.IsWordValid(Utf8ToAnsi("Grüße")));
  EXPECT_FALSE(spell.IsWordValid("Hausz"));

  AnsiString correction;
  EXPECT_FALSE(spell.FindAutoCorrection("teh", correction));
  spell.AddAutoCorrection("teh", "the");
  // The key holds '=', the separator between key and value in the file. The next instance finds no
  // "bad" entry.
  spell.AddAutoCorrection("bad=key", "x"); // a pair the file cannot hold is refused
  EXPECT_NE(dir.Read("DIC/IG_EX.DIC").find("teh=the\r\n"), std::string::npos);
  // A fresh speller reads the pair back from IG_EX.DIC, which proves the pair was stored on disk.
  TRVSpell3 again(nullptr);
  ConfigureEditorSpeller(again);
  ASSERT_TRUE(again.FindAutoCorrection("teh", correction));
  EXPECT_EQ(correction, "the");
  EXPECT_FALSE(again.FindAutoCorrection("bad", correction));
}

// Custom dictionaries live in DIC as text files holding plain words, key=value pairs and excluded
// words marked with '!'.
TEST_F(SpellConfigTest, CustomDictionariesAreFilesWithWordsPairsAndExcludedWords) {
  TRVSpell3 spell(nullptr);
  ConfigureEditorSpeller(spell);
  ASSERT_TRUE(spell.CreateCustomDictionary("Kunden.adu"));
  // Creating a dictionary that already exists fails.
  EXPECT_FALSE(spell.CreateCustomDictionary("Kunden.adu"));
  // Names that would leave the dictionary folder are refused.
  EXPECT_FALSE(spell.CreateCustomDictionary("..\\Spell.cfg"));
  EXPECT_FALSE(spell.CreateCustomDictionary("../x.adu"));
  spell.Configuration().ActiveCustom = "Kunden.adu";
  TSpellDictionary kunden = spell.OpenDictionary(spell.CustomDictionaryPath("Kunden.adu"));
  EXPECT_TRUE(kunden.AddWord("Quxblorf"));
  EXPECT_TRUE(kunden.AddExcluded("Haus"));
  // A word with '=' or a leading '!' is refused, since those characters mark pairs and exclusions
  // in the file.
  EXPECT_FALSE(kunden.AddWord("a=b"));
  EXPECT_FALSE(kunden.AddWord("!nein"));
  EXPECT_TRUE(kunden.AddPair("mfg", Utf8ToAnsi("Mit freundlichen Grüßen")));
  spell.SaveDictionary(kunden);
  // Here the word comes first, then the pair, then the excluded word, each ending in CRLF. The
  // umlauts appear as the single bytes Utf8ToAnsi gave them.
  EXPECT_EQ(dir.Read("DIC/Kunden.adu"), "Quxblorf\r\nmfg=Mit freundlichen Gr\xFC\xDF"
                                        "en\r\n!Haus\r\n");
  EXPECT_TRUE(spell.IsWordValid("Quxblorf"));
  EXPECT_FALSE(spell.IsWordValid("Haus")); // excluded although the main dictionary knows it
  AnsiString correction;
  EXPECT_TRUE(spell.FindAutoCorrection("mfg", correction));
  // Switched off, the dictionary counts no more.
  spell.SetDictionaryActive("Kunden.adu", false);
  EXPECT_FALSE(spell.IsWordValid("Quxblorf"));
  EXPECT_TRUE(spell.IsWordValid("Haus"));
  // Saving the configuration is what lets the next speller see the dictionary as inactive.
  spell.SaveConfiguration();
  TRVSpell3 again(nullptr);
  ConfigureEditorSpeller(again);
  EXPECT_FALSE(again.IsDictionaryActive("Kunden.adu"));
  // Renaming and deleting act on the files in DIC.
  ASSERT_TRUE(again.RenameCustomDictionary("Kunden.adu", "Lieferanten.adu"));
  EXPECT_TRUE(dir.Exists("DIC/Lieferanten.adu"));
  EXPECT_TRUE(again.DeleteCustomDictionary("Lieferanten.adu"));
  EXPECT_FALSE(dir.Exists("DIC/Lieferanten.adu"));
}

TEST_F(SpellConfigTest, TheLearningDictionaryPathIsTrimmedWhenResolvedOnly) {
  TRVSpell3 spell(nullptr);
  ConfigureEditorSpeller(spell);
  EXPECT_EQ(spell.SuggestionsLearningDict, "  %AppDir%\\Korvex_sp.adl");
  EXPECT_EQ(spell.LearningDictionaryPath(), dir.System() + "Korvex_sp.adl");
  // A learned correction is stored as wrong=right and becomes the first suggestion for that word.
  spell.LearnCorrection("Hauss", "Haus");
  EXPECT_EQ(dir.Read("Korvex_sp.adl"), "Hauss=Haus\r\n");
  const std::vector<AnsiString> suggestions = spell.Suggestions("Hauss");
  ASSERT_FALSE(suggestions.empty());
  EXPECT_EQ(suggestions.front(), "Haus");
  // Options: words with digits, in capitals and addresses pass as configured.
  EXPECT_TRUE(spell.IsWordValid("A4x"));
  EXPECT_TRUE(spell.IsWordValid("XYZQW"));
  EXPECT_TRUE(spell.IsWordValid("www.korvex.de"));
  // The same letters in mixed case fail, so only all-capital words pass by that option.
  EXPECT_FALSE(spell.IsWordValid("Xyzqw"));
}

TEST_F(SpellConfigTest, TheCheckAsksForEachUnknownWordAndAppliesTheAnswer) {
  // A text as a list of words; replacements are recorded.
  struct Session : TRVSpell3::TCheckSession {
    std::vector<AnsiString> Words;
    std::size_t Next = 0;
    std::vector<AnsiString> Replaced;
    bool NextWord(AnsiString& word, AnsiString& previous) override {
      if (Next >= Words.size()) return false;
      // The previous word is passed alongside each word, empty for the first.
      previous = Next > 0 ? Words[Next - 1] : AnsiString();
      word = Words[Next++];
      return true;
    }
    void ShowWord(bool) override {}
    void ReplaceWord(const AnsiString& replacement) override { Replaced.push_back(replacement); }
    int Mark() const override { return static_cast<int>(Next); }
    // Mark and Restore move the read position, which lets an undo return to an earlier word.
    void Restore(int mark) override { Next = static_cast<std::size_t>(mark); }
    void UndoReplace() override { Replaced.pop_back(); }
  };
  Session session;
  session.Words = {"Das", "Hauss", "ist", "gross", "und", "Hauss", "steht", "Blaa"};
  TRVSpell3 spell(nullptr);
  ConfigureEditorSpeller(spell);
  std::vector<AnsiString> asked;
  spell.OnPrompt = [&](TRVSpell3&, TRVSpell3::TPrompt& prompt) {
    asked.push_back(prompt.Word);
    if (prompt.Word == "Hauss") {
      prompt.Answer = TRVSpell3::paChangeAll;
      prompt.Replacement = "Haus";
    } else if (prompt.Word == "gross") {
      prompt.Answer = TRVSpell3::paIgnoreAll;
    } else {
      prompt.Answer = TRVSpell3::paCancel;
    }
  };
  // The result, 3, equals the number of prompts here. The cancel at "Blaa" ends the check.
  EXPECT_EQ(spell.Check(session), 3);
  EXPECT_TRUE(spell.LastCheckCancelled());
  EXPECT_EQ(asked, (std::vector<AnsiString>{"Hauss", "gross", "Blaa"}));
  // "Change all" changed the second one without asking.
  EXPECT_EQ(session.Replaced, (std::vector<AnsiString>{"Haus", "Haus"}));
  // "Ignore all" leaves "gross" accepted after the check too.
  EXPECT_TRUE(spell.IsWordValid("gross"));
}

// Each prompt takes the answer at the index of the prompts so far. Trace: "Hauss" is changed all,
// then undo at "gross" re-asks "Hauss". Ignore all at that prompt is undone at the next "gross".
// Then "Hauss", "gross" and the second "Hauss" are each ignored once.
TEST_F(SpellConfigTest, UndoTakesTheLastAnswerBackAndAsksAgain) {
  struct Session : TRVSpell3::TCheckSession {
    std::vector<AnsiString> Words{"Das", "Hauss", "ist", "gross", "und", "Hauss"};
    std::size_t Next = 0;
    std::vector<AnsiString> Replaced;
    bool NextWord(AnsiString& word, AnsiString& previous) override {
      if (Next >= Words.size()) return false;
      // This session passes no previous word.
      previous.clear();
      word = Words[Next++];
      return true;
    }
    void ShowWord(bool) override {}
    void ReplaceWord(const AnsiString& replacement) override { Replaced.push_back(replacement); }
    int Mark() const override { return static_cast<int>(Next); }
    void Restore(int mark) override { Next = static_cast<std::size_t>(mark); }
    void UndoReplace() override { Replaced.pop_back(); }
  } session;
  TRVSpell3 spell(nullptr);
  ConfigureEditorSpeller(spell);
  // Change all "Hauss", undo at "gross" (the replacement goes), then ignore all, then undo again
  // and ignore "gross" once only.
  const TRVSpell3::TPromptAnswer answers[] = {
      TRVSpell3::paChangeAll,  TRVSpell3::paUndo,       TRVSpell3::paIgnoreAll, TRVSpell3::paUndo,
      TRVSpell3::paIgnoreOnce, TRVSpell3::paIgnoreOnce, TRVSpell3::paIgnoreOnce};
  std::vector<AnsiString> asked;
  std::vector<bool> couldUndo;
  spell.OnPrompt = [&](TRVSpell3& sender, TRVSpell3::TPrompt& prompt) {
    couldUndo.push_back(sender.CanUndoCheck());
    // The index is clamped, so prompts beyond the table get the last answer, "ignore once".
    prompt.Answer = answers[std::min(asked.size(), std::size(answers) - 1)];
    prompt.Replacement = "Haus";
    asked.push_back(prompt.Word);
  };
  spell.Check(session);
  EXPECT_EQ(asked, (std::vector<AnsiString>{"Hauss", "gross", "Hauss", "gross", "Hauss", "gross",
                                            "Hauss"}));
  // Undo is possible only with an earlier answer to take back. After each undo the stack is empty
  // again, hence false at prompts three and five.
  EXPECT_EQ(couldUndo, (std::vector<bool>{false, true, false, true, false, true, true}));
  EXPECT_TRUE(session.Replaced.empty());
  // The ignore all was undone, so "Hauss" stays unknown, and nothing is left to undo after the
  // check.
  EXPECT_FALSE(spell.IsWordValid("Hauss"));
  EXPECT_FALSE(spell.CanUndoCheck());
}
