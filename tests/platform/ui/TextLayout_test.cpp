// DrawText's line layout with a fixed-width measure (10 pixels per character, tabs every 80).
#include "platform/ui/TextLayout.h"

#include "platform/ui/Graphics.h"

#include <gtest/gtest.h>

namespace {

text_layout::Measure FixedMeasure() {
  text_layout::Measure m;
  m.Width = [](std::string_view s) { return static_cast<int>(s.size()) * 10; };
  m.LineHeight = 13;
  m.AveCharWidth = 10;
  return m;
}

std::vector<AnsiString> Lines(const text_layout::Layout& layout) {
  std::vector<AnsiString> out;
  for (const auto& line : layout.Lines)
    out.push_back(line.Text);
  return out;
}

TEST(TextLayout, LineBreakingAndEllipsis) {
  struct Case {
    const char* Text;
    int Width;
    unsigned Format;
    std::vector<AnsiString> Expected;
  };
  const Case cases[] = {
      // Word wrap breaks at blanks; the blanks at a break vanish.
      {"aaa bbb ccc", 75, DT_WORDBREAK, {"aaa bbb", "ccc"}},
      {"aaa  bbb", 50, DT_WORDBREAK, {"aaa", "bbb"}},
      // A word wider than the line stays whole on its own line.
      {"aaaaaaaaaa b", 50, DT_WORDBREAK, {"aaaaaaaaaa", "b"}},
      // CR LF, CR and LF break lines; a single line ignores them.
      {"a\r\nb\rc\nd", 100, 0, {"a", "b", "c", "d"}},
      {"a\r\nb", 100, DT_SINGLELINE, {"ab"}},
      // End ellipsis keeps as much as fits with the three dots.
      {"abcdefghij", 60, DT_SINGLELINE | DT_END_ELLIPSIS, {"abc..."}},
      {"abcdefghij", 20, DT_SINGLELINE | DT_END_ELLIPSIS, {"..."}},
      // Word wrap with end ellipsis shortens only the over-long word.
      {"ab abcdefghij", 60, DT_WORDBREAK | DT_END_ELLIPSIS, {"ab", "abc..."}},
      // Path ellipsis keeps the last component.
      {"C:\\abc\\def\\x.txt", 120, DT_SINGLELINE | DT_PATH_ELLIPSIS, {"C:\\...\\x.txt"}},
      // Without an ellipsis flag an over-long line is kept (the clip cuts it).
      {"abcdefghij", 20, DT_SINGLELINE, {"abcdefghij"}},
      // Prefix characters: "&&" is one ampersand, "&x" underlines x.
      {"&Save && quit", 500, DT_SINGLELINE, {"Save & quit"}},
      {"&Save", 500, DT_SINGLELINE | DT_NOPREFIX, {"&Save"}},
  };
  for (const auto& c : cases) {
    auto layout = text_layout::LayoutText(c.Text, c.Width, c.Format, FixedMeasure());
    EXPECT_EQ(Lines(layout), c.Expected) << c.Text << " width " << c.Width;
  }
}

TEST(TextLayout, MeasuresWidestLineHeightAndUnderline) {
  auto layout = text_layout::LayoutText("a&bc\nde", 500, 0, FixedMeasure());
  EXPECT_EQ(layout.Width, 30);
  EXPECT_EQ(layout.Height, 26);
  EXPECT_EQ(layout.Lines[0].Underline, 1);
  EXPECT_EQ(layout.Lines[1].Underline, -1);
  // The empty text is one empty line, as tall as the font.
  EXPECT_EQ(text_layout::LayoutText("", 100, DT_CALCRECT, FixedMeasure()).Height, 13);
}

TEST(TextLayout, TabsExpandToEightAverageCharacters) {
  auto m = FixedMeasure();
  EXPECT_EQ(text_layout::LineWidth("ab\tc", DT_EXPANDTABS, m), 90);
  EXPECT_EQ(text_layout::LineWidth("ab\tc", 0, m), 40);
  auto runs = text_layout::Runs("ab\tc", DT_EXPANDTABS, m);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].X, 80);
}

} // namespace
