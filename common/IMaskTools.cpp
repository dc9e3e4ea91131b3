/*
 * Compiles an edit-mask string into a vector of input and literal positions, each with a 256-bit
 * character set, and runs a masked field's edits against that vector. MatchMask does the core
 * work. Insertion, deletion, backspace and the exit check each build a candidate text and accept
 * it only when MatchMask fits it, keeping the converted text it returns. AppendLiterals and
 * RemoveLiteralsBefore then add or drop the literal characters after the input, so the text keeps
 * pace with the mask.
 */
#include "common/IMaskTools.h"

#include <algorithm>

namespace {

bool IsLetter(unsigned char c) {
  // ASCII letters count as letters, and so do the bytes 0xA8, 0xB8 and every byte from 0xC0
  // upward.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xA8 || c == 0xB8 || c >= 0xC0;
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Reads a character group from mask[i] (the opening bracket) to its closing bracket; "#"
// escapes the next character. i moves past the group.
AnsiString ReadGroup(const AnsiString& mask, size_t& i, char close) {
  AnsiString group;
  ++i;
  while (i < mask.size() && mask[i] != close) {
    // A "#" that is the last character of the mask is kept as itself.
    if (mask[i] == '#' && i + 1 < mask.size()) ++i;
    group += mask[i++];
  }
  // Without a closing bracket the group runs to the end of the mask, and i stops at its size.
  if (i < mask.size()) ++i; // the closing bracket
  return group;
}

TMaskPosition LiteralPosition(char c) {
  TMaskPosition p;
  p.Kind = TMaskPosition::Literal;
  // A literal keeps its character in Flags; its set stays empty unless a "!(..)" group fills it.
  p.Flags = static_cast<std::uint8_t>(c);
  return p;
}

} // namespace

bool TMaskPosition::SetEmpty() const {
  return std::all_of(std::begin(Set), std::end(Set), [](std::uint8_t b) { return b == 0; });
}

bool TMaskPosition::Fits(unsigned char c) const {
  // A literal matches its own character, and with Extra also any character of its set. An input
  // with an empty set (a plain C or c) takes anything, and Extra turns the set into the characters
  // it rejects.
  if (Kind == Literal) return c == Flags || (Extra && InSet(c));
  if (SetEmpty()) return true;
  return Extra ? !InSet(c) : InSet(c);
}

void CompileEditMask(const AnsiString& mask, TCompiledMask& compiled) {
  compiled.Positions.clear();
  // Case bits set by "<..>" carry over to every later input position; only the Required bit is
  // chosen anew for each position.
  std::uint8_t flags = 0;
  size_t i = 0;
  while (i < mask.size()) {
    const char c = mask[i];
    switch (c) {
    case '0':
    case '9':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c': {
      const bool required = c == '0' || c == 'L' || c == 'A' || c == 'C';
      flags = required ? (flags | TMaskPosition::Required) : (flags & ~TMaskPosition::Required);
      TMaskPosition p;
      p.Flags = flags;
      // Setting bit 0x20 lowers an ASCII letter, so "L" and "l" both give kind 'l'. "0" and "9"
      // give kind '0'. "C" and "c" add nothing, which leaves the set empty unless a group follows.
      const char lower = static_cast<char>(c | 0x20);
      const char kind = (c == '0' || c == '9') ? '0' : lower;
      for (int ch = 0; ch < 256; ++ch) {
        const bool digit = IsDigit(static_cast<unsigned char>(ch));
        const bool letter = IsLetter(static_cast<unsigned char>(ch));
        if ((kind == '0' && digit) || (kind == 'l' && letter) || (kind == 'a' && (digit || letter)))
          p.Add(static_cast<unsigned char>(ch));
      }
      ++i;
      if (i < mask.size() && (mask[i] == '[' || mask[i] == '(')) {
        const char open = mask[i];
        const AnsiString group = ReadGroup(mask, i, open == '[' ? ']' : ')');
        for (char g : group)
          p.Add(static_cast<unsigned char>(g));
        // For 0, L and A a group only widens the set. For C and c a "[..]" group becomes the whole
        // accepted set, and a "(..)" group becomes the rejected set.
        if (kind == 'c') p.Extra = open == '(';
      }
      int repeat = 1;
      if (i < mask.size() && mask[i] == '{') {
        const AnsiString digits = ReadGroup(mask, i, '}');
        // A count that is empty or holds a non-digit gives zero repeats and so no position. For
        // example "0{3}" gives three required digits. Counts and the whole position list stop at
        // 0x7FFF, because Count returns a 16-bit value.
        repeat = 0;
        for (char d : digits) {
          if (!IsDigit(static_cast<unsigned char>(d))) {
            repeat = 0;
            break;
          }
          repeat = std::min(repeat * 10 + (d - '0'), 0x7FFF);
        }
      }
      for (int k = 0; k < repeat && compiled.Positions.size() < 0x7FFF; ++k)
        compiled.Positions.push_back(p);
      break;
    }
    case '<': {
      bool off = false;
      ++i;
      while (i < mask.size() && mask[i] != '>') {
        const char s = mask[i++];
        // "l" asks for upper case and "u" for lower case, as the stored masks use them.
        const std::uint8_t bit = s == 'u'   ? TMaskPosition::LowerCase
                                 : s == 'l' ? TMaskPosition::UpperCase
                                            : 0;
        // After "/" the letters that follow clear their bit, so "<u>" switches lower-case
        // conversion on and "</u>" switches it off again.
        if (s == '/') off = true;
        if (bit) flags = off ? (flags & ~bit) : (flags | bit);
      }
      if (i < mask.size()) ++i;
      break;
    }
    case '!': {
      ++i;
      if (i >= mask.size()) break;
      const char n = mask[i];
      if (n == '(') {
        const AnsiString group = ReadGroup(mask, i, ')');
        // When the group closes at the end of the mask, no literal character follows and nothing
        // is added.
        if (i < mask.size()) {
          TMaskPosition p = LiteralPosition(mask[i++]);
          p.Extra = 1;
          for (char g : group)
            p.Add(static_cast<unsigned char>(g));
          compiled.Positions.push_back(p);
        }
      } else if (n == '[') {
        for (char g : ReadGroup(mask, i, ']'))
          compiled.Positions.push_back(LiteralPosition(g));
      } else if (n == '#') {
        // "!#xy" adds x and y; with fewer characters left it adds only those, and the final ++i
        // steps past the last one.
        for (int k = 0; k < 2 && i + 1 < mask.size(); ++k)
          compiled.Positions.push_back(LiteralPosition(mask[++i]));
        ++i;
      } else {
        compiled.Positions.push_back(LiteralPosition(n));
        ++i;
      }
      break;
    }
    default:
      ++i;
      break;
    }
  }
}

int MatchMask(AnsiString& text, const TCompiledMask& compiled, int& endIndex,
              bool requireComplete) {
  const int count = compiled.Count();
  const auto& pos = compiled.Positions;
  // Each pass tries the mask from position s. A character that does not fit skips an optional
  // input or a literal, leaving it out of the result, but stops the pass at a required input.
  // Example: mask "0!-0" and text "12": '1' fills position 0, '2' skips the literal and fills
  // position 2. The result is "12" with end 3 and start 1, while "1-2" keeps its dash and returns
  // 0.
  for (int s = 0;; ++s) {
    int i = s;
    size_t t = 0;
    int start = s;
    bool stopped = false;
    AnsiString result;
    while (t < text.size() && i < count) {
      const TMaskPosition& p = pos[i];
      unsigned char c = static_cast<unsigned char>(text[t]);
      if (p.Fits(c)) {
        if (p.Kind == TMaskPosition::Input) {
          if (p.Flags & TMaskPosition::UpperCase) c = static_cast<unsigned char>(AnsiUpperChar(c));
          if (p.Flags & TMaskPosition::LowerCase) c = static_cast<unsigned char>(AnsiLowerChar(c));
        } else {
          // A matched literal is stored as its own character, so a "!(..)x" position turns any
          // character of its group into x.
          c = p.Flags;
        }
        result += static_cast<char>(c);
        ++t;
        ++i;
      } else if (p.IsRequiredInput()) {
        stopped = true;
        break;
      } else {
        ++i;
        start = std::max(start, 1);
      }
    }
    if (stopped) {
      // A new pass from s+1 is tried only while position s may be left out (an optional input or a
      // literal) and another position follows.
      if (s >= count || pos[s].IsRequiredInput() || s + 1 >= count) return -1;
      continue;
    }
    // Leftover text ends the search at once, with no later start tried.
    if (t < text.size()) return -1; // text left over after the last position
    bool complete = true;
    if (requireComplete)
      for (int k = i; k < count; ++k)
        if (pos[k].IsRequiredInput()) complete = false;
    if (!complete) {
      // With requireComplete, a required input left unfilled allows a retry only when position s
      // is an optional input.
      if (s < count && pos[s].Kind == TMaskPosition::Input && !pos[s].IsRequiredInput() &&
          s + 1 < count)
        continue;
      return -1;
    }
    endIndex = i;
    text = result;
    return start;
  }
}

void AppendLiterals(AnsiString& text, const TCompiledMask& compiled, int fromIndex, int& count,
                    int& caret) {
  // A negative fromIndex reads from 0. Appending stops at the first input position or at the end
  // of the mask.
  for (int i = std::max(fromIndex, 0);
       i < compiled.Count() && compiled.Positions[i].Kind == TMaskPosition::Literal; ++i) {
    text += static_cast<char>(compiled.Positions[i].Flags);
    ++count;
    ++caret;
  }
}

void InsertMasked(AnsiString& text, const AnsiString& insertion, const TCompiledMask& compiled,
                  int& selEnd, int& caret) {
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  selEnd = std::clamp(selEnd, caret, static_cast<int>(text.size()));
  // When nothing of the insertion fits, the field keeps its text and selection.
  const AnsiString original = text;
  const int originalSelEnd = selEnd;
  text.erase(caret, selEnd - caret);
  selEnd = caret;
  // The whole insertion is tried first, then one character less each time, so the longest prefix
  // that fits wins. Example: mask "00", text "1", caret 1, insertion "234": "1234" and "123" leave
  // text over, "12" fits, and the caret moves to 2.
  for (size_t n = insertion.size(); n > 0; --n) {
    AnsiString candidate = text.substr(0, caret) + insertion.substr(0, n) + text.substr(caret);
    int end = 0;
    if (MatchMask(candidate, compiled, end, false) < 0) continue;
    // This is taken before text is replaced, from the text with the selection already removed.
    const bool atEnd = caret == static_cast<int>(text.size());
    // The candidate holds MatchMask's converted form, so case conversion also applies to the
    // inserted characters.
    text = candidate;
    caret += static_cast<int>(n);
    // Literals that follow the input come at once; the caret follows them when it stands at
    // the end of the text, where they are added.
    int added = 0, ignoredCaret = caret;
    AppendLiterals(text, compiled, end, added, atEnd ? caret : ignoredCaret);
    selEnd = caret;
    return;
  }
  text = original;
  selEnd = originalSelEnd;
}

int DeleteMasked(AnsiString& text, const TCompiledMask& compiled, int from, int to) {
  AnsiString result = text;
  from = std::clamp(from, 0, static_cast<int>(result.size()));
  to = std::clamp(to, from, static_cast<int>(result.size()));
  // At least one character goes, so an empty range still deletes the character at from.
  result.erase(from, std::max(to - from, 1));
  int end = 0;
  // Characters at from are removed until the rest fits, or the last character once from reaches
  // the end. An empty text always fits with end 0, because MatchMask's loop then never runs.
  while (true) {
    AnsiString converted = result;
    if (MatchMask(converted, compiled, end, false) >= 0) {
      text = converted;
      return end;
    }
    if (result.empty()) break;
    if (from < static_cast<int>(result.size()))
      result.erase(from, 1);
    else
      result.pop_back();
  }
  text = result;
  return 0;
}

void RemoveLiteralsBefore(AnsiString& text, const TCompiledMask& compiled, int index) {
  int literals = 0;
  // Counts the run of literals ending at index (or at the mask's last position) and needs an input
  // position before it. With an empty mask j is -1 and nothing happens.
  int j = std::min(index, compiled.Count() - 1);
  while (j >= 0 && compiled.Positions[j].Kind == TMaskPosition::Literal) {
    ++literals;
    --j;
  }
  if (literals == 0 || j < 0) return;
  // Characters at Length(Text) + j - Index (1-based) onwards: the literals and the input
  // character before them, at the end of the text.
  const int start = static_cast<int>(text.size()) + j - index - 1;
  if (start < 0 || start >= static_cast<int>(text.size())) return;
  text.erase(start, literals + 1);
}

AnsiString MaskTemplate(const TCompiledMask& compiled, int& caret) {
  AnsiString text;
  int count = 0;
  caret = 0;
  AppendLiterals(text, compiled, 0, count, caret);
  return text;
}

void BackspaceMasked(AnsiString& text, const TCompiledMask& compiled, int& caret) {
  if (caret <= 0) return;
  // Example: mask "00!-", text "12-", caret 3. Deletion leaves "12" with end 2, and AppendLiterals
  // restores "12-". RemoveLiteralsBefore then erases two characters from index 3+1-2-1 = 1, giving
  // "1", and the caret clamps to 1.
  const int end = DeleteMasked(text, compiled, caret - 1, caret);
  int count = 0, ignored = 0;
  AppendLiterals(text, compiled, end, count, ignored);
  RemoveLiteralsBefore(text, compiled, end);
  caret = std::clamp(caret - 1, 0, static_cast<int>(text.size()));
}

bool MaskFitsOnExit(AnsiString& text, const TCompiledMask& compiled) {
  int end = 0;
  AnsiString converted = text;
  // The text changes only when it fits and every required input position after the match is
  // filled.
  if (MatchMask(converted, compiled, end, true) < 0) return false;
  text = converted;
  return true;
}
