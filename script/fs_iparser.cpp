/*
 * Tokenizes script source on demand: a reader tries one kind of token at the current position and
 * either moves past it or leaves the position where a retry with another kind can start. Most
 * readers first call SkipBlanks, whose results are cached per start position. Every setter clears
 * that cache, because comment markers, identifier characters, SkipChar and SkipEOL decide where
 * blanks end. Keywords live in a table shared between tokenizers and copied only when a shared one
 * is changed. Positions are 1-based into the source plus an appended 0, and the line starts
 * recorded by SetSourceText turn them into line and column.
 */
#include "script/fs_iparser.h"

#include <algorithm>
#include <unordered_set>

namespace {

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Callers check IsHexDigit first; 'c' takes the second branch and 'C' the third, both giving 2 +
// 10 = 12.
int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}
// Printable ASCII that is not a letter, digit or space, so '_' (95) counts as punctuation here.
bool IsPunctuation(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}

// Hashing and comparing through the 1252 lower-case table, so that a word is looked up
// without building a folded copy of it.
struct FoldedHash {
  using is_transparent = void;
  // FNV-1a over the lower-cased bytes, so "Begin" and "BEGIN" hash alike; it must fold the same
  // way as FoldedEqual or case variants would land in different buckets.
  std::size_t operator()(std::string_view s) const noexcept {
    const unsigned char* lower = AnsiLowerTable();
    std::size_t h = 1469598103934665603ull;
    for (char c : s)
      h = (h ^ lower[static_cast<unsigned char>(c)]) * 1099511628211ull;
    return h;
  }
};
// Compares lengths first, then each byte through the same lower-case table as FoldedHash.
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    const unsigned char* lower = AnsiLowerTable();
    for (std::size_t i = 0; i < a.size(); ++i)
      if (lower[static_cast<unsigned char>(a[i])] != lower[static_cast<unsigned char>(b[i])])
        return false;
    return true;
  }
};
// Transparent like the folded pair, so exact lookups take a string_view without building an
// AnsiString.
struct ExactHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>()(s);
  }
};

} // namespace

// The same words three ways: sorted for Keywords(), folded for case-insensitive lookups, exact for
// CaseSensitive lookups; AddKeyword keeps all three in step.
struct TfsParser::KeywordTable {
  std::vector<AnsiString> sorted;
  std::unordered_set<AnsiString, FoldedHash, FoldedEqual> folded;
  std::unordered_set<AnsiString, ExactHash, std::equal_to<>> exact;
};

// ResetDefaults also points keywords_ at the shared empty table, so keywords_ is never null.
TfsParser::TfsParser() {
  ResetDefaults();
}

void TfsParser::ResetDefaults() {
  commentLine1_ = "//";
  SetCommentBlock1("{,}");
  SetCommentBlock2("(*,*)");
  hexSequence_ = "$";
  // Identifier characters default to ASCII letters, digits and '_'; ReadWordView still refuses a
  // digit as the first character.
  identChars_.reset();
  for (int c = '0'; c <= '9'; ++c)
    identChars_.set(static_cast<std::size_t>(c));
  for (int c = 'A'; c <= 'Z'; ++c)
    identChars_.set(static_cast<std::size_t>(c));
  for (int c = 'a'; c <= 'z'; ++c)
    identChars_.set(static_cast<std::size_t>(c));
  identChars_.set('_');
  ClearKeywords();
  skipChar_.clear();
  skipEOL_ = true;
  stringQuotes_ = "'";
  // The fields above are assigned directly rather than through the setters, so the skip cache is
  // cleared once here.
  SettingsChanged();
}

// Splits at the first comma: "(*,*)" gives "(*" and "*)". Without a comma the whole text is the
// opener and the closer is empty, which SkipBlanks treats as a comment running to the end of the
// text.
void TfsParser::SplitPair(std::string_view pair, AnsiString& open, AnsiString& close) {
  std::size_t comma = pair.find(',');
  if (comma == std::string_view::npos) {
    open = AnsiString(pair);
    close.clear();
  } else {
    open = AnsiString(pair.substr(0, comma));
    close = AnsiString(pair.substr(comma + 1));
  }
}

void TfsParser::SetCommentLine1(std::string_view marker) {
  commentLine1_ = AnsiString(marker);
  SettingsChanged();
}
void TfsParser::SetCommentLine2(std::string_view marker) {
  commentLine2_ = AnsiString(marker);
  SettingsChanged();
}
void TfsParser::SetCommentBlock1(std::string_view pair) {
  commentBlock1_ = AnsiString(pair);
  SplitPair(pair, block1Open_, block1Close_);
  SettingsChanged();
}
void TfsParser::SetCommentBlock2(std::string_view pair) {
  commentBlock2_ = AnsiString(pair);
  SplitPair(pair, block2Open_, block2Close_);
  SettingsChanged();
}
void TfsParser::SetHexSequence(std::string_view prefix) {
  hexSequence_ = AnsiString(prefix);
  SettingsChanged();
}
// Replaces the set rather than extending it: "abc" leaves only those three characters, so digits
// and '_' stop counting.
void TfsParser::SetIdentChars(std::string_view chars) {
  identChars_.reset();
  for (char c : chars)
    identChars_.set(static_cast<unsigned char>(c));
  SettingsChanged();
}
void TfsParser::SetSkipChar(std::string_view skipChar) {
  skipChar_ = AnsiString(skipChar);
  SettingsChanged();
}
void TfsParser::SetSkipEOL(bool value) {
  skipEOL_ = value;
  SettingsChanged();
}
void TfsParser::SetStringQuotes(std::string_view quotes) {
  stringQuotes_ = AnsiString(quotes);
  SettingsChanged();
}

const std::vector<AnsiString>& TfsParser::Keywords() const {
  return keywords_->sorted;
}

void TfsParser::AddKeyword(std::string_view word) {
  // Duplicates are detected under case folding before any copy, so adding "BEGIN" after "begin"
  // changes nothing, even with CaseSensitive set.
  if (keywords_->folded.find(word) != keywords_->folded.end())
    return; // a sorted list ignores duplicates
  // A grammar adds its keywords one by one: copying the table for each would make loading it
  // quadratic, so only a table another tokenizer still sees is copied.
  if (keywords_.use_count() > 1) keywords_ = std::make_shared<KeywordTable>(*keywords_);
  KeywordTable& table = *keywords_;
  table.folded.emplace(word);
  table.exact.emplace(word);
  // Binary search with the platform's case-insensitive compare keeps sorted ordered without
  // re-sorting after each word.
  auto at = std::lower_bound(
      table.sorted.begin(), table.sorted.end(), word,
      [](const AnsiString& a, std::string_view b) { return AnsiCompareText(a, b) < 0; });
  table.sorted.insert(at, AnsiString(word));
}

void TfsParser::ClearKeywords() {
  // Held here as well, so the empty table is always shared and never changed in place.
  static const std::shared_ptr<KeywordTable> empty = std::make_shared<KeywordTable>();
  keywords_ = empty;
}

// With CaseSensitive off, "Begin" matches a keyword added as "begin"; an empty word is never a
// keyword.
bool TfsParser::IsKeyword(std::string_view word) const {
  if (word.empty()) return false;
  if (caseSensitive_) return keywords_->exact.find(word) != keywords_->exact.end();
  return keywords_->folded.find(word) != keywords_->folded.end();
}

// The appended 0 is the end marker that readers stop on, and position 1 is text_[0]. lineStarts_
// holds the 0-based offset of each line's first character: "ab\ncd" gives {0, 3}. The skip cache
// is dropped because its entries index the old text.
void TfsParser::SetSourceText(std::string_view text) {
  text_.assign(text);
  text_.push_back('\0');
  position_ = tokenStart_ = 1;
  lineStarts_.clear();
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts_.push_back(static_cast<int>(i) + 1);
  skipCache_.clear();
}

// Checks bounds before comparing, so a marker longer than the remaining text fails instead of
// reading past the end; an empty marker never matches, so an unset comment marker is never found.
bool TfsParser::MatchesAt(int position, std::string_view marker) const {
  if (marker.empty() || position < 1) return false;
  std::size_t from = static_cast<std::size_t>(position - 1);
  return from + marker.size() <= text_.size() && text_.compare(from, marker.size(), marker) == 0;
}

bool TfsParser::LineCommentAt(int position, const AnsiString& marker) const {
  if (!MatchesAt(position, marker)) return false;
  // A marker made of word characters ("rem") starts a comment only as a whole word, so that
  // "remainder" stays an identifier.
  if (identChars_[static_cast<unsigned char>(marker.back())] &&
      identChars_[At(position + static_cast<int>(marker.size()))])
    return false;
  return true;
}

// Consumes any mix of CR and LF, so "\r\n" and several empty lines form one run.
void TfsParser::SkipLineEndRun() {
  while (At(position_) == 10 || At(position_) == 13)
    ++position_;
}

void TfsParser::SkipBlanks() {
  const int size = static_cast<int>(text_.size());
  const int start = position_;
  // Only positions from 1 to one past the appended 0 are cached; the table is sized size + 2 so
  // that index size + 1 exists. A stored 0 means not yet computed, which is unambiguous because
  // every result is at least its start.
  if (start >= 1 && start <= size + 1) {
    if (skipCache_.empty()) skipCache_.assign(static_cast<std::size_t>(size) + 2, 0);
    if (int known = skipCache_[static_cast<std::size_t>(start)]) {
      position_ = tokenStart_ = known;
      return;
    }
  }
  // Length of the source without the appended 0.
  const int sourceLength = size - 1;
  // Each continuation character owes one line-end run, consumed where the blanks after it end.
  int pendingLineEnds = 0;
  for (;;) {
    // The character 0 appended to the source is not stepped over, so that the end of the text
    // has the column just after the last character.
    while (position_ <= sourceLength && IsBlank(At(position_)))
      ++position_;
    // Only the first character of SkipChar is a continuation character.
    if (!skipChar_.empty() && position_ <= sourceLength &&
        At(position_) == static_cast<unsigned char>(skipChar_[0])) {
      ++position_;
      ++pendingLineEnds;
      continue;
    }
    // A comment marker must start before the last character of the text.
    if (position_ < sourceLength) {
      // Line markers are tried before block openers, so where both match at a position the line
      // comment wins.
      if (LineCommentAt(position_, commentLine1_) || LineCommentAt(position_, commentLine2_)) {
        // The comment ends before the line end, so that a line end that is a token (languages
        // without SkipEOL) survives a trailing comment.
        while (position_ <= sourceLength && At(position_) != 10 && At(position_) != 13)
          ++position_;
        continue;
      }
      const AnsiString* close = nullptr;
      int openLength = 0;
      // Block 1 is tried before block 2; with the defaults "{" opens block 1 and "(*" opens block
      // 2.
      if (!block1Open_.empty() && MatchesAt(position_, block1Open_)) {
        close = &block1Close_;
        openLength = static_cast<int>(block1Open_.size());
      } else if (!block2Open_.empty() && MatchesAt(position_, block2Open_)) {
        close = &block2Close_;
        openLength = static_cast<int>(block2Open_.size());
      }
      if (close) {
        // An opener without a closer comments out the rest of the text by moving one past the
        // appended 0.
        if (close->empty()) {
          position_ = size + 1;
          continue;
        }
        // Moves by the closer's length (the openers and closers of every grammar are equally
        // long), so "(*)" does not close itself.
        position_ += static_cast<int>(close->size());
        (void)openLength;
        // For "(*)*)" the search starts at 3, finds "*)" at 4 and ends at 6, the appended 0; an
        // unclosed comment runs to the end, and min keeps the position at most one past that 0.
        while (position_ <= sourceLength && !MatchesAt(position_, *close))
          ++position_;
        position_ = std::min(position_ + static_cast<int>(close->size()), size + 1);
        continue;
      }
    }
    // Line ends owed to continuation characters are consumed only once no blank, continuation or
    // comment remains, so a comment after the continuation character does not leave the line end
    // behind as a token.
    if (pendingLineEnds > 0) {
      --pendingLineEnds;
      SkipLineEndRun();
      continue;
    }
    break;
  }
  tokenStart_ = position_;
  // Stored for the original start, so a later call from the same position after backtracking
  // returns at once.
  if (start >= 1 && start <= size + 1) skipCache_[static_cast<std::size_t>(start)] = position_;
}

// Skips no blanks and leaves TokenStart alone; it reads one character, so ":=" needs two calls.
std::string_view TfsParser::ReadPunctuationView() {
  unsigned char c = At(position_);
  if (!IsPunctuation(c)) return std::string_view();
  return std::string_view(text_).substr(static_cast<std::size_t>(position_++ - 1), 1);
}

// On failure the position stays where SkipBlanks left it. The view points into text_ and is valid
// only until the source text changes.
std::string_view TfsParser::ReadWordView() {
  SkipBlanks();
  unsigned char c = At(position_);
  if (c == 0 || !identChars_[c] || IsDigit(c)) return std::string_view();
  const int size = static_cast<int>(text_.size());
  while (position_ < size && identChars_[At(position_)])
    ++position_;
  return std::string_view(text_).substr(static_cast<std::size_t>(tokenStart_ - 1),
                                        static_cast<std::size_t>(position_ - tokenStart_));
}

// A keyword is refused by moving back to its start, so the same text can still be read with
// ReadWord.
std::string_view TfsParser::ReadIdentifierView() {
  std::string_view word = ReadWordView();
  if (!word.empty() && IsKeyword(word)) {
    position_ = tokenStart_;
    return std::string_view();
  }
  return word;
}

AnsiString TfsParser::ReadPunctuation() {
  return AnsiString(ReadPunctuationView());
}
AnsiString TfsParser::ReadWord() {
  return AnsiString(ReadWordView());
}
AnsiString TfsParser::ReadIdentifier() {
  return AnsiString(ReadIdentifierView());
}

bool TfsParser::ReadDigits() {
  int start = position_;
  while (IsDigit(At(position_)))
    ++position_;
  return position_ > start;
}

// With prefix "$", "$1F" is one integer. A prefix followed by no hex digit fails and restores the
// position without trying decimal, so with prefix "0x" the text "0xg" does not read as "0".
bool TfsParser::ReadInteger() {
  int start = position_;
  if (!hexSequence_.empty() && MatchesAt(position_, hexSequence_)) {
    position_ += static_cast<int>(hexSequence_.size());
    int digits = position_;
    while (IsHexDigit(At(position_)))
      ++position_;
    if (position_ > digits) return true;
    position_ = start;
    return false;
  }
  if (ReadDigits()) return true;
  position_ = start;
  return false;
}

// Reads an integer, an optional "." with digits, then an optional exponent: "1.5e+3" is taken
// whole. For "1." the fraction has no digits, so the text is re-read as "1" and "." is left for
// the next reader, as in "1..2". An exponent without digits is dropped: "2e" gives "2".
AnsiString TfsParser::ReadNumber() {
  SkipBlanks();
  const int start = position_;
  bool isFloat = ReadInteger();
  if (isFloat && At(position_) == '.') {
    ++position_;
    isFloat = ReadDigits();
  }
  if (isFloat) {
    int beforeExponent = position_;
    if (At(position_) == 'E' || At(position_) == 'e') {
      ++position_;
      if (At(position_) == '+' || At(position_) == '-') ++position_;
      if (!ReadDigits()) position_ = beforeExponent;
    }
  } else {
    position_ = start;
    if (!ReadInteger()) {
      position_ = start;
      return AnsiString();
    }
  }
  // TokenStart was set by SkipBlanks at the start of this call.
  AnsiString token = text_.substr(static_cast<std::size_t>(tokenStart_ - 1),
                                  static_cast<std::size_t>(position_ - tokenStart_));
  // Another language prefix is rewritten to "$", so "0x1F" becomes "$1F" and later conversion sees
  // one notation.
  if (hexSequence_ != "$" && !hexSequence_.empty()) {
    std::size_t at = 0;
    while ((at = token.find(hexSequence_, at)) != AnsiString::npos) {
      token.replace(at, hexSequence_.size(), "$");
      ++at;
    }
  }
  return token;
}

// Joins adjacent quoted pieces and #codes into one token, so 'ab'#13'c' is a single string. The
// result is always wrapped in single quotes, whatever the language's quote, and holds the
// unescaped content: 'it''s' gives 'it's'.
AnsiString TfsParser::ReadString() {
  SkipBlanks();
  const unsigned char quote =
      stringQuotes_.empty() ? 0 : static_cast<unsigned char>(stringQuotes_[0]);
  // Only a double-quote language gets backslash escapes; any other quote is escaped by doubling
  // it.
  const bool cStyle = quote == '"';
  AnsiString content;
  bool anyPiece = false;
  for (;;) {
    unsigned char c = At(position_);
    if (quote != 0 && c == quote) {
      const int save = position_;
      ++position_;
      AnsiString piece;
      bool closed = false;
      for (;;) {
        unsigned char ch = At(position_);
        // A string cannot span lines; the end of the text (character 0) abandons it too.
        if (ch < 32 && ch != 9) break;
        if (ch == quote) {
          if (!cStyle && At(position_ + 1) == quote) {
            piece += static_cast<char>(quote);
            position_ += 2;
            continue;
          }
          ++position_;
          closed = true;
          break;
        }
        if (cStyle && ch == '\\') {
          ++position_;
          unsigned char e = At(position_);
          if (e == 'n') {
            piece += '\n';
            ++position_;
          } else if (e == 'r') {
            piece += '\r';
            ++position_;
          } else if (e == 'x') {
            ++position_;
            int code = 0;
            bool digits = false;
            while (IsHexDigit(At(position_))) {
              code = (code * 16 + HexValue(At(position_))) & 0xFF;
              digits = true;
              ++position_;
            }
            // \x with no hex digits adds nothing.
            if (digits) piece += static_cast<char>(code);
          } else {
            // A backslash at the end of the text leaves the piece unclosed.
            if (e == 0) break;
            piece += static_cast<char>(e);
            ++position_;
          }
          continue;
        }
        piece += static_cast<char>(ch);
        ++position_;
      }
      // An unterminated piece is undone back to its quote and ends the string; pieces read before
      // it are kept.
      if (!closed) {
        position_ = save;
        break;
      }
      content += piece;
      anyPiece = true;
    } else if (c == '#') {
      const int save = position_;
      ++position_;
      const int digitsStart = position_;
      // A '#' with no number after it ends the string there and is left for the next reader.
      if (!ReadInteger()) {
        position_ = save;
        break;
      }
      int code = 0;
      int from = digitsStart;
      // The prefix is checked again at the digits' start to tell which base ReadInteger consumed.
      bool hex = !hexSequence_.empty() && MatchesAt(from, hexSequence_);
      if (hex) from += static_cast<int>(hexSequence_.size());
      for (int p = from; p < position_; ++p)
        code = hex ? (code * 16 + HexValue(At(p))) & 0xFF : (code * 10 + (At(p) - '0')) & 0xFF;
      content += static_cast<char>(code);
      anyPiece = true;
    } else {
      break;
    }
  }
  // With no piece read there is no string token; the position is where SkipBlanks left it.
  if (!anyPiece) return AnsiString();
  AnsiString token;
  token.reserve(content.size() + 2);
  token += '\'';
  token += content;
  token += '\'';
  return token;
}

// Reads up to the bracket that closes one the caller already consumed: depth starts at 1, '<' and
// '[' nest, '>' and ']' unnest, and quoted text is passed over. For "a[1]>rest" it returns "a[1]"
// and stops on '>', which it does not consume. Without a closing bracket it takes the rest of the
// source. It skips no blanks.
AnsiString TfsParser::ReadRawText() {
  const int start = position_;
  const int sourceLength = static_cast<int>(text_.size()) - 1;
  int depth = 1;
  unsigned char inQuote = 0;
  while (position_ <= sourceLength) {
    unsigned char c = At(position_);
    if (inQuote) {
      if (c == inQuote) inQuote = 0;
    } else if (c == '\'' || c == '"') {
      inQuote = c;
    } else if (c == '<' || c == '[') {
      ++depth;
    } else if (c == '>' || c == ']') {
      if (--depth == 0) break;
    }
    ++position_;
  }
  if (position_ <= start) return AnsiString();
  return text_.substr(static_cast<std::size_t>(start - 1),
                      static_cast<std::size_t>(position_ - start));
}

// Reads a whole run of line ends as one token; it finds one only where SkipBlanks stops on a CR or
// LF, which needs SkipEOL off.
bool TfsParser::ReadLineEnd() {
  SkipBlanks();
  unsigned char c = At(position_);
  if (c != 10 && c != 13) return false;
  SkipLineEndRun();
  return true;
}

void TfsParser::PositionLineCol(int position, int& line, int& col) const {
  if (position < 1) position = 1;
  auto it = std::lower_bound(lineStarts_.begin(), lineStarts_.end(), position);
  std::size_t index = static_cast<std::size_t>(it - lineStarts_.begin());
  if (index == 0) index = 1; // only when no text was given
  line = static_cast<int>(index);
  col = position - (lineStarts_.empty() ? 0 : lineStarts_[index - 1]);
}

AnsiString TfsParser::PositionText(int position) const {
  int line, col;
  PositionLineCol(position, line, col);
  AnsiString result = std::to_string(line);
  result += ':';
  result += std::to_string(col);
  return result;
}

int TfsParser::LineColToOffset(int col, int line) const {
  if (line < 1 || line > static_cast<int>(lineStarts_.size())) return -1;
  return lineStarts_[static_cast<std::size_t>(line - 1)] + col;
}
