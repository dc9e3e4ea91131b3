// PascalScript sources to syntax trees: the grammar's statements, expressions and declarations,
// its error messages with their positions, and the walker's backtracking and error rules.
#include "CompileSupport.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

using script_test::Compile;
using script_test::Result;

namespace {

// Result is called with the grammar name, so each case needs only the source; on failure the text
// is "!" followed by the message and "@line:column", otherwise the flattened tree.
std::string Pascal(const std::string& source) {
  return Result("PascalScript", source);
}

// Each case pairs a program with its expected tree: empty statements between semicolons leave no
// node, a doubled quote in a string becomes one quote, a keyword after a dot is an ordinary member
// name, and a dangling else joins the nearest if.
TEST(PascalGrammar, Statements) {
  struct Case {
    const char* source;
    const char* tree;
  } cases[] = {
      {"begin x := 1 end.", "(compoundstmt (assignstmt (dsgn node:x) (expr number:1)))"},
      {"BEGIN x:=1; ; Y := 'a''b' End.", "(compoundstmt (assignstmt (dsgn node:x) (expr number:1)) "
                                         "(assignstmt (dsgn node:Y) (expr string:'a'b')))"},
      {"begin a.begin; a[1, 2] := b(c, 'd').e end.",
       "(compoundstmt (callstmt (dsgn node:a node:begin)) "
       "(assignstmt (dsgn node:a node:[ (expr number:1) (expr number:2)) "
       "(expr (dsgn node:b (expr (dsgn node:c)) (expr string:'d') node:e))))"},
      {"begin if a then b else c; if a then if b then c else d end.",
       "(compoundstmt (ifstmt (expr (dsgn node:a)) (thenstmt (callstmt (dsgn node:b))) "
       "(elsestmt (callstmt (dsgn node:c)))) "
       "(ifstmt (expr (dsgn node:a)) (thenstmt (ifstmt (expr (dsgn node:b)) "
       "(thenstmt (callstmt (dsgn node:c))) (elsestmt (callstmt (dsgn node:d)))))))"},
      {"begin case x of 1: ; 2, 3..4: y := 1 end end.",
       "(compoundstmt (casestmt (expr (dsgn node:x)) (caseselector (set (expr number:1))) "
       "(caseselector (set (expr number:2) (expr number:3) range:. (expr number:4)) "
       "(assignstmt (dsgn node:y) (expr number:1)))))"},
      {"begin case x of 1: a := 1; 2: b := 2; else c := 3 end end.",
       "(compoundstmt (casestmt (expr (dsgn node:x)) "
       "(caseselector (set (expr number:1)) (assignstmt (dsgn node:a) (expr number:1))) "
       "(caseselector (set (expr number:2)) (assignstmt (dsgn node:b) (expr number:2))) "
       "(assignstmt (dsgn node:c) (expr number:3))))"},
      {"begin while a do b; repeat c; d until e; for i := 1 to 2 do f; "
       "for i := 2 downto 1 do end.",
       "(compoundstmt (whilestmt (expr (dsgn node:a)) (callstmt (dsgn node:b))) "
       "(repeatstmt (callstmt (dsgn node:c)) (callstmt (dsgn node:d)) (expr (dsgn node:e))) "
       "(forstmt ident:i (expr number:1) (expr number:2) (callstmt (dsgn node:f))) "
       "(forstmt ident:i (expr number:2) downto:downto (expr number:1)))"},
      {"begin try a finally b end; try c except d; e end end.",
       "(compoundstmt (trystmt (callstmt (dsgn node:a)) (finallystmt (callstmt (dsgn node:b)))) "
       "(trystmt (callstmt (dsgn node:c)) "
       "(exceptstmt (callstmt (dsgn node:d)) (callstmt (dsgn node:e)))))"},
      {"begin with a, b.c do d; break; continue; exit end.",
       "(compoundstmt (with (dsgn node:a) (dsgn node:b node:c) (callstmt (dsgn node:d))) "
       "(break) (continue) (exit))"},
      {"begin begin end end.", "(compoundstmt (compoundstmt))"},
      // Text after the program's final "end." is not looked at.
      {"begin end. garbage", "(compoundstmt)"},
  };
  // Streaming the source after a failed check names the case that broke.
  for (const Case& c : cases)
    EXPECT_EQ(Pascal(c.source), c.tree) << c.source;
}

// Cases hold only the expression, and the loop wraps it in an assignment to x. The tree is flat:
// operators appear as op: leaves in source order with no precedence nesting, and parentheses
// become op:( and op:) around an inner expr.
TEST(PascalGrammar, Expressions) {
  struct Case {
    const char* expression;
    const char* tree;
  } cases[] = {
      {"-a + b * (c - 1) div 2 <> 3",
       "(expr op:unminus (dsgn node:a) op:+ (dsgn node:b) op:* op:( (expr (dsgn node:c) op:- "
       "number:1) op:) op:div number:2 op:<> number:3)"},
      {"not a and b or c xor d mod e shl f shr g / h",
       "(expr op:not (dsgn node:a) op:and (dsgn node:b) op:or (dsgn node:c) op:xor (dsgn node:d) "
       "op:mod (dsgn node:e) op:shl (dsgn node:f) op:shr (dsgn node:g) op:/ (dsgn node:h))"},
      {"a>=b", "(expr (dsgn node:a) op:>= (dsgn node:b))"},
      {"a <= b", "(expr (dsgn node:a) op:<= (dsgn node:b))"},
      {"a < b", "(expr (dsgn node:a) op:< (dsgn node:b))"},
      {"a > b", "(expr (dsgn node:a) op:> (dsgn node:b))"},
      {"a = b", "(expr (dsgn node:a) op:= (dsgn node:b))"},
      {"a is TObject", "(expr (dsgn node:a) op:is (dsgn node:TObject))"},
      {"a in [1..3, 5]", "(expr (dsgn node:a) op:in (set (expr number:1) range:. (expr number:3) "
                         "(expr number:5)))"},
      {"<Customer.Name>", "(expr (dsgn node:Get (expr string:'Customer.Name')))"},
      {"@P", "(expr (dsgn addr:@ node:P))"},
      {"$1F + 1.5e3", "(expr number:$1F op:+ number:1.5e3)"},
      {"'x'#13#10'y'", "(expr string:'x\r\ny')"},
      // Texts that look like references survive the trip through the tree.
      {"'&#60;&quot;<\"&'", "(expr string:'&#60;&quot;<\"&')"},
  };
  for (const Case& c : cases) {
    // For example "a>=b" is compiled as "begin x := a>=b end." and must yield "(compoundstmt
    // (assignstmt (dsgn node:x) (expr (dsgn node:a) op:>= (dsgn node:b))))".
    std::string source = std::string("begin x := ") + c.expression + " end.";
    EXPECT_EQ(Pascal(source),
              std::string("(compoundstmt (assignstmt (dsgn node:x) ") + c.tree + "))")
        << c.expression;
  }
}

// Declarations come before the main compound statement in the tree, and the program heading leaves
// no node. The var parameters x, y are marked by an empty (varparams) node ahead of their group,
// while const z carries no mark of its own.
TEST(PascalGrammar, Declarations) {
  EXPECT_EQ(Pascal("program P; var a, b: Integer = 5; s: array[1..3, 4] of String; "
                   "const c = 2; d = 'x'; "
                   "procedure Q(var x, y: Integer; const z: String = 'a'; w: Variant); begin end; "
                   "function F: Integer; var l: Integer; begin Result := l end; "
                   "begin end."),
            "(var ident:a ident:b type:Integer (init (expr number:5))) "
            "(var ident:s (array (dim (expr number:1) (expr number:3)) (dim (expr number:4))) "
            "type:String) "
            "(const ident:c (expr number:2)) (const ident:d (expr string:'x')) "
            "(procedure name:Q (parameters (varparams) (var ident:x ident:y type:Integer) "
            "(var ident:z type:String (init (expr string:'a'))) (var ident:w type:Variant)) "
            "(compoundstmt)) "
            "(function name:F type:Integer (var ident:l type:Integer) "
            "(compoundstmt (assignstmt (dsgn node:Result) (expr (dsgn node:l))))) "
            "(compoundstmt)");
  // An open array shows as an (array) node with no dim children.
  EXPECT_EQ(Pascal("var a: array of Integer; begin end."),
            "(var ident:a (array) type:Integer) (compoundstmt)");
}

// Positions are 1-based line:column of the token where the expectation failed. In the first case
// "begin x := 1 y := 2 end.", y is the 14th character, giving 1:14. At end of input the column is
// one past the last character: "begin end" has 9 characters, so the position is 1:10. An empty
// source gives 1:1.
TEST(PascalGrammar, ErrorsAndTheirPositions) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"begin x := 1 y := 2 end.", "';' expected@1:14"},
      {"begin x : = 1 end.", "'=' expected@1:11"},
      {"var begin end.", "Identifier expected@1:5"},
      {"begin end", "'.' expected@1:10"},
      {"begin x := end.", "Expression expected@1:12"},
      {"begin if x y end.", "'THEN' expected@1:12"},
      {"", "'BEGIN' expected@1:1"},
      {"begin x := (1 end.", "')' expected@1:15"},
      {"begin x := a[1 end.", "']' expected@1:16"},
      {"begin try x end end.", "'FINALLY' or 'EXCEPT' expected@1:13"},
      {"begin for i := 1 do x end.", "'TO' or 'DOWNTO' expected@1:18"},
      {"begin for i = 1 to 2 do x end.", "':' expected@1:13"},
      {"begin repeat x end.", "'UNTIL' expected@1:16"},
      {"begin while x y end.", "'DO' expected@1:15"},
      {"begin case x 1: end end.", "'OF' expected@1:14"},
      {"begin case x of 1: y end.", "';' expected@1:25"},
      {"begin case x of 1: y; 2 end end.", "'END' expected@1:23"},
      {"begin x := <abc end.", "'>' expected@1:21"},
      {"begin x := 1", "';' expected@1:13"},
      {"uses 'a.txt' begin end.", "';' expected@1:14"},
      {"const c 1; begin end.", "'=' expected@1:9"},
      {"var a Integer; begin end.", "':' expected@1:7"},
      {"procedure P begin end; begin end.", "';' expected@1:13"},
      {"function F; begin end; begin end.", "':' expected@1:11"},
      {"begin\r\n  x := 1\r\n  y := 2\r\nend.", "';' expected@3:3"},
  };
  // A failed compile is expected as "!" followed by the message with its position.
  for (const Case& c : cases)
    EXPECT_EQ(Pascal(c.source), std::string("!") + c.error) << c.source;
}

TEST(PascalGrammar, ListsEndByTermMarksAndSkip) {
  // The error recorded when the third variable name is missing is discarded by its term mark.
  EXPECT_EQ(Pascal("var a: Integer; b: String; begin end."),
            "(var ident:a type:Integer) (var ident:b type:String) (compoundstmt)");
  // Constant lists end the same way, with no error left for the missing third name.
  EXPECT_EQ(Pascal("const a = 1; b = 2; begin end."),
            "(const ident:a (expr number:1)) (const ident:b (expr number:2)) (compoundstmt)");
}

// Compiles through the parser directly to inspect position properties on the tree's nodes and
// leaves.
TEST(PascalGrammar, PositionsOfNodesAndLeaves) {
  TfsScript script(nullptr);
  TfsILParser parser(&script);
  parser.UseGrammar("PascalScript");
  ASSERT_TRUE(parser.SourceToIL("begin\r\n  x := 1 + ab;\r\nend."));
  TfsXMLItem* program = parser.SyntaxTree().Root();
  EXPECT_EQ(program->Name, "program");
  // The program root has exactly two children: the compound statement and a "types" item after it.
  ASSERT_EQ(program->Count(), 2);
  EXPECT_EQ(program->Items(1)->Name, "types");
  TfsXMLItem* compound = program->Items(0);
  EXPECT_EQ(compound->Prop("pos"), "1:1");
  TfsXMLItem* assign = compound->Items(0);
  EXPECT_EQ(assign->Prop("pos"), "2:3");
  TfsXMLItem* expr = assign->Items(1);
  EXPECT_EQ(expr->Name, "expr");
  // A node's pos is the start of its first token. In "  x := 1 + ab;" the 1 is at column 8, and
  // pos1 is 2:14, the column just after "ab" at 12 to 13.
  EXPECT_EQ(expr->Prop("pos"), "2:8");
  EXPECT_EQ(expr->Prop("pos1"), "2:14");
  // A leaf's position is the one just after its token.
  EXPECT_EQ(expr->Items(0)->Prop("pos"), "2:9");
  // The x leaf sits at column 3, so its pos is 2:4.
  EXPECT_EQ(assign->Items(0)->Items(0)->Prop("pos"), "2:4");
  // A successful compile leaves both the error text and the error position empty.
  EXPECT_EQ(script.CompileErrorText, "");
  EXPECT_EQ(script.CompileErrorPos, "");

  // The tree is an ordinary document: written out and read back it stays the same.
  TfsXMLDocument copy;
  copy.LoadFromString(parser.SyntaxTree().SaveToString());
  EXPECT_EQ(copy.SaveToString(), parser.SyntaxTree().SaveToString());
}

TEST(PascalGrammar, CompilesTheDefaultPriceScript) {
  TMemoryStream file;
  file.LoadFromFile(RP_TEST_DIR "/fixtures/DefaultPriceScript.pas");
  std::string source(static_cast<const char*>(file.Memory()),
                     static_cast<std::size_t>(file.Size()));
  // The spot checks below depend on the fixture's exact bytes, such as the single byte \xFC, so a
  // different size stops the test first.
  ASSERT_EQ(source.size(), 1205u);
  script_test::Outcome o = Compile("PascalScript", source);
  ASSERT_TRUE(o.ok) << o.error;
  // Spot checks: the umlaut string, the character codes and the indexed property.
  EXPECT_NE(o.tree.find("string:'St\xFC"
                        "ck'"),
            std::string::npos);
  EXPECT_NE(o.tree.find("op:+ string:'\r\n' op:+ string:'MB='"), std::string::npos);
  EXPECT_NE(o.tree.find("(dsgn node:ls node:Values node:[ (expr string:'MB'))"), std::string::npos);
}

// 3000 nested parentheses must be rejected with a compile error rather than exhaust the stack.
TEST(PascalGrammar, DeepNestingIsACompileErrorNotACrash) {
  std::string source = "begin x := ";
  for (int i = 0; i < 3000; ++i)
    source += '(';
  source += "1";
  for (int i = 0; i < 3000; ++i)
    source += ')';
  source += " end.";
  script_test::Outcome o = Compile("PascalScript", source);
  EXPECT_FALSE(o.ok);
  // Only the message part before '@' is compared, since the position at which the limit is hit is
  // not fixed by the test.
  EXPECT_EQ(o.error.substr(0, o.error.find('@')), "Program too complex");
}

} // namespace
