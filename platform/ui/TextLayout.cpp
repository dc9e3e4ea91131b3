// DrawText's line layout.
#include "platform/ui/TextLayout.h"

#include "platform/ui/Graphics.h"

#include <algorithm>

namespace text_layout {

namespace {

const std::string_view kEllipsis = "...";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Splits at CR LF, CR and LF.
std::vector<std::string_view> Paragraphs(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  out.push_back(text.substr(start));
  return out;
}

// Greedy wrapping at blanks. A word wider than the rectangle stays whole on a line of its own:
// the platform never breaks inside a word.
// Measuring the whole line again for every word would cost the square of the line's length; the
// line's width is instead summed from its words, and measured whole only where the sum comes
// near the limit (the pieces' rounding may differ from the whole by a pixel each) or a tab makes
// a piece's width depend on where it starts.
std::vector<std::string_view> Wrap(std::string_view paragraph, int width, unsigned format,
                                   const Measure& m) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  const std::size_t n = paragraph.size();
  const bool tabs = (format & DT_EXPANDTABS) != 0;
  while (true) {
    std::size_t lineStart = pos;
    std::size_t lineEnd = pos; // end of the last word that fits
    std::size_t scan = pos;
    bool any = false;
    int sum = 0, pieces = 0; // the width of [lineStart, lineEnd) as measured piece by piece
    bool exactOnly = false;  // a tab on the line: its pieces' widths depend on their place
    while (scan < n) {
      std::size_t wordStart = scan;
      while (wordStart < n && IsBlank(paragraph[wordStart]))
        ++wordStart;
      std::size_t wordEnd = wordStart;
      while (wordEnd < n && !IsBlank(paragraph[wordEnd]))
        ++wordEnd;
      if (wordStart == wordEnd) { // only blanks left
        scan = n;
        if (!any) lineEnd = n;
        break;
      }
      const std::size_t pieceStart = any ? lineEnd : lineStart;
      const std::string_view piece = paragraph.substr(pieceStart, wordEnd - pieceStart);
      if (tabs && piece.find('\t') != std::string_view::npos) exactOnly = true;
      int w = 0;
      if (!exactOnly) {
        w = sum + m.Width(piece);
        ++pieces;
      }
      if (exactOnly || w > width - pieces - 1) {
        w = LineWidth(paragraph.substr(lineStart, wordEnd - lineStart), format, m);
        pieces = 0;
      }
      if (any && w > width) break;
      sum = w;
      lineEnd = wordEnd;
      any = true;
      scan = wordEnd;
      if (w > width) break; // an over-long first word ends its line
    }
    lines.push_back(paragraph.substr(lineStart, lineEnd - lineStart));
    pos = lineEnd;
    // The blanks at a break belong to neither line.
    while (pos < n && paragraph[pos] == ' ')
      ++pos;
    if (pos >= n) break;
  }
  return lines;
}

AnsiString EndEllipsis(std::string_view line, int width, unsigned format, const Measure& m) {
  for (std::size_t keep = line.size(); keep-- > 0;) {
    AnsiString candidate = AnsiString(line.substr(0, keep)) + AnsiString(kEllipsis);
    if (LineWidth(candidate, format, m) <= width) return candidate;
  }
  return AnsiString(kEllipsis);
}

AnsiString WordEllipsis(std::string_view line, int width, unsigned format, const Measure& m) {
  // Cut at the end of a word when one fits, else like the end ellipsis.
  for (std::size_t keep = line.size(); keep-- > 0;) {
    if (keep > 0 && keep < line.size() && !IsBlank(line[keep])) continue;
    std::size_t end = keep;
    while (end > 0 && IsBlank(line[end - 1]))
      --end;
    AnsiString candidate = AnsiString(line.substr(0, end)) + AnsiString(kEllipsis);
    if (LineWidth(candidate, format, m) <= width) return candidate;
  }
  return EndEllipsis(line, width, format, m);
}

AnsiString PathEllipsis(std::string_view line, int width, unsigned format, const Measure& m) {
  // The last path component is kept; characters before it go first.
  std::size_t slash = line.find_last_of("\\/");
  if (slash == std::string_view::npos) return EndEllipsis(line, width, format, m);
  std::string_view tail = line.substr(slash);
  for (std::size_t keep = slash; keep-- > 0;) {
    AnsiString candidate =
        AnsiString(line.substr(0, keep)) + AnsiString(kEllipsis) + AnsiString(tail);
    if (LineWidth(candidate, format, m) <= width) return candidate;
  }
  return AnsiString(kEllipsis) + AnsiString(tail);
}

} // namespace

int StripPrefix(std::string_view text, AnsiString& out) {
  out.clear();
  int underline = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 >= text.size()) break; // a lone trailing prefix shows nothing
      ++i;
      if (text[i] != '&') underline = static_cast<int>(out.size());
    }
    out.push_back(text[i]);
  }
  return underline;
}

std::vector<Run> Runs(std::string_view line, unsigned format, const Measure& m) {
  std::vector<Run> runs;
  if (!(format & DT_EXPANDTABS)) {
    runs.push_back({line, 0});
    return runs;
  }
  const int tabWidth = std::max(1, 8 * m.AveCharWidth);
  int x = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      std::string_view run = line.substr(start, i - start);
      if (!run.empty()) runs.push_back({run, x});
      x += run.empty() ? 0 : m.Width(run);
      if (i < line.size()) x = (x / tabWidth + 1) * tabWidth;
      start = i + 1;
    }
  }
  if (runs.empty()) runs.push_back({line.substr(0, 0), 0});
  // Keep the width of trailing tabs: a run of zero length at the final position.
  if (!line.empty() && line.back() == '\t') runs.push_back({line.substr(line.size()), x});
  return runs;
}

int LineWidth(std::string_view line, unsigned format, const Measure& m) {
  if (!(format & DT_EXPANDTABS)) return line.empty() ? 0 : m.Width(line);
  auto runs = Runs(line, format, m);
  const Run& last = runs.back();
  return last.X + (last.Text.empty() ? 0 : m.Width(last.Text));
}

Layout LayoutText(std::string_view text, int rectWidth, unsigned format, const Measure& m) {
  Layout layout;
  std::vector<std::string_view> raw;
  AnsiString singleLine;
  if (format & DT_SINGLELINE) {
    // Line breaks do not break a single line; they are not drawn either.
    for (char c : text)
      if (c != '\r' && c != '\n') singleLine.push_back(c);
    raw.push_back(singleLine);
  } else {
    for (std::string_view paragraph : Paragraphs(text)) {
      if (format & DT_WORDBREAK) {
        for (std::string_view line : Wrap(paragraph, rectWidth, format, m))
          raw.push_back(line);
      } else {
        raw.push_back(paragraph);
      }
    }
  }
  const bool prefix = !(format & DT_NOPREFIX);
  for (std::string_view source : raw) {
    Line line;
    if (prefix)
      line.Underline = StripPrefix(source, line.Text);
    else
      line.Text = AnsiString(source);
    line.Width = LineWidth(line.Text, format, m);
    if (line.Width > rectWidth && !(format & DT_CALCRECT)) {
      AnsiString shortened;
      if (format & DT_PATH_ELLIPSIS)
        shortened = PathEllipsis(line.Text, rectWidth, format, m);
      else if (format & DT_END_ELLIPSIS)
        shortened = EndEllipsis(line.Text, rectWidth, format, m);
      else if (format & DT_WORD_ELLIPSIS)
        shortened = WordEllipsis(line.Text, rectWidth, format, m);
      if (!shortened.empty()) {
        if (line.Underline >= static_cast<int>(shortened.size()) - 3) line.Underline = -1;
        line.Text = shortened;
        line.Width = LineWidth(line.Text, format, m);
      }
    }
    layout.Width = std::max(layout.Width, line.Width);
    layout.Lines.push_back(std::move(line));
  }
  layout.Height = static_cast<int>(layout.Lines.size()) * m.LineHeight;
  if (!layout.Lines.empty()) layout.Modified = layout.Lines.front().Text;
  return layout;
}

} // namespace text_layout
