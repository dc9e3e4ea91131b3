// JScript sources to syntax trees.
#include "CompileSupport.h"

#include <gtest/gtest.h>

using script_test::Result;

namespace {

// Returns the tree shape or the "!"-prefixed error text for a JScript source.
std::string Js(const std::string& source) {
  return Result("JScript", source);
}

TEST(JsGrammar, DeclarationsMixWithStatements) {
  // Declarations and statements share one compoundstmt in source order. A line end can stand in
  // for ";", "&" before a parameter becomes varparam:&, and a bare "return" produces an empty
  // return node.
  EXPECT_EQ(Js("var a, b[3] = 1;\r\n"
               "function f(x, &y) { return x + y; }\r\n"
               "function g() { return }\r\n"
               "a = f(1, b)\r\n"
               "var c"),
            "(compoundstmt (var ident:a) (var ident:b (array (dim (expr number:3))) (init (expr "
            "number:1))) "
            "(function name:f (parameters (var ident:x) (var varparam:& ident:y)) (compoundstmt "
            "(return (expr (dsgn node:x) op:+ (dsgn node:y))))) "
            "(function name:g (parameters) (compoundstmt (return))) "
            "(assignstmt (dsgn node:a) (expr (dsgn node:f (expr number:1) (expr (dsgn node:b))))) "
            "(var ident:c))");
}

TEST(JsGrammar, ImportsAreUnits) {
  TfsScript script(nullptr);
  // The handler has no owner object and returns "var u;" for every name, so any import name works
  // here.
  script.OnGetUnit = TfsGetUnitEvent(
      nullptr, [](TfsScript*, const AnsiString&, AnsiString& text) { text = "var u;"; });
  // The import becomes a uses node at its own place in the statement list, not hoisted ahead of
  // the other statements.
  EXPECT_EQ(Result("JScript", "import \"u.js\";\r\nu = 1;", &script),
            "(compoundstmt (uses (program (compoundstmt (var ident:u)) (types))) (assignstmt "
            "(dsgn node:u) (expr number:1)))");
}

TEST(JsGrammar, Statements) {
  // Upper-case IF and ELSE still parse because the JScript settings do not set casesensitive.
  // "c--" and "i++" become callstmt with a modificator, and "+=" or "*=" become assignstmt with
  // one. Empty for clauses become empty compoundstmt nodes. do...while becomes repeatstmt with an
  // inverse marker, and the default branch's statements follow the case selectors directly.
  EXPECT_EQ(Js("IF (a) { b() } ELSE c--;\r\n"
               "for (var i = 0; i < 3; i++) s += i;\r\n"
               "for (; i; ) { }\r\n"
               "do { x *= 2 } while (x < 100)\r\n"
               "while (x) x -= 1;\r\n"
               "switch (x) { case 1: a = 1; break; case 2: break; default: a = 0 }\r\n"
               "try { a() } finally { b() }\r\n"
               "try { a() } except { b() }\r\n"
               "with (obj) { Name = \"x\"; }\r\n"
               "delete obj; ;"),
            "(compoundstmt "
            "(ifstmt (expr (dsgn node:a)) (thenstmt (compoundstmt (callstmt (dsgn node:b)))) "
            "(elsestmt (callstmt (dsgn node:c) modificator:-))) "
            "(cppforstmt (var ident:i (init (expr number:0))) (expr (dsgn node:i) op:< number:3) "
            "(callstmt (dsgn node:i) modificator:+) (assignstmt (dsgn node:s) modificator:+ (expr "
            "(dsgn node:i)))) "
            "(cppforstmt (compoundstmt) (expr (dsgn node:i)) (compoundstmt) (compoundstmt)) "
            "(repeatstmt (compoundstmt (assignstmt (dsgn node:x) modificator:* (expr number:2))) "
            "(expr (dsgn node:x) op:< number:100) (inverse)) "
            "(whilestmt (expr (dsgn node:x)) (assignstmt (dsgn node:x) modificator:- (expr "
            "number:1))) "
            "(casestmt (expr (dsgn node:x)) (caseselector (set (expr number:1)) (assignstmt (dsgn "
            "node:a) (expr number:1))) (caseselector (set (expr number:2)) (empty)) (assignstmt "
            "(dsgn node:a) (expr number:0))) "
            "(trystmt (compoundstmt (callstmt (dsgn node:a))) (finallystmt (compoundstmt "
            "(callstmt (dsgn node:b))))) "
            "(trystmt (compoundstmt (callstmt (dsgn node:a))) (exceptstmt (compoundstmt "
            "(callstmt (dsgn node:b))))) "
            "(with (dsgn node:obj) (compoundstmt (assignstmt (dsgn node:Name) (expr "
            "string:'x')))) "
            "(delete (dsgn node:obj)))");
}

// Each column points at the first character that failed the rule. For example, in "if x) y();"
// column 4 is the x where '(' was expected.
TEST(JsGrammar, Errors) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"if x) y();", "'(' expected@1:4"},
      {"if (x) }", "Statement expected@1:8"},
      {"while (x", "')' expected@1:9"},
      {"do x++ (x);", "'WHILE' expected@1:8"},
      {"try { } x", "'FINALLY' or 'EXCEPT' expected@1:9"},
      {"function (a) { }", "Identifier expected@1:10"},
      {"function f a) { }", "'(' expected@1:12"},
      {"function f(a { }", "')' expected@1:14"},
      {"function f(a) x", "'{' expected@1:15"},
      {"{ x = 1", "'}' expected@1:8"},
      {"var ;", "Identifier expected@1:5"},
      {"x = ;", "Expression expected@1:5"},
      {"switch (x) { case 1 x }", "':' expected@1:21"},
  };
  // Result prefixes errors with "!", so the expected text is built the same way.
  for (const Case& c : cases)
    EXPECT_EQ(Js(c.source), std::string("!") + c.error) << c.source;
}

} // namespace
