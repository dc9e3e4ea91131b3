// The grammar walker: the four grammars' structure, one syntax-tree vocabulary across the
// languages, "uses" units, the "#language" switch and the walker's failure rules.
#include "CompileSupport.h"

#include "platform/rtl/Streams.h"
#include "script/fs_ibasic.h"
#include "script/fs_icpp.h"
#include "script/fs_ijs.h"
#include "script/fs_ipascal.h"
#include "script/fs_itools.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

using script_test::Compile;
using script_test::Result;

namespace {

// Lower-case names of the built-in item kinds. CheckItems lower-cases each child name before the
// lookup, and any child name not in this set must be the name of a top-level rule of the same
// grammar.
const std::set<std::string> kItemKinds = {
    "char", "keyword",  "ident",  "number",         "string", "frstring",     "eol",
    "eof",  "sequence", "switch", "optionalswitch", "loop",   "optionalloop", "optional"};

// Expected facts for one built-in grammar. AreCompleteAndConsistent compares each field with the
// XML returned by LanguageGrammarByName for that language.
struct GrammarFacts {
  const char* language;
  // Names are space-separated and start from the root's third child, so the parser and types
  // elements are not listed. ":node" appears only when the rule has a non-empty node property.
  const char* rules; // "name" or "name:node", in document order
  const char* keywords;
  // Entry n describes "err" + (n + 1). An empty string requires that entry to be missing, and the
  // non-empty entries must account for every child of the errors element.
  std::vector<std::string> messages; // err1, err2, ...; empty = entry absent
  // Every child of the parser element except keywords and errors, written as its name, "=", and
  // its text property, in element order.
  const char* settings;              // "name=value" pairs of the parser element, in order
};

// One row per built-in language. Pascal, C++ and JScript list twenty messages and Basic lists
// twenty-nine. C++ and JScript leave gaps (err15 and err16, plus err13 for JScript), which the
// test requires to be missing from the grammar.
const GrammarFacts kGrammars[] = {
    {"PascalScript",
     "empty program usesclause:uses block declsection constsection constantdecl:const varsection "
     "varlist:var typeident array:array arraydim:dim initvalue:init expression:expr "
     "simpleexpression term factor setconstructor:set setnode relop addop mulop designator:dsgn "
     "exprlist statement stmtlist simplestatement assignstmt:assignstmt callstmt:callstmt "
     "structstmt compoundstmt:compoundstmt conditionalstmt ifstmt:ifstmt casestmt:casestmt "
     "caseselector:caseselector loopstmt repeatstmt:repeatstmt whilestmt:whilestmt "
     "forstmt:forstmt trystmt:trystmt withstmt:with proceduredeclsection proceduredecl:procedure "
     "procedureheading functiondecl:function functionheading formalparameters:parameters "
     "formalparam",
     "and array begin break case const continue div do downto else end except exit finally for "
     "function goto if in is label mod not of or procedure program repeat shl shr then to try "
     "until uses var while with xor",
     {"Identifier expected",
      "Expression expected",
      "Statement expected",
      "':' expected",
      "';' expected",
      "'.' expected",
      "')' expected",
      "']' expected",
      "'=' expected",
      "'BEGIN' expected",
      "'END' expected",
      "'OF' expected",
      "'THEN' expected",
      "'UNTIL' expected",
      "'TO' or 'DOWNTO' expected",
      "'DO' expected",
      "'FINALLY' or 'EXCEPT' expected",
      "'[' expected",
      "'..' expected",
      "'>' expected"},
     "commentline1=// commentblock1={,} commentblock2=(*,*) stringquotes=' hexsequence=$"},
    {"C++Script",
     "empty program usesclause:uses declsection constsection constantdecl:const varstmt:var "
     "array:array arraydim:dim initvalue:init expression:expr simpleexpression term factor "
     "setconstructor:set setnode newoperator:new relop addop mulop designator:dsgn exprlist "
     "statement emptystmt:empty stmtlist simplestatement deletestmt:delete "
     "assignstmt:assignstmt callstmt:callstmt returnstmt:return structstmt "
     "compoundstmt:compoundstmt conditionalstmt ifstmt:ifstmt casestmt:casestmt "
     "caseselector:caseselector loopstmt repeatstmt:repeatstmt whilestmt:whilestmt "
     "forstmt:cppforstmt forcompoundstmt:compoundstmt forstmtitem trystmt:trystmt "
     "functiondecl:function functionheading formalparameters:parameters formalparam:var",
     "break case continue define default delete do else except finally for in is if new return "
     "switch try while",
     {"Identifier expected",
      "Expression expected",
      "Statement expected",
      "':' expected",
      "';' expected",
      "'.' expected",
      "')' expected",
      "']' expected",
      "'=' expected",
      "'{' expected",
      "'}' expected",
      "'(' expected",
      "'DEFINE' expected",
      "'WHILE' expected",
      "",
      "",
      "'FINALLY' or 'EXCEPT' expected",
      "'[' expected",
      "'..' expected",
      "'>' expected"},
     "commentline1=// commentblock1=/*,*/ commentblock2=/*,*/ stringquotes=\" hexsequence=0x "
     "casesensitive=1"},
    {"JScript",
     "empty program statements:compoundstmt block importstmt:uses varstmt vardecl:var "
     "array:array arraydim:dim initvalue:init expression:expr simpleexpression term factor "
     "setconstructor:set setnode newoperator:new relop addop mulop designator:dsgn exprlist "
     "statement breakstmt:break continuestmt:continue deletestmt:delete assignstmt:assignstmt "
     "callstmt:callstmt returnstmt:return ifstmt:ifstmt switchstmt:casestmt "
     "caseselector:caseselector dowhilestmt:repeatstmt whilestmt:whilestmt forstmt:cppforstmt "
     "forstmtitem trystmt:trystmt functionstmt:function functionheading "
     "formalparameters:parameters formalparam:var withstmt:with",
     "break case continue default delete do else except finally for function import in is if "
     "new return switch try var while with",
     {"Identifier expected",
      "Expression expected",
      "Statement expected",
      "':' expected",
      "';' expected",
      "'.' expected",
      "')' expected",
      "']' expected",
      "'=' expected",
      "'{' expected",
      "'}' expected",
      "'(' expected",
      "",
      "'WHILE' expected",
      "",
      "",
      "'FINALLY' or 'EXCEPT' expected",
      "'[' expected",
      "'..' expected",
      "'>' expected"},
     "commentline1=// commentblock1=/*,*/ commentblock2=/*,*/ stringquotes=\" hexsequence=0x "
     "declarevars=0"},
    {"BasicScript",
     "empty program statements:compoundstmt statementlist importstmt:uses dimstmt vardecl:var "
     "asclause array:array arraydim:dim initvalue:init expression:expr simpleexpression term "
     "factor setconstructor:set setnode newoperator:new relop addop mulop designator:dsgn "
     "exprlist statement breakstmt:break continuestmt:continue exitstmt:exit deletestmt:delete "
     "setstmt assignstmt:assignstmt callstmt:callstmt returnstmt:return ifstmt:ifstmt thenstmt "
     "elseifstmt:ifstmt elsestmt casestmt:casestmt caseselector:caseselector dostmt:repeatstmt "
     "whilestmt:whilestmt forstmt:vbforstmt trystmt:trystmt withstmt:with procstmt:procedure "
     "funcstmt:function formalparameters:parameters formalparam",
     "addressof and as byref byval case catch delete dim do else elseif end endif exit finally "
     "for function if imports is loop mod new next not or rem return select set step sub then "
     "to try wend while with xor",
     {"Identifier expected",
      "Expression expected",
      "End of line expected",
      "':' expected",
      "';' expected",
      "'.' expected",
      "')' expected",
      "']' expected",
      "'=' expected",
      "'TO' expected",
      "'END' expected",
      "'(' expected",
      "'THEN' expected",
      "'WHILE' expected",
      "'CASE' expected",
      "'SELECT' expected",
      "'FINALLY' or 'CATCH' expected",
      "'[' expected",
      "'..' expected",
      "'>' expected",
      "'WEND' expected",
      "'NEXT' expected",
      "'WITH' expected",
      "'TRY' expected",
      "'SUB' expected",
      "'FUNCTION' expected",
      "'ELSE' expected",
      "'IF' expected",
      "Statement expected"},
     "commentline1=' commentline2=rem commentblock1=/\\,/\\ commentblock2=/\\,/\\ "
     "stringquotes=\" hexsequence=0x declarevars=0 skipeol=0 skipchar=_"},
};

// Recursively checks every descendant of a rule. Unknown item names must resolve to a rule on the
// root, and every err property must name an errors entry whose text is non-empty. The where text
// grows one "/" name per level, so a failure message reads like "program/block/statement".
void CheckItems(const TfsXMLItem* item, const TfsXMLItem* root, const TfsXMLItem* errors,
                const std::string& where) {
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* child = item->Items(i);
    std::string name = AnsiLowerCase(child->Name);
    // The kind test uses the lower-cased name, but the rule lookup uses the name as written.
    if (!kItemKinds.count(name)) {
      EXPECT_GE(root->Find(child->Name), 0) << where << ": no rule " << child->Name;
    }
    std::string err = child->Prop("err");
    if (!err.empty()) {
      int entry = errors->Find(err);
      EXPECT_GE(entry, 0) << where << ": no message " << err;
      // Items is only read when Find succeeded, because Find reports a missing entry as a negative
      // index.
      if (entry >= 0) {
        EXPECT_NE(errors->Items(entry)->Prop("text"), "") << where << " " << err;
      }
    }
    CheckItems(child, root, errors, where + "/" + child->Name);
  }
}

TEST(Grammars, AreCompleteAndConsistent) {
  for (const GrammarFacts& g : kGrammars) {
    SCOPED_TRACE(g.language);
    TfsXMLDocument doc;
    // The grammar arrives as XML text and is parsed here. Everything below reads the parsed tree.
    doc.LoadFromString(LanguageGrammarByName(g.language));
    const TfsXMLItem* root = doc.Root();
    EXPECT_EQ(root->Name, "language");
    EXPECT_EQ(root->Prop("text"), g.language);
    // The layout is fixed: parser first, types second, then the rules. These are ASSERTs because
    // the Items(0) and Items(1) reads that follow depend on them.
    ASSERT_GE(root->Count(), 3);
    ASSERT_EQ(root->Items(0)->Name, "parser");
    ASSERT_EQ(root->Items(1)->Name, "types");
    const TfsXMLItem* parser = root->Items(0);

    std::string rules;
    // Starting at index 2 skips parser and types. For Pascal the first two pieces of the string
    // are "empty" and "program".
    for (int i = 2; i < root->Count(); ++i) {
      const TfsXMLItem* rule = root->Items(i);
      if (!rules.empty()) rules += ' ';
      rules += rule->Name;
      if (!rule->Prop("node").empty()) rules += ":" + rule->Prop("node");
    }
    EXPECT_EQ(rules, g.rules);
    // Without a program rule the walker reads nothing and reports success, as the TestEmpty case
    // below shows. A real grammar therefore must have one.
    EXPECT_GE(root->Find("program"), 0);

    std::string keywords, settings;
    // Keywords are compared in stored order. That order is not necessarily alphabetical: the C++
    // list contains "in is if".
    const TfsXMLItem* keywordList = parser->Items(parser->Find("keywords"));
    for (int i = 0; i < keywordList->Count(); ++i)
      keywords += (i ? " " : "") + keywordList->Items(i)->Name;
    EXPECT_EQ(keywords, g.keywords);
    for (int i = 0; i < parser->Count(); ++i) {
      const TfsXMLItem* s = parser->Items(i);
      if (s->Name == "keywords" || s->Name == "errors") continue;
      settings += (settings.empty() ? "" : " ") + s->Name + "=" + s->Prop("text");
    }
    EXPECT_EQ(settings, g.settings);

    const TfsXMLItem* errors = parser->Items(parser->Find("errors"));
    // For example, the C++ row has empty entries at indices 14 and 15, so err15 and err16 must
    // return -1. Its other eighteen entries must match their text exactly.
    for (std::size_t n = 0; n < g.messages.size(); ++n) {
      std::string entry = "err" + std::to_string(n + 1);
      int index = errors->Find(entry);
      if (g.messages[n].empty()) {
        EXPECT_EQ(index, -1) << entry;
      } else if (index < 0) {
        ADD_FAILURE() << "missing " << entry;
      } else {
        EXPECT_EQ(errors->Items(index)->Prop("text"), g.messages[n]) << entry;
      }
    }
    // This count stops a grammar from carrying extra errN entries beyond the table. C++ gives 20 −
    // 2 = 18, JScript gives 20 − 3 = 17, and Basic gives 29.
    EXPECT_EQ(errors->Count(),
              static_cast<int>(std::count_if(g.messages.begin(), g.messages.end(),
                                             [](const std::string& m) { return !m.empty(); })));
    // The reference check runs once per rule, from the rule element down.
    for (int i = 2; i < root->Count(); ++i)
      CheckItems(root->Items(i), root, errors, root->Items(i)->Name);
  }
}

TEST(Grammars, HaveTheirLanguageComponents) {
  // Each component is created with owner as its owner, which is why owner.ComponentCount() ends at
  // 4.
  TComponent owner(nullptr);
  const TObject* components[] = {new TfsPascal(&owner), new TfsCPP(&owner), new TfsJScript(&owner),
                                 new TfsBasic(&owner)};
  const char* names[] = {"TfsPascal", "TfsCPP", "TfsJScript", "TfsBasic"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(components[i]->ClassName(), names[i]);
    EXPECT_TRUE(components[i]->InheritsFrom(TComponent::StaticClass()));
  }
  EXPECT_EQ(owner.ComponentCount(), 4);
}

// The same small programs in every language give the same trees.
TEST(Grammars, ShareOneSyntaxTreeVocabulary) {
  // Each row holds one program written in all four languages, plus the one tree shape every
  // language must produce. Basic writes "\\" for integer division, "==" and "!=" become "=" and
  // "<>", "&&", "||" and "^" become and, or and xor, and parentheses stay in the tree as op:( and
  // op:) around a nested expr.
  struct Row {
    const char* pascal;
    const char* cpp;
    const char* js;
    const char* basic;
    const char* tree;
  } rows[] = {
      {"begin x := -a + b * 2 div 3 mod 4 end.", "{ x = -a + b * 2 div 3 % 4; }",
       "x = -a + b * 2 div 3 % 4;", "x = -a + b * 2 \\ 3 mod 4\r\n",
       "(compoundstmt (assignstmt (dsgn node:x) (expr op:unminus (dsgn node:a) op:+ (dsgn "
       "node:b) op:* number:2 op:div number:3 op:mod number:4)))"},
      {"begin x := not (a = b) and (c <> d) or (e >= f) xor (g <= h) end.",
       "{ x = !(a == b) && (c != d) || (e >= f) ^ (g <= h); }",
       "x = !(a == b) && (c != d) || (e >= f) ^ (g <= h)",
       "x = not (a = b) and (c <> d) or (e >= f) xor (g <= h)\r\n",
       "(compoundstmt (assignstmt (dsgn node:x) (expr op:not op:( (expr (dsgn node:a) op:= (dsgn "
       "node:b)) op:) op:and op:( (expr (dsgn node:c) op:<> (dsgn node:d)) op:) op:or op:( (expr "
       "(dsgn node:e) op:>= (dsgn node:f)) op:) op:xor op:( (expr (dsgn node:g) op:<= (dsgn "
       "node:h)) op:))))"},
      {"begin a.b(1, 'x')[2].c := d < e; f; g() end.", "{ a.b(1, \"x\")[2].c = d < e; f; g(); }",
       "a.b(1, \"x\")[2].c = d < e; f; g();", "a.b(1, \"x\")[2].c = d < e : f : g()\r\n",
       "(compoundstmt (assignstmt (dsgn node:a node:b (expr number:1) (expr string:'x') node:[ "
       "(expr number:2) node:c) (expr (dsgn node:d) op:< (dsgn node:e))) (callstmt (dsgn "
       "node:f)) (callstmt (dsgn node:g)))"},
      {"begin if a > 1 then b := $1F else b := 2 end.", "{ if (a > 1) b = 0x1F; else b = 2; }",
       "if (a > 1) b = 0x1F; else b = 2;", "if a > 1 then b = 0x1F else b = 2\r\n",
       "(compoundstmt (ifstmt (expr (dsgn node:a) op:> number:1) (thenstmt (assignstmt (dsgn "
       "node:b) (expr number:$1F))) (elsestmt (assignstmt (dsgn node:b) (expr number:2)))))"},
      {"begin while a < 10 do begin a := a + 1; break; continue end end.",
       "{ while (a < 10) { a = a + 1; break; continue; } }",
       "while (a < 10) { a = a + 1; break; continue }",
       "while a < 10\r\n  a = a + 1\r\n  break\r\n  continue\r\nwend\r\n",
       "(compoundstmt (whilestmt (expr (dsgn node:a) op:< number:10) (compoundstmt (assignstmt "
       "(dsgn node:a) (expr (dsgn node:a) op:+ number:1)) (break) (continue))))"},
      {"begin x := 'a'#13'b'; y := <Customer.Name> end.", "{ x = \"a\\rb\"; y = <Customer.Name>; }",
       "x = \"a\\rb\"; y = <Customer.Name>;", "x = \"a\\rb\"\r\ny = <Customer.Name>\r\n",
       "(compoundstmt (assignstmt (dsgn node:x) (expr string:'a\rb')) (assignstmt (dsgn node:y) "
       "(expr (dsgn node:Get (expr string:'Customer.Name')))))"},
  };
  // The languages are checked independently, so a failure names the exact source text that
  // diverged.
  for (const Row& row : rows) {
    EXPECT_EQ(Result("PascalScript", row.pascal), row.tree) << row.pascal;
    EXPECT_EQ(Result("C++Script", row.cpp), row.tree) << row.cpp;
    EXPECT_EQ(Result("JScript", row.js), row.tree) << row.js;
    EXPECT_EQ(Result("BasicScript", row.basic), row.tree) << row.basic;
  }
}

TEST(Walker, LanguageLineSwitchesTheGrammar) {
  // The first line "#language <name>" replaces the grammar chosen by the caller for the rest of
  // the text. The keyword matches in any case, and surrounding blanks around the name are ignored.
  EXPECT_EQ(Result("PascalScript", "#language C++Script\r\n{ x = 1; }"),
            "(compoundstmt (assignstmt (dsgn node:x) (expr number:1)))");
  EXPECT_EQ(Result("PascalScript", "#LANGUAGE   JScript  \r\nx = 1"),
            "(compoundstmt (assignstmt (dsgn node:x) (expr number:1)))");
  // Line numbers keep counting from the top of the text.
  EXPECT_EQ(Result("PascalScript", "#language BasicScript\r\nx = 1 y\r\n"),
            "!End of line expected@2:7");
  // An unknown language name is not an error result: Compile throws an Exception with this
  // message.
  try {
    Compile("PascalScript", "#language Klingon\r\nbegin end.");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Language 'Klingon' not found");
  }
  // "#" not followed by "language" is ordinary text (here a syntax error).
  EXPECT_EQ(Result("PascalScript", "#13 begin end."), "!'BEGIN' expected@1:1");
}

// A fixture that feeds unit sources from the units map. The handler checks that the sender is this
// script, records every requested name in order, and looks the name up in lower case, so 'A.PAS'
// finds the "a.pas" entry. Unknown names leave text as it was.
class Units : public ::testing::Test {
protected:
  void SetUp() override {
    script.OnGetUnit =
        TfsGetUnitEvent(this, [this](TfsScript* sender, const AnsiString& name, AnsiString& text) {
          EXPECT_EQ(sender, &script);
          asked.push_back(name);
          auto it = units.find(AnsiLowerCase(name));
          if (it != units.end()) text = it->second;
        });
  }
  // Requested names joined by single spaces in request order, so the tests can check both which
  // units were loaded and in what order.
  std::string Asked() const {
    std::string s;
    for (const auto& name : asked)
      s += (s.empty() ? "" : " ") + name;
    return s;
  }
  // The handler is attached to this script only. Tests pass &script to Result or Compile so that
  // the handler is used.
  TfsScript script{nullptr};
  std::map<std::string, std::string> units;
  std::vector<std::string> asked;
};

TEST_F(Units, AreCompiledIntoTheTreeLastNamedFirst) {
  units["a.pas"] = "var x: Integer; begin end.";
  units["b.pas"] = "const c = 1; begin y := c end.";
  TfsILParser parser(&script);
  parser.UseGrammar("PascalScript");
  // Units are handled before the program body. 'b.pas' is requested first because the list is
  // taken from its last name backwards.
  ASSERT_TRUE(parser.SourceToIL("uses 'a.pas', 'b.pas'; begin end."));
  const TfsXMLItem* root = parser.SyntaxTree().Root();
  // The two uses nodes come first, in the same order the units were requested, followed by the
  // main program's own children.
  ASSERT_EQ(root->Count(), 4);
  EXPECT_EQ(root->Items(0)->Name, "uses");
  EXPECT_EQ(root->Items(0)->Prop("unit"), "b.pas");
  EXPECT_EQ(root->Items(1)->Prop("unit"), "a.pas");
  // Each unit is wrapped in its own program node, with its own types element, inside the uses
  // node.
  EXPECT_EQ(script_test::Shape(root->Items(0)),
            "(uses (program (const ident:c (expr number:1)) (compoundstmt (assignstmt (dsgn "
            "node:y) (expr (dsgn node:c)))) (types)))");
  EXPECT_EQ(script_test::Shape(root->Items(1)),
            "(uses (program (var ident:x type:Integer) (compoundstmt) (types)))");
  EXPECT_EQ(Asked(), "b.pas a.pas");
}

TEST_F(Units, AreLoadedOncePerCompile) {
  units["a.pas"] = "uses 'b.pas'; begin end.";
  units["b.pas"] = "begin end.";
  // 'A.PAS' is requested first (last named first). The earlier 'a.pas' differs only in case and is
  // not requested again, while b.pas is requested only once, from inside a.pas. The tree therefore
  // holds one uses node, with b.pas nested inside.
  EXPECT_EQ(Result("PascalScript", "uses 'a.pas', 'A.PAS'; begin end.", &script),
            "(uses (program (uses (program (compoundstmt) (types))) (compoundstmt) (types))) "
            "(compoundstmt)");
  EXPECT_EQ(Asked(), "A.PAS b.pas");
  // A unit that uses the main program's other unit does not load it again.
  asked.clear();
  // a.pas is requested first and loads b.pas inside itself. The main program's own 'b.pas' is then
  // already loaded and produces no second request or node.
  EXPECT_EQ(Result("PascalScript", "uses 'b.pas', 'a.pas'; begin end.", &script),
            "(uses (program (uses (program (compoundstmt) (types))) (compoundstmt) (types))) "
            "(compoundstmt)");
  EXPECT_EQ(Asked(), "a.pas b.pas");
  // Names that look like references arrive unchanged.
  asked.clear();
  // The name in the handler matches the quoted text character for character, so entity-like
  // sequences are not decoded on the way.
  units["x&quot;y&#60;.pas"] = "begin end.";
  EXPECT_TRUE(Compile("PascalScript", "uses 'x&quot;y&#60;.pas'; begin end.", &script).ok);
  EXPECT_EQ(Asked(), "x&quot;y&#60;.pas");
}

TEST_F(Units, ReportTheInnermostFailingUnit) {
  units["a.pas"] = "uses 'b.pas';\r\nbegin end.";
  units["b.pas"] = "begin\r\n  x := \r\nend.";
  EXPECT_EQ(Result("PascalScript", "uses 'a.pas'; begin end.", &script),
            "!Expression expected@3:1@b.pas");
  units["b.pas"] = "";
  // b.pas is emptied and a.pas no longer uses it, so the failure now lies in a.pas itself: column
  // 14 is the stray y.
  units["a.pas"] = "begin x := 1 y end.";
  EXPECT_EQ(Result("PascalScript", "uses 'a.pas'; begin end.", &script),
            "!';' expected@1:14@a.pas");
  // A later compile without error clears the unit.
  EXPECT_TRUE(Compile("PascalScript", "begin end.", &script).ok);
  // CompileErrorUnit is reset by a compile that succeeds, so a stale unit name does not outlive
  // its error.
  EXPECT_EQ(script.CompileErrorUnit, "");
}

TEST_F(Units, SwitchLanguageOnTheirOwnFirstLine) {
  // The switch also applies inside a unit. This unit's program node therefore carries the C++
  // types list (int, long, void, bool, float), while the main program stays Pascal.
  units["c.txt"] = "#language C++Script\r\nint i; { i = 1; }";
  EXPECT_EQ(Result("PascalScript", "uses 'c.txt'; begin end.", &script),
            "(uses (program (var type:int ident:i) (compoundstmt (assignstmt (dsgn node:i) "
            "(expr number:1))) (types (int) (long) (void) (bool) (float)))) (compoundstmt)");
}

TEST(UnitFiles, AreReadFromDiskWhenNoHandlerIsAssigned) {
  const TestFolder folder;
  folder.Write("unit.pas", "const k = 7; begin end.");
  const std::string path = folder.Native() + "/unit.pas";
  // With no OnGetUnit handler the quoted name is used as a file path and read from disk.
  EXPECT_EQ(Result("PascalScript", std::string("uses '") + path + "'; begin end."),
            "(uses (program (const ident:k (expr number:7)) (compoundstmt) (types))) "
            "(compoundstmt)");
  std::filesystem::remove(path);
  // Once the file is gone, the compile throws rather than returning an error text.
  EXPECT_THROW(Compile("PascalScript", "uses '" + path + "'; begin end."), Exception);
}

TEST(Walker, FailuresOfTheGrammarItself) {
  // A minimal grammar prefix with an empty parser and types. Each test grammar appends its own
  // rules and closes the language element.
  const std::string header = "<?xml version=\"1.0\"?><language text=\"Test\"><parser/><types/>";
  // A walk that fails without any recorded error must not report success.
  AddLanguageGrammar("TestSilent",
                     header + "<program><keyword text=\"a\"/><keyword text=\"b\"/></program>"
                              "</language>");
  // An empty result means success with an empty tree, because the keyword items add no nodes.
  EXPECT_EQ(Result("TestSilent", "a b"), "");
  // With no err property on the failing item, the message falls back to "Syntax error". Column 4
  // is the c that stands where b was expected.
  EXPECT_EQ(Result("TestSilent", "a  c"), "!Syntax error@1:4");
  // A grammar replaced in the registry is used from then on (names without regard to case).
  AddLanguageGrammar("TESTSILENT", header + "<program><keyword text=\"c\"/></program></language>");
  EXPECT_EQ(Result("TestSilent", "c"), "");

  AddLanguageGrammar("TestBroken",
                     header + "<program><keyword text=\"a\"/><nosuchrule/></program></language>");
  // The walker reaches the undefined rule only after matching "a", and at that point it throws
  // instead of returning an error text.
  try {
    Compile("TestBroken", "a");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid language definition");
  }
  // The undefined rule is only a fault when the walker reaches it.
  EXPECT_EQ(Result("TestBroken", "x"), "!Syntax error@1:1");

  // Without a program rule nothing is read and the walk succeeds.
  AddLanguageGrammar("TestEmpty", header + "</language>");
  EXPECT_EQ(Result("TestEmpty", "anything"), "");
  // A language element with no parser or types children makes Compile throw.
  AddLanguageGrammar("TestBad", "<language/>");
  EXPECT_THROW(Compile("TestBad", "x"), Exception);
}

} // namespace
