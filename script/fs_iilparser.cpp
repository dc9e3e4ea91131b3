#include "script/fs_iilparser.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "script/fs_iclasses.h"
#include "script/fs_iexpression.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_iolehelper.h"
#include "script/fs_istatements.h"
#include "script/fs_itools.h"
#include "script/fs_itypes.h"

#include <charconv>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

namespace fs_grammar {

enum class Kind : std::uint8_t {
  Rule,
  Char,
  Keyword,
  Ident,
  Number,
  String,
  FrString,
  Eol,
  Eof,
  Sequence,
  Switch,
  OptionalSwitch,
  Loop,
  OptionalLoop,
  Optional,
  Reference
};

// One grammar element with everything the walker needs resolved in advance: its kind, its
// lower-cased texts, the message its err names and, for a rule reference, the rule itself.
struct GrammarItem {
  Kind kind = Kind::Reference;
  bool isRule = false;
  bool noSkip = false;   // char skip="0"
  bool loopSkip = false; // loop skip="1"
  bool term = false;
  bool hasNode = false;
  bool usesNode = false;
  bool exprNode = false;
  bool hasAdd = false;
  bool hasAddText = false;
  bool hasError = false;
  AnsiString name;
  AnsiString text;
  AnsiString node;
  AnsiString add;
  AnsiString addText;
  AnsiString errorText;
  const GrammarItem* target = nullptr;
  std::vector<const GrammarItem*> children;
};

struct Setting {
  AnsiString name; // lower case
  AnsiString value;
};

struct CompiledGrammar {
  AnsiString source;
  TfsXMLDocument document;
  std::deque<GrammarItem> items;
  const GrammarItem* program = nullptr;
  // Holds the language's keywords, which every compile's tokenizer shares.
  TfsParser keywords;
  std::vector<Setting> settings;
  const TfsXMLItem* types = nullptr;
};

// One line of the walker's output: a start tag, an end tag, a leaf element, or the finished tree
// of a "uses" unit. Positions are kept as text offsets and turned into "line:col" at the end;
// texts live in the walker's pools, so that lines are plain values that move cheaply when a
// start tag is inserted before them.
struct OutLine {
  enum Type : std::uint8_t { Open, OpenUses, Close, Leaf, Subtree };
  Type type = Open;
  int pos = 0;
  int pos1 = -1;
  int tree = -1; // Subtree: index in the tree pool
  const AnsiString* name = nullptr;
  const AnsiString* value = nullptr; // Leaf: its text; OpenUses: the unit name
};

} // namespace fs_grammar

using namespace fs_grammar;

namespace {

// Deep enough for any real program (some hundred nested parentheses or blocks), shallow enough
// for the stack of a sanitizer build.
constexpr int kMaxWalkDepth = 5000;

struct WalkTooDeep {};

void AppendEscaped(AnsiString& out, const AnsiString& value) {
  for (char c : value) {
    if (c == '\n' || c == '\r' || c == '"' || c == '<' || c == '>' || c == '&') {
      out += XmlEscape(std::string_view(&c, 1));
    } else {
      out += c;
    }
  }
}

bool IsTokenKind(Kind kind) {
  return kind >= Kind::Char && kind <= Kind::Eof;
}

[[noreturn, gnu::noinline]] void RaiseInvalidLanguage() {
  throw Exception(AnsiString(SInvalidLanguage));
}

const AnsiString kDsgn = "dsgn";
const AnsiString kNode = "node";
const AnsiString kExpr = "expr";
const AnsiString kString = "string";
const AnsiString kUses = "uses";
const AnsiString kGet = "Get";

AnsiString Fold(std::string_view s) {
  return AnsiLowerCase(s);
}

Kind KindOfName(const AnsiString& lower) {
  static const std::map<AnsiString, Kind> kinds = {
      {"char", Kind::Char},
      {"keyword", Kind::Keyword},
      {"ident", Kind::Ident},
      {"number", Kind::Number},
      {"string", Kind::String},
      {"frstring", Kind::FrString},
      {"eol", Kind::Eol},
      {"eof", Kind::Eof},
      {"sequence", Kind::Sequence},
      {"switch", Kind::Switch},
      {"optionalswitch", Kind::OptionalSwitch},
      {"loop", Kind::Loop},
      {"optionalloop", Kind::OptionalLoop},
      {"optional", Kind::Optional},
  };
  auto it = kinds.find(lower);
  return it == kinds.end() ? Kind::Reference : it->second;
}

class GrammarCompiler {
public:
  explicit GrammarCompiler(CompiledGrammar& g) : g_(g) {}

  void Compile() {
    TfsXMLItem* root = g_.document.Root();
    int parserIndex = root->Find("parser");
    if (parserIndex >= 0) {
      parser_ = root->Items(parserIndex);
      for (int i = 0; i < parser_->Count(); ++i) {
        TfsXMLItem* setting = parser_->Items(i);
        g_.settings.push_back({Fold(setting->Name), setting->Prop("text")});
      }
      int keywords = parser_->Find("keywords");
      if (keywords >= 0)
        for (int i = 0; i < parser_->Items(keywords)->Count(); ++i)
          g_.keywords.AddKeyword(parser_->Items(keywords)->Items(i)->Name);
      int errors = parser_->Find("errors");
      if (errors >= 0) errors_ = parser_->Items(errors);
    }
    int typesIndex = root->Find("types");
    if (typesIndex >= 0) g_.types = root->Items(typesIndex);

    std::vector<std::pair<GrammarItem*, const TfsXMLItem*>> rules;
    for (int i = 0; i < root->Count(); ++i) {
      const TfsXMLItem* element = root->Items(i);
      GrammarItem& rule = g_.items.emplace_back();
      rule.kind = Kind::Rule;
      rule.isRule = true;
      ReadAttributes(rule, element);
      rules.emplace_back(&rule, element);
      ruleByName_.emplace(Fold(element->Name), &rule); // the first of a name wins
    }
    for (auto& [rule, element] : rules)
      CompileChildren(*rule, element);
    for (GrammarItem& item : g_.items) {
      if (item.kind != Kind::Reference) continue;
      auto it = ruleByName_.find(Fold(item.name));
      if (it != ruleByName_.end()) item.target = it->second;
    }
    auto program = ruleByName_.find("program");
    if (program != ruleByName_.end()) {
      g_.program = program->second;
    } else {
      GrammarItem& empty = g_.items.emplace_back();
      empty.kind = Kind::Rule;
      empty.isRule = true;
      empty.name = "program";
      g_.program = &empty;
    }
  }

private:
  void ReadAttributes(GrammarItem& item, const TfsXMLItem* element) {
    item.name = element->Name;
    item.text = Fold(element->Prop("text"));
    item.node = Fold(element->Prop("node"));
    item.hasNode = !item.node.empty();
    item.usesNode = item.node == "uses";
    item.exprNode = item.node == "expr";
    std::string_view raw;
    if (element->RawProp("add", raw)) {
      item.add = element->Prop("add");
      item.hasAdd = !item.add.empty();
    }
    if (element->RawProp("addtext", raw)) {
      item.addText = element->Prop("addtext");
      item.hasAddText = !item.addText.empty();
    }
    item.term = element->Prop("term") == "1";
    AnsiString skip = element->Prop("skip");
    item.noSkip = skip == "0";
    item.loopSkip = skip == "1";
    AnsiString err = element->Prop("err");
    if (!err.empty() && errors_) {
      int index = errors_->Find(err);
      if (index >= 0) item.errorText = errors_->Items(index)->Prop("text");
      // A missing or empty entry records nothing.
      item.hasError = !item.errorText.empty();
    }
  }

  void CompileChildren(GrammarItem& parent, const TfsXMLItem* element) {
    for (int i = 0; i < element->Count(); ++i) {
      const TfsXMLItem* childElement = element->Items(i);
      GrammarItem& child = g_.items.emplace_back();
      child.kind = KindOfName(Fold(childElement->Name));
      ReadAttributes(child, childElement);
      parent.children.push_back(&child);
      CompileChildren(child, childElement);
    }
  }

  CompiledGrammar& g_;
  const TfsXMLItem* parser_ = nullptr;
  const TfsXMLItem* errors_ = nullptr;
  std::map<AnsiString, GrammarItem*> ruleByName_;
};

// Grammars are parsed once per process and language; a grammar replaced in the registry is
// parsed again on its next use.
std::shared_ptr<const CompiledGrammar> CompiledGrammarFor(const AnsiString& name) {
  struct CacheEntry {
    std::shared_ptr<const CompiledGrammar> grammar;
    std::uint64_t revision = 0; // of the registry when the entry was last found valid
  };
  static std::mutex mutex;
  static std::map<AnsiString, CacheEntry> cache;
  const AnsiString& source = LanguageGrammarByName(name);
  const std::uint64_t revision = LanguageRegistryRevision();
  std::lock_guard<std::mutex> lock(mutex);
  CacheEntry& slot = cache[Fold(name)];
  if (slot.grammar && (slot.revision == revision || slot.grammar->source == source)) {
    slot.revision = revision;
    return slot.grammar;
  }
  auto grammar = std::make_shared<CompiledGrammar>();
  grammar->source = source;
  grammar->document.LoadFromString(source);
  GrammarCompiler(*grammar).Compile();
  slot.grammar = grammar;
  slot.revision = revision;
  return slot.grammar;
}

AnsiString ReadUnitFile(const AnsiString& name) {
  // A pipe or a device would block the compile for good: such a name counts as missing.
  if (FileExists(name) && !IsRegularFile(name))
    throw EFOpenError(FormatErrorText(SFOpenError(), {name}));
  TFileStream stream(name, fmOpenRead | fmShareDenyWrite);
  return stream.ReadString(stream.Size());
}

class DepthGuard {
public:
  explicit DepthGuard(int& depth) : depth_(depth) {
    // The machine stack may be smaller than the depth limit assumes (a host's worker thread):
    // its room is looked at every few levels.
    if (++depth_ > kMaxWalkDepth || ((depth_ & 7) == 0 && fs_runtime::StackNearlyUsed())) {
      --depth_;
      throw WalkTooDeep{};
    }
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

private:
  int& depth_;
};

} // namespace

TfsILParser::TfsILParser(TfsScript* script)
    : script_(script), syntaxTree_(std::make_unique<TfsXMLDocument>()) {}

TfsILParser::~TfsILParser() = default;

const TfsXMLDocument& TfsILParser::Grammar() const {
  static const TfsXMLDocument empty;
  return grammar_ ? grammar_->document : empty;
}

void TfsILParser::UseGrammar(const AnsiString& name) {
  parser_.ResetDefaults();
  languageName_ = name;
  grammar_ = CompiledGrammarFor(name);
  parser_.ShareKeywords(grammar_->keywords);
  for (const Setting& s : grammar_->settings) {
    if (s.name == "commentline1") {
      parser_.SetCommentLine1(s.value);
    } else if (s.name == "commentline2") {
      parser_.SetCommentLine2(s.value);
    } else if (s.name == "commentblock1") {
      parser_.SetCommentBlock1(s.value);
    } else if (s.name == "commentblock2") {
      parser_.SetCommentBlock2(s.value);
    } else if (s.name == "stringquotes") {
      parser_.SetStringQuotes(s.value);
    } else if (s.name == "hexsequence") {
      parser_.SetHexSequence(s.value);
    } else if (s.name == "identchars") {
      parser_.SetIdentChars(s.value);
    } else if (s.name == "skipchar") {
      parser_.SetSkipChar(s.value);
    } else if (s.name == "skipeol") {
      if (s.value == "0") parser_.SetSkipEOL(false);
    } else if (s.name == "casesensitive") {
      if (s.value == "1") parser_.SetCaseSensitive(true);
    } else if (s.name == "declarevars") {
      if (s.value == "0") declarationsRequired_ = false;
    }
  }
}

bool TfsILParser::SourceToIL(const AnsiString& text) {
  output_.clear();
  texts_.clear();
  trees_.clear();
  errorText_.clear();
  errorPos_.clear();
  errorTerm_ = false;
  furthest_ = 1;
  if (script_ && unitName_.empty()) script_->CompileErrorUnit.clear();
  parser_.SetSourceText(text);

  int start = 1;
  if (!text.empty() && text[0] == '#') {
    parser_.SetPosition(2);
    if (SameText(parser_.ReadIdentifier(), "language")) {
      std::size_t from = static_cast<std::size_t>(parser_.Position() - 1);
      std::size_t end = text.find_first_of("\r\n", from);
      if (end == AnsiString::npos) end = text.size();
      UseGrammar(Trim(std::string_view(text).substr(from, end - from)));
      if (end < text.size() && text[end] == '\r') ++end;
      if (end < text.size() && text[end] == '\n') ++end;
      start = static_cast<int>(end) + 1;
    }
  }
  if (!grammar_) throw Exception(AnsiString(SInvalidLanguage));
  parser_.SetPosition(start);

  bool matched;
  try {
    matched = Apply(grammar_->program);
  } catch (const WalkTooDeep&) {
    matched = false;
    if (errorText_.empty()) {
      errorText_ = STooComplex;
      errorPos_ = parser_.PositionText();
    }
  }
  if (!matched && errorText_.empty()) {
    // A failed walk must never look like success: report the furthest point the walk reached.
    errorText_ = "Syntax error";
    parser_.SetPosition(furthest_);
    parser_.SkipBlanks();
    errorPos_ = parser_.PositionText();
  }
  bool result = matched && errorText_.empty();
  if (result) {
    errorPos_.clear();
    BuildTree();
  }
  output_.clear();
  texts_.clear();
  trees_.clear();
  if (script_) {
    script_->CompileErrorPos = errorPos_;
    script_->CompileErrorText = errorText_;
  }
  return result;
}

bool TfsILParser::TokenMatches(const GrammarItem* item, std::string_view token) const {
  if (token.empty()) return false;
  if (item->text.empty()) return true;
  if (token.size() != item->text.size()) return false;
  if (parser_.CaseSensitive()) return token == item->text;
  const unsigned char* lower = AnsiLowerTable();
  for (std::size_t i = 0; i < token.size(); ++i)
    if (lower[static_cast<unsigned char>(token[i])] != static_cast<unsigned char>(item->text[i]))
      return false;
  return true;
}

[[gnu::noinline]] bool TfsILParser::ReadToken(const GrammarItem* item) {
  switch (item->kind) {
  case Kind::Char:
    if (!item->noSkip) parser_.SkipBlanks();
    token_ = parser_.ReadPunctuationView();
    break;
  case Kind::Keyword:
    token_ = parser_.ReadWordView();
    break;
  case Kind::Ident:
    token_ = parser_.ReadIdentifierView();
    break;
  case Kind::Number:
    tokenText_ = parser_.ReadNumber();
    token_ = tokenText_;
    break;
  case Kind::String:
    tokenText_ = parser_.ReadString();
    token_ = tokenText_;
    break;
  case Kind::FrString:
    tokenText_ = parser_.ReadRawText();
    token_ = tokenText_;
    WriteGetCall(tokenText_);
    break;
  case Kind::Eol:
    token_ = std::string_view();
    // The end of the text ends the last line too, so that a last line without a line end
    // does not fail with "End of line expected".
    return parser_.ReadLineEnd() || parser_.Position() >= static_cast<int>(parser_.Text().size());
  case Kind::Eof:
    token_ = std::string_view();
    // Line ends are blanks here, also in languages whose statements end at them.
    while (parser_.ReadLineEnd()) {
    }
    return parser_.Position() >= static_cast<int>(parser_.Text().size());
  default:
    return false;
  }
  return TokenMatches(item, token_);
}

bool TfsILParser::Apply(const GrammarItem* item) {
  DepthGuard guard(depth_);
  const int startPosition = parser_.Position();
  const std::size_t startLine = output_.size();
  bool matched = false;
  switch (item->kind) {
  case Kind::Rule:
  case Kind::Sequence:
    matched = true;
    break;
  case Kind::Char:
  case Kind::Keyword:
  case Kind::Ident:
  case Kind::Number:
  case Kind::String:
  case Kind::FrString:
  case Kind::Eol:
  case Kind::Eof:
    matched = ReadToken(item);
    break;
  case Kind::Switch:
  case Kind::OptionalSwitch:
    for (const GrammarItem* child : item->children)
      if (Apply(child)) return true;
    if (item->kind == Kind::OptionalSwitch) return true;
    RecordError(item, startPosition);
    return false;
  case Kind::Loop:
  case Kind::OptionalLoop:
    if (ApplyLoop(item, startPosition, startLine)) return true;
    GiveBack(startPosition, startLine);
    return false;
  case Kind::Optional:
    for (const GrammarItem* child : item->children) {
      if (!Apply(child)) {
        GiveBack(startPosition, startLine);
        break;
      }
    }
    return true;
  case Kind::Reference:
    if (!item->target) RaiseInvalidLanguage();
    matched = Apply(item->target);
    break;
  }

  bool result = matched;
  if (!matched) {
    RecordError(item, startPosition);
  } else {
    if (item->kind != Kind::Rule && item->kind != Kind::Sequence && item->kind != Kind::Reference &&
        parser_.Position() > furthest_)
      furthest_ = parser_.Position();
    if (!item->isRule && item->hasNode) EmitNode(item, true, startPosition, startLine);
    if (item->hasAdd) WriteLeaf(item, IsTokenKind(item->kind) ? token_ : std::string_view());
    for (const GrammarItem* child : item->children) {
      result = Apply(child);
      if (!result) break;
    }
  }
  if (!result) GiveBack(startPosition, startLine);
  if (item->isRule && item->hasNode) EmitNode(item, result, startPosition, startLine);
  return result;
}

[[gnu::noinline]] void TfsILParser::GiveBack(int startPosition, std::size_t startLine) {
  // Whatever gives its input back also gives back what it wrote: a failed alternative leaves
  // nothing behind (so "array[3]" has one bound, not the half-read range's expression twice).
  parser_.SetPosition(startPosition);
  if (output_.size() > startLine) output_.resize(startLine);
}

[[gnu::noinline]] void TfsILParser::WriteGetCall(const AnsiString& rawText) {
  // A raw text in angle brackets is a call of Get with the text as its argument; the lines are
  // written before the walker knows whether the text was empty.
  const int p = parser_.Position();
  output_.push_back(OutLine{OutLine::Open, p, -1, -1, &kDsgn, nullptr});
  output_.push_back(OutLine{OutLine::Leaf, p, -1, -1, &kNode, &kGet});
  output_.push_back(OutLine{OutLine::Open, p, -1, -1, &kExpr, nullptr});
  output_.push_back(OutLine{OutLine::Leaf, p, -1, -1, &kString, &Keep("'" + rawText + "'")});
  output_.push_back(OutLine{OutLine::Close, 0, -1, -1, &kExpr, nullptr});
  output_.push_back(OutLine{OutLine::Close, 0, -1, -1, &kDsgn, nullptr});
}

[[gnu::noinline]] void TfsILParser::WriteLeaf(const GrammarItem* item, std::string_view token) {
  output_.push_back(OutLine{OutLine::Leaf, parser_.Position(), -1, -1, &item->add,
                            item->hasAddText ? &item->addText : &Keep(token)});
}

const AnsiString& TfsILParser::Keep(std::string_view text) {
  texts_.emplace_back(text);
  return texts_.back();
}

// Kept out of line so that the recursive walker's stack frame stays small.
[[gnu::noinline]] bool TfsILParser::ApplyLoop(const GrammarItem* item, int startPosition,
                                              std::size_t startLine) {
  int passes = 0;
  bool passSucceeded = false;
  int afterChildren = startPosition;
  for (;;) {
    ++passes;
    const int passStart = parser_.Position();
    passSucceeded = true;
    for (const GrammarItem* child : item->children) {
      if (!Apply(child)) {
        passSucceeded = false;
        break;
      }
    }
    afterChildren = parser_.Position();
    bool stop = !passSucceeded;
    if (passSucceeded && !item->text.empty()) {
      parser_.SkipBlanks();
      if (!TokenMatches(item, parser_.ReadPunctuationView())) {
        parser_.SetPosition(afterChildren);
        stop = true;
      }
    }
    // An empty pass ends the loop.
    if (parser_.Position() == passStart) stop = true;
    if (stop) break;
  }
  if (passes > 1) {
    if (item->loopSkip || errorTerm_) {
      errorText_.clear();
      errorPos_.clear();
      errorTerm_ = false;
    }
    parser_.SetPosition(afterChildren);
    return true;
  }
  if (passSucceeded) return true;
  if (item->kind == Kind::OptionalLoop) {
    GiveBack(startPosition, startLine);
    return true;
  }
  return false;
}

[[gnu::noinline]] void TfsILParser::RecordError(const GrammarItem* item, int startPosition) {
  if (!item->hasError || !errorText_.empty()) return;
  errorText_ = item->errorText;
  const int current = parser_.Position();
  parser_.SetPosition(startPosition);
  parser_.SkipBlanks();
  errorPos_ = parser_.PositionText();
  parser_.SetPosition(current);
  errorTerm_ = item->term;
}

[[gnu::noinline]] void TfsILParser::EmitNode(const GrammarItem* item, bool success,
                                             int startPosition, std::size_t startLine) {
  if (item->usesNode) {
    // Each file leaf written inside becomes the compiled unit of that name; the units end up in
    // the reverse order of the clause.
    std::size_t line = startLine;
    while (output_.size() > line) {
      const OutLine last = output_.back();
      if (last.type == OutLine::Leaf) {
        const AnsiString& token = *last.value;
        LoadUsesUnit(token.size() >= 2 ? token.substr(1, token.size() - 2) : AnsiString(), line);
      }
      output_.pop_back();
    }
    return;
  }
  if (!success) {
    if (output_.size() > startLine) output_.resize(startLine);
    return;
  }
  const int current = parser_.Position();
  parser_.SetPosition(startPosition);
  parser_.SkipBlanks();
  const int pos = parser_.Position();
  parser_.SetPosition(current);
  output_.insert(
      output_.begin() + static_cast<std::ptrdiff_t>(startLine),
      OutLine{OutLine::Open, pos, item->exprNode ? current : -1, -1, &item->node, nullptr});
  output_.push_back(OutLine{OutLine::Close, 0, -1, -1, &item->node, nullptr});
}

void TfsILParser::LoadUsesUnit(const AnsiString& name, std::size_t& line) {
  for (const AnsiString& used : usesList_)
    if (AnsiSameText(used, name)) return;
  usesList_.push_back(name);
  AnsiString text;
  if (script_ && script_->OnGetUnit)
    script_->OnGetUnit(script_, name, text);
  else
    text = ReadUnitFile(name);

  std::unique_ptr<TfsXMLItem> tree;
  if (!text.empty()) {
    TfsILParser child(script_);
    // Units nest on the stack as well: the child continues this walk's depth count.
    child.depth_ = depth_;
    child.unitName_ = name;
    child.UseGrammar(languageName_);
    child.usesList_ = usesList_;
    if (child.SourceToIL(text)) {
      usesList_ = child.usesList_;
      TfsXMLItem* root = child.syntaxTree_->Root();
      tree = std::make_unique<TfsXMLItem>();
      tree->Name = root->Name;
      tree->Text = root->Text;
      while (root->Count() > 0)
        tree->AddItem(root->Items(0));
    } else {
      // The unit's error replaces whatever was recorded here, and the innermost failing unit
      // is the one named.
      errorText_ = child.errorText_;
      errorPos_ = child.errorPos_;
      errorTerm_ = false;
      if (script_) {
        script_->CompileErrorText = child.errorText_;
        script_->CompileErrorPos = child.errorPos_;
        if (script_->CompileErrorUnit.empty()) script_->CompileErrorUnit = name;
      }
    }
  }
  trees_.push_back(std::move(tree));
  const OutLine lines[3] = {
      {OutLine::OpenUses, 0, -1, -1, &kUses, &Keep(name)},
      {OutLine::Subtree, 0, -1, static_cast<int>(trees_.size()) - 1, nullptr, nullptr},
      {OutLine::Close, 0, -1, -1, &kUses, nullptr}};
  output_.insert(output_.begin() + static_cast<std::ptrdiff_t>(line), lines, lines + 3);
  line += 3;
}

void TfsILParser::BuildTree() {
  TfsXMLItem* root = syntaxTree_->Root();
  root->Clear();
  root->Name = "program";
  root->Text.clear();
  std::vector<TfsXMLItem*> stack{root};
  auto posAttr = [this](AnsiString& out, const char* name, int position) {
    int line, col;
    parser_.PositionLineCol(position, line, col);
    char digits[32];
    char* end = std::to_chars(digits, digits + sizeof digits, line).ptr;
    *end++ = ':';
    end = std::to_chars(end, digits + sizeof digits, col).ptr;
    out += name;
    out += "=\"";
    out.append(digits, end);
    out += '"';
  };
  for (OutLine& line : output_) {
    switch (line.type) {
    case OutLine::Open: {
      TfsXMLItem* item = stack.back()->Add();
      item->Name = *line.name;
      posAttr(item->Text, "pos", line.pos);
      if (line.pos1 >= 0) {
        item->Text += ' ';
        posAttr(item->Text, "pos1", line.pos1);
      }
      stack.push_back(item);
      break;
    }
    case OutLine::OpenUses: {
      TfsXMLItem* item = stack.back()->Add();
      item->Name = *line.name;
      item->Text = "unit=\"" + XmlEscape(*line.value) + "\"";
      stack.push_back(item);
      break;
    }
    case OutLine::Close:
      if (stack.size() > 1) stack.pop_back();
      break;
    case OutLine::Leaf: {
      TfsXMLItem* item = stack.back()->Add();
      item->Name = *line.name;
      item->Text.reserve(line.value->size() + 24);
      item->Text += "text=\"";
      AppendEscaped(item->Text, *line.value);
      item->Text += "\" ";
      posAttr(item->Text, "pos", line.pos);
      break;
    }
    case OutLine::Subtree:
      if (auto& tree = trees_[static_cast<std::size_t>(line.tree)])
        stack.back()->AddItem(tree.release());
      break;
    }
  }
  TfsXMLItem* types = root->Add();
  if (grammar_ && grammar_->types)
    types->Assign(grammar_->types);
  else
    types->Name = "types";
}

// ==== syntax tree to program ====================================================================

namespace {

[[noreturn]] void Raise(std::string_view text) {
  throw Exception(AnsiString(text));
}
[[noreturn]] void RaiseNamed(std::string_view text, const AnsiString& name) {
  throw Exception(AnsiString(text) + "'" + name + "'");
}

// How many times the build has looked at an element's name on this thread: the measure of its
// work that tells whether compile time grows with the program's length alone.
thread_local std::uint64_t elementsExamined = 0;

AnsiString LowerName(const TfsXMLItem* element) {
  ++elementsExamined;
  return AnsiLowerCase(element->Name);
}

bool IsNamed(const TfsXMLItem* element, std::string_view name) {
  ++elementsExamined;
  return element != nullptr && AnsiSameText(element->Name, name);
}

// TfsXMLItem::Find, counted.
int FindChild(const TfsXMLItem* element, std::string_view name) {
  for (int i = 0; i < element->Count(); ++i)
    if (IsNamed(element->Items(i), name)) return i;
  return -1;
}

// The element's child at index, nullptr past the end.
TfsXMLItem* ChildAt(TfsXMLItem* element, int index) {
  return index < element->Count() ? element->Items(index) : nullptr;
}

// Appends a statement to list and answers it.
template <class Statement>
Statement* Append(TfsStatement* list, std::unique_ptr<Statement> statement) {
  Statement* raw = statement.get();
  list->AddStatement(statement.release());
  return raw;
}

std::unique_ptr<TfsDesignator>
SingleVariableDesignator(TfsScript* script, TfsCustomVariable* variable, const AnsiString& pos) {
  TfsDesignator general(script);
  general.AddStep(variable, pos);
  general.ResolveKind();
  auto single = std::make_unique<TfsVariableDesignator>(script);
  single->TakeOver(general);
  return single;
}

} // namespace

// Worked out in one pass over the element, so that a declaration of many names costs each name
// the same.
struct TfsILParser::DeclarationLayout {
  explicit DeclarationLayout(const TfsXMLItem* element) {
    const int count = element->Count();
    for (int i = 0; i < count; ++i)
      if (IsNamed(element->Items(i), "type")) {
        typeName = element->Items(i)->Prop("text");
        typeFirst = i == 0;
        break;
      }
    // A name takes the first array and the first initial value after it: up to the end of the
    // element when the names come before the type, up to the next name when the type comes
    // first.
    arrays.assign(static_cast<std::size_t>(count), nullptr);
    inits.assign(static_cast<std::size_t>(count), nullptr);
    TfsXMLItem* array = nullptr;
    TfsXMLItem* init = nullptr;
    for (int i = count - 1; i >= 0; --i) {
      TfsXMLItem* child = element->Items(i);
      if (IsNamed(child, "ident")) {
        arrays[static_cast<std::size_t>(i)] = array;
        inits[static_cast<std::size_t>(i)] = init;
        if (typeFirst) array = init = nullptr;
      } else if (IsNamed(child, "array")) {
        array = child;
      } else if (IsNamed(child, "init")) {
        init = child;
      }
    }
  }
  AnsiString typeName = "Variant";
  bool typeFirst = false;
  std::vector<TfsXMLItem*> arrays; // by child index of a name
  std::vector<TfsXMLItem*> inits;
};

std::uint64_t TfsILParser::ElementsExamined() {
  return elementsExamined;
}

void TfsILParser::SetPosition(const TfsXMLItem* element) {
  std::string_view pos;
  if (element->RawProp("pos", pos)) buildPos_ = AnsiString(pos);
}

AnsiString TfsILParser::SourceBetween(const TfsXMLItem* element) const {
  // Positions of a unit's tree refer to the unit's text, which is not at hand here.
  if (!unitName_.empty()) return AnsiString();
  std::string_view from, to;
  if (!element->RawProp("pos", from) || !element->RawProp("pos1", to)) return AnsiString();
  auto offset = [this](std::string_view posText) {
    std::size_t colon = posText.find(':');
    if (colon == std::string_view::npos) return -1;
    int line = 0, col = 0;
    for (char c : posText.substr(0, colon))
      line = line * 10 + (c - '0');
    for (char c : posText.substr(colon + 1))
      col = col * 10 + (c - '0');
    return parser_.LineColToOffset(col, line);
  };
  const int start = offset(from), end = offset(to);
  const int size = static_cast<int>(parser_.Text().size()) - 1;
  if (start < 1 || end < start || end > size + 1) return AnsiString();
  return parser_.Text().substr(static_cast<std::size_t>(start - 1),
                               static_cast<std::size_t>(end - start));
}

void TfsILParser::ILToProgram() {
  struct BuildingScope {
    bool& flag;
    ~BuildingScope() { flag = false; }
  } scope{building_};
  building_ = true;
  withList_.clear();
  script_->CompileErrorUnit.clear();
  unitName_.clear();
  try {
    BuildProgram(syntaxTree_->Root(), script_);
    script_->CompileErrorPos.clear();
  } catch (const Exception& e) {
    script_->CompileErrorText = e.Message();
    script_->CompileErrorPos = buildPos_;
    script_->CompileErrorUnit = unitName_;
  }
}

void TfsILParser::BuildProgram(TfsXMLItem* root, TfsScript* script) {
  struct RootScope {
    TfsILParser& parser;
    TfsXMLItem* savedRoot;
    const TfsXMLItem* savedTypes;
    ~RootScope() {
      parser.currentRoot_ = savedRoot;
      parser.currentTypes_ = savedTypes;
    }
  } scope{*this, currentRoot_, currentTypes_};
  currentRoot_ = root;
  // Found once here rather than per declaration: a program of many declarations would otherwise
  // search its whole tree for every one of them.
  const int typesIndex = FindChild(root, "types");
  currentTypes_ = typesIndex >= 0 ? root->Items(typesIndex) : nullptr;
  // Headers first, so that procedures may be called before their text and from each other.
  DeclareHeaders(root, script);
  for (int i = 0; i < root->Count(); ++i)
    BuildStatement(root->Items(i), script, script->MainStatement());
}

void TfsILParser::DeclareHeaders(TfsXMLItem* root, TfsScript* script) {
  for (int i = 0; i < root->Count(); ++i) {
    TfsXMLItem* child = root->Items(i);
    if (IsNamed(child, "procedure") || IsNamed(child, "function"))
      DeclareProcedure(child, script);
    else if (IsNamed(child, "compoundstmt"))
      DeclareHeaders(child, script);
  }
}

void TfsILParser::DeclareProcedure(TfsXMLItem* element, TfsScript* script) {
  SetPosition(element);
  const AnsiString pos = buildPos_;
  AnsiString name, typeName;
  TfsXMLItem* parameters = nullptr;
  const bool isFunction = IsNamed(element, "function");
  for (int i = 0; i < element->Count(); ++i) {
    TfsXMLItem* child = element->Items(i);
    if (IsNamed(child, "name") && name.empty())
      name = child->Prop("text");
    else if (IsNamed(child, "type") && typeName.empty())
      typeName = child->Prop("text");
    else if (IsNamed(child, "parameters") && !parameters)
      parameters = child;
  }
  if (!isFunction && name.empty() && element->Count() > 0) name = element->Items(0)->Prop("text");
  CheckRedeclaration(name, script);
  std::uint8_t code = fvtVariant;
  AnsiString resolved;
  bool hasResult = isFunction;
  if (isFunction && !typeName.empty()) {
    ResolveType(typeName, script, resolved, code);
    // "void" as the result type makes a procedure of a C-like function.
    if (AnsiSameText(typeName, "void")) hasResult = false;
  }
  if (!isFunction) code = fvtVariant;
  auto proc = std::make_unique<TfsProcVariable>(name, static_cast<TfsVarType>(code), resolved,
                                                script, hasResult);
  proc->PosText = pos;
  proc->DeclUnit = unitName_;
  TfsProcVariable* raw = proc.get();
  script->AddScriptItem(name, proc.release());
  if (parameters) DeclareParameters(parameters, script, raw);
}

void TfsILParser::DeclareParameters(TfsXMLItem* parameters, TfsScript* script,
                                    TfsCustomVariable* procItem) {
  auto* proc = static_cast<TfsProcVariable*>(procItem);
  bool groupByReference = false;
  for (int i = 0; i < parameters->Count(); ++i) {
    TfsXMLItem* group = parameters->Items(i);
    if (IsNamed(group, "varparams")) {
      groupByReference = true;
      continue;
    }
    if (!IsNamed(group, "var")) continue;
    const DeclarationLayout layout(group);
    bool nameByReference = false;
    for (int j = 0; j < group->Count(); ++j) {
      TfsXMLItem* child = group->Items(j);
      SetPosition(child);
      if (IsNamed(child, "varparam")) {
        nameByReference = true;
        continue;
      }
      if (!IsNamed(child, "ident")) continue;
      const AnsiString name = child->Prop("text");
      CheckRedeclaration(name, proc->LocalScript());
      std::unique_ptr<TfsCustomVariable> param =
          CreateVariable(group, layout, j, name, proc->LocalScript(), true,
                         groupByReference || nameByReference, nullptr);
      proc->AddProcParam(static_cast<TfsParamItem*>(param.release()));
      nameByReference = false;
    }
    groupByReference = false;
  }
}

void TfsILParser::ResolveType(const AnsiString& typeName, TfsScript* script, AnsiString& resolved,
                              std::uint8_t& code) {
  resolved = typeName;
  auto alias = [&](const TfsXMLItem* types) {
    if (!types) return false;
    int index = FindChild(types, typeName);
    if (index < 0) return false;
    resolved = types->Items(index)->Prop("type");
    return true;
  };
  if (!alias(currentTypes_) && grammar_) alias(grammar_->types);
  code = TypeCodeOfName(resolved, script);
  if (code == fvtClass && !script->FindScriptClass(resolved)) RaiseNamed(SUnknownType, resolved);
}

TfsCustomVariable* TfsILParser::FindVariable(const AnsiString& name, TfsScript* script) {
  if (TfsCustomVariable* item = script->FindScriptItem(name)) return item;
  if (declarationsRequired_) RaiseNamed(SIdUndeclared, name);
  // Languages without required declarations declare an unknown name as a global variant.
  auto* variable = new TfsVariable(name, fvtVariant, AnsiString());
  variable->PosText = buildPos_;
  variable->DeclUnit = unitName_;
  script_->AddScriptItem(name, variable);
  return variable;
}

void TfsILParser::CheckRedeclaration(const AnsiString& name, TfsScript* script) {
  if (script->FindLocalScriptItem(name)) RaiseNamed(SIdRedeclared, name);
}

void TfsILParser::CheckTypes(const TfsCustomVariable& target, const TfsCustomVariable& value,
                             TfsScript* script) {
  if (VariableAcceptsExpression(target, value, script)) return;
  throw Exception(AnsiString(SIncompatibleTypes) + ": '" + target.TypeDisplayName() + "', '" +
                  value.TypeDisplayName() + "'");
}

void TfsILParser::BuildBody(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  for (int i = 0; i < element->Count(); ++i)
    BuildStatement(element->Items(i), script, list);
}

void TfsILParser::BuildStatement(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  using Builder = void (TfsILParser::*)(TfsXMLItem*, TfsScript*, TfsStatement*);
  // Elements not listed (empty, types, name, parameters, ...) build nothing.
  static const std::unordered_map<AnsiString, Builder> builders = {
      {"compoundstmt", &TfsILParser::BuildBody},
      {"assignstmt", &TfsILParser::BuildAssignment},
      {"callstmt", &TfsILParser::BuildCall},
      {"ifstmt", &TfsILParser::BuildIf},
      {"casestmt", &TfsILParser::BuildCase},
      {"forstmt", &TfsILParser::BuildForLoop},
      {"vbforstmt", &TfsILParser::BuildVbForLoop},
      {"cppforstmt", &TfsILParser::BuildCppFor},
      {"whilestmt", &TfsILParser::BuildWhile},
      {"repeatstmt", &TfsILParser::BuildRepeat},
      {"trystmt", &TfsILParser::BuildTry},
      {"break", &TfsILParser::BuildBreak},
      {"continue", &TfsILParser::BuildContinue},
      {"exit", &TfsILParser::BuildExit},
      {"return", &TfsILParser::BuildReturn},
      {"with", &TfsILParser::BuildWith},
      {"delete", &TfsILParser::BuildDelete},
      {"uses", &TfsILParser::BuildUses},
      {"var", &TfsILParser::BuildVariables},
      {"const", &TfsILParser::BuildConst},
      {"procedure", &TfsILParser::BuildProcedureBody},
      {"function", &TfsILParser::BuildProcedureBody},
  };
  SetPosition(element);
  auto found = builders.find(LowerName(element));
  if (found != builders.end()) (this->*found->second)(element, script, list);
}

void TfsILParser::BuildForLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  BuildCountingLoop(element, script, list, false);
}

void TfsILParser::BuildVbForLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  BuildCountingLoop(element, script, list, true);
}

void TfsILParser::BuildCall(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsCallStmt>(script, unitName_, pos);
  if (!ChildAt(element, 0)) Raise(SIncompatibleTypes);
  statement->Callee = BuildDesignator(ChildAt(element, 0), script, 0);
  if (TfsXMLItem* incDec = ChildAt(element, 1)) {
    statement->IncDec = incDec->Prop("text");
    if (statement->Callee->WriteLocked) {
      buildPos_ = pos;
      Raise(SLeftCantAssigned);
    }
  }
  Append(list, std::move(statement));
}

void TfsILParser::BuildIf(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsIfStmt>(script, unitName_, pos);
  statement->Test = BuildExpression(ChildAt(element, 0), script);
  for (int i = 1; i < element->Count(); ++i) {
    TfsXMLItem* branch = element->Items(i);
    if (IsNamed(branch, "thenstmt"))
      BuildBody(branch, script, statement.get());
    else if (IsNamed(branch, "elsestmt"))
      BuildBody(branch, script, statement->ElseBranch.get());
  }
  Append(list, std::move(statement));
}

void TfsILParser::BuildCase(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsCaseStmt>(script, unitName_, pos);
  statement->Test = BuildExpression(ChildAt(element, 0), script);
  for (int i = 1; i < element->Count(); ++i) {
    TfsXMLItem* selectorElement = element->Items(i);
    if (!IsNamed(selectorElement, "caseselector")) {
      if (i == element->Count() - 1)
        BuildStatement(selectorElement, script, statement->ElseBranch.get());
      continue;
    }
    if (selectorElement->Count() == 0) continue;
    SetPosition(selectorElement);
    // A selector with an empty statement is kept: its value is matched and nothing runs,
    // instead of falling through to the else branch.
    auto selector = std::make_unique<TfsCaseSelector>(script, unitName_, buildPos_);
    selector->Labels = BuildSetExpression(selectorElement->Items(0), script);
    for (int j = 1; j < selectorElement->Count(); ++j)
      BuildStatement(selectorElement->Items(j), script, selector.get());
    statement->AddStatement(selector.release());
  }
  Append(list, std::move(statement));
}

void TfsILParser::BuildCountingLoop(TfsXMLItem* element, TfsScript* script, TfsStatement* list,
                                    bool vb) {
  const AnsiString pos = buildPos_;
  TfsXMLItem* counterElement = ChildAt(element, 0);
  if (!counterElement) Raise(SForError);
  SetPosition(counterElement);
  TfsCustomVariable* counter = FindVariable(counterElement->Prop("text"), script);
  if (!counter->HasRole(fsrVariable) ||
      (counter->TypeCode != fvtInt && counter->TypeCode != fvtFloat &&
       counter->TypeCode != fvtVariant))
    Raise(SForError);
  int index = 1;
  auto nextExpr = [&]() -> std::unique_ptr<TfsExpression> {
    while (index < element->Count() && !IsNamed(element->Items(index), "expr"))
      ++index;
    if (index >= element->Count()) Raise(SIncompatibleTypes);
    auto expr = BuildExpression(element->Items(index++), script);
    CheckTypes(*counter, *expr, script);
    return expr;
  };
  TfsStatement* body;
  std::unique_ptr<TfsStatement> statement;
  if (vb) {
    auto loop = std::make_unique<TfsVbForStmt>(script, unitName_, pos);
    loop->Counter = counter;
    loop->StartExpr = nextExpr();
    loop->LimitExpr = nextExpr();
    if (index < element->Count() && IsNamed(element->Items(index), "expr"))
      loop->StepExpr = nextExpr();
    body = loop.get();
    statement = std::move(loop);
  } else {
    auto loop = std::make_unique<TfsForStmt>(script, unitName_, pos);
    loop->Counter = counter;
    loop->StartExpr = nextExpr();
    if (index < element->Count() && IsNamed(element->Items(index), "downto")) {
      loop->Downward = true;
      ++index;
    }
    loop->LimitExpr = nextExpr();
    body = loop.get();
    statement = std::move(loop);
  }
  for (; index < element->Count(); ++index)
    BuildStatement(element->Items(index), script, body);
  Append(list, std::move(statement));
}

void TfsILParser::BuildCppFor(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsCppForStmt>(script, unitName_, pos);
  if (ChildAt(element, 0)) BuildStatement(ChildAt(element, 0), script, statement->InitPart.get());
  statement->Test = BuildExpression(ChildAt(element, 1), script);
  if (ChildAt(element, 2)) BuildStatement(ChildAt(element, 2), script, statement->StepPart.get());
  for (int i = 3; i < element->Count(); ++i)
    BuildStatement(element->Items(i), script, statement.get());
  Append(list, std::move(statement));
}

void TfsILParser::BuildWhile(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsWhileStmt>(script, unitName_, pos);
  statement->Test = BuildExpression(ChildAt(element, 0), script);
  for (int i = 1; i < element->Count(); ++i)
    BuildStatement(element->Items(i), script, statement.get());
  Append(list, std::move(statement));
}

void TfsILParser::BuildRepeat(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsRepeatStmt>(script, unitName_, pos);
  int condition = element->Count() - 1;
  if (condition >= 0 && IsNamed(element->Items(condition), "inverse")) {
    statement->WhileForm = true;
    --condition;
  }
  if (condition < 0) Raise(SIncompatibleTypes);
  for (int i = 0; i < condition; ++i)
    BuildStatement(element->Items(i), script, statement.get());
  statement->Test = BuildExpression(element->Items(condition), script);
  Append(list, std::move(statement));
}

void TfsILParser::BuildTry(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsTryStmt>(script, unitName_, pos);
  for (int i = 0; i < element->Count(); ++i) {
    TfsXMLItem* part = element->Items(i);
    if (IsNamed(part, "exceptstmt")) {
      statement->IsTryExcept = true;
      BuildBody(part, script, statement->RecoveryPart.get());
    } else if (IsNamed(part, "finallystmt")) {
      statement->IsTryExcept = false;
      BuildBody(part, script, statement->RecoveryPart.get());
    } else {
      BuildStatement(part, script, statement.get());
    }
  }
  Append(list, std::move(statement));
}

void TfsILParser::BuildBreak(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  Append(list, std::make_unique<TfsBreakStmt>(script, unitName_, pos));
}

void TfsILParser::BuildContinue(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  Append(list, std::make_unique<TfsContinueStmt>(script, unitName_, pos));
}

void TfsILParser::BuildExit(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  Append(list, std::make_unique<TfsExitStmt>(script, unitName_, pos));
}

void TfsILParser::BuildReturn(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  if (element->Count() == 1) {
    // return value: Result := value, then leave.
    TfsXMLItem* value = element->Items(0);
    std::string_view valuePos;
    value->RawProp("pos", valuePos);
    auto* result = new TfsXMLItem;
    result->Name = "dsgn";
    result->Text = "pos=\"" + AnsiString(valuePos) + "\"";
    TfsXMLItem* node = result->Add();
    node->Name = "node";
    node->Text = "text=\"Result\" pos=\"" + AnsiString(valuePos) + "\"";
    element->InsertItem(0, result);
    BuildAssignment(element, script, list);
  }
  Append(list, std::make_unique<TfsExitStmt>(script, unitName_, pos));
}

void TfsILParser::BuildDelete(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  auto statement = std::make_unique<TfsCallStmt>(script, unitName_, pos);
  if (!ChildAt(element, 0)) Raise(SClassRequired);
  statement->Callee = BuildDesignator(ChildAt(element, 0), script, 2);
  Append(list, std::move(statement));
}

void TfsILParser::BuildConst(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const AnsiString pos = buildPos_;
  if (!ChildAt(element, 0) || !ChildAt(element, 1)) Raise(SIncompatibleTypes);
  const AnsiString constName = ChildAt(element, 0)->Prop("text");
  CheckRedeclaration(constName, script);
  std::unique_ptr<TfsExpression> expr = BuildExpression(ChildAt(element, 1), script);
  Variant value = expr->ReadValue();
  SetPosition(element);
  auto constant = std::make_unique<TfsVariable>(constName, expr->TypeCode, expr->TypeText);
  constant->StoredValue = value;
  constant->WriteLocked = true;
  constant->PosText = pos;
  constant->DeclUnit = unitName_;
  script->AddScriptItem(constName, constant.release());
}

void TfsILParser::BuildProcedureBody(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  AnsiString procName;
  for (int i = 0; i < element->Count(); ++i)
    if (IsNamed(element->Items(i), "name")) {
      procName = element->Items(i)->Prop("text");
      break;
    }
  auto* proc = dynamic_cast<TfsProcVariable*>(script->FindLocalScriptItem(procName));
  if (!proc) RaiseNamed(SIdUndeclared, procName);
  BuildProgram(element, proc->LocalScript());
}

void TfsILParser::BuildAssignment(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  SetPosition(element);
  const AnsiString pos = buildPos_;
  if (element->Count() < 2) Raise(SIncompatibleTypes);
  std::unique_ptr<TfsDesignator> left = BuildDesignator(element->Items(0), script, 0);
  int next = 1;
  AnsiString op;
  if (IsNamed(element->Items(1), "modificator")) {
    op = element->Items(1)->Prop("text");
    next = 2;
  }
  if (next >= element->Count()) Raise(SIncompatibleTypes);
  std::unique_ptr<TfsExpression> right = BuildExpression(element->Items(next), script);
  if (left->WriteLocked) {
    buildPos_ = pos;
    Raise(SLeftCantAssigned);
  }
  buildPos_ = pos;
  CheckTypes(*left, *right, script);
  if (op.empty()) {
    AnsiString folded = right->FoldSelfAssignment(left.get());
    if (folded != " ") op = folded;
  }
  std::unique_ptr<TfsAssignmentStmt> statement;
  if (op == "+")
    statement = std::make_unique<TfsAssignPlusStmt>(script, unitName_, pos);
  else if (op == "-")
    statement = std::make_unique<TfsAssignMinusStmt>(script, unitName_, pos);
  else if (op == "*")
    statement = std::make_unique<TfsAssignMulStmt>(script, unitName_, pos);
  else if (op == "/")
    statement = std::make_unique<TfsAssignDivStmt>(script, unitName_, pos);
  else
    statement = std::make_unique<TfsAssignmentStmt>(script, unitName_, pos);
  statement->LeftSide = std::move(left);
  statement->RightSide = std::move(right);
  statement->ResolveSides();
  list->AddStatement(statement.release());
}

void TfsILParser::BuildVariables(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const DeclarationLayout layout(element);
  for (int i = 0; i < element->Count(); ++i) {
    TfsXMLItem* child = element->Items(i);
    SetPosition(child);
    if (!IsNamed(child, "ident")) continue;
    const AnsiString name = child->Prop("text");
    CheckRedeclaration(name, script);
    std::unique_ptr<TfsCustomVariable> variable =
        CreateVariable(element, layout, i, name, script, false, false, list);
    (void)variable;
  }
}

std::unique_ptr<TfsCustomVariable>
TfsILParser::CreateVariable(TfsXMLItem* element, const DeclarationLayout& layout, int nameIndex,
                            const AnsiString& name, TfsScript* script, bool parameter,
                            bool byReference, TfsStatement* list) {
  const AnsiString varPos = buildPos_;
  // 1. The type: names before it (Pascal, Basic) or after it (C++).
  AnsiString resolved;
  std::uint8_t code;
  ResolveType(layout.typeName, script, resolved, code);
  // 2. The start value by type code.
  Variant start = Null();
  switch (code) {
  case fvtInt:
  case fvtFloat:
  case fvtClass:
    start = Variant(std::int32_t(0));
    break;
  case fvtBool:
    start = Variant(false);
    break;
  case fvtChar:
  case fvtString:
    start = Variant(AnsiString());
    break;
  default:
    break;
  }
  // 3. The name's own array and initial value.
  TfsXMLItem* arrayElement = layout.arrays[static_cast<std::size_t>(nameIndex)];
  TfsXMLItem* initElement = layout.inits[static_cast<std::size_t>(nameIndex)];
  // 4. The item.
  std::unique_ptr<TfsCustomVariable> variable;
  const TfsVarType typeCode = static_cast<TfsVarType>(code);
  if (parameter)
    variable = std::make_unique<TfsParamItem>(name, typeCode, resolved, initElement != nullptr,
                                              byReference);
  else if ((code == fvtChar || code == fvtString) && !arrayElement)
    // An array of strings holds a variant array: a string variable would take a[1] for a
    // character of its text.
    variable = std::make_unique<TfsStringVariable>(name, typeCode, resolved);
  else
    variable = std::make_unique<TfsVariable>(name, typeCode, resolved);
  variable->StoredValue = start;
  if (arrayElement) {
    std::vector<std::int32_t> bounds;
    std::int64_t elements = 1;
    for (int i = 0; i < arrayElement->Count(); ++i) {
      TfsXMLItem* dim = arrayElement->Items(i);
      if (!IsNamed(dim, "dim")) continue;
      SetPosition(dim);
      std::vector<std::int32_t> values;
      for (int j = 0; j < dim->Count(); ++j)
        if (IsNamed(dim->Items(j), "expr"))
          values.push_back(
              fs_runtime::ToInteger(BuildExpression(dim->Items(j), script)->ReadValue()));
      if (values.empty()) continue;
      std::int32_t low = values.size() >= 2 ? values[0] : 0;
      std::int32_t high = values.size() >= 2 ? values[1] : values[0] - 1;
      bounds.push_back(low);
      bounds.push_back(high);
      elements *= std::max<std::int64_t>(0, static_cast<std::int64_t>(high) - low + 1);
      fs_runtime::CheckArraySize(elements);
    }
    if (bounds.empty()) bounds = {0, 0};
    variable->StoredValue = VarArrayCreate(bounds, varVariant);
    variable->TypeCode = fvtArray;
    auto* helper =
        new TfsArrayHelper(AnsiString(), static_cast<int>(bounds.size() / 2), typeCode, resolved);
    script->AddScriptItem(AnsiString(), helper);
    variable->LinkedItem = helper;
  }
  variable->PosText = varPos;
  variable->DeclUnit = unitName_;
  if (parameter && initElement && initElement->Count() > 0) {
    std::unique_ptr<TfsExpression> init = BuildExpression(initElement->Items(0), script);
    CheckTypes(*variable, *init, script);
    Variant value = init->ReadValue();
    variable->StoredValue = value;
    static_cast<TfsParamItem*>(variable.get())->DefaultArg = value;
  }
  if (parameter) return variable;

  // 5. A variable's initial value is assigned where the program reaches the declaration.
  TfsCustomVariable* raw = variable.get();
  std::unique_ptr<TfsAssignmentStmt> assignment;
  if (initElement && initElement->Count() > 0 && list) {
    SetPosition(element);
    assignment = std::make_unique<TfsAssignmentStmt>(script, unitName_, buildPos_);
    assignment->LeftSide = SingleVariableDesignator(script, raw, buildPos_);
    assignment->RightSide = BuildExpression(initElement->Items(0), script);
    CheckTypes(*raw, *assignment->RightSide, script);
    assignment->ResolveSides();
  }
  script->AddScriptItem(name, variable.release());
  if (assignment) list->AddStatement(assignment.release());
  return nullptr;
}

void TfsILParser::BuildWith(TfsXMLItem* element, TfsScript* script, TfsStatement* list) {
  const std::size_t savedEntries = withList_.size();
  struct Restore {
    std::vector<WithEntry>& list;
    std::size_t size;
    ~Restore() { list.resize(size); }
  } restore{withList_, savedEntries};
  // Every designator is a with-object, also when the statement after "do" is empty and the
  // last child is therefore a designator.
  const int count = element->Count();
  for (int i = 0; i < count; ++i) {
    TfsXMLItem* dsgn = element->Items(i);
    if (!IsNamed(dsgn, "dsgn")) continue;
    SetPosition(dsgn);
    const AnsiString pos = buildPos_;
    std::unique_ptr<TfsDesignator> object = BuildDesignator(dsgn, script, 0);
    if (object->TypeCode != fvtClass && object->TypeCode != fvtVariant) Raise(SClassRequired);
    // The hidden variable is named by the smallest free number.
    AnsiString hidden;
    for (int n = 0;; ++n) {
      hidden = std::to_string(n);
      bool used = script->FindLocalScriptItem(hidden) != nullptr;
      for (const WithEntry& entry : withList_)
        used = used || AnsiSameText(entry.name, hidden);
      if (!used) break;
    }
    auto* variable = new TfsVariable(hidden, object->TypeCode, object->TypeText);
    script->AddScriptItem(hidden, variable);
    auto statement = std::make_unique<TfsWithStmt>(script, unitName_, pos);
    statement->WithObject = std::move(object);
    statement->WithVar = variable;
    withList_.push_back({hidden, variable, statement.get()});
    list->AddStatement(statement.release());
  }
  for (int i = 0; i < count; ++i)
    if (!IsNamed(element->Items(i), "dsgn")) BuildStatement(element->Items(i), script, list);
}

void TfsILParser::BuildUses(TfsXMLItem* element, TfsScript* script, TfsStatement*) {
  // The unit's name stays in place when building fails: the compile error names it.
  const AnsiString saved = unitName_;
  unitName_ = element->Prop("unit");
  bool built = false;
  if (script_->OnGetILUnit) {
    AnsiString text;
    script_->OnGetILUnit(script_, unitName_, text);
    if (!text.empty()) {
      TfsXMLDocument unit;
      unit.LoadFromString(text);
      BuildProgram(unit.Root(), script);
      built = true;
    }
  }
  if (!built)
    for (int i = 0; i < element->Count(); ++i)
      BuildProgram(element->Items(i), script);
  unitName_ = saved;
}

std::unique_ptr<TfsExpression> TfsILParser::BuildExpression(TfsXMLItem* element,
                                                            TfsScript* script) {
  if (!element || !IsNamed(element, "expr")) Raise("Expression expected");
  SetPosition(element);
  auto expression = std::make_unique<TfsExpression>(script);
  // Nested expressions (parenthesised parts) are walked in place.
  std::vector<TfsXMLItem*> stack{element};
  std::vector<int> next{0};
  while (!stack.empty()) {
    TfsXMLItem* current = stack.back();
    int& index = next.back();
    if (index >= current->Count()) {
      stack.pop_back();
      next.pop_back();
      continue;
    }
    TfsXMLItem* child = current->Items(index++);
    SetPosition(child);
    expression->PosText = buildPos_;
    const AnsiString name = LowerName(child);
    if (name == "op") {
      expression->PushOperator(AnsiLowerCase(child->Prop("text")));
    } else if (name == "number" || name == "string") {
      expression->PushConstant(LiteralToVariant(child->Prop("text")));
    } else if (name == "dsgn") {
      expression->PushDesignator(BuildDesignator(child, script, 0).release());
    } else if (name == "set") {
      expression->PushSet(BuildSetExpression(child, script).release());
    } else if (name == "new") {
      if (child->Count() == 0) Raise(SClassRequired);
      expression->PushDesignator(BuildDesignator(child->Items(0), script, 1).release());
    } else if (name == "expr") {
      stack.push_back(child);
      next.push_back(0);
    }
  }
  expression->ExprText = SourceBetween(element);
  AnsiString badPosition = expression->CloseTree();
  if (!badPosition.empty()) {
    buildPos_ = badPosition;
    Raise(SIncompatibleTypes);
  }
  return expression;
}

std::unique_ptr<TfsSetExpression> TfsILParser::BuildSetExpression(TfsXMLItem* element,
                                                                  TfsScript* script) {
  SetPosition(element);
  auto set = std::make_unique<TfsSetExpression>();
  for (int i = 0; i < element->Count(); ++i) {
    TfsXMLItem* child = element->Items(i);
    SetPosition(child);
    if (IsNamed(child, "expr"))
      set->AddElement(BuildExpression(child, script).release());
    else if (IsNamed(child, "range"))
      set->AddRangeMarker();
  }
  return set;
}

namespace {

bool IsIndexedProperty(const TfsCustomVariable* item) {
  auto* method = dynamic_cast<const TfsMethodHelper*>(item);
  return method != nullptr && method->IsIndexedProperty;
}

TfsCustomVariable* RequiredItem(TfsScript* script, const char* name) {
  TfsCustomVariable* item = script->FindScriptItem(name);
  if (!item) RaiseNamed(SIdUndeclared, name);
  return item;
}

std::unique_ptr<TfsXMLItem> CopyOf(const TfsXMLItem* element) {
  auto copy = std::make_unique<TfsXMLItem>();
  copy->Assign(element);
  return copy;
}

} // namespace

bool TfsILParser::ResolveWithScope(TfsDesignator& designator, const AnsiString& name,
                                   TfsXMLItem* element, TfsScript* script, bool& stop) {
  stop = false;
  for (auto entry = withList_.rbegin(); entry != withList_.rend(); ++entry) {
    if (script->FindLocalScriptItem(entry->name) != entry->variable) continue;
    if (entry->variable->TypeCode == fvtVariant) {
      if (script->FindScriptItem(name)) return false;
      // The object is known only at run time: the member is looked up then, through the hidden
      // variable.
      designator.AddStep(entry->variable, buildPos_);
      std::unique_ptr<TfsXMLItem> tree = CopyOf(element);
      auto* node = new TfsXMLItem;
      node->Name = "node";
      node->Text = "text=\"" + XmlEscape(entry->name) + "\" pos=\"" + buildPos_ + "\"";
      tree->InsertItem(0, node);
      designator.DeferredTree = std::move(tree);
      stop = true;
      return true;
    }
    TfsClassVariable* cls = script->FindScriptClass(entry->variable->TypeText);
    if (!cls) continue;
    if (TfsCustomHelper* member = cls->FindClassMember(name)) {
      designator.AddStep(entry->variable, buildPos_);
      designator.AddStep(member, buildPos_);
      return true;
    }
  }
  return false;
}

void TfsILParser::BuildAutomationSteps(TfsDesignator& designator, TfsXMLItem* element, int from,
                                       TfsScript* script) {
  for (int i = from; i < element->Count(); ++i) {
    TfsXMLItem* child = element->Items(i);
    SetPosition(child);
    if (IsNamed(child, "node")) {
      const AnsiString name = child->Prop("text");
      // Index values become arguments of the member before them (Obj.Item[1] calls Item).
      if (name == "[") continue;
      auto* helper = new TfsOLEHelper(name);
      script->AddScriptItem(AnsiString(), helper);
      designator.AddStep(helper, buildPos_);
    } else if (IsNamed(child, "expr")) {
      TfsDesignatorItem* last = designator.LastStep();
      auto* helper = last ? dynamic_cast<TfsOLEHelper*>(last->StepItem) : nullptr;
      if (!helper) Raise(SArrayRequired);
      last->AddArgument(BuildExpression(child, script).release());
      helper->AddArgumentParam();
    }
  }
}

std::unique_ptr<TfsDesignator> TfsILParser::BuildDesignator(TfsXMLItem* element, TfsScript* script,
                                                            int mode) {
  if (!element || !IsNamed(element, "dsgn")) Raise(SVarRequired);
  SetPosition(element);
  auto designator = std::make_unique<TfsDesignator>(script);
  const int count = element->Count();
  // The last step is an indexed property whose index has not been given yet.
  bool awaitingIndex = false;
  bool deferred = false;
  bool automation = false;
  auto defer = [&]() {
    // Built at run time, when the value is known (late binding). A run-time build that meets the
    // same emptiness again has no object to work on.
    if (!building_) Raise(SClassRequired);
    designator->DeferredTree = CopyOf(element);
    deferred = true;
  };
  for (int i = 0; i < count && !deferred && !automation; ++i) {
    TfsXMLItem* child = element->Items(i);
    SetPosition(child);
    if (IsNamed(child, "addr")) {
      // @Name: the name itself, as text (a procedure assigned to an event).
      if (count != 2) Raise(SVarRequired);
      auto* holder = new TfsStringVariable(AnsiString(), fvtString, "String");
      holder->SetTextValue(element->Items(1)->Prop("text"));
      script->AddScriptItem(AnsiString(), holder);
      designator->AddStep(holder, buildPos_);
      break;
    }
    if (IsNamed(child, "expr")) {
      TfsDesignatorItem* last = designator->LastStep();
      if (!last) Raise(SVarRequired);
      last->AddArgument(BuildExpression(child, script).release());
      continue;
    }
    if (!IsNamed(child, "node")) continue;
    const AnsiString text = child->Prop("text");
    const bool index = text == "[";

    if (designator->StepCount() == 0) {
      bool stop = false;
      if (!index && ResolveWithScope(*designator, text, element, script, stop)) {
        if (stop) {
          deferred = true;
        } else {
          awaitingIndex = IsIndexedProperty(designator->LastStep()->StepItem);
        }
        continue;
      }
      TfsCustomVariable* item = FindVariable(text, script);
      designator->AddStep(item, buildPos_);
      if (mode == 1) {
        if (!item->HasRole(fsrClass)) Raise(SClassRequired);
        TfsCustomHelper* create = static_cast<TfsClassVariable*>(item)->FindClassMember("Create");
        if (!create) RaiseNamed(SIdUndeclared, "Create");
        designator->AddStep(create, buildPos_);
      }
      awaitingIndex = IsIndexedProperty(designator->LastStep()->StepItem);
      continue;
    }

    TfsDesignatorItem* previousStep = designator->LastStep();
    TfsCustomVariable* previous = previousStep->StepItem;
    if (awaitingIndex) {
      // The index values that follow belong to the property itself.
      awaitingIndex = false;
      buildPos_ = previousStep->PosText;
      if (!index) Raise(SIndexRequired);
      continue;
    }
    std::uint8_t code = previous->TypeCode;
    AnsiString typeName = previous->TypeText;
    if (code == fvtVariant) {
      // Only variables and constants are read now; the value of anything else (a function, a
      // host method) is known only when it runs.
      Variant value;
      // While the program runs, a parameter holds its caller's value, as a local variable does.
      const bool known = building_ ? previous->ReadAtCompileTime(value)
                                   : TfsLateKey::CurrentValue(previous, value);
      const TfsLateKey key = TfsLateKey::Of(previous, value);
      if (!known || key.kind == TfsValueKind::Unusable) {
        defer();
        continue;
      }
      // A run-time build holds only while the value keeps its kind.
      if (!building_) designator->LateKeys.push_back(key);
      if (key.kind == TfsValueKind::String) {
        code = fvtString;
      } else if (key.kind == TfsValueKind::Automation) {
        BuildAutomationSteps(*designator, element, i, script);
        automation = true;
        continue;
      } else if (key.kind == TfsValueKind::Array) {
        if (!index) Raise(SIndexRequired);
        designator->AddStep(RequiredItem(script, "__ArrayHelper"), buildPos_);
        continue;
      } else {
        typeName = key.objectClass->ClassName();
        code = fvtClass;
      }
    }
    if (code == fvtString) {
      if (!index) Raise(SStringError);
      designator->AddStep(RequiredItem(script, "__StringHelper"), buildPos_);
    } else if (code == fvtClass) {
      TfsClassVariable* cls = script->FindScriptClass(typeName);
      if (!cls) RaiseNamed(SUnknownType, typeName);
      if (index) {
        if (!cls->DefaultIndexed) {
          AnsiString message(SClassError);
          message.replace(message.find("%s"), 2, typeName);
          throw Exception(message);
        }
        designator->AddStep(cls->DefaultIndexed, buildPos_);
      } else {
        TfsCustomHelper* member = cls->FindClassMember(text);
        if (!member) RaiseNamed(SIdUndeclared, text);
        designator->AddStep(member, buildPos_);
        awaitingIndex = IsIndexedProperty(member);
      }
    } else if (code == fvtArray && previous->LinkedItem) {
      designator->AddStep(previous->LinkedItem, buildPos_);
    } else {
      Raise(SArrayRequired);
    }
  }
  if (designator->StepCount() == 0) Raise(SVarRequired);
  if (awaitingIndex) {
    buildPos_ = designator->LastStep()->PosText;
    Raise(SIndexRequired);
  }

  if (mode == 2 && !deferred) {
    SetPosition(element);
    TfsCustomVariable* last = designator->LastStep()->StepItem;
    if (last->TypeCode != fvtClass && last->TypeCode != fvtVariant) Raise(SClassRequired);
    TfsClassVariable* root = script->FindScriptClass("TObject");
    TfsCustomHelper* free = root ? root->FindClassMember("Free") : nullptr;
    if (!free) RaiseNamed(SIdUndeclared, "Free");
    designator->AddStep(free, buildPos_);
  }
  designator->ResolveKind();
  CheckArguments(*designator, script);
  if (deferred) return designator;

  std::unique_ptr<TfsDesignator> typed;
  switch (designator->AccessKind) {
  case akVariable:
    typed = std::make_unique<TfsVariableDesignator>(script);
    break;
  case akCharacter:
    typed = std::make_unique<TfsStringDesignator>(script);
    break;
  case akElement:
    typed = std::make_unique<TfsArrayDesignator>(script);
    break;
  default:
    return designator;
  }
  typed->TakeOver(*designator);
  return typed;
}

void TfsILParser::CheckArguments(TfsDesignator& designator, TfsScript* script) {
  for (int s = 0; s < designator.StepCount(); ++s) {
    TfsDesignatorItem* step = designator.Step(s);
    TfsCustomVariable* item = step->StepItem;
    if (item->HasRole(fsrDesignator)) continue;
    buildPos_ = step->PosText;
    const int given = step->ArgumentCount();
    if (given < item->RequiredParamCount()) Raise(SNotEnParams);
    if (given > item->ParamCount()) Raise(STooManyParams);
    for (int k = given; k < item->ParamCount(); ++k) {
      auto constant = std::make_unique<TfsExpression>(script);
      constant->PosText = buildPos_;
      constant->PushConstant(item->ParamAt(k)->DefaultArg);
      constant->CloseTree();
      step->AddArgument(constant.release());
    }
    for (int k = 0; k < given; ++k) {
      TfsParamItem* param = item->ParamAt(k);
      TfsCustomExpression* argument = step->Argument(k);
      CheckTypes(*param, *argument, script);
      if (param->ByReference && !item->PassesSource) {
        auto* expression = dynamic_cast<TfsExpression*>(argument);
        TfsCustomVariable* lone = expression ? expression->LoneOperand() : nullptr;
        if (!lone || !(lone->HasRole(fsrDesignator) || lone->HasRole(fsrVariable) ||
                       lone->HasRole(fsrParam)))
          Raise(SVarRequired);
      }
    }
  }
}
