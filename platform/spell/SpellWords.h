#pragma once
// How the spell component reads a paragraph: which stretches are words to check, where they
// stand and what exactly is asked of the dictionaries. A German writer's text holds more than
// words: marks and symbols ("%", "€", "§", "–"), numbers with their units ("5 m²", "30 min"),
// abbreviations ending in their dot ("Dr.", "zzgl.", "z.B."), hyphenated compounds
// ("Müller-Lüdenscheidt", "Haus- und Gartenbau"), e-mail and web addresses, HTML tags and quoted
// lines. Only words reach the dictionaries, and each whole:
// - a word is a run of letters and digits, joined across an inner hyphen, apostrophe or dot
//   ("E-Mail", "geht's", "z.B"); a soft hyphen inside it is left out of its text;
// - a stretch without a letter (a number, a mark, a symbol) is no word, nor is a unit: a word
//   with a superscript digit ("m²") or a unit's name right after a number ("30 min");
// - a dot or hyphen right after a word is part of the text checked (the dictionaries know
//   abbreviations with their dot and a compound's first part with its hyphen), but not of the
//   word's place: a mark and a replacement leave it alone. The dot is only taken with
//   soAbbreviations; without it an abbreviation counts only if known without its dot;
// - an e-mail or web address is one word ("info@korvex.de", "https://www.korvex.de/preise");
// - with soHTML an HTML or XML tag ("<b>", "</p>") and a character entity ("&amp;") are skipped;
// - with soQuoted a line that starts with one of the quote characters is skipped;
// - with soRepeated a word that repeats the one before it, with nothing but blanks between, is
//   flagged as repeated.
// A word whose letters the 1252 code page cannot hold is not checked.
#include "platform/spell/RVSpell3.h"

#include <string_view>
#include <vector>

struct TSpellWord {
  // Where the word stands in the paragraph, in UTF-16 units.
  int Offset = 0;
  int Length = 0;
  // What is checked (1252): the word, with the dot or hyphen that follows it as above.
  AnsiString Text;
  bool Repeated = false;
};

std::vector<TSpellWord> SpellingWords(std::u16string_view paragraph, const TSpellOptions& options,
                                      const AnsiString& quoteChars);

// The word as shown to the user: the text checked without the dot or hyphen after it.
AnsiString ShownSpellingWord(const AnsiString& text);
