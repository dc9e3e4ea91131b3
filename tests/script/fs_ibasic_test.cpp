// BasicScript sources to syntax trees.
#include "CompileSupport.h"

#include <gtest/gtest.h>

using script_test::Result;

namespace {

// Returns the parsed tree as text. A failed parse returns "!" followed by the message and the
// "@line:col" position, as the Errors cases expect.
std::string Basic(const std::string& source) {
  return Result("BasicScript", source);
}

TEST(BasicGrammar, DeclarationsAndProcedures) {
  // Keywords are matched without regard to case ("Sub"/"End Sub" beside "function"/"end
  // function"). ByRef puts a (varparams) marker before its parameter. ByVal leaves a plain var. A
  // default value becomes an (init) node, just as a dim initializer does.
  EXPECT_EQ(Basic("dim a as Integer = 1, b[10], c\r\n"
                  "Sub P(ByRef x, byval y as String, z = 2)\r\n"
                  "  x = y\r\n"
                  "End Sub\r\n"
                  "function F(a) as Integer\r\n"
                  "  return a * 2\r\n"
                  "end function\r\n"),
            "(compoundstmt "
            "(var ident:a type:Integer (init (expr number:1))) (var ident:b (array (dim (expr "
            "number:10)))) (var ident:c) "
            "(procedure name:P (parameters (varparams) (var ident:x) (var ident:y type:String) "
            "(var ident:z (init (expr number:2)))) (assignstmt (dsgn node:x) (expr (dsgn "
            "node:y)))) "
            "(function name:F (parameters (var ident:a)) type:Integer (return (expr (dsgn node:a) "
            "op:* number:2))))");
  TfsScript script(nullptr);
  // The handler ignores the requested unit name and returns the same one-line source for every
  // import.
  script.OnGetUnit = TfsGetUnitEvent(
      nullptr, [](TfsScript*, const AnsiString&, AnsiString& text) { text = "dim u\r\n"; });
  // The imported text is parsed as a complete program of its own and nested inside the (uses ...)
  // node of the importing script.
  EXPECT_EQ(Result("BasicScript", "imports \"u.vbs\"\r\n", &script),
            "(compoundstmt (uses (program (compoundstmt (var ident:u)) (types (decimal)))))");
}

TEST(BasicGrammar, Statements) {
  // All four forms give the same ifstmt node. An elseif becomes a nested ifstmt inside the outer
  // elsestmt. The one-word "EndIf" closes a block if just as "end if" does.
  EXPECT_EQ(Basic("if a then b = 1\r\n"
                  "if a then b = 1 else b = 2\r\n"
                  "if a then\r\n"
                  "  b = 1\r\n"
                  "elseif c then\r\n"
                  "  b = 2\r\n"
                  "else\r\n"
                  "  b = 3\r\n"
                  "end if\r\n"
                  "If a Then\r\n"
                  "  b = 1\r\n"
                  "EndIf\r\n"),
            "(compoundstmt "
            "(ifstmt (expr (dsgn node:a)) (thenstmt (assignstmt (dsgn node:b) (expr number:1)))) "
            "(ifstmt (expr (dsgn node:a)) (thenstmt (assignstmt (dsgn node:b) (expr number:1))) "
            "(elsestmt (assignstmt (dsgn node:b) (expr number:2)))) "
            "(ifstmt (expr (dsgn node:a)) (thenstmt (assignstmt (dsgn node:b) (expr number:1))) "
            "(elsestmt (ifstmt (expr (dsgn node:c)) (thenstmt (assignstmt (dsgn node:b) (expr "
            "number:2))) (elsestmt (assignstmt (dsgn node:b) (expr number:3)))))) "
            "(ifstmt (expr (dsgn node:a)) (thenstmt (assignstmt (dsgn node:b) (expr number:1)))))");

  // The values listed after one case become a (set ...). "case else" yields a bare compoundstmt
  // with no selector as the last child. A colon lets a case body start on the same line.
  EXPECT_EQ(Basic("select case x\r\n"
                  "case 1: y = 1\r\n"
                  "case 2, 3\r\n"
                  "  y = 2\r\n"
                  "case else\r\n"
                  "  y = 0\r\n"
                  "end select\r\n"),
            "(compoundstmt (casestmt (expr (dsgn node:x)) "
            "(caseselector (set (expr number:1)) (compoundstmt (assignstmt (dsgn node:y) (expr "
            "number:1)))) "
            "(caseselector (set (expr number:2) (expr number:3)) (compoundstmt (assignstmt (dsgn "
            "node:y) (expr number:2)))) "
            "(compoundstmt (assignstmt (dsgn node:y) (expr number:0)))))");

  // Both do-loops map to repeatstmt. "loop while" adds (inverse) to mark a condition opposite to
  // "until". "wend" and "end while" both close a while. "step -1" is kept as a unary-minus
  // expression, and "next" is accepted with or without the loop variable.
  EXPECT_EQ(Basic("do\r\n  x = x + 1\r\nloop until x > 5\r\n"
                  "do\r\n  x = x - 1\r\nloop while x > 0\r\n"
                  "while x < 3\r\n  x = x + 1\r\nwend\r\n"
                  "while x < 3 : end while\r\n"
                  "for i = 1 to 10 step 2\r\n  s = s & i\r\nnext i\r\n"
                  "for i = 3 to 1 step -1 : next\r\n"),
            "(compoundstmt "
            "(repeatstmt (assignstmt (dsgn node:x) (expr (dsgn node:x) op:+ number:1)) (expr "
            "(dsgn node:x) op:> number:5)) "
            "(repeatstmt (assignstmt (dsgn node:x) (expr (dsgn node:x) op:- number:1)) (expr "
            "(dsgn node:x) op:> number:0) (inverse)) "
            "(whilestmt (expr (dsgn node:x) op:< number:3) (compoundstmt (assignstmt (dsgn node:x) "
            "(expr (dsgn node:x) op:+ number:1)))) "
            "(whilestmt (expr (dsgn node:x) op:< number:3) (compoundstmt)) "
            "(vbforstmt ident:i (expr number:1) (expr number:10) (expr number:2) (compoundstmt "
            "(assignstmt (dsgn node:s) (expr (dsgn node:s) op:strcat (dsgn node:i))))) "
            "(vbforstmt ident:i (expr number:3) (expr number:1) (expr op:unminus number:1) "
            "(compoundstmt)))");

  // Several keywords vanish or are renamed in the tree. "catch" maps to exceptstmt, "exit for" to
  // break, and both "exit sub" and bare "exit" to exit. "set" is dropped. "&" becomes strcat and
  // "\" becomes div. "n += 1" becomes an assignment with modificator:+, while "n++" becomes a
  // callstmt carrying the same modificator.
  EXPECT_EQ(Basic("try\r\n  a()\r\ncatch\r\n  b\r\nend try\r\n"
                  "try\r\n  a\r\nfinally\r\n  b\r\nend try\r\n"
                  "with obj\r\n  Name = \"x\"\r\nend with\r\n"
                  "exit for : exit sub : exit : continue\r\n"
                  "set o = new TStringList\r\n"
                  "delete o\r\n"
                  "p = addressof Q\r\n"
                  "x = a & \"b\" : y = 7 \\ 2\r\n"
                  "n += 1 : n++\r\n"),
            "(compoundstmt "
            "(trystmt (callstmt (dsgn node:a)) (exceptstmt (compoundstmt (callstmt (dsgn "
            "node:b))))) "
            "(trystmt (callstmt (dsgn node:a)) (finallystmt (compoundstmt (callstmt (dsgn "
            "node:b))))) "
            "(with (dsgn node:obj) (compoundstmt (assignstmt (dsgn node:Name) (expr string:'x')))) "
            "(break) (exit) (exit) (continue) "
            "(assignstmt (dsgn node:o) (expr (new (dsgn node:TStringList)))) "
            "(delete (dsgn node:o)) "
            "(assignstmt (dsgn node:p) (expr (dsgn addr:addressof node:Q))) "
            "(assignstmt (dsgn node:x) (expr (dsgn node:a) op:strcat string:'b')) "
            "(assignstmt (dsgn node:y) (expr number:7 op:div number:2)) "
            "(assignstmt (dsgn node:n) modificator:+ (expr number:1)) "
            "(callstmt (dsgn node:n) modificator:+))");
}

// A trailing "_" joins the next line. Text between "/\" markers is skipped. A blank line adds no
// statement, and the last line needs no line end.
TEST(BasicGrammar, CommentsContinuationsAndLineEnds) {
  // A comment after a statement keeps that line's end; "rem" is a comment only as a word.
  EXPECT_EQ(Basic("x = 1 ' comment\r\n"
                  "rem whole line\r\n"
                  "remainder = 2 rem trailing\r\n"
                  "y = _\r\n"
                  "  3 /\\ block /\\\r\n"
                  "\r\n"
                  "z = 4"),
            "(compoundstmt (assignstmt (dsgn node:x) (expr number:1)) (assignstmt (dsgn "
            "node:remainder) (expr number:2)) (assignstmt (dsgn node:y) (expr number:3)) "
            "(assignstmt (dsgn node:z) (expr number:4)))");
}

// Positions are 1-based line:column. For example, "x = 1 y = 2" fails at column 7, the "y" where a
// line end was due. A block left unclosed at end of input is reported at the start of the line
// after the last line end, as with the 3:1 cases.
TEST(BasicGrammar, Errors) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"x = 1 y = 2", "End of line expected@1:7"},
      {"if a b = 1", "'THEN' expected@1:6"},
      {"if a then\r\n b = 1\r\n", "'END' expected@3:1"},
      {"if a then\r\nb = 1\r\nend x\r\n", "'IF' expected@3:5"},
      {"for i = 1 2", "'TO' expected@1:11"},
      {"for i 1 to 2", "'=' expected@1:7"},
      {"for i = 1 to 2\r\nx = 1\r\n", "'NEXT' expected@3:1"},
      {"while x\r\ny = 1\r\n", "'WEND' expected@3:1"},
      {"select x", "'CASE' expected@1:8"},
      {"select case x\r\nend x", "'SELECT' expected@2:5"},
      {"try\r\nx\r\nend try", "'FINALLY' or 'CATCH' expected@3:1"},
      {"try\r\nx\r\ncatch\r\nend x", "'TRY' expected@4:5"},
      {"with o\r\nend x", "'WITH' expected@2:5"},
      {"sub P\r\nend x", "'SUB' expected@2:5"},
      {"function F\r\nend x", "'FUNCTION' expected@2:5"},
      {"dim a as", "Identifier expected@1:9"},
      {"do\r\nx = 1\r\nloop x", "'WHILE' expected@3:6"},
      {"x = (1", "')' expected@1:7"},
      {"set x", "'=' expected@1:5"},
  };
  // Each failing source must produce exactly "!" plus the expected message and position, not just
  // any error.
  for (const Case& c : cases)
    EXPECT_EQ(Basic(c.source), std::string("!") + c.error) << c.source;
}

} // namespace
