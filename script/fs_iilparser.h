#pragma once
// The compiler front end of one script: loads a language's grammar into the tokenizer, walks
// the grammar over the source with backtracking, records the compile error that wins, and
// writes the XML syntax tree (with "uses" units compiled into it).
#include "platform/rtl/Strings.h"
#include "script/fs_iparser.h"
#include "script/fs_xml.h"

#include <deque>
#include <memory>
#include <vector>

class TfsScript;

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
  // The current language's grammar document (shared by every compile of that grammar).
  const TfsXMLDocument& Grammar() const;
  const AnsiString& LanguageName() const { return languageName_; }
  bool DeclarationsRequired() const { return declarationsRequired_; }
  TfsParser& Parser() { return parser_; }
  TfsScript* Script() const { return script_; }
  const AnsiString& UnitName() const { return unitName_; }
  void SetUnitName(const AnsiString& name) { unitName_ = name; }
  // Names of the units already compiled into this program (compared without regard to case).
  const std::vector<AnsiString>& UsesList() const { return usesList_; }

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
};
