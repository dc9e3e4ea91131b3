#pragma once
// The configurable pull tokenizer under every script language. It does not decide what a token
// means: the grammar walker asks for one kind of token at a time at the current position and
// moves the position back when it backtracks.
#include "platform/rtl/Strings.h"

#include <bitset>
#include <memory>
#include <cstdint>
#include <string_view>
#include <vector>

class TfsParser {
public:
  TfsParser();

  // Defaults of every setting except CommentLine2 and CaseSensitive; clears the keywords.
  void ResetDefaults();

  // ---- settings ----
  const AnsiString& CommentLine1() const { return commentLine1_; }
  void SetCommentLine1(std::string_view marker);
  const AnsiString& CommentLine2() const { return commentLine2_; }
  void SetCommentLine2(std::string_view marker);
  // "open,close" pairs; a missing part is empty.
  const AnsiString& CommentBlock1() const { return commentBlock1_; }
  void SetCommentBlock1(std::string_view pair);
  const AnsiString& CommentBlock2() const { return commentBlock2_; }
  void SetCommentBlock2(std::string_view pair);
  const AnsiString& HexSequence() const { return hexSequence_; }
  void SetHexSequence(std::string_view prefix);
  bool IsIdentChar(unsigned char c) const { return identChars_[c]; }
  // The identifier characters become exactly the characters of chars.
  void SetIdentChars(std::string_view chars);
  const AnsiString& SkipChar() const { return skipChar_; }
  void SetSkipChar(std::string_view skipChar);
  bool SkipEOL() const { return skipEOL_; }
  void SetSkipEOL(bool value);
  const AnsiString& StringQuotes() const { return stringQuotes_; }
  void SetStringQuotes(std::string_view quotes);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value) { caseSensitive_ = value; }

  // Reserved words, kept sorted (case-insensitively, as the platform's sorted list).
  const std::vector<AnsiString>& Keywords() const;
  void AddKeyword(std::string_view word);
  void ClearKeywords();
  bool IsKeyword(std::string_view word) const;
  // Takes over another tokenizer's keywords without copying them (they are shared until one of
  // the two changes its list): every compile of a language starts from the same list.
  void ShareKeywords(const TfsParser& other) { keywords_ = other.keywords_; }

  // ---- source and position ----
  void SetSourceText(std::string_view text);
  // The source with one character 0 appended.
  const AnsiString& Text() const { return text_; }
  int Position() const { return position_; }
  // Moves both Position and TokenStart (backtracking).
  void SetPosition(int position) { position_ = tokenStart_ = position; }
  int TokenStart() const { return tokenStart_; }

  // ---- token readers (an empty result means "no such token here") ----
  void SkipBlanks();
  AnsiString ReadPunctuation();
  AnsiString ReadWord();
  AnsiString ReadIdentifier();
  // The same three as views into Text(), for callers that only compare the token.
  std::string_view ReadPunctuationView();
  std::string_view ReadWordView();
  std::string_view ReadIdentifierView();
  AnsiString ReadNumber();
  AnsiString ReadString();
  AnsiString ReadRawText();
  bool ReadLineEnd();

  // "line:col" of Position (or of the given position), both counted from 1.
  AnsiString PositionText() const { return PositionText(position_); }
  AnsiString PositionText(int position) const;
  void PositionLineCol(int position, int& line, int& col) const;
  // 1-based text position of a column in a line; -1 when the line does not exist.
  int LineColToOffset(int col, int line) const;

private:
  unsigned char At(int position) const {
    return position >= 1 && position <= static_cast<int>(text_.size())
               ? static_cast<unsigned char>(text_[static_cast<std::size_t>(position - 1)])
               : 0;
  }
  bool IsBlank(unsigned char c) const { return c <= 32 && (skipEOL_ || c != 13); }
  bool MatchesAt(int position, std::string_view marker) const;
  bool LineCommentAt(int position, const AnsiString& marker) const;
  void SkipLineEndRun();
  // Reads "$hex" (or the language's prefix) or decimal digits; false leaves Position unchanged.
  bool ReadInteger();
  bool ReadDigits();
  void SettingsChanged() { skipCache_.clear(); }
  static void SplitPair(std::string_view pair, AnsiString& open, AnsiString& close);

  AnsiString commentLine1_, commentLine2_;
  AnsiString commentBlock1_, block1Open_, block1Close_;
  AnsiString commentBlock2_, block2Open_, block2Close_;
  AnsiString hexSequence_;
  std::bitset<256> identChars_;
  struct KeywordTable;
  // Shared between tokenizers until one changes its list; changed in place while unshared.
  std::shared_ptr<KeywordTable> keywords_;
  AnsiString skipChar_;
  bool skipEOL_ = true;
  AnsiString stringQuotes_;
  bool caseSensitive_ = false;

  AnsiString text_;
  int position_ = 1;
  int tokenStart_ = 1;
  std::vector<int> lineStarts_;
  // Where SkipBlanks ends for each start position (0 = not computed yet). Backtracking makes the
  // walker skip the same blanks and comments many times; the answer depends on the position only.
  std::vector<int> skipCache_;
};
