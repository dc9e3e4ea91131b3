#pragma once
// Long PascalScript programs of one shape each, as people write them (one declaration or
// statement per line), for the compile-time benchmark and the test that compile time grows
// linearly with the program's length.
#include <string>

namespace program_shapes {

enum Shape {
  Statements,      // one assignment per line in the main block
  Procedures,      // one procedure declaration per line
  GlobalVariables, // one var section, one variable per line
  VarSections,     // a var section of its own per line
  NamesInOneList,  // one var declaration listing a name per line
  ShapeCount
};

inline const char* ShapeName(int shape) {
  static const char* const names[] = {"statements", "procedures", "global variables",
                                      "var sections", "names in one list"};
  return names[shape];
}

inline std::string ProgramOf(int shape, int lines) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * 24 + 64);
  const auto number = [](int i) { return std::to_string(i); };
  switch (shape) {
  case Statements:
    text += "var i: Integer;\r\nbegin\r\n  i := 0;\r\n";
    for (int i = 0; i < lines; ++i)
      text += "  i := i + " + number(i % 7) + ";\r\n";
    text += "end.\r\n";
    break;
  case Procedures:
    for (int i = 0; i < lines; ++i)
      text += "procedure P" + number(i) + "; begin end;\r\n";
    text += "begin P0; end.\r\n";
    break;
  case GlobalVariables:
    text += "var\r\n";
    for (int i = 0; i < lines; ++i)
      text += "  v" + number(i) + ": Integer;\r\n";
    text += "begin v0 := 1; end.\r\n";
    break;
  case VarSections:
    for (int i = 0; i < lines; ++i)
      text += "var v" + number(i) + ": Integer;\r\n";
    text += "begin v0 := 1; end.\r\n";
    break;
  case NamesInOneList:
    text += "var\r\n";
    for (int i = 0; i < lines; ++i)
      text += "  v" + number(i) + ",\r\n";
    text += "  last: Integer;\r\nbegin v0 := 1; end.\r\n";
    break;
  }
  return text;
}

} // namespace program_shapes
