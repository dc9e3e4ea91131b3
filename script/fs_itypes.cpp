/*
 * Resolves script type names to type codes, decides which type codes a value may be assigned
 * across, and turns declaration texts into a TfsCustomVariable with one TfsParamItem child per
 * parameter. ParseDeclaration first tries the hand-written PlainCursor reader and falls back to
 * the TfsParser-based reader whenever the plain one gives nullptr. Both readers look up parameter
 * and result types through TypeCodeOfName, so their answers depend on what the script and its
 * parents have registered. TypeCodesCompatible relies on IsClassDescendant for class targets, and
 * both compare names by their first 32 characters only.
 */
#include "script/fs_itypes.h"

#include "script/fs_iclasses.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_iparser.h"

namespace {

// Type names count with their first 32 characters only.
std::string_view Significant(std::string_view name) {
  // A 40-character name keeps its first 32 characters; a shorter name comes back whole.
  return name.substr(0, std::min<std::size_t>(name.size(), 32));
}

// Parser positions are 1-based; a position outside the text gives 0, which the callers read as the
// end of the text.
unsigned char CharAt(const TfsParser& parser) {
  const AnsiString& text = parser.Text();
  const int position = parser.Position();
  if (position < 1 || position > static_cast<int>(text.size())) return 0;
  return static_cast<unsigned char>(text[static_cast<std::size_t>(position - 1)]);
}

AnsiString NextPunctuation(TfsParser& parser) {
  parser.SkipBlanks();
  return parser.ReadPunctuation();
}

// The result type of a function: the identifier after the last ':' of the whole text.
AnsiString ResultTypeName(const AnsiString& text) {
  // This finds the last colon of the whole text, so "function F(A: Integer): String" gives
  // "String". Without any colon the result is empty, which TypeCodeOfName maps to class.
  const std::size_t colon = text.rfind(':');
  if (colon == AnsiString::npos) return AnsiString();
  TfsParser parser;
  parser.SetSourceText(std::string_view(text).substr(colon + 1));
  return parser.ReadWord();
}

// The leading character picks the literal kind. A Null result means the parameter gets no default
// and stays required. A '-' with no digits after it also gives Null. When ReadNumber reads nothing
// after a '$', the text is read as an identifier instead.
Variant ReadDefaultValue(TfsParser& parser, const TfsScript* script) {
  parser.SkipBlanks();
  const unsigned char c = CharAt(parser);
  if (c == '-') {
    parser.ReadPunctuation();
    AnsiString number = parser.ReadNumber();
    return number.empty() ? Null() : LiteralToVariant("-" + number);
  }
  if (c == '\'' || c == '#') return LiteralToVariant(parser.ReadString());
  if (c >= '0' && c <= '9') return LiteralToVariant(parser.ReadNumber());
  if (c == '$') {
    AnsiString number = parser.ReadNumber();
    if (!number.empty()) return LiteralToVariant(number);
  }
  AnsiString name = parser.ReadWord();
  if (name.empty() || script == nullptr) return Null();
  // Only a variable or a constant has a value the declaration may take now.
  Variant value = Null();
  if (TfsCustomVariable* item = script->FindScriptItem(name)) {
    // A value ReadAtCompileTime may have written is dropped when it reports failure.
    if (!item->ReadAtCompileTime(value)) value = Null();
  }
  return value;
}

} // namespace

TfsVarType TypeCodeOfName(const AnsiString& typeName, const TfsScript* script) {
  if (typeName.empty() || script == nullptr) return fvtClass;
  TfsCustomVariable* item = script->FindScriptItem(typeName);
  return item ? item->TypeCode : fvtClass;
}

bool IsClassDescendant(const AnsiString& baseName, const AnsiString& name,
                       const TfsScript* script) {
  if (script == nullptr) return false;
  // The same registered object counts as a descendant even without a PlatformClass. Any other pair
  // needs a PlatformClass on both sides.
  TfsClassVariable* base = script->FindScriptClass(Significant(baseName));
  TfsClassVariable* derived = script->FindScriptClass(Significant(name));
  if (base == nullptr || derived == nullptr) return false;
  if (base == derived) return true;
  return derived->PlatformClass && base->PlatformClass &&
         derived->PlatformClass->InheritsFrom(base->PlatformClass);
}

bool TypeCodesCompatible(TfsVarType targetCode, const AnsiString& targetName, TfsVarType sourceCode,
                         const AnsiString& sourceName, const TfsScript* script) {
  auto oneOf = [sourceCode](std::initializer_list<TfsVarType> codes) {
    for (TfsVarType code : codes)
      if (code == sourceCode) return true;
    return false;
  };
  switch (targetCode) {
  case fvtInt:
    // Float is accepted into an integer here; only VariableAcceptsExpression rejects that pair.
    return oneOf({fvtInt, fvtFloat, fvtVariant, fvtEnum});
  case fvtBool:
    return oneOf({fvtBool, fvtVariant});
  case fvtFloat:
    return oneOf({fvtInt, fvtFloat, fvtVariant});
  case fvtChar:
  case fvtString:
    return oneOf({fvtChar, fvtString, fvtVariant});
  case fvtClass:
    return sourceCode == fvtVariant ||
           (sourceCode == fvtClass && IsClassDescendant(targetName, sourceName, script));
  case fvtArray:
    return oneOf({fvtArray, fvtVariant});
  case fvtVariant:
    return true;
  case fvtEnum:
    // An enum target takes an integer, a variant, or an enum with the same type name ignoring
    // case, so "TColors" and "tcolors" match.
    return oneOf({fvtInt, fvtVariant}) ||
           (sourceCode == fvtEnum &&
            AnsiSameText(Significant(targetName), Significant(sourceName)));
  default:
    return false;
  }
}

bool VariableAcceptsExpression(const TfsCustomVariable& variable,
                               const TfsCustomVariable& expression, const TfsScript* script) {
  // For example, an Int variable with a Float expression gives false, although
  // TypeCodesCompatible(fvtInt, ..., fvtFloat, ...) gives true.
  if (variable.TypeCode == fvtInt && expression.TypeCode == fvtFloat) return false;
  return TypeCodesCompatible(variable.TypeCode, variable.TypeText, expression.TypeCode,
                             expression.TypeText, script);
}

namespace {

// A declaration text read by hand. Blanks, word characters and ( ) : ; , are all it knows, which
// is all the tokenizer makes of them as well.
class PlainCursor {
public:
  explicit PlainCursor(std::string_view text) : text_(text) {}
  // When the next character cannot start a word, this returns an empty view and consumes nothing
  // but blanks.
  std::string_view Word() {
    Blanks();
    const std::size_t start = at_;
    if (at_ < text_.size() && IsWordStart(text_[at_]))
      while (at_ < text_.size() && IsWordChar(text_[at_]))
        ++at_;
    return text_.substr(start, at_ - start);
  }
  // The next character when it is one of ( ) : ; , (consumed), else 0.
  char Punctuation() {
    Blanks();
    if (at_ < text_.size() && std::string_view("():;,").find(text_[at_]) != std::string_view::npos)
      return text_[at_++];
    return 0;
  }
  bool AtEnd() {
    Blanks();
    return at_ == text_.size();
  }

private:
  static bool IsWordStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  static bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
  void Blanks() {
    // Stops at a NUL character, so AtEnd is false in front of an embedded NUL.
    while (at_ < text_.size() && text_[at_] != 0 && static_cast<unsigned char>(text_[at_]) <= 32)
      ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

} // namespace

// "procedure Foo(A: T)" gives "Foo". If the first word is missing, the second read also gives an
// empty view.
std::string_view DeclaredName(std::string_view text) {
  PlainCursor cursor(text);
  cursor.Word();
  return cursor.Word();
}

std::unique_ptr<TfsCustomVariable> ParsePlainDeclaration(std::string_view text,
                                                         const TfsScript* script) {
  PlainCursor cursor(text);
  std::string_view word = cursor.Word();
  bool macro = false;
  // The prefix test ignores case and strips the prefix, so "macrofunction" is then matched as
  // "function".
  if (word.size() >= 5 && SameText(word.substr(0, 5), "macro")) {
    macro = true;
    word.remove_prefix(5);
  }
  const bool isFunction = SameText(word, "function");
  if (!isFunction && !SameText(word, "procedure")) return nullptr;
  const std::string_view name = cursor.Word();
  if (name.empty()) return nullptr;
  // A procedure keeps this class code and empty type text; only a function overwrites them below.
  auto declaration = std::make_unique<TfsCustomVariable>(AnsiString(name), fvtClass, AnsiString());
  declaration->PassesSource = macro;

  char punctuation = cursor.Punctuation();
  // With "(A, B: Integer; var C: String)", the first group adds A and B and the second adds C by
  // reference. A ';' resets punctuation to 0 so the loop reads the next group.
  if (punctuation == '(') {
    punctuation = cursor.Punctuation();
    while (punctuation != ')') {
      // A group must start with a word; "(;" or "(," is rejected here.
      if (punctuation != 0) return nullptr;
      std::string_view first = cursor.Word();
      const bool byReference = SameText(first, "var");
      if (byReference || SameText(first, "const")) first = cursor.Word();
      std::vector<std::string_view> names;
      if (!first.empty()) names.push_back(first);
      while ((punctuation = cursor.Punctuation()) == ',') {
        const std::string_view next = cursor.Word();
        if (next.empty()) return nullptr;
        names.push_back(next);
      }
      // A group such as "(var : T)" leaves names empty and is rejected.
      if (names.empty() || punctuation != ':') return nullptr;
      const AnsiString typeName(cursor.Word());
      if (typeName.empty()) return nullptr;
      const TfsVarType typeCode = TypeCodeOfName(typeName, script);
      for (std::string_view paramName : names)
        declaration->AddParam(
            new TfsParamItem(AnsiString(paramName), typeCode, typeName, false, byReference));
      punctuation = cursor.Punctuation();
      if (punctuation == ';')
        punctuation = 0;
      else if (punctuation != ')')
        return nullptr;
    }
    punctuation = cursor.Punctuation();
  }
  // The tokenizing reader takes a function's result type from after the last colon of the text
  // and ignores what follows a procedure's parameters: both agree only when that is all there is
  // (and a closing semicolon).
  if (isFunction) {
    if (punctuation != ':') return nullptr;
    declaration->TypeText = AnsiString(cursor.Word());
    if (declaration->TypeText.empty()) return nullptr;
    declaration->TypeCode = TypeCodeOfName(declaration->TypeText, script);
    punctuation = cursor.Punctuation();
  }
  // Anything after the closing part, as in "procedure P; forward", fails AtEnd and gives nullptr.
  if ((punctuation != 0 && punctuation != ';') || !cursor.AtEnd()) return nullptr;
  return declaration;
}

std::unique_ptr<TfsCustomVariable> ParseDeclaration(const AnsiString& text,
                                                    const TfsScript* script) {
  if (auto plain = ParsePlainDeclaration(text, script)) return plain;
  return ParseTokenizedDeclaration(text, script);
}

std::unique_ptr<TfsCustomVariable> ParseTokenizedDeclaration(const AnsiString& text,
                                                             const TfsScript* script) {
  TfsParser parser;
  parser.SetSourceText(text);

  AnsiString word = parser.ReadWord();
  bool macro = false;
  if (word.size() >= 5 && SameText(std::string_view(word).substr(0, 5), "macro")) {
    macro = true;
    word.erase(0, 5);
  }
  // A first word that is neither keyword is read as a procedure here rather than rejected.
  const bool isFunction = SameText(word, "function");
  const AnsiString name = parser.ReadWord();
  const AnsiString resultType = isFunction ? ResultTypeName(text) : AnsiString();

  auto declaration =
      std::make_unique<TfsCustomVariable>(name, TypeCodeOfName(resultType, script), resultType);
  declaration->PassesSource = macro;

  // A declaration without '(' keeps no parameters.
  if (NextPunctuation(parser) != "(") return declaration;

  // One parameter group per pass; every pass consumes text or ends the list, so a malformed
  // declaration cannot loop.
  while (true) {
    parser.SkipBlanks();
    // The end of the text inside the list is accepted as if the list had been closed.
    if (CharAt(parser) == 0) break;
    if (CharAt(parser) == ')') {
      parser.ReadPunctuation();
      break;
    }
    // Kept so the loop can tell whether this pass consumed anything.
    const int groupStart = parser.Position();
    bool byReference = false;
    AnsiString first = parser.ReadWord();
    if (SameText(first, "var")) {
      byReference = true;
      first = parser.ReadWord();
    } else if (SameText(first, "const")) {
      first = parser.ReadWord();
    }
    std::vector<AnsiString> names;
    if (!first.empty()) names.push_back(first);
    AnsiString punctuation = NextPunctuation(parser);
    while (punctuation == ",") {
      AnsiString next = parser.ReadWord();
      // Unlike the plain reader, an empty name after a comma is skipped rather than rejected.
      if (!next.empty()) names.push_back(next);
      punctuation = NextPunctuation(parser);
    }
    // A group without ':' adds no parameters; its names are dropped.
    if (punctuation == ":") {
      const AnsiString typeName = parser.ReadWord();
      const TfsVarType typeCode = TypeCodeOfName(typeName, script);
      Variant defaultValue = Null();
      punctuation = NextPunctuation(parser);
      if (punctuation == "=") {
        defaultValue = ReadDefaultValue(parser, script);
        punctuation = NextPunctuation(parser);
      }
      for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        // Only the last name of a group takes the default. "A, B: Integer = 0" makes B optional
        // with default 0, while A stays required.
        const bool optional = last && !defaultValue.IsNull();
        auto* param = new TfsParamItem(names[i], typeCode, typeName, optional, byReference);
        if (last) param->DefaultArg = defaultValue;
        declaration->AddParam(param);
      }
    }
    if (punctuation == ")") break;
    // A ';' starts the next group. Any other punctuation ends the list unless this pass has moved
    // the position.
    if (punctuation != ";" && parser.Position() == groupStart) break;
  }
  return declaration;
}
