// C++Script sources to syntax trees.
#include "CompileSupport.h"

#include <gtest/gtest.h>

using script_test::Result;

namespace {

// Returns the tree text of source parsed with the C++Script grammar; as the error cases show, a
// failed parse comes back as "!" followed by "message@line:col".
std::string Cpp(const std::string& source) {
  return Result("C++Script", source);
}

// Checks how top-level declarations map to tree nodes: a #define becomes a const, each array
// dimension gets its own dim node, a default or initial value becomes an init node, and the
// closing block becomes the program's compoundstmt.
TEST(CppGrammar, Declarations) {
  EXPECT_EQ(Cpp("#define MAX 10\r\n"
                "int i, b[3][2] = 1, c;\r\n"
                "TStringList sl = new TStringList(1);\r\n"
                "void P(int a, string &s, int d = 2) { return; }\r\n"
                "int F() { int l; l = 1; return l * 2; }\r\n"
                "{ }"),
            "(const ident:MAX (expr number:10)) "
            "(var type:int ident:i ident:b (array (dim (expr number:3)) (dim (expr number:2))) "
            "(init (expr number:1)) ident:c) "
            "(var type:TStringList ident:sl (init (expr (new (dsgn node:TStringList (expr "
            "number:1)))))) "
            "(function type:void name:P (parameters (var type:int ident:a) (var type:string "
            "varparam:& ident:s) (var type:int ident:d (init (expr number:2)))) "
            "(compoundstmt (return))) "
            "(function type:int name:F (parameters) (compoundstmt (var type:int ident:l) "
            "(assignstmt (dsgn node:l) (expr number:1)) (return (expr (dsgn node:l) op:* "
            "number:2)))) "
            "(compoundstmt)");
}

// Each name listed after #include is fetched through OnGetUnit and parsed into its own uses node
// holding a whole program, with the types list (int, long, void, bool, float) appended to it.
TEST(CppGrammar, IncludesAreUnits) {
  TfsScript script(nullptr);
  std::string asked;
  // The handler records every requested name and answers with a one-variable unit named after the
  // first letter of the name, so "a.cpp" yields "int a; { }".
  script.OnGetUnit =
      TfsGetUnitEvent(nullptr, [&](TfsScript*, const AnsiString& name, AnsiString& text) {
        asked += name + " ";
        text = "int " + name.substr(0, 1) + "; { }";
      });
  // The units are fetched and emitted in the reverse of their listed order: b.cpp first, then
  // a.cpp, as the recorded names confirm.
  EXPECT_EQ(Result("C++Script", "#include \"a.cpp\", \"b.cpp\"\r\n{ }", &script),
            "(uses (program (var type:int ident:b) (compoundstmt) (types (int) (long) (void) "
            "(bool) (float)))) (uses (program (var type:int ident:a) (compoundstmt) (types (int) "
            "(long) (void) "
            "(bool) (float)))) (compoundstmt)");
  EXPECT_EQ(asked, "b.cpp a.cpp ");
}

// Checks how C-style statements are rewritten into the shared node set: ++ and -- become a
// callstmt with a modificator, and a for loop becomes a cppforstmt whose init and step parts are
// compound statements. A do-while becomes a repeatstmt flagged inverse. A switch becomes a
// casestmt: its break statements vanish, an empty case gives (empty), and the default statement
// follows the selectors directly.
TEST(CppGrammar, Statements) {
  EXPECT_EQ(Cpp("{\r\n"
                "  x += 1; x -= 2; x *= 3; x /= 4; x++; y--;\r\n"
                "  if (a) b(); else { c(); }\r\n"
                "  for (i = 0, j = 1; i < 10; i++) k = k + i;\r\n"
                "  for (; i < 2; ) ;\r\n"
                "  do x++; while (x < 5);\r\n"
                "  while (x) { break; continue; }\r\n"
                "  switch (x) { case 1: a = 1; break; case 2, 3: { b = 2; } case 4: break;\r\n"
                "               default: c = 3; break; }\r\n"
                "  try { a(); } except { b(); }\r\n"
                "  try { a(); } finally { b(); }\r\n"
                "  delete obj; x = &P;\r\n"
                "  ;\r\n"
                "}"),
            "(compoundstmt "
            "(assignstmt (dsgn node:x) modificator:+ (expr number:1)) "
            "(assignstmt (dsgn node:x) modificator:- (expr number:2)) "
            "(assignstmt (dsgn node:x) modificator:* (expr number:3)) "
            "(assignstmt (dsgn node:x) modificator:/ (expr number:4)) "
            "(callstmt (dsgn node:x) modificator:+) (callstmt (dsgn node:y) modificator:-) "
            "(ifstmt (expr (dsgn node:a)) (thenstmt (callstmt (dsgn node:b))) "
            "(elsestmt (compoundstmt (callstmt (dsgn node:c))))) "
            "(cppforstmt (compoundstmt (assignstmt (dsgn node:i) (expr number:0)) "
            "(assignstmt (dsgn node:j) (expr number:1))) (expr (dsgn node:i) op:< number:10) "
            "(compoundstmt (callstmt (dsgn node:i) modificator:+)) "
            "(assignstmt (dsgn node:k) (expr (dsgn node:k) op:+ (dsgn node:i)))) "
            "(cppforstmt (compoundstmt) (expr (dsgn node:i) op:< number:2) (compoundstmt) "
            "(empty)) "
            "(repeatstmt (callstmt (dsgn node:x) modificator:+) (expr (dsgn node:x) op:< "
            "number:5) (inverse)) "
            "(whilestmt (expr (dsgn node:x)) (compoundstmt (break) (continue))) "
            "(casestmt (expr (dsgn node:x)) "
            "(caseselector (set (expr number:1)) (assignstmt (dsgn node:a) (expr number:1))) "
            "(caseselector (set (expr number:2) (expr number:3)) (compoundstmt (assignstmt (dsgn "
            "node:b) (expr number:2)))) "
            "(caseselector (set (expr number:4)) (empty)) "
            "(assignstmt (dsgn node:c) (expr number:3))) "
            "(trystmt (compoundstmt (callstmt (dsgn node:a))) (exceptstmt (compoundstmt (callstmt "
            "(dsgn node:b))))) "
            "(trystmt (compoundstmt (callstmt (dsgn node:a))) (finallystmt (compoundstmt "
            "(callstmt (dsgn node:b))))) "
            "(delete (dsgn node:obj)) (assignstmt (dsgn node:x) (expr (dsgn addr:& node:P))) "
            "(empty))");
  // The shift and remainder operators come out as shl, shr and mod; a backslash-escaped quote
  // stays inside the string, and both comment kinds are dropped.
  EXPECT_EQ(Cpp("{ x = a << 2 >> 1 % 3; /* block */ y = \"a\\\"b\"; // line\r\n}"),
            "(compoundstmt (assignstmt (dsgn node:x) (expr (dsgn node:a) op:shl number:2 op:shr "
            "number:1 op:mod number:3)) (assignstmt (dsgn node:y) (expr string:'a\"b')))");
}

// Each source must fail with the given message at the given line:col, with columns counting from
// 1; the column may lie just past the text, as with "int i" at 1:6.
TEST(CppGrammar, Errors) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      // Keywords are lower case only: "IF (x)" is a call of a function named IF.
      {"{ IF (x) y(); }", "';' expected@1:10"},
      {"{ If (x) y(); }", "';' expected@1:10"},
      {"{ x = 1 y = 2; }", "';' expected@1:9"},
      {"int i", "';' expected@1:6"},
      {"int i;", "'{' expected@1:7"},
      {"#foo\r\n{ }", "'DEFINE' expected@1:2"},
      {"{ if x) y(); }", "'(' expected@1:6"},
      {"{ if (x y(); }", "')' expected@1:9"},
      {"{ if (x) }", "Statement expected@1:10"},
      {"{ do x++; (x); }", "'WHILE' expected@1:11"},
      {"{ try { } }", "'FINALLY' or 'EXCEPT' expected@1:11"},
      {"{ switch (x) { case 1 x; } }", "':' expected@1:23"},
      {"{ x = ; }", "Expression expected@1:7"},
      {"{ x = 1; ", "'}' expected@1:10"},
      {"void f(int) { }", "Identifier expected@1:11"},
      {"void f(int a { }", "')' expected@1:14"},
      {"{ x = a[1; }", "']' expected@1:10"},
  };
  // The source is streamed with each failure so the failing case can be told apart.
  for (const Case& c : cases)
    EXPECT_EQ(Cpp(c.source), std::string("!") + c.error) << c.source;
}

} // namespace
