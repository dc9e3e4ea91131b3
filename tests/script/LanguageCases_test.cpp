// Cases that the four syntaxes share: each program reports through Check, and the test compares
// what it reported (values joined by ",") or the error it stopped with.
#include "ScriptRunSupport.h"

#include <gtest/gtest.h>

using script_test::RunScriptIn;

namespace {

struct Case {
  const char* language;
  const char* source;
  const char* expected; // the checked values joined by ",", or the error
};

std::string Outcome(const Case& c) {
  script_test::ScriptOutcome outcome = RunScriptIn(c.language, c.source);
  if (!outcome.error.empty()) return outcome.error;
  std::string joined;
  for (std::size_t i = 0; i < outcome.values.size(); ++i) {
    if (i > 0) joined += ",";
    joined += AnsiToUtf8(VarToStr(outcome.values[i]));
  }
  return joined;
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(Outcome(c), c.expected) << c.language << ": " << c.source;
}

TEST(LanguageCases, ArraysOfStringsAndCharsHoldOneValuePerElement) {
  RunCases({
      {"PascalScript",
       "var a: array[1..2] of String; begin a[1] := 'x'; a[2] := 'yz'; Check(a[1]); Check(a[2]); "
       "end.",
       "x,yz"},
      {"PascalScript",
       "var a: array[2] of String; begin a[0] := 'x'; Check(a[0]); Check(a[1]); end.", "x,"},
      {"PascalScript",
       "procedure P; var a: array[1..2] of Char; begin a[2] := 'c'; Check(a[2]); end; begin P; "
       "end.",
       "c"},
      {"C++Script", "{ string a[2]; a[1] = \"x\"; Check(a[1]); }", "x"},
      {"BasicScript", "dim a[2] as String\r\na[1] = \"x\"\r\nCheck(a[1])\r\n", "x"},
      // A value of another kind becomes text as it does in a String variable, whichever path
      // the store takes (one index, several, an index from a call).
      {"PascalScript",
       "var v: Variant; s: String; a: array[1..2] of String; d: array of String; "
       "m: array[1..2, 1..2] of String; c: array[1..2] of Char;\r\n"
       "function One: Integer; begin Result := 1; end;\r\n"
       "begin v := 5; s := v; Check(s + 'x'); a[1] := v; Check(a[1] + 'x'); SetLength(d, 2); "
       "d[1] := v; Check(d[1] + 'x'); m[2, 1] := v; Check(m[2, 1] + 'x'); v := 7; a[One] := v; "
       "Check(a[1] + 'x'); c[1] := v; Check(c[1] + 'x'); v := 'y'; a[2] := v; Check(a[2]); end.",
       "5x,5x,5x,5x,7x,7x,y"},
      // A plain string variable still gives its characters.
      {"PascalScript", "var s: String; begin s := 'abc'; s[2] := 'X'; Check(s); Check(s[3]); end.",
       "aXc,c"},
  });
}

// Integer arithmetic into a variable and array element stores take short paths; at their edges
// they must give what the general operators give.
TEST(LanguageCases, IntegerStepsAndElementStoresKeepTheGeneralRulesAtTheirEdges) {
  RunCases({
      // A result past the 32-bit range becomes a float, as the platform's operators make it.
      {"PascalScript",
       "var i, k: Integer; begin i := 2147483647; k := 1; i := i + k; Check(i); "
       "i := -2147483647; k := 2; i := i - k; Check(i); i := 65536; i := i * i; Check(i); "
       "i := 5; i := i + (k * 3); Check(i); end.",
       "2147483648,-2147483649,4294967296,11"},
      {"C++Script",
       "{ int i = 2147483647; int k = 1; i += k; Check(i); int j = 3; j -= k * 5; "
       "Check(j); }",
       "2147483648,-2"},
      // The value is read before the index, which may change it.
      {"PascalScript",
       "var k: Integer; a: array[1..3] of Integer;\r\n"
       "function Bump: Integer; begin k := k + 100; Result := 2; end;\r\n"
       "begin k := 7; a[Bump] := k; Check(a[2]); Check(k); end.",
       "7,107"},
      // A value of another type is converted to the element type; a copy of the array keeps its
      // elements.
      {"PascalScript",
       "var v: Variant; a: array[1..3] of Integer; begin v := '12'; a[1] := v; Check(a[1] + a[1]); "
       "v := a; a[3] := 9; Check(VarToStr(v[3])); Check(a[3]); end.",
       "24,,9"},
      {"PascalScript",
       "var a: array[1..3] of Integer; begin try a[4] := 1; except Check('write'); end; "
       "try Check(a[0]); except Check('read'); end; end.",
       "write,read"},
  });
}

// Float steps, "not" and one-index elements take short paths; recursion saves and restores the
// caller's locals. At their edges they must give what the general paths give.
TEST(LanguageCases, ShortPathsOfFloatsNotElementsAndRecursionKeepTheGeneralRules) {
  RunCases({
      // Mixed numbers compute in floating point; an overflow or a zero divisor leaves through
      // the general operator's error with the target unchanged.
      {"PascalScript",
       "var x, y: Double; i, j: Integer; s: String;\r\n"
       "begin x := 1.5; i := 3; x := x + i; Check(Trunc(x * 10)); x := 2.0; i := 4; x := x / i; "
       "Check(Trunc(x * 10)); x := 1.0; x := x - i * 0.25; Check(Trunc(x * 10)); x := 1e308; "
       "y := 1e308; s := ''; try x := x * y; except s := s + 'm'; end; "
       "try x := x + y * 2.0; except s := s + 'p'; end; j := 0; "
       "try x := x / j; except s := s + 'd'; end; Check(s); Check(Trunc(x / 1e307)); end.",
       "45,5,0,mpd,10"},
      {"C++Script",
       "double x; int i;\r\n{ x = 1.5; i = 3; x += i; x *= 2; Check(Trunc(x)); x /= i * 2; "
       "Check(Trunc(x * 10)); }",
       "9,15"},
      // not of a Boolean is its negation, not of an integer its complement, also as a condition.
      {"PascalScript",
       "var b: Boolean; i: Integer; a: array[0..1] of Boolean;\r\n"
       "begin b := False; if not b then Check('nb'); i := 5; Check(not i); "
       "if not i then Check('ni'); i := -1; if not i then Check('no') else Check('zero'); "
       "a[0] := False; a[1] := True; if not a[0] then Check('n0'); if not a[1] then Check('n1'); "
       "Check(not a[1]); end.",
       "nb,-6,ni,zero,n0,False"},
      {"BasicScript", "dim b\r\nb = false\r\nif not b then Check(\"nb\")\r\nCheck(not 5)\r\n",
       "nb,-6"},
      // An element with one index: bounds other than zero, an index out of range, a value of
      // another kind converted on the way in.
      {"PascalScript",
       "var a: array[-2..2] of Integer; i: Integer; s: String;\r\n"
       "begin for i := -2 to 2 do a[i] := i * 10; Check(a[-2] + a[2]); i := 3; s := ''; "
       "try a[i] := 1; except s := s + 'w'; end; try i := a[i]; except s := s + 'r'; end; "
       "Check(s); end.",
       "0,wr"},
      {"JScript",
       "var a = [1, 2, 3]; var i = 1; a[i] = a[i] + 40; Check(a[1]); Check(a[0] + a[2]);", "42,4"},
      // Recursion: each level keeps its own locals and parameters across the calls it makes,
      // also when a deeper level ends by Exit, Break or an exception that a level catches.
      {"PascalScript",
       "function Sum(n: Integer): Integer; var k, i: Integer;\r\n"
       "begin Result := 0; if n = 0 then Exit; k := n * 10; for i := 1 to 5 do begin "
       "if i > 2 then Break; Result := Result + 1; end; Result := Result + Sum(n - 1) + k; "
       "end;\r\n"
       "function Fail(n: Integer): Integer; var mine: Integer;\r\n"
       "begin mine := n; if n = 0 then mine := 1 div n; "
       "try Result := Fail(n - 1); except Result := mine * 100; end; end;\r\n"
       "begin Check(Sum(3)); Check(Fail(3)); end.",
       "66,100"},
      // The arguments are read in the caller's frame before it is saved: a var argument changed
      // while they are read stays changed. Texts, several and many parameters; an argument that
      // fails after a text argument was read.
      {"PascalScript",
       "function Bump(var x: Integer): Integer; begin x := x + 1; Result := 0 end;\r\n"
       "function R(n, dummy: Integer): Integer; var mine: Integer;\r\n"
       "begin mine := n * 10; Result := 0; if n = 0 then Exit;\r\n"
       "Result := R(n - 1, Bump(mine)) + mine end;\r\n"
       "function S(n: Integer; t: String): String; var mine: String;\r\n"
       "begin mine := t + IntToStr(n); if n = 0 then Result := mine else "
       "Result := S(n - 1, mine + '-') + '|' + mine; end;\r\n"
       "function Six(a, b, c, d, e, f: Integer): Integer; var k: Integer;\r\n"
       "begin k := a + b + c + d + e + f; if a > 0 then Result := Six(a - 1, b, c, d, e, f) + k "
       "else Result := k; end;\r\n"
       "function Boom(s: String; n: Integer): String; var z: Integer;\r\n"
       "begin z := 0; if n = 0 then Result := s else "
       "try Result := Boom(s + 'y', n div z) except Result := s + '!' end end;\r\n"
       "begin Check(R(2, 0)); Check(S(2, 'a')); Check(Six(3, 1, 1, 1, 1, 1)); "
       "Check(Boom('a', 1)); end.",
       "32,a2-1-0|a2-1|a2,26,a!"},
      {"C++Script",
       "int Fib(int n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); }\r\n"
       "int Down(int n) { int local = n; while (true) { if (n > 0) Down(n - 1); break; } "
       "return local; }\r\n{ Check(Fib(15)); Check(Down(4)); }",
       "610,4"},
      {"BasicScript",
       "function Fact(n)\r\n  if n <= 1 then\r\n    return 1\r\n  end if\r\n"
       "  return n * Fact(n - 1)\r\nend function\r\nCheck(Fact(10))\r\n",
       "3628800"},
      {"JScript",
       "function Depth(n) { var here = n; if (n > 0) { Depth(n - 1); } return here; }\r\n"
       "Check(Depth(5));",
       "5"},
  });
}

// Elements with one plain index are read and stored in place (in conditions, in integer
// operators, from and into statements); whatever they hold and wherever they are, the result is
// the general path's.
TEST(LanguageCases, ElementsReadAndStoredInPlaceKeepTheGeneralRules) {
  RunCases({
      // The operands in source order around a function that changes the element; an element
      // holding a float, out of range, or indexed by a text; a swap; a copy of the array.
      {"PascalScript",
       "var a: array[1..3] of Integer; b: array[0..1] of Boolean; v, w: Variant; i, t: Integer; "
       "s: String;\r\n"
       "function Bump: Integer; begin a[1] := a[1] + 100; Result := 0; end;\r\n"
       "begin a[1] := 5; a[2] := 7; i := 1; if a[i] < a[i + 1] then Check('lt'); "
       "Check(a[i] + Bump); Check(Bump + a[i]); v := 2.5; a[3] := v; i := 3; "
       "if a[i] > 2 then Check('gt'); Check(a[i] * 2); Check(a[i] + 1); t := a[i]; Check(t); "
       "i := 4; s := ''; try if a[i] < 0 then s := 'x'; except s := 'range'; end; Check(s); "
       "try t := a[i]; except Check('read'); end; v := '2'; Check(a[v]); v := a; i := 1; "
       "t := a[i]; a[i] := a[i + 1]; a[i + 1] := t; Check(a[1]); Check(a[2]); Check(v[1]); "
       "b[i] := True; if not b[i] then Check('no') else Check('yes'); end.",
       "lt,5,205,gt,4,3,2,5,range,read,7,7,205,205,yes"},
      // not of an element: a Boolean's negation, an integer's complement, out of range an error.
      {"PascalScript",
       "var c: array[0..1] of Integer; b: array[0..1] of Boolean; i: Integer; s: String;\r\n"
       "begin c[0] := 0; c[1] := -1; i := 0; if not c[i] then Check('c0'); i := 1; "
       "if not c[i] then Check('c1') else Check('no c1'); b[1] := True; "
       "if not b[i] then Check('b1') else Check('no b1'); i := 2; s := ''; "
       "try if not b[i] then s := 'x'; except s := 'range'; end; Check(s); end.",
       "c0,no c1,no b1,range"},
      // An array stored into its own element holds the array as it was.
      {"PascalScript",
       "var a: array[0..1] of Variant; w: Variant; i: Integer;\r\n"
       "begin a[1] := 5; i := 0; a[i] := a; a[1] := 6; w := a[0]; Check(w[1]); Check(a[1]); "
       "end.",
       "5,6"},
      {"C++Script",
       "int a[4]; int i; bool b[2];\r\n{ a[0] = 4; a[1] = 9; a[2] = 1; i = 0; "
       "while (a[i] < 9) i++; Check(i); a[i] = a[i + 1] + a[i]; Check(a[1]); b[i] = true; "
       "if (!b[i]) Check(\"no\"); else Check(\"yes\"); }",
       "1,10,yes"},
      {"BasicScript",
       "dim a[3], i\r\na[0] = 3\r\ni = 0\r\na[i + 1] = a[i] * 2\r\n"
       "if a[i + 1] > a[i] then Check(\"gt\")\r\nCheck(a[1] - a[i])\r\n",
       "gt,3"},
      {"JScript",
       "var a = [3, 1, 2]; var i = 0; var t = a[i]; a[i] = a[i + 1]; a[i + 1] = t; "
       "Check(a[0]); Check(a[1]); if (a[i] < a[2]) Check(\"lt\");",
       "1,3,lt"},
  });
}

// Loops run a body of one statement and a longer body each in their own way; both keep the
// counter's range, Break and Continue.
TEST(LanguageCases, LoopsOfOneAndOfSeveralStatementsKeepTheirRules) {
  RunCases({
      {"PascalScript",
       "var i, n: Integer; s: String;\r\n"
       "begin n := 0; for i := 2147483645 to 2147483647 do n := n + 1; Check(n); Check(i); "
       "n := 0; for i := -2147483646 downto -2147483648 do begin n := n + 1; s := s + 'x'; end; "
       "Check(n); Check(i); Check(s); n := 0; for i := 5 to 4 do n := n + 1; Check(n); s := ''; "
       "for i := 1 to 5 do begin if i = 2 then Continue; if i = 4 then Break; "
       "s := s + IntToStr(i); end; Check(s); s := ''; i := 0; while i < 5 do begin i := i + 1; "
       "if i = 2 then Continue; s := s + IntToStr(i); if i = 4 then Break; end; Check(s); "
       "s := ''; i := 0; repeat i := i + 1; if i = 2 then Continue; s := s + IntToStr(i); "
       "until i >= 4; Check(s); i := 0; repeat i := i + 1 until i = 3; Check(i); end.",
       "3,2147483647,3,-2147483648,xxx,0,13,134,134,3"},
      {"C++Script",
       "int i, n; string s;\r\n{ n = 0; for (i = 0; i < 5; i++) n = n + i; Check(n); s = \"\"; "
       "for (i = 1; i <= 5; i++) { if (i == 2) continue; if (i == 4) break; "
       "s = s + IntToStr(i); } Check(s); for (i = 0; i < 0; i++) { } Check(i); }",
       "10,13,0"},
      {"JScript",
       "var n = 0; for (var i = 0; i < 5; i++) n += i; Check(n); var s = \"\"; "
       "for (i = 1; i <= 5; i++) { if (i == 2) continue; s = s + IntToStr(i); "
       "if (i == 4) break; } Check(s);",
       "10,134"},
  });
}

TEST(LanguageCases, VariantParametersAreIndexedAndCalledByTheirValue) {
  RunCases({
      {"JScript", "function First(a) { return a[0]; }\r\nvar x = [5, 6];\r\nCheck(First(x));", "5"},
      {"JScript",
       "function AddTwo(list) { list.Add(\"a\"); list.Add(\"b\"); }\r\n"
       "var l = new TStringList;\r\nAddTwo(l); AddTwo(l); Check(l.Count); l.Free;",
       "4"},
      {"PascalScript",
       "procedure AddTwo(list: Variant); begin list.Add('a'); list.Add('b'); end;\r\n"
       "function Second(s: Variant): String; begin Result := s[2]; end;\r\n"
       "var l: TStringList;\r\n"
       "begin l := TStringList.Create; AddTwo(l); Check(l.Count); Check(Second('xyz')); l.Free; "
       "end.",
       "2,y"},
      {"C++Script",
       "void AddTwo(Variant list) { list.Add(\"a\"); list.Add(\"b\"); }\r\n"
       "{ TStringList l = new TStringList; AddTwo(l); Check(l.Count); l.Free; }",
       "2"},
      {"BasicScript",
       "sub AddTwo(list)\r\n  list.Add(\"a\")\r\n  list.Add(\"b\")\r\nend sub\r\n"
       "dim l\r\nl = new TStringList\r\nAddTwo(l)\r\nCheck(l.Count)\r\nl.Free\r\n",
       "2"},
      // A parameter without a value at run time has no object to work on.
      {"JScript", "function F(a) { a.Add(\"x\"); }\r\nF(null);", "Exception: Class type required"},
  });
}

// The same procedure body meets an array, a string list, a string and another array in turn:
// each call works on the value it was given, not on the kind the first call passed.
TEST(LanguageCases, VariantParametersFollowTheKindOfEachCallsValue) {
  RunCases({
      {"JScript",
       "function Item(a, i) { return a[i]; }\r\n"
       "function CountOf(o) { return o.Count; }\r\n"
       "var x = [5, 6]; var y = [7, 8, 9]; var l = new TStringList; l.Add(\"s\");\r\n"
       "var c = new TList;\r\n"
       "Check(Item(x, 0)); Check(Item(l, 0)); Check(Item(y, 2)); Check(Item(\"xyz\", 2));\r\n"
       "Check(Item(x, 1)); Check(CountOf(l)); Check(CountOf(c)); Check(CountOf(l));\r\n"
       "l.Free; c.Free;",
       "5,s,9,y,6,1,0,1"},
      {"PascalScript",
       "function Item(a: Variant; i: Integer): Variant; begin Result := a[i]; end;\r\n"
       "function CountOf(o: Variant): Integer; begin Result := o.Count; end;\r\n"
       "var l: TStringList; c: TList; x: array[0..1] of Integer; y: array[0..2] of Integer;\r\n"
       "begin x[0] := 5; y[2] := 9; l := TStringList.Create; l.Add('s'); c := TList.Create;\r\n"
       "Check(Item(x, 0)); Check(Item(l, 0)); Check(Item(y, 2)); Check(Item('xyz', 2));\r\n"
       "Check(CountOf(l)); Check(CountOf(c)); Check(CountOf(l));\r\n"
       "try Item(Null, 0); except Check('failed'); end; Check(Item(x, 0));\r\n"
       "l.Free; c.Free; end.",
       "5,s,9,y,1,0,1,failed,5"},
      {"C++Script",
       "Variant Item(Variant a, int i) { return a[i]; }\r\n"
       "int CountOf(Variant o) { return o.Count; }\r\n"
       "{ int x[2]; int y[3]; x[0] = 5; y[2] = 9;\r\n"
       "TStringList l = new TStringList; l.Add(\"s\"); TList c = new TList;\r\n"
       "Check(Item(x, 0)); Check(Item(l, 0)); Check(Item(y, 2)); Check(Item(\"xyz\", 2));\r\n"
       "Check(CountOf(l)); Check(CountOf(c)); Check(CountOf(l));\r\n"
       "l.Free; c.Free; }",
       "5,s,9,y,1,0,1"},
      {"BasicScript",
       "function Item(a, i)\r\n  return a[i]\r\nend function\r\n"
       "function CountOf(o)\r\n  return o.Count\r\nend function\r\n"
       "dim x[2], y[3], l, c\r\nx[0] = 5\r\ny[2] = 9\r\n"
       "l = new TStringList\r\nl.Add(\"s\")\r\nc = new TList\r\n"
       "Check(Item(x, 0))\r\nCheck(Item(l, 0))\r\nCheck(Item(y, 2))\r\nCheck(Item(\"xyz\", 2))\r\n"
       "Check(CountOf(l))\r\nCheck(CountOf(c))\r\nCheck(CountOf(l))\r\nl.Free\r\nc.Free\r\n",
       "5,s,9,y,1,0,1"},
  });
}

TEST(LanguageCases, FinallyPartRunsToItsEndBeforeBreakOrContinue) {
  RunCases({
      {"PascalScript",
       "var i: Integer;\r\nbegin\r\n  for i := 1 to 3 do begin\r\n    try\r\n"
       "      if i = 2 then Continue;\r\n      if i = 3 then Break;\r\n"
       "    finally\r\n      Check('f'); Check(i);\r\n    end;\r\n    Check('after');\r\n"
       "  end;\r\n  Check('end');\r\nend.",
       "f,1,after,f,2,f,3,end"},
      {"PascalScript",
       "var i: Integer;\r\nbegin\r\n  i := 0;\r\n  while True do\r\n    try\r\n"
       "      i := i + 1; if i > 1 then Break;\r\n    finally\r\n      Check('a'); Check('b');\r\n"
       "    end;\r\n  Check(i);\r\nend.",
       "a,b,a,b,2"},
      {"C++Script",
       "int i;\r\n{ for (i = 1; i <= 3; i++) { try { if (i == 2) continue; if (i == 3) break; }\r\n"
       "  finally { Check(\"f\"); Check(i); }\r\n  Check(\"after\"); }\r\n  Check(\"end\"); }",
       "f,1,after,f,2,f,3,end"},
      {"JScript",
       "for (var i = 1; i <= 3; i++) { try { if (i == 2) continue; if (i == 3) break; }\r\n"
       "  finally { Check(\"f\"); Check(i); }\r\n  Check(\"after\"); }\r\nCheck(\"end\");",
       "f,1,after,f,2,f,3,end"},
  });
}

TEST(LanguageCases, InputLeftOverAfterTheProgramIsASyntaxError) {
  RunCases({
      {"JScript", "Check(1); @ Check(2);", "compile: Statement expected@1:11"},
      {"JScript", "Check(1);\r\nprice = 10 *;\r\nCheck(2);", "compile: Statement expected@2:12"},
      {"JScript", "Check(1); } Check(2);", "compile: Statement expected@1:11"},
      {"BasicScript", "Check(1)\r\nend if\r\nCheck(2)\r\n", "compile: Statement expected@2:1"},
      {"BasicScript", "Check(1)\r\nx := 5\r\nCheck(2)\r\n", "compile: Statement expected@2:4"},
      // Blanks, comments and line ends after the last statement are no input.
      {"JScript", "Check(1);\r\n// done\r\n\r\n  /* end */  \r\n", "1"},
      {"BasicScript", "Check(1)\r\n' done\r\n\r\n", "1"},
      {"BasicScript", "Check(1)", "1"},
      // The end of a Pascal program is its final "end.": what follows it is not read.
      {"PascalScript", "begin Check(1); end. garbage", "1"},
  });
}

} // namespace

namespace {
// Small things Pascal programs write as a matter of course, with the values Free Pascal gives.
TEST(LanguageCases, PascalOrdinalsAndSetsAsFreePascalHasThem) {
  RunCases({
      // The lowest Integer as a literal, also inside a larger expression.
      {"PascalScript", "var i: Integer; begin i := -2147483648; Check(i); Check(i + 1); end.",
       "-2147483648,-2147483647"},
      {"PascalScript", "var i: Integer; begin i := (-2147483648) div 4 - 1; Check(i); end.",
       "-536870913"},
      // A float stays a float; the one beyond the range is no Integer.
      {"PascalScript", "var x: Double; begin x := -2147483648.5; Check(x); end.", "-2147483648,5"},
      {"PascalScript", "var i: Integer; begin i := -2147483649; end.",
       "compile: Incompatible types: 'Integer', 'Extended'@1:23"},
      // Ord of every ordinal: Booleans give 0 and 1, integers themselves, characters their code.
      {"PascalScript",
       "var b: Boolean; c: Char; begin b := True; c := '5'; Check(Ord(b)); Check(Ord(False)); "
       "Check(Ord(c)); Check(Ord(66)); Check(Ord(1 < 2)); end.",
       "1,0,53,66,1"},
      // The empty set.
      {"PascalScript",
       "var s: Variant; begin s := []; Check(1 in s); Check(3 in []); s := s + [4]; "
       "Check(4 in s); end.",
       "False,False,True"},
      {"C++Script", "{ Variant s = []; Check(1 in s); }", "False"},
      // Union, difference and intersection, ranges of integers and characters included.
      {"PascalScript",
       "var s, t, e: Variant; begin s := [1, 2, 3]; t := [2]; e := s - t; "
       "Check(1 in e); Check(2 in e); Check(3 in e); e := s + [7..9]; Check(8 in e); "
       "Check(4 in e); e := [1..5] * [0, 4, 5, 6]; Check(4 in e); Check(1 in e); "
       "Check(6 in e); e := ['a'..'e'] - ['c']; Check('b' in e); Check('c' in e); "
       "s := s - [3]; Check(3 in s); Check(1 in s); e := [1, 2] - []; Check(2 in e); end.",
       "True,False,True,True,False,True,False,False,True,False,False,True,True"},
      // A range with bounds that name no members cannot be taken apart.
      {"PascalScript", "var e: Variant; begin e := [1.5..2.5] - [2]; end.",
       "EVariantInvalidOpError: Ungültige Variant-Operation"},
  });
}
} // namespace

namespace {
// A text compiled again (the price runner compiles every call afresh) gives the same program and
// the same errors as the first time, and a text is the program of its own language only.
TEST(LanguageCases, ATextCompiledAgainIsTheSameProgram) {
  const char* pascal = "var i: Integer; begin i := 6 * 7; Check(i); end.";
  const char* broken = "begin Check(1) Check(2) end.";
  RunCases({
      {"PascalScript", pascal, "42"},
      {"PascalScript", pascal, "42"},
      {"C++Script", pascal, "compile: ';' expected@1:6"},
      {"PascalScript", pascal, "42"},
      {"PascalScript", broken, "compile: ';' expected@1:16"},
      {"PascalScript", broken, "compile: ';' expected@1:16"},
      {"PascalScript", "begin Check(1); Check(2) end.", "1,2"},
  });
}
} // namespace
