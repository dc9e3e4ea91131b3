#pragma once
// The edit mask compiler of the choice edits: turns an edit-mask string into a list of input
// and literal positions and runs a masked edit's text operations against it (the empty field's
// template, typing and pasting, deleting, and the check whether a text fits).
//
// Mask language: 0 9 L l A a C c are input positions (digit, letter, letter or digit, any
// character; upper case required, lower case optional), optionally followed by a character
// group [..] or (..) ("#" escapes; for C/c "(" negates the set) and a repeat count {n};
// <u> <l> switch lower- and upper-case conversion on, after "/" off again; "!" starts literal
// text: !x, !#xy, ![xyz] (every character a literal) and !(..)x (literal x accepting any
// character of the group). Everything else is skipped.
#include "platform/rtl/Strings.h"

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct TMaskPosition {
  enum : std::uint8_t { Input = 0, Literal = 1 };
  enum : std::uint8_t { LowerCase = 1, UpperCase = 2, Required = 4 };
  std::uint8_t Kind = Input;
  std::uint8_t Set[32] = {}; // bit (c mod 8) of byte (c div 8); empty accepts any character
  std::uint8_t Flags = 0;    // input: case and required flags; literal: the literal character
  std::uint8_t Extra = 0;    // input: the set is negated; literal: accepts its set as well

  bool InSet(unsigned char c) const { return (Set[c >> 3] >> (c & 7)) & 1; }
  void Add(unsigned char c) { Set[c >> 3] |= std::uint8_t(1u << (c & 7)); }
  bool SetEmpty() const;
  bool IsRequiredInput() const { return Kind == Input && (Flags & Required); }
  bool Fits(unsigned char c) const;
};
#pragma pack(pop)
static_assert(sizeof(TMaskPosition) == 35);

struct TCompiledMask {
  std::vector<TMaskPosition> Positions;
  std::int16_t Count() const { return static_cast<std::int16_t>(Positions.size()); }
  bool InForce() const { return !Positions.empty(); }
};

void CompileEditMask(const AnsiString& mask, TCompiledMask& compiled);
// The start index, or -1 when the text does not fit; on success Text becomes its converted form
// and EndIndex the position after it.
int MatchMask(AnsiString& text, const TCompiledMask& compiled, int& endIndex, bool requireComplete);
void AppendLiterals(AnsiString& text, const TCompiledMask& compiled, int fromIndex, int& count,
                    int& caret);
void InsertMasked(AnsiString& text, const AnsiString& insertion, const TCompiledMask& compiled,
                  int& selEnd, int& caret);
int DeleteMasked(AnsiString& text, const TCompiledMask& compiled, int from, int to);
void RemoveLiteralsBefore(AnsiString& text, const TCompiledMask& compiled, int index);

// Editing steps of a masked field, as the choice edit runs them.
// The empty field: the leading literals; the caret after them.
AnsiString MaskTemplate(const TCompiledMask& compiled, int& caret);
// Backspace at the caret (no selection).
void BackspaceMasked(AnsiString& text, const TCompiledMask& compiled, int& caret);
// The exit check: True when the text fits completely; it then becomes its converted form.
bool MaskFitsOnExit(AnsiString& text, const TCompiledMask& compiled);
