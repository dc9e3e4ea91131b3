#pragma once
// Unit SMIPars: the small expression language in which the import writes the source side of a
// field mapping (field=expression), the process-wide list of user functions, the import's
// parameter collection and a few text routines the import component uses.
//
// An expression is read by TExpParser into tokens, split into a tree of TExpNode at its
// operators and function calls, and evaluated on Variant values. Every word that is neither a
// number nor a built-in call is resolved by the tree's owner: a TSMIParser asks its OnEvaluate
// handler and the user functions, a TSMIParserFunction maps its parameter names to the call's
// arguments.
#include "platform/rtl/Collections.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Every identifier call carries this many argument slots; the arguments written come first,
// empty values fill the rest.
inline constexpr int SMIParserArgCount = 11;
using TSMIArgArray = std::array<Variant, SMIParserArgCount>;

// Token kind codes (3 is not used).
enum TExpTokenKind : std::uint8_t {
  ekInvalid = 0,
  ekWord = 1,
  ekNumber = 2,
  ekBracket = 4,
  ekOperator = 5,
  ekSeparator = 6
};

struct TExpToken {
  AnsiString Text;
  TExpTokenKind Kind = ekInvalid;
};

// The tokenizer: one token per Tokenize call, appended to the token list that it owns.
class TExpParser {
public:
  // The text is trimmed of leading and trailing characters up to blank.
  explicit TExpParser(std::string_view text);

  // Clears the token list and reads the first token from position 1.
  TExpToken* FirstToken();
  // Reads the next token; nullptr at the end of the text. Raises "Parse error: illegal character
  // ..." at a NUL character.
  TExpToken* Tokenize();

  const AnsiString& Text() const noexcept { return text_; }
  const std::vector<std::unique_ptr<TExpToken>>& Tokens() const noexcept { return tokens_; }

private:
  AnsiString text_;
  int position_ = 1; // 1-based
  std::vector<std::unique_ptr<TExpToken>> tokens_;
};

// What resolves the words of a tree: the parser or the user function whose text is evaluated.
class TExpOwner {
public:
  virtual ~TExpOwner() = default;
  // Value arrives holding the identifier's default value (its text without surrounding quotes or
  // brackets) and leaves holding its value. Args always has SMIParserArgCount entries.
  virtual void DoEvaluate(const AnsiString& Identifier, std::span<const Variant> Args,
                          Variant& Value, bool IsChild) = 0;
};

// One node of the expression tree.
class TExpNode {
public:
  TExpNode(TExpOwner* owner, TExpNode* parent);
  TExpNode(const TExpNode&) = delete;
  TExpNode& operator=(const TExpNode&) = delete;

  // Builds the subtree from Tokens.
  void Compile();
  Variant Evaluate() const;

  TExpOwner* Owner() const noexcept { return owner_; }
  TExpNode* Parent() const noexcept { return parent_; }

  // The node's tokens (references into the tokenizer's list).
  std::vector<const TExpToken*> Tokens;
  std::vector<std::unique_ptr<TExpNode>> Children;
  // After Compile: the operator, function or identifier name, number or leaf word.
  const TExpToken* NodeToken = nullptr;

private:
  void StripOuterParens();
  // Index into Tokens of the operator to split at, -1 when there is none.
  int FindSplitOperator() const;
  void SplitAt(int index);
  void ParseFunctionCall();
  TExpNode& AddChild(std::span<const TExpToken* const> tokens);

  Variant EvaluateOperator() const;
  Variant EvaluateWord() const;
  Variant EvaluateIdentifier() const;

  TExpOwner* owner_;
  TExpNode* parent_;
  int level_;
};

// One user function, NAME(p1, p2, ...)=body.
class TSMIParserFunction : public TExpOwner {
public:
  TSMIParserFunction() = default;

  // Splits the definition into name, parameter names and body; raises on a malformed header.
  void ParseDefinition(const AnsiString& definition);
  // Takes the caller's arguments and evaluates the body afresh.
  Variant Evaluate(std::span<const Variant> args);

  void DoEvaluate(const AnsiString& Identifier, std::span<const Variant> Args, Variant& Value,
                  bool IsChild) override;

  int ParamCount() const noexcept { return static_cast<int>(Params.size()); }

  AnsiString Definition;
  AnsiString FunctionName;
  AnsiString Body;
  std::vector<AnsiString> Params;
  TSMIArgArray CallArgs;
  // Descriptive texts; nothing in the system reads them.
  AnsiString Kind;
  AnsiString Category;
};

class TSMIParserFunctions {
public:
  TSMIParserFunctions() = default;
  TSMIParserFunctions(const TSMIParserFunctions&) = delete;
  TSMIParserFunctions& operator=(const TSMIParserFunctions&) = delete;

  // Parses the definition and appends the new entry (nothing is appended when it raises).
  TSMIParserFunction* Add(const AnsiString& definition);
  // Raises EListError for an index outside the list.
  void Delete(int index);
  // nullptr for an index outside the list.
  TSMIParserFunction* Items(int index) const;
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  // The first entry whose name equals name (ASCII letters compared without regard to case).
  TSMIParserFunction* FindByName(std::string_view name) const;

private:
  std::vector<std::unique_ptr<TSMIParserFunction>> items_;
};

// The process-wide list, seeded with SQR1, SQRT1 and PI; shared by every parser.
TSMIParserFunctions& SMIParserFunctions();
// Raised by every change of a function list and of a function's name (Add, Delete,
// ParseDefinition), so that a caller may keep what FindByName answered until it moves. A name
// assigned to FunctionName by hand does not move it.
std::uint64_t ParserFunctionsGeneration() noexcept;

// The identifier handler. Eval is the identifier as written (quotes removed by the tokenizer);
// Args always holds SMIParserArgCount values and ArgCount is always SMIParserArgCount; IsChild
// is True when the identifier is not the whole expression; Value arrives holding the
// identifier's text and Done arrives False.
using TOnEvaluate =
    TEvent<void(TObject* Sender, const AnsiString& Eval, std::span<const Variant> Args,
                int ArgCount, bool IsChild, Variant& Value, bool& Done)>;

// The entry object: set Text and OnEvaluate, then Calculate.
class TSMIParser : public TComponent, public TExpOwner {
  RP_DECLARE_CLASS(TSMIParser)
public:
  explicit TSMIParser(TComponent* owner);

  // Tokenizes Text, builds and compiles the tree and, when evaluate is set, evaluates it into
  // Result. Nothing is kept between calls.
  void Compile(bool evaluate);
  // Compile(true), then a copy of Result.
  Variant Calculate();
  // Identifier resolution through OnEvaluate and the user functions.
  void DoEvaluate(const AnsiString& Identifier, std::span<const Variant> Args, Variant& Value,
                  bool IsChild) override;

  bool ProcessBeforeEvent() const noexcept { return processBeforeEvent_; }
  void SetProcessBeforeEvent(bool value) noexcept { processBeforeEvent_ = value; }
  const AnsiString& Text() const noexcept { return text_; }
  void SetText(const AnsiString& value) { text_ = value; }
  const Variant& Result() const noexcept { return result_; }

  TOnEvaluate OnEvaluate;

private:
  bool processBeforeEvent_ = false;
  AnsiString text_;
  Variant result_;
};

// ---- import parameters --------------------------------------------------------------------------

enum TSMIParameterEditor { ipeEdit, ipeMemo, ipeCheckBox, ipeCombobox, ipeListBox };
inline constexpr TEnumNames<TSMIParameterEditor> kSMIParameterEditorNames{
    "TSMIParameterEditor", "ipeEdit, ipeMemo, ipeCheckBox, ipeCombobox, ipeListBox"};
enum TSMIParameterMode { ipmCalculate, ipmCalculateAndAsk, ipmAsk };
inline constexpr TEnumNames<TSMIParameterMode> kSMIParameterModeNames{
    "TSMIParameterMode", "ipmCalculate, ipmCalculateAndAsk, ipmAsk"};

class TSMIParameter : public TCollectionItem {
  RP_DECLARE_CLASS(TSMIParameter)
public:
  // Named "Parameter" and the collection's item count after joining it.
  explicit TSMIParameter(TCollection* collection);
  ~TSMIParameter() override;

  // From another TSMIParameter: every published property, inside one update of the collection
  // (the current value is not copied).
  void Assign(TPersistent* source) override;

  const AnsiString& Caption() const noexcept { return caption_; }
  void SetCaption(const AnsiString& value) { caption_ = value; }
  const AnsiString& Name() const noexcept { return name_; }
  // The caption follows the name while it equals it.
  void SetName(const AnsiString& value);
  const AnsiString& Expression() const noexcept { return expression_; }
  void SetExpression(const AnsiString& value) { expression_ = value; }
  const AnsiString& Description() const noexcept { return description_; }
  void SetDescription(const AnsiString& value) { description_ = value; }
  TStrings* ParamPromptValues() const noexcept { return paramPromptValues_.get(); }
  // Copies the lines.
  void SetParamPromptValues(TStrings* value);
  TSMIParameterEditor ParameterEditor() const noexcept { return parameterEditor_; }
  void SetParameterEditor(TSMIParameterEditor value) noexcept { parameterEditor_ = value; }
  TSMIParameterMode ParameterMode() const noexcept { return parameterMode_; }
  void SetParameterMode(TSMIParameterMode value) noexcept { parameterMode_ = value; }
  bool Required() const noexcept { return required_; }
  void SetRequired(bool value) noexcept { required_ = value; }

  // The current value, filled by the import's parameter step.
  Variant Value;

private:
  AnsiString caption_;
  AnsiString name_;
  AnsiString expression_;
  AnsiString description_;
  std::unique_ptr<TStringList> paramPromptValues_;
  TSMIParameterEditor parameterEditor_ = ipeEdit;
  TSMIParameterMode parameterMode_ = ipmCalculateAndAsk;
  bool required_ = false;
};

class TSMIParameters : public TOwnedCollection {
  RP_DECLARE_CLASS(TSMIParameters)
public:
  // owner: the import component.
  explicit TSMIParameters(TPersistent* owner);

  TSMIParameter* Add() { return static_cast<TSMIParameter*>(TCollection::Add()); }
  TSMIParameter* Items(int index) const {
    return static_cast<TSMIParameter*>(TCollection::Items(index));
  }
  // The first parameter whose Name equals name exactly (case-sensitive), or nullptr.
  TSMIParameter* ParamByName(std::string_view name) const;
};

// ---- text routines used by the import ---------------------------------------------------------

// Day, month, year, hour, minute and second read from text by the positions of the letters D, M,
// Y, H, N and S in mask; blank, "/", ":", separator1 and separator2 are delimiters.
TDateTime ParseDateTimeText(const AnsiString& text, const AnsiString& mask, AnsiChar separator1,
                            AnsiChar separator2);
// The characters of text before the first character that occurs in delimiters, right-trimmed;
// text loses them and that delimiter. With stopAtSemicolon a ";" ends the token and the rest of
// text is dropped.
AnsiString ExtractToken(std::string_view delimiters, AnsiString& text, bool stopAtSemicolon);
// A decimal number: blanks, sign, digits, ".", digits, exponent; the locale's decimal separator
// counts as ".".
bool IsNumberText(std::string_view text);
// The text form of a numeric operand: thousands separators, "," (unless it is the decimal
// separator) and the currency text (or else a "$") removed.
AnsiString StripNumberText(std::string_view text);
WideString WideReplaceText(std::u16string_view text, std::u16string_view oldText,
                           std::u16string_view newText, bool replaceAll, bool ignoreCase);
