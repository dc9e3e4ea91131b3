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
#include <span>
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

// The text of an absent attribute.
const AnsiString kNoText;

// One grammar element with everything the walker needs resolved in advance: its kind, its
// lower-cased texts, the message its err names and, for a rule reference, the rule itself. The
// attribute texts, absent from most elements, live in the grammar's pool.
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
  const AnsiString* text = &kNoText;
  const AnsiString* node = &kNoText;
  const AnsiString* add = &kNoText;
  const AnsiString* addText = &kNoText;
  const AnsiString* errorText = &kNoText;
  const GrammarItem* target = nullptr;
  std::span<const GrammarItem* const> children; // in the grammar's childSlots
};

struct Setting {
  AnsiString name; // lower case
  AnsiString value;
};

struct CompiledGrammar {
  AnsiString source;
  std::deque<GrammarItem> items;
  // Every item's children, one run after the other (sized once, so that the runs stay put).
  std::vector<const GrammarItem*> childSlots;
  std::deque<AnsiString> texts; // the items' attribute texts
  const GrammarItem* program = nullptr;
  // Holds the language's keywords, which every compile's tokenizer shares.
  TfsParser keywords;
  std::vector<Setting> settings;
  // The type aliases, the one part of the grammar read as an element tree after the compile.
  std::unique_ptr<TfsXMLItem> types;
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

// Compiles straight from the elements of the grammar text: the element tree would be walked
// only once, and building it was the greater part of a first compile.
class GrammarCompiler {
public:
  using Index = TfsXMLIndex;
  GrammarCompiler(CompiledGrammar& g, const Index& xml) : g_(g), xml_(xml) {}

  void Compile() {
    const std::uint32_t parser = xml_.Find(0, "parser");
    if (parser != Index::kNone) {
      for (std::uint32_t i = xml_[parser].firstChild; i != Index::kNone; i = xml_[i].next)
        g_.settings.push_back({Fold(xml_[i].name), XmlProp(xml_[i].text, "text")});
      const std::uint32_t keywords = xml_.Find(parser, "keywords");
      if (keywords != Index::kNone)
        for (std::uint32_t i = xml_[keywords].firstChild; i != Index::kNone; i = xml_[i].next)
          g_.keywords.AddKeyword(xml_[i].name);
      errors_ = xml_.Find(parser, "errors");
    }
    const std::uint32_t types = xml_.Find(0, "types");
    if (types != Index::kNone) {
      g_.types = std::make_unique<TfsXMLItem>();
      xml_.CopyTo(types, g_.types.get());
    }

    g_.childSlots.reserve(xml_.Size() - 1);
    std::vector<std::pair<GrammarItem*, std::uint32_t>> rules;
    for (std::uint32_t i = xml_[0].firstChild; i != Index::kNone; i = xml_[i].next) {
      GrammarItem& rule = g_.items.emplace_back();
      rule.kind = Kind::Rule;
      rule.isRule = true;
      ReadAttributes(rule, xml_[i]);
      rules.emplace_back(&rule, i);
      ruleByName_.emplace(Fold(xml_[i].name), &rule); // the first of a name wins
    }
    for (auto& [rule, element] : rules)
      CompileChildren(*rule, element);
    for (const auto& [item, name] : references_) {
      auto it = ruleByName_.find(Fold(name));
      if (it != ruleByName_.end()) item->target = it->second;
    }
    auto program = ruleByName_.find("program");
    if (program != ruleByName_.end()) {
      g_.program = program->second;
    } else {
      GrammarItem& empty = g_.items.emplace_back();
      empty.kind = Kind::Rule;
      empty.isRule = true;
      g_.program = &empty;
    }
  }

private:
  // An attribute's value as Prop gives it; most values hold no entity, and are taken as written.
  static AnsiString Unescaped(std::string_view raw) {
    return raw.find('&') == std::string_view::npos ? AnsiString(raw) : XmlUnescape(raw);
  }

  void ReadAttributes(GrammarItem& item, const Index::Element& element) {
    // Half the elements of a grammar carry no attribute at all.
    if (element.text.empty()) return;
    enum { Text, Node, Add, AddText, Term, Skip, Err };
    static constexpr std::string_view names[] = {"text", "node", "add", "addtext",
                                                 "term", "skip", "err"};
    std::string_view raw[std::size(names)];
    const std::uint32_t found = XmlRawProps(element.text, names, raw);
    auto has = [found](int k) { return (found >> k & 1) != 0; };
    if (has(Text)) item.text = Pooled(Fold(Unescaped(raw[Text])));
    if (has(Node)) item.node = Pooled(Fold(Unescaped(raw[Node])));
    item.hasNode = !item.node->empty();
    item.usesNode = *item.node == "uses";
    item.exprNode = *item.node == "expr";
    if (has(Add)) item.add = Pooled(Unescaped(raw[Add]));
    item.hasAdd = !item.add->empty();
    if (has(AddText)) item.addText = Pooled(Unescaped(raw[AddText]));
    item.hasAddText = !item.addText->empty();
    item.term = has(Term) && Unescaped(raw[Term]) == "1";
    if (has(Skip)) {
      const AnsiString value = Unescaped(raw[Skip]);
      item.noSkip = value == "0";
      item.loopSkip = value == "1";
    }
    const AnsiString err = has(Err) ? Unescaped(raw[Err]) : AnsiString();
    if (!err.empty() && errors_ != Index::kNone) {
      const std::uint32_t entry = xml_.Find(errors_, err);
      if (entry != Index::kNone) item.errorText = Pooled(XmlProp(xml_[entry].text, "text"));
      // A missing or empty entry records nothing.
      item.hasError = !item.errorText->empty();
    }
  }

  const AnsiString* Pooled(AnsiString text) {
    if (text.empty()) return &kNoText;
    return &g_.texts.emplace_back(std::move(text));
  }

  // The children are made first, so that they take one run of childSlots.
  void CompileChildren(GrammarItem& parent, std::uint32_t element) {
    const std::size_t first = g_.items.size();
    const std::size_t slot = g_.childSlots.size();
    for (std::uint32_t i = xml_[element].firstChild; i != Index::kNone; i = xml_[i].next) {
      GrammarItem& child = g_.items.emplace_back();
      child.kind = KindOfName(Fold(xml_[i].name));
      if (child.kind == Kind::Reference) references_.emplace_back(&child, xml_[i].name);
      ReadAttributes(child, xml_[i]);
      g_.childSlots.push_back(&child);
    }
    parent.children =
        std::span<const GrammarItem* const>(g_.childSlots.data() + slot, xml_[element].count);
    std::size_t k = first;
    for (std::uint32_t i = xml_[element].firstChild; i != Index::kNone; i = xml_[i].next)
      CompileChildren(g_.items[k++], i);
  }

  CompiledGrammar& g_;
  const Index& xml_;
  // The rule references and the names they give, resolved once every rule is known.
  std::vector<std::pair<GrammarItem*, std::string_view>> references_;
  std::uint32_t errors_ = Index::kNone;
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
  const std::string_view source = LanguageGrammarByName(name);
  const std::uint64_t revision = LanguageRegistryRevision();
  std::lock_guard<std::mutex> lock(mutex);
  CacheEntry& slot = cache[Fold(name)];
  if (slot.grammar && (slot.revision == revision || slot.grammar->source == source)) {
    slot.revision = revision;
    return slot.grammar;
  }
  auto grammar = std::make_shared<CompiledGrammar>();
  grammar->source = AnsiString(source);
  const TfsXMLIndex elements(grammar->source);
  GrammarCompiler(*grammar, elements).Compile();
  slot.grammar = grammar;
  slot.revision = revision;
  return slot.grammar;
}

// The last main text walked without units, with its grammar and its tree.
struct WalkMemo {
  std::mutex mutex;
  std::shared_ptr<const CompiledGrammar> grammar;
  AnsiString text;
  std::unique_ptr<TfsXMLItem> tree;
};
WalkMemo& LastWalk() {
  static WalkMemo memo;
  return memo;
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

const TfsXMLItem* TfsILParser::GrammarTypes() const {
  return grammar_ ? grammar_->types.get() : nullptr;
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

  // The price runner compiles the same text again for every call: a main text the walk took
  // without units (nor a switch of language, which keeps settings of the first) gives the same
  // tree every time, so the last one is copied instead of walked.
  WalkMemo& memo = LastWalk();
  const bool memorable = unitName_.empty() && usesList_.empty() && start == 1;
  {
    std::lock_guard<std::mutex> lock(memo.mutex);
    if (memorable && memo.tree && memo.grammar == grammar_ && memo.text == text) {
      syntaxTree_->Root()->Assign(memo.tree.get());
      if (script_) {
        script_->CompileErrorPos.clear();
        script_->CompileErrorText.clear();
      }
      return true;
    }
  }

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
    if (memorable && usesList_.empty()) {
      auto tree = std::make_unique<TfsXMLItem>();
      tree->Assign(syntaxTree_->Root());
      std::lock_guard<std::mutex> lock(memo.mutex);
      memo.grammar = grammar_;
      memo.text = text;
      memo.tree = std::move(tree);
    }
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
  const AnsiString& text = *item->text;
  if (text.empty()) return true;
  if (token.size() != text.size()) return false;
  if (parser_.CaseSensitive()) return token == text;
  const unsigned char* lower = AnsiLowerTable();
  for (std::size_t i = 0; i < token.size(); ++i)
    if (lower[static_cast<unsigned char>(token[i])] != static_cast<unsigned char>(text[i]))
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
  output_.push_back(OutLine{OutLine::Leaf, parser_.Position(), -1, -1, item->add,
                            item->hasAddText ? item->addText : &Keep(token)});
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
    if (passSucceeded && !item->text->empty()) {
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
  errorText_ = *item->errorText;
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
      OutLine{OutLine::Open, pos, item->exprNode ? current : -1, -1, item->node, nullptr});
  output_.push_back(OutLine{OutLine::Close, 0, -1, -1, item->node, nullptr});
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
    types->Assign(grammar_->types.get());
  else
    types->Name = "types";
}
