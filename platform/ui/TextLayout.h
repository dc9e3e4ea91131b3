#pragma once
// The line layout of DrawText, free of any device: prefix characters, tab expansion, line breaks,
// word wrapping and the three ellipsis kinds, measured through a callback. The canvas draws what
// this computes; tests check the rules without a window.
#include "platform/rtl/Strings.h"

#include <functional>
#include <string_view>
#include <vector>

namespace text_layout {

struct Measure {
  // Width in pixels of a run of text without tabs or line breaks.
  std::function<int(std::string_view)> Width;
  int LineHeight = 0;   // the font's height, with external leading when asked for
  int AveCharWidth = 0; // tab stops lie every 8 average characters
};

struct Line {
  AnsiString Text;    // after prefix processing and ellipsis, tabs kept
  int Width = 0;      // with tabs expanded
  int Underline = -1; // index in Text of the prefixed (underlined) character, -1 for none
};

struct Layout {
  std::vector<Line> Lines;
  int Width = 0;  // widest line
  int Height = 0; // lines x line height
  // The text as DT_MODIFYSTRING would leave it (the first line's shortened form).
  AnsiString Modified;
};

// Lays the text out for a rectangle of the given width with DT_ flags (Graphics.h).
Layout LayoutText(std::string_view text, int rectWidth, unsigned format, const Measure& measure);

// Width of a line with tabs (expanded when DT_EXPANDTABS is set, else measured as characters).
int LineWidth(std::string_view line, unsigned format, const Measure& measure);

// Splits a line at its tabs into runs with their x offsets (DT_EXPANDTABS).
struct Run {
  std::string_view Text;
  int X = 0;
};
std::vector<Run> Runs(std::string_view line, unsigned format, const Measure& measure);

// Removes "&" prefixes: "&&" gives "&", "&x" gives x underlined; returns the index of the last
// underlined character (-1 for none).
int StripPrefix(std::string_view text, AnsiString& out);

} // namespace text_layout
