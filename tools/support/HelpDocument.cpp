/*
 * Builds the help document from a compiled-in markup text. BuildHelpDocument clears the document,
 * lets MakeSheet reset and refill the style sheet, splits the source into lines and walks them,
 * choosing a block by each line's prefix. Runs cuts a paragraph's text into plain, code and link
 * runs, and AddTable turns consecutive table lines into a table. NamedPicture draws the pictures
 * the source names. Every later step uses the style numbers that MakeSheet returns in a Sheet, so
 * the sheet must be made before any item is added.
 */
#include "tools/support/HelpDocument.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The document source (resources/help/Rasterpreise.txt), compiled in by the build.
std::string_view HelpDocumentSource();

namespace {

// The sheet: text and paragraph styles by their use.
struct Sheet {
  // Fields left at 0, such as Normal and Body, name style 0 of their kind, which MakeSheet edits
  // in place rather than adds.
  int Normal = 0, Heading = 0, Subheading = 0, Code = 0, Link = 0, Bold = 0;
  int Body = 0, HeadingPara = 0, CodePara = 0, Centered = 0, TablePara = 0;
  int Bullets = 0;
};

Sheet MakeSheet(TRVStyle& style) {
  style.ResetTextStyles();
  style.ResetParaStyles();
  style.ClearListStyles();
  Sheet s;
  // Style 0 is copied, edited and written back; the other text styles start from this copy and so
  // inherit Arial 10.
  TFontInfo normal = style.TextStyles(0);
  normal.FontName = "Arial";
  normal.Size = 10;
  normal.StyleName = "Normal";
  style.TextStyles(0) = normal;
  TFontInfo heading = normal;
  heading.Size = 14;
  heading.Style = TFontStyles{fsBold};
  heading.Color = clNavy;
  heading.NextStyleNo = 0;
  heading.StyleName = Utf8ToAnsi("Überschrift 1");
  s.Heading = style.AddTextStyle(heading);
  // Copied from the heading, so bold and navy carry over.
  TFontInfo subheading = heading;
  subheading.Size = 11;
  subheading.StyleName = Utf8ToAnsi("Überschrift 2");
  s.Subheading = style.AddTextStyle(subheading);
  TFontInfo code = normal;
  code.FontName = "Courier New";
  code.Color = clMaroon;
  code.StyleName = "Skript";
  s.Code = style.AddTextStyle(code);
  TFontInfo link = normal;
  link.Jump = true;
  link.Color = clBlue;
  link.Style = TFontStyles{fsUnderline};
  link.HoverColor = clRed;
  link.StyleName = "Verweis";
  s.Link = style.AddTextStyle(link);
  TFontInfo bold = normal;
  bold.Style = TFontStyles{fsBold};
  bold.StyleName = "Fett";
  s.Bold = style.AddTextStyle(bold);

  TParaInfo body = style.ParaStyles(0);
  body.SpaceAfter = 4;
  style.ParaStyles(0) = body;
  TParaInfo headingPara = body;
  headingPara.SpaceBefore = 10;
  headingPara.SpaceAfter = 4;
  s.HeadingPara = style.AddParaStyle(headingPara);
  // Starts from a default paragraph rather than from body, so it does not take body's space after.
  TParaInfo codePara;
  codePara.LeftIndent = 20;
  // Script lines keep their shape in the narrow help pane: a line wider than the pane scrolls
  // instead of breaking.
  codePara.Options.Include(rvpaoNoWrap);
  codePara.Background.Color = RGB(0xF0, 0xF0, 0xF0);
  s.CodePara = style.AddParaStyle(codePara);
  TParaInfo centered = body;
  centered.Alignment = rvaCenter;
  s.Centered = style.AddParaStyle(centered);
  TParaInfo tablePara;
  s.TablePara = style.AddParaStyle(tablePara);
  s.Bullets = style.AddListStyle(TRVStyle::MakeList(false));
  return s;
}

// Converts UTF-8 source text to the ANSI code page the document uses.
AnsiString A(std::string_view utf8) {
  return Utf8ToAnsi(utf8);
}

// A small diagram of a grid price list: width bands across, height bands down, the price where
// they meet.
std::unique_ptr<TGraphic> GridPicture() {
  // The bitmap is 171 x 69 pixels: five 34-pixel columns and four 17-pixel rows, plus one pixel so
  // the last grid lines at x = 170 and y = 68 fall inside.
  constexpr int Cell = 34, Cols = 5, Rows = 4;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(Cell * Cols + 1, Cell / 2 * Rows + 1);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
  const int h = Cell / 2;
  c->Brush()->SetColor(RGB(0xDD, 0xE6, 0xF4));
  // The first row and the first column are shaded as the band headers; the coloured cell at column
  // 3, row 2 is the one labelled Preis.
  c->FillRect(Rect(0, 0, bitmap.Width(), h));
  c->FillRect(Rect(0, 0, Cell, bitmap.Height()));
  c->Brush()->SetColor(RGB(0xFF, 0xD8, 0x60));
  c->FillRect(Rect(3 * Cell, 2 * h, 4 * Cell, 3 * h));
  c->Pen()->SetColor(clGray);
  for (int x = 0; x <= Cols; ++x) {
    c->MoveTo(x * Cell, 0);
    c->LineTo(x * Cell, bitmap.Height());
  }
  for (int y = 0; y <= Rows; ++y) {
    c->MoveTo(0, y * h);
    c->LineTo(bitmap.Width(), y * h);
  }
  // A clear brush draws the labels without a background over the fills.
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetName("Arial");
  c->Font()->SetSize(7);
  const char* widths[] = {"500", "1000", "1500", "2000"};
  const char* heights[] = {"400", "800", "1200"};
  for (int i = 0; i < 4; ++i)
    c->TextOut((i + 1) * Cell + 3, 3, widths[i]);
  for (int i = 0; i < 3; ++i)
    c->TextOut(3, (i + 1) * h + 3, heights[i]);
  c->TextOut(3 * Cell + 3, 2 * h + 3, "Preis");
  // The drawn bitmap is handed on as a PNG graphic.
  auto png = CreateGraphic("TPngImage");
  png->Assign(&bitmap);
  return png;
}

// The pictures the source names: drawn here, as their bytes would differ with every encoder.
std::unique_ptr<TGraphic> NamedPicture(std::string_view name) {
  // Any other name gives nullptr, and the caller then drops the picture line.
  if (name == "grid") return GridPicture();
  return nullptr;
}

// Tag stays empty except for links, where it holds the target after "#".
struct Run {
  AnsiString Text;
  int Style = 0;
  AnsiString Tag;
};

// The runs of one paragraph's text: `code`, [link](#tag), and plain text between them.
std::vector<Run> Runs(std::string_view text, const Sheet& s) {
  // plain gathers ordinary characters until a code run, a link run or the end flushes them, so
  // runs keep their source order. A backtick with no closing one stays plain text, and so does a
  // "[" with no later "](#" and ")". For "see [Preise](#grid) now" the runs are "see " Normal,
  // then "Preise" Link tagged "grid", then " now" Normal.
  std::vector<Run> runs;
  std::string plain;
  auto flush = [&] {
    if (!plain.empty()) runs.push_back({A(plain), s.Normal, {}});
    plain.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '`') {
      const std::size_t end = text.find('`', i + 1);
      if (end != std::string_view::npos) {
        flush();
        runs.push_back({A(text.substr(i + 1, end - i - 1)), s.Code, {}});
        i = end + 1;
        continue;
      }
    }
    if (text[i] == '[') {
      const std::size_t close = text.find("](#", i);
      const std::size_t end = close == std::string_view::npos ? close : text.find(')', close);
      if (end != std::string_view::npos) {
        flush();
        runs.push_back({A(text.substr(i + 1, close - i - 1)), s.Link,
                        AnsiString(text.substr(close + 3, end - close - 3))});
        i = end + 1;
        continue;
      }
    }
    plain += text[i++];
  }
  flush();
  return runs;
}

// Only spaces are removed; tabs stay.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text, so a text shorter than prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// A line that starts a block of its own (and so ends a paragraph).
bool StartsBlock(std::string_view line) {
  // The bare "#" also takes "##" lines, and an empty line counts as a block start, so either ends
  // a running paragraph.
  return line.empty() || StartsWith(line, "#") || StartsWith(line, "```") ||
         StartsWith(line, "---") || StartsWith(line, "![") || StartsWith(line, "-> ") ||
         StartsWith(line, "| ") || StartsWith(line, "- ");
}

// The cells of a table line "| a | b |".
std::vector<std::string_view> Cells(std::string_view line) {
  // After trimming, the first character is dropped as the opening bar, and a closing bar is
  // optional. Both "| a | b |" and "| a | b" give "a" and "b".
  std::vector<std::string_view> cells;
  line = Trimmed(line);
  line.remove_prefix(1);
  if (!line.empty() && line.back() == '|') line.remove_suffix(1);
  for (std::size_t bar; (bar = line.find('|')) != std::string_view::npos;) {
    cells.push_back(Trimmed(line.substr(0, bar)));
    line.remove_prefix(bar + 1);
  }
  cells.push_back(Trimmed(line));
  return cells;
}

void AddTable(TRVDocument& doc, const Sheet& s, const std::vector<std::string_view>& lines) {
  // The first line fixes the column count; lines is never empty here, since the caller collects at
  // least the line it started on.
  const std::vector<std::string_view> titles = Cells(lines.front());
  TRVTableItemInfo* table = doc.AddTable(int(lines.size()), int(titles.size()), s.Body);
  table->SetHeadingRowCount(1);
  table->SetBorderWidth(1);
  table->SetCellBorderWidth(1);
  table->SetCellPadding(3);
  table->SetBestWidth(-90);
  for (int c = 0; c < int(titles.size()); ++c) {
    // Title cells are added as bold text as they stand, without parsing code or links; body cells
    // go through Runs.
    table->Cells(0, c)->AddNL(A(titles[c]), s.Bold, -1);
    table->Cells(0, c)->SetColor(RGB(0xDD, 0xE6, 0xF4));
  }
  for (int r = 1; r < int(lines.size()); ++r) {
    const std::vector<std::string_view> cells = Cells(lines[r]);
    // Cells beyond the title count are dropped, and missing ones stay empty.
    for (int c = 0; c < int(cells.size()) && c < int(titles.size()); ++c)
      for (const Run& run : Runs(cells[c], s))
        table->Cells(r, c)->AddNL(run.Text, run.Style, -1, run.Tag);
  }
}

} // namespace

// The source is a small markup: "# " the title, "## " a section, a paragraph runs to the next
// empty line or block (`code` and [link](#tag) inside it), "- " a bullet, "| " a table row (the
// first row the titles), "```" fences script lines, "-> text <-" a centred line,
// "![name](picture)" a named picture, "---" a rule.
void BuildHelpDocument(TRVDocument& doc) {
  doc.Clear();
  const Sheet s = MakeSheet(*doc.Style());
  // The first run opens a paragraph with paraNo; later runs pass -1 so they continue it.
  auto addRuns = [&](std::string_view text, int paraNo) {
    for (const Run& run : Runs(text, s)) {
      doc.AddNL(run.Text, run.Style, paraNo, run.Tag);
      paraNo = -1;
    }
  };

  std::vector<std::string_view> lines;
  std::string_view source = HelpDocumentSource();
  while (!source.empty()) {
    // On a last line without a newline, find gives npos, which is clamped to the size. A trailing
    // "\r" is stripped so CRLF sources split the same way.
    const std::size_t end = std::min(source.find('\n'), source.size());
    std::string_view line = source.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The clamp keeps the prefix removal inside the source after a last line with no newline.
    source.remove_prefix(std::min(end + 1, source.size()));
  }

  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view line = lines[i];
    if (line.empty()) {
      ++i;
    } else if (StartsWith(line, "```")) {
      // Each fenced line becomes its own code paragraph. The ++i after the loop skips the closing
      // fence, and an unclosed fence runs to the end.
      for (++i; i < lines.size() && !StartsWith(lines[i], "```"); ++i)
        doc.AddNL(A(lines[i]), s.Code, s.CodePara);
      ++i;
    } else if (StartsWith(line, "## ")) {
      doc.AddNL(A(line.substr(3)), s.Subheading, s.HeadingPara);
      ++i;
    } else if (StartsWith(line, "# ")) {
      doc.AddNL(A(line.substr(2)), s.Heading, s.HeadingPara);
      ++i;
    } else if (StartsWith(line, "---")) {
      doc.AddBreak();
      ++i;
    } else if (StartsWith(line, "![")) {
      const std::size_t close = line.find("](");
      // The picture's name lies between "](" and the next ")"; the text between "![" and "](" is
      // passed along with the picture.
      std::unique_ptr<TGraphic> picture =
          NamedPicture(line.substr(close + 2, line.find(')', close) - close - 2));
      ++i;
      // i has already moved on, so continue skips a picture line with an unknown name.
      if (!picture) continue;
      const std::string bytes = GraphicBytes(picture.get());
      doc.AddPictureEx(
          A(line.substr(2, close - 2)),
          TRVPictureData{picture->ClassName(), QByteArray(bytes.data(), qsizetype(bytes.size()))},
          s.Centered);
    } else if (StartsWith(line, "-> ")) {
      std::string_view text = line.substr(3);
      // The closing " <-" is optional and is removed only when present.
      if (text.size() >= 3 && text.substr(text.size() - 3) == " <-") text.remove_suffix(3);
      doc.AddNL(A(text), s.Normal, s.Centered);
      ++i;
    } else if (StartsWith(line, "| ")) {
      std::vector<std::string_view> rows;
      // All consecutive table lines form one table, the first of them the titles.
      for (; i < lines.size() && StartsWith(lines[i], "| "); ++i)
        rows.push_back(lines[i]);
      AddTable(doc, s, rows);
    } else if (StartsWith(line, "- ")) {
      addRuns(line.substr(2), s.Body);
      // The marker goes on the last item added, which lies in the bullet's paragraph.
      doc.SetListMarker(doc.ItemCount() - 1, s.Bullets, 0);
      ++i;
    } else {
      std::string text(line);
      // Following lines join with a single space until a line that StartsBlock accepts.
      for (++i; i < lines.size() && !StartsBlock(lines[i]); ++i)
        text += " " + std::string(lines[i]);
      addRuns(text, s.Body);
    }
  }
}
