#include "lettereditor/USpellConfig.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

class SpellConfigTest : public testing::Test {
protected:
  void SetUp() override { SetHostFolder(dir.System()); }
  void TearDown() override { SetHostFolder(""); }
  std::string Config() const { return dir.Read("Spell.cfg"); }
  TestFolder dir;
};

} // namespace

TEST_F(SpellConfigTest, FirstStartCreatesDicAndEntersItOnce) {
  ASSERT_FALSE(dir.Exists("DIC"));
  {
    TRVSpell3 spell(nullptr);
    SetSpellComponentDefaults(spell);
    ConfigureEditorSpeller(spell);
    EXPECT_TRUE(dir.Exists("DIC"));
    EXPECT_EQ(spell.ConfigID, "Korvex");
    EXPECT_EQ(spell.Expand(spell.ConfigFilename), dir.System() + "Spell.cfg");
    EXPECT_EQ(spell.Expand(spell.ConfigDefaultActiveCustom), "Korvex.adu");
    EXPECT_EQ(spell.SuggestionsLearningDict, "  %AppDir%\\Korvex_sp.adl");
    EXPECT_TRUE(spell.SuggestionsAutoReplace);
    const AnsiString dic = AnsiUpperCase(dir.System() + "DIC\\");
    EXPECT_EQ(spell.MappingDictionaryName, dic);
    EXPECT_EQ(spell.InternalCustomDictionary, dic + "IG_EX.DIC");
    ASSERT_EQ(spell.Configuration().AdditionalFolders.size(), 1u);
    EXPECT_EQ(spell.Configuration().AdditionalFolders[0], dic);
  }
  const std::string first = Config();
  EXPECT_NE(first.find("[Korvex]"), std::string::npos);
  for (int start = 0; start < 2; ++start) {
    TRVSpell3 spell(nullptr);
    ConfigureEditorSpeller(spell);
    EXPECT_EQ(spell.Configuration().AdditionalFolders.size(), 1u);
  }
  EXPECT_EQ(Config(), first);
}

TEST_F(SpellConfigTest, AFolderEnteredInOtherCaseOrWithoutBackslashCounts) {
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
  EXPECT_TRUE(spell.IsWordValid(Utf8ToAnsi("Grüße")));
  EXPECT_FALSE(spell.IsWordValid("Hausz"));

  AnsiString correction;
  EXPECT_FALSE(spell.FindAutoCorrection("teh", correction));
  spell.AddAutoCorrection("teh", "the");
  spell.AddAutoCorrection("bad=key", "x"); // a pair the file cannot hold is refused
  EXPECT_NE(dir.Read("DIC/IG_EX.DIC").find("teh=the\r\n"), std::string::npos);
  TRVSpell3 again(nullptr);
  ConfigureEditorSpeller(again);
  ASSERT_TRUE(again.FindAutoCorrection("teh", correction));
  EXPECT_EQ(correction, "the");
  EXPECT_FALSE(again.FindAutoCorrection("bad", correction));
}
