#include "platform/spell/SpellWords.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

const TSpellOptions kDefaults{soLiveSpelling, soLiveCorrect, soUpcase, soNumbers,
                              soHTML,         soInternet,    soQuoted, soAbbreviations};

// The texts checked in a paragraph, "|" between them, "!" after a repeated one (UTF-8).
std::string Words(const std::string& paragraph, const TSpellOptions& options = kDefaults) {
  std::string out;
  for (const TSpellWord& word : SpellingWords(Utf8ToWide(paragraph), options, ">")) {
    if (!out.empty()) out += "|";
    out += AnsiToUtf8(word.Text);
    if (word.Repeated) out += "!";
  }
  return out;
}

TSpellOptions Without(TSpellOptions options, TSpellOption option) {
  options.Exclude(option);
  return options;
}

TSpellOptions With(TSpellOptions options, TSpellOption option) {
  options.Include(option);
  return options;
}

} // namespace

TEST(SpellWords, OnlyWordsReachTheDictionaryAndEachWhole) {
  const struct {
    const char* paragraph;
    const char* words;
  } cases[] = {
      // marks, symbols and numbers are no words
      {"19 % MwSt. für 12,50 € und $ 3 – § 5 & Co · a × b", "MwSt.|für|und|Co|a|b"},
      {"2.412,00 € am 14.12.2026, Nr. 2026-0815", "am|Nr."},
      // units after a number, and anything with a superscript digit
      {"5 m² zu 3 m³, 30 min und 6 h, Preis je m²", "zu|und|Preis|je"},
      {"min und h ohne Zahl", "min|und|h|ohne|Zahl"},
      // abbreviations keep their dot, also with inner dots; a sentence's last word has it too
      {"Dr. Müller, vgl. z.B. usw. i.A. Ende.", "Dr.|Müller|vgl.|z.B.|usw.|i.A.|Ende."},
      // hyphenated compounds are one word; a first part keeps its hyphen
      {"Müller-Lüdenscheidt, E-Mail-Adresse und Fenster- und Türbau",
       "Müller-Lüdenscheidt|E-Mail-Adresse|und|Fenster-|und|Türbau"},
      // a dash between blanks, apostrophes at the ends, a soft hyphen inside
      {"Haus – Hof 'Rech\u00ADnung' geht's", "Haus|Hof|Rechnung|geht's"},
      // addresses are one word, without the sentence's end
      {"Mail an info@korvex.de, siehe https://www.korvex.de/preise?a=1 oder www.korvex.de.",
       "Mail|an|info@korvex.de|siehe|https://www.korvex.de/preise?a=1|oder|www.korvex.de"},
      // words with digits are words (the options judge them)
      {"A4-Blatt 2fach", "A4-Blatt|2fach"},
      // letters 1252 lacks: no check
      {"Łódź und Gdańsk", "und"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Words(c.paragraph), c.words) << c.paragraph;
}

TEST(SpellWords, PlacesLeaveTheMarkAfterTheWordOut) {
  const std::vector<TSpellWord> words =
      SpellingWords(Utf8ToWide("Sehr geehrter Dr. Fenster- und"), kDefaults, ">");
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[2].Offset, 14);
  EXPECT_EQ(words[2].Length, 2);
  EXPECT_EQ(words[3].Offset, 18);
  EXPECT_EQ(words[3].Length, 7);
  EXPECT_EQ(ShownSpellingWord(words[2].Text), "Dr");
  EXPECT_EQ(ShownSpellingWord(words[3].Text), "Fenster");
}

TEST(SpellWords, TheOptionsChangeWhatIsRead) {
  // abbreviations: without the option the dot stays behind
  EXPECT_EQ(Words("Dr. Müller", Without(kDefaults, soAbbreviations)), "Dr|Müller");
  // HTML tags and entities
  EXPECT_EQ(Words("<p class=\"x\">Haus</p>&amp;", kDefaults), "Haus");
  EXPECT_EQ(Words("<strong>Haus</strong>", Without(kDefaults, soHTML)), "strong|Haus|strong");
  // quoted lines, also after a line break inside the paragraph
  EXPECT_EQ(Words(" > Zitatt hier\nEigene Zeile", kDefaults), "Eigene|Zeile");
  EXPECT_EQ(Words("> Zitatt", Without(kDefaults, soQuoted)), "Zitatt");
  // repeated words: only with blanks between them
  EXPECT_EQ(Words("dass dass das, das Das das.", With(kDefaults, soRepeated)),
            "dass|dass!|das|das|Das!|das.!");
  EXPECT_EQ(Words("dass dass", kDefaults), "dass|dass");
  EXPECT_EQ(Words("die 5 die", With(kDefaults, soRepeated)), "die|die");
}

namespace {

class SpellComponentTest : public testing::Test {
protected:
  void SetUp() override {
    SetHostFolder(dir.System());
    spell.LoadConfiguration();
  }
  void TearDown() override { SetHostFolder(""); }
  // The words of a text the component marks, as shown, "|" between them (UTF-8).
  std::string Marked(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      for (const TSpellWord& word :
           SpellingWords(Utf8ToWide(line), spell.Configuration().Options, spell.QuoteChars))
        if (word.Repeated || !spell.IsWordValid(word.Text)) {
          if (!out.empty()) out += "|";
          out += AnsiToUtf8(ShownSpellingWord(word.Text));
        }
    return out;
  }
  void Set(TSpellOption option, bool on) {
    if (on)
      spell.Configuration().Options.Include(option);
    else
      spell.Configuration().Options.Exclude(option);
  }
  TestFolder dir;
  TRVSpell3 spell{nullptr};
};

} // namespace

// The misspelt words of a German business letter (see the fixture) with the default options.
// The German dictionary's command-line check lists the same, and further "Stk." (a unit after a
// number here), "RAL" and "US-" (words in capitals are ignored), "www.korvex.de" (addresses are
// ignored) and a lone "-" twice (a mark, never checked here).
TEST_F(SpellComponentTest, AGermanLetterIsMarkedWhereItIsWrong) {
  std::ifstream in(RP_TEST_DIR "/fixtures/Geschaeftsbrief.txt", std::ios::binary);
  std::stringstream letter;
  letter << in.rdbuf();
  EXPECT_EQ(Marked(letter.str()), "Müller-Lüdenscheidt|Lüdenscheid|Lamellenbreite|à|Hr|"
                                  "erhallten|Grüsen|Lüdenscheid|Preisanpasung");
}

TEST_F(SpellComponentTest, EachWordOptionChangesWhatIsMarked) {
  const struct {
    TSpellOption option;
    const char* text;
    const char* markedWith;
    const char* markedWithout;
  } cases[] = {
      {soUpcase, "XYZQW Haus", "", "XYZQW"},
      {soNumbers, "A4x Haus", "", "A4x"},
      {soInternet, "info@korvex.de www.korvex.de", "", "info@korvex.de|www.korvex.de"},
      {soAbbreviations, "Dr. zzgl. Hauss.", "Hauss", "Dr|zzgl|Hauss"},
      {soDUalCaps, "HAus", "HAus", ""},
      {soHTML, "<strong>Haus</strong>", "", "strong|strong"},
      {soQuoted, "> Zitatt", "", "Zitatt"},
      {soRepeated, "das das Haus", "das", ""},
  };
  for (const auto& c : cases) {
    Set(c.option, true);
    EXPECT_EQ(Marked(c.text), c.markedWith) << c.text;
    Set(c.option, false);
    EXPECT_EQ(Marked(c.text), c.markedWithout) << c.text;
  }
}

TEST_F(SpellComponentTest, AnAutoCorrectPairDoesNotMakeItsWordRight) {
  spell.InternalCustomDictionary = dir.System() + "IG_EX.DIC";
  spell.AddAutoCorrection("hauss", "Haus");
  AnsiString correction;
  ASSERT_TRUE(spell.FindAutoCorrection("hauss", correction));
  EXPECT_FALSE(spell.IsWordValid("hauss"));
  // an added word counts with or without the dot after it
  spell.AddWord("Lfg");
  EXPECT_TRUE(spell.IsWordValid("Lfg."));
}
