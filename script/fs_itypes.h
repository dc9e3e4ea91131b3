#pragma once
// The routines of the script tools that need a script to answer: type codes of type names, the
// compatibility rule between type codes, and the parser of declaration texts through which the
// host and the binding modules describe every function, method and constructor they add.
#include "platform/rtl/Strings.h"
#include "script/fs_itools.h"

#include <memory>

class TfsScript;
class TfsCustomVariable;

// The type code of the item typeName found through script->FindScriptItem (the script, then its
// parents); 5 (class) when there is none, for an empty name and without a script.
TfsVarType TypeCodeOfName(const AnsiString& typeName, const TfsScript* script);

// True when both names are registered script classes and the class of name inherits from (or is)
// the class of baseName.
bool IsClassDescendant(const AnsiString& baseName, const AnsiString& name, const TfsScript* script);

// Whether a value of the source type may go into the target (a variable or parameter). Type names
// count with their first 32 characters only.
bool TypeCodesCompatible(TfsVarType targetCode, const AnsiString& targetName, TfsVarType sourceCode,
                         const AnsiString& sourceName, const TfsScript* script);

// TypeCodesCompatible of the two items' descriptors, except that an integer variable never
// accepts a floating-point expression.
bool VariableAcceptsExpression(const TfsCustomVariable& variable,
                               const TfsCustomVariable& expression, const TfsScript* script);

// Parses "procedure Name(groups)" or "function Name(groups): Type" (either without the
// parenthesised part; a first word beginning with "macro" marks a macro) into a variable with
// name, result type and one TfsParamItem child per parameter. Type names and identifier defaults
// are looked up in script and its parents.
std::unique_ptr<TfsCustomVariable> ParseDeclaration(const AnsiString& text,
                                                    const TfsScript* script);

// The name ParseDeclaration reads from a declaration: its second word.
std::string_view DeclaredName(std::string_view text);

// The two readers behind ParseDeclaration. The plain one reads the shape the binding modules use
// ("function Name(A, B: T; var C: T): T", no defaults or comments) without a tokenizer, because
// building the shared parent script reads some four hundred of them, and gives nullptr for any
// other text; the tokenized one reads every text.
std::unique_ptr<TfsCustomVariable> ParsePlainDeclaration(std::string_view text,
                                                         const TfsScript* script);
std::unique_ptr<TfsCustomVariable> ParseTokenizedDeclaration(const AnsiString& text,
                                                             const TfsScript* script);
