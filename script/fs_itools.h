#pragma once
// Engine-wide routines shared by the compiler stages: the language registry, the compile
// messages, the type codes, the conversion of source literals into values, the formatted-
// argument records and "line:col" positions.
#include "platform/rtl/Convert.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/Types.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The grammar texts compiled into the library (file name of resources/grammars/*.xml).
std::string_view EmbeddedResource(const char* name);

// ---- type codes ------------------------------------------------------------------------------
// The 8-bit kind of every script variable, parameter, expression and declared type.
enum TfsVarType : std::uint8_t {
  fvtInt = 0,
  fvtBool = 1,
  fvtFloat = 2,
  fvtChar = 3,
  fvtString = 4,
  fvtClass = 5, // also every name that is not a declared type
  fvtArray = 6,
  fvtVariant = 7,
  fvtEnum = 8, // enumerations and sets
  fvtConstructor = 9
};

// ---- compile messages ------------------------------------------------------------------------
inline constexpr std::string_view SLangNotFound = "Language '%s' not found";
inline constexpr std::string_view SInvalidLanguage = "Invalid language definition";
inline constexpr std::string_view SIdRedeclared = "Identifier redeclared: ";
inline constexpr std::string_view SUnknownType = "Unknown type: ";
inline constexpr std::string_view SIncompatibleTypes = "Incompatible types";
inline constexpr std::string_view SIdUndeclared = "Undeclared identifier: ";
inline constexpr std::string_view SClassRequired = "Class type required";
inline constexpr std::string_view SIndexRequired = "Index required";
inline constexpr std::string_view SStringError = "Strings doesn't have properties or methods";
inline constexpr std::string_view SClassError = "Class %s does not have a default property";
inline constexpr std::string_view SArrayRequired = "Array type required";
inline constexpr std::string_view SVarRequired = "Variable required";
inline constexpr std::string_view SNotEnParams = "Not enough actual parameters";
inline constexpr std::string_view STooManyParams = "Too many actual parameters";
inline constexpr std::string_view SLeftCantAssigned = "Left side cannot be assigned to";
inline constexpr std::string_view SForError = "For loop variable must be numeric variable";
inline constexpr std::string_view SEventError = "Event handler must be a procedure";
inline constexpr std::string_view SEventParamsError =
    "Event handler parameters do not match the event";
// Raised by the walker when a source nests deeper than the compiler can follow.
inline constexpr std::string_view STooComplex = "Program too complex";

// ---- language registry -----------------------------------------------------------------------
// Enters or replaces (name compared without regard to case) the grammar of a language. The four
// built-in grammars are entered before the registry is first used.
void AddLanguageGrammar(const AnsiString& name, const AnsiString& grammar);
// Raises Exception "Language '%s' not found". The text stays valid until the language's grammar
// is entered again.
std::string_view LanguageGrammarByName(const AnsiString& name);
// The registered names in the order they were first entered.
std::vector<AnsiString> LanguageNames();
// Grows with every AddLanguageGrammar: a cache of parsed grammars is valid while it stays.
std::uint64_t LanguageRegistryRevision();

// ---- literals and records --------------------------------------------------------------------
// A source literal (number token or string token in single quotes) as a script value.
Variant LiteralToVariant(const AnsiString& text);
Variant VarRecToVariant(const TVarRec& arg);
// The elements of a script array, from index 0 to the upper bound, as formatted arguments. The
// records own their texts and values, so the array frees itself.
std::vector<TVarRec> VariantToVarRecArray(const Variant& values);
void FreeVarRecArray(std::vector<TVarRec>& args);

// "line:col" to a point with X = column and Y = line; an empty text gives (0, 0).
TPoint PosTextToPoint(const AnsiString& posText);
