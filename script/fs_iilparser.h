#pragma once
// The compiler front end of one script. The first half loads a language's grammar into the
// tokenizer, walks the grammar over the source with backtracking, records the compile error that
// wins, and writes the XML syntax tree (with "uses" units compiled into it). The second half turns
// that tree into the script's items and statements: names are resolved, types and argument counts
// checked, and every compile message arises there with the "line:col" of the element being built.
// The halves live in fs_iilparser.cpp (the grammar walker) and fs_iilbuilder.cpp (the tree
// builder).
#include "platform/rtl/Strings.h"
#include "script/fs_iparser.h"
#include "script/fs_xml.h"

#include <deque>
#include <memory>
#include <vector>

class TfsScript;
class TfsStatement;
class TfsExpression;
class TfsSetExpression;
class TfsDesignator;
class TfsCustomVariable;
class TfsWithStmt;

namespace fs_grammar {
struct CompiledGrammar;
struct GrammarItem;
struct OutLine;
} // namespace fs_grammar

class TfsILParser {
public:
  explicit TfsILParser(TfsScript* script);
  TfsILParser(const TfsILParser&) = delete;
  TfsILParser& operator=(const TfsILParser&) = delete;
  ~TfsILParser();

  // Loads the named grammar (raises "Language '%s' not found") and configures the tokenizer.
  void UseGrammar(const AnsiString& name);
  // True when the source matched the grammar without error; the syntax tree is then in
  // SyntaxTree(). Always writes the script's compile-error text and position.
  bool SourceToIL(const AnsiString& text);

  TfsXMLDocument& SyntaxTree() { return *syntaxTree_; }
  const AnsiString& LanguageName() const { return languageName_; }
  bool DeclarationsRequired() const { return declarationsRequired_; }
  TfsParser& Parser() { return parser_; }
  TfsScript* Script() const { return script_; }
  const AnsiString& UnitName() const { return unitName_; }
  void SetUnitName(const AnsiString& name) { unitName_ = name; }
  // Names of the units already compiled into this program (compared without regard to case).
  const std::vector<AnsiString>& UsesList() const { return usesList_; }

  // ---- syntax tree to program ----
  // Builds the whole syntax tree into the script; an error becomes the script's compile error
  // (text, "line:col" of the element being built, unit) and ends the build.
  void ILToProgram();
  // Builds one program element (or a procedure element) into script: procedure headers first,
  // then every child into script's MainStatement.
  void BuildProgram(TfsXMLItem* root, TfsScript* script);
  // Builds one element by its name, appending to list; names it does not know are skipped.
  void BuildStatement(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  std::unique_ptr<TfsExpression> BuildExpression(TfsXMLItem* element, TfsScript* script);
  std::unique_ptr<TfsSetExpression> BuildSetExpression(TfsXMLItem* element, TfsScript* script);
  // Mode 0 plain, 1 construction ("new"), 2 destruction ("delete"). Also called at run time for
  // a designator whose building had to wait for a value (late binding).
  std::unique_ptr<TfsDesignator> BuildDesignator(TfsXMLItem* element, TfsScript* script, int mode);
  // How many times building has looked at a syntax-tree element's name on this thread so far:
  // a count of its work that grows with the program's length, not with its square.
  static std::uint64_t ElementsExamined();

private:
  bool Apply(const fs_grammar::GrammarItem* item);
  bool ReadToken(const fs_grammar::GrammarItem* item);
  bool ApplyLoop(const fs_grammar::GrammarItem* item, int startPosition, std::size_t startLine);
  void GiveBack(int startPosition, std::size_t startLine);
  void WriteGetCall(const AnsiString& rawText);
  void WriteLeaf(const fs_grammar::GrammarItem* item, std::string_view token);
  // A copy of text that lives until the walk ends.
  const AnsiString& Keep(std::string_view text);
  void RecordError(const fs_grammar::GrammarItem* item, int startPosition);
  void EmitNode(const fs_grammar::GrammarItem* item, bool success, int startPosition,
                std::size_t startLine);
  void LoadUsesUnit(const AnsiString& name, std::size_t& line);
  bool TokenMatches(const fs_grammar::GrammarItem* item, std::string_view token) const;
  void BuildTree();

  struct WithEntry {
    AnsiString name;             // the hidden variable's name
    TfsCustomVariable* variable; // not owned
    TfsWithStmt* statement;      // not owned
  };
  // The stages of BuildDesignator: the first name, each step after it, the destruction's Free.
  struct DesignatorWalk;
  void DeferDesignator(DesignatorWalk& walk);
  void AddFirstStep(DesignatorWalk& walk, const AnsiString& text, bool index, int mode);
  void AddMemberStep(DesignatorWalk& walk, int childIndex, const AnsiString& text, bool index);
  void AddFreeStep(DesignatorWalk& walk);
  void DeclareHeaders(TfsXMLItem* root, TfsScript* script);
  void DeclareProcedure(TfsXMLItem* element, TfsScript* script);
  void DeclareParameters(TfsXMLItem* parameters, TfsScript* script, TfsCustomVariable* proc);
  void BuildVariables(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  // Where the names of one var element find their type, array and initial value.
  struct DeclarationLayout;
  // The name is the element's child at nameIndex.
  std::unique_ptr<TfsCustomVariable> CreateVariable(TfsXMLItem* element,
                                                    const DeclarationLayout& layout, int nameIndex,
                                                    const AnsiString& name, TfsScript* script,
                                                    bool parameter, bool byReference,
                                                    TfsStatement* list);
  void BuildWith(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildUses(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  // The builders of BuildStatement, one per element name.
  void BuildCall(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildIf(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildCase(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildForLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildVbForLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildCountingLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list, bool vb);
  void BuildCppFor(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildWhile(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildRepeat(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildTry(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildBreak(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildContinue(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildExit(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildReturn(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildDelete(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildConst(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildProcedureBody(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildAssignment(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  void BuildBody(TfsXMLItem* element, TfsScript* script, TfsStatement* list);
  bool ResolveWithScope(TfsDesignator& designator, const AnsiString& name, TfsXMLItem* element,
                        TfsScript* script, bool& stop);
  void BuildAutomationSteps(TfsDesignator& designator, TfsXMLItem* element, int from,
                            TfsScript* script);
  void CheckArguments(TfsDesignator& designator, TfsScript* script);
  // Type name after alias replacement, and its code; a class type must be a registered class.
  void ResolveType(const AnsiString& typeName, TfsScript* script, AnsiString& resolved,
                   std::uint8_t& code);
  TfsCustomVariable* FindVariable(const AnsiString& name, TfsScript* script);
  void CheckRedeclaration(const AnsiString& name, TfsScript* script);
  void CheckTypes(const TfsCustomVariable& target, const TfsCustomVariable& value,
                  TfsScript* script);
  void SetPosition(const TfsXMLItem* element);
  AnsiString SourceBetween(const TfsXMLItem* element) const;
  // The grammar's "types" element (the language's type aliases), or nullptr.
  const TfsXMLItem* GrammarTypes() const;

  TfsScript* script_;
  std::shared_ptr<const fs_grammar::CompiledGrammar> grammar_;
  std::unique_ptr<TfsXMLDocument> syntaxTree_;
  AnsiString languageName_;
  bool declarationsRequired_ = true;
  TfsParser parser_;
  AnsiString unitName_;
  std::vector<AnsiString> usesList_;

  // Walk state of one SourceToIL.
  std::vector<fs_grammar::OutLine> output_;
  std::deque<AnsiString> texts_;
  std::vector<std::unique_ptr<TfsXMLItem>> trees_;
  AnsiString errorText_;
  AnsiString errorPos_;
  bool errorTerm_ = false;
  int depth_ = 0;
  int furthest_ = 1;
  // The token of the item being applied (a view into the source or into tokenText_); used only
  // until its leaf is written, before any child is applied, so one buffer serves the recursion.
  std::string_view token_;
  AnsiString tokenText_;

  // Build state.
  AnsiString buildPos_; // "line:col" of the element being built: the position of a build error
  TfsXMLItem* currentRoot_ = nullptr;
  // The types element of the current tree root, looked up once per root.
  const TfsXMLItem* currentTypes_ = nullptr;
  std::vector<WithEntry> withList_;
  // True inside ILToProgram; a designator built later (late binding at run time) cannot wait
  // any longer for its value.
  bool building_ = false;
};
