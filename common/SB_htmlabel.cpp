// The HTML label and its two-pass line layout engine.
#include "common/SB_htmlabel.h"

#include "common/FileRoutines.h"
#include "platform/rtl/HtmlText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Published.h"
#include "platform/ui/Windows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

namespace {

// Entities that stand for the characters which open and close tags, and the fixed blank, are
// decoded into these bytes (which the text cannot show, so they are stripped from the input
// first) and turned back when a fragment is drawn: decoded text never opens a tag and is never
// decoded a second time.
constexpr char LessThanMark = '\x01';
constexpr char GreaterThanMark = '\x02';
constexpr char FixedBlankMark = '\x03';

// DrawText format of every fragment: single line, bottom-aligned, tabs expanded, external
// leading, no prefix processing (0xA68).
constexpr unsigned FragmentFormat =
    DT_SINGLELINE | DT_BOTTOM | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX;

// Compares case-insensitively and is false when the prefix would run past the end. A truncated
// "&am" at the end of the text therefore stays text.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (at + prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// One pass, left to right: each entity is replaced once, and what it produced is never read
// again as part of another entity.
std::string DecodeEntities(std::string_view text) {
  struct Entity {
    std::string_view Name;
    char Value;
  };
  // The first matching name wins, and names match in any case, so "&AMP;" also decodes. Example:
  // "&amp;lt;" yields "&" followed by the plain text "lt;", so it shows as "&lt;" and not as "<".
  static const Entity entities[] = {
      {"&amp;", '&'},         {"&quot;", '"'},
      {"&sect;", '\xA7'},     {"&permil;", '\x89'},
      {"&reg;", '\xAE'},      {"&copy;", '\xA9'},
      {"&para;", '\xB6'},     {"&trade;", '\x99'},
      {"&euro;", '\x80'},     {"&nbsp;", FixedBlankMark},
      {"&lt;", LessThanMark}, {"&gt;", GreaterThanMark},
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Mark bytes in the input are dropped, so only an entity can produce them.
    if (c == LessThanMark || c == GreaterThanMark || c == FixedBlankMark) {
      ++i;
      continue;
    }
    // A "&" that starts no known entity is copied as it stands.
    if (c == '&') {
      bool found = false;
      for (const Entity& e : entities)
        if (StartsWithNoCase(text, i, e.Name)) {
          out += e.Value;
          i += e.Name.size();
          found = true;
          break;
        }
      if (found) continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// The marks back to the characters they stand for.
std::string Visible(std::string_view fragment) {
  // Each fragment passes through here before it is measured and drawn, so the marks never reach
  // the device context.
  std::string out(fragment);
  for (char& c : out) {
    if (c == LessThanMark)
      c = '<';
    else if (c == GreaterThanMark)
      c = '>';
    else if (c == FixedBlankMark)
      c = ' ';
  }
  return out;
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A "<" opens a tag only when a letter, "/" or "!" follows; any other "<" is text.
bool OpensTag(std::string_view text, std::size_t at) {
  // Example: in "a < b" the "<" is followed by a blank and stays text, while "<b>" opens a tag.
  if (at >= text.size() || text[at] != '<') return false;
  if (at + 1 >= text.size()) return false;
  const char next = text[at + 1];
  return IsAsciiLetter(next) || next == '/' || next == '!';
}

std::size_t NextTag(std::string_view text, std::size_t from) {
  for (std::size_t i = text.find('<', from); i != std::string_view::npos; i = text.find('<', i + 1))
    if (OpensTag(text, i)) return i;
  return std::string_view::npos;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The text between the first pair of double quotes after the attribute name (searched in the
// upper-cased tag); empty when the value is not quoted.
std::string AttributeValue(const std::string& upperTag, const std::string& tag,
                           std::string_view name, bool keepCase = false) {
  // The first occurrence of the name anywhere in the tag counts, including inside another
  // attribute name. For that reason FontTag looks for " COLOR" with a leading blank, so it does
  // not match "BGCOLOR".
  std::size_t at = upperTag.find(name);
  if (at == std::string::npos) return {};
  std::size_t open = upperTag.find('"', at + name.size());
  if (open == std::string::npos) return {};
  // Only "=" and blanks may stand between the name and its quoted value.
  for (std::size_t i = at + name.size(); i < open; ++i)
    if (upperTag[i] != '=' && upperTag[i] != ' ') return {};
  std::size_t close = upperTag.find('"', open + 1);
  if (close == std::string::npos) return {};
  // Upper changes case byte for byte, so the offsets found in the upper-cased tag are valid in the
  // original tag too.
  const std::string& source = keepCase ? tag : upperTag;
  return source.substr(open + 1, close - open - 1);
}

int LeadingNumber(std::string_view text, bool& valid) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long n = 0;
  std::size_t digits = 0;
  // Reading stops once n reaches 100000, which keeps the value within int. Example: "1234567"
  // stops after 123456; since not all digits were read, it is reported as invalid.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000) {
    n = n * 10 + (text[i++] - '0');
    ++digits;
  }
  // Valid only when the whole text is an optional sign followed by digits. Example: "12" gives 12
  // and is valid; "12px" gives 12 and is invalid; "" gives 0 and is invalid.
  valid = digits > 0 && i == text.size();
  return static_cast<int>(negative ? -n : n);
}

TColor AttributeColor(const std::string& value, bool onlyClNames) {
  // A "#" value is parsed as hex. Any other value is lower-cased and looked up by name. With
  // onlyClNames, a name lacking "cl" gives clNone; the body colour uses this to skip filling.
  if (!value.empty() && value[0] == '#') return HTMLColorByHex(value);
  std::string lower(value);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (onlyClNames && lower.find("cl") == std::string::npos) return clNone;
  return HTMLColorByName(lower);
}

enum class TParagraphAlign { Left, Right, Center };

// What the tags switch; the measure passes and the draw passes each carry their own copy from
// line to line.
struct TextState {
  AnsiString FontName;
  int FontSize = 8;
  TFontStyles Style;
  TColor FontColor = clBlack;
  int Rotation = 0; // tenths of a degree
  TColor Brush = clNone;
  // The brush to restore at a closing F tag.
  TColor SavedFontBackground = clNone;
  // The brush and font colour saved by an opening highlight tag and restored by its closing tag.
  TColor HighlightSavedBrush = clNone;
  TColor HighlightSavedFont = clBlack;
  bool Hidden = false;
  bool Shadow = false;
  bool ErrorLine = false;
  bool ParagraphBackground = false;
  TColor ParagraphColor = clNone;
  // The brush restored when a paragraph closes.
  TColor ParagraphSavedBrush = clNone;
  int ListLevel = 0;
  bool LinkOpen = false;
  AnsiString LinkTarget;
  // The x where the open link began; it is the left edge of the link rectangle reported for text.
  int LinkStartX = 0;
  bool Subscript = false;
  bool Superscript = false;
  TParagraphAlign Align = TParagraphAlign::Left;
  int Indent = 0;
};

struct LineMetrics {
  // Top is the line's y. Height is the tallest of the starting font's "gh" height, the fragments
  // and the pictures. The drop and the lift are a quarter of the tallest subscript or superscript
  // fragment. PictureLift raises text for pictures aligned TOP or MIDDLE.
  int Top = 0;
  int Height = 0;
  int SubscriptDrop = 0;
  int SuperscriptLift = 0;
  int PictureLift = 0;
  int Width = 0;
  // The width of a blank ending the last fragment; it is taken off Width when the pass ends, so
  // alignment ignores it.
  int TrailingBlank = 0;
  bool Ended = false;
};

class Renderer {
public:
  // The canvas font at entry becomes base_. Closing link, F and B tags fall back to it, and Run
  // restores it at the end.
  Renderer(TCanvas* canvas, const TRect& rect, TPoint point, bool measureOnly,
           const THTMLRenderSettings& settings, THTMLRenderResult& result)
      : canvas_(canvas), rect_(rect), point_(point), measureOnly_(measureOnly), settings_(settings),
        result_(result) {
    TFont* font = canvas->Font();
    base_.FontName = font->Name();
    base_.FontSize = font->Size();
    base_.Style = font->Style();
    base_.FontColor = font->Color();
    baseFont_.Assign(font);
    background_ = canvas->Brush()->Color();
  }

  bool Run(const AnsiString& source);

private:
  struct PassOutcome {
    // The offset in the pass's text where the pass stopped; the next line starts there.
    std::size_t End = 0;
    bool PointOnLinkText = false;
    bool PointOnLinkPicture = false;
    AnsiString Target;
    int LinkIndex = -1;
    TRect LinkRect;
  };
  // One tag under interpretation, with the pass's state it may change.
  struct TagCall {
    TextState& s;
    const std::string& tag;
    const std::string& u; // the tag in upper case
    bool closing;
    std::size_t n; // where the name starts in u (after "<" or "</")
    int& x;
    LineMetrics& line;
    bool measuring;
    bool drawing;
    PassOutcome& outcome;
    bool& bulletOnLine;

    // Example: for "<BR>", u is "<BR>" and n is 1, so Next(1) is 'R'. For "<B>", Next(1) is '>'.
    // Past the end it returns '\0'.
    char Next(std::size_t k) const { return n + k < u.size() ? u[n + k] : '\0'; }
    // An opening tag switches a font style on, its closing tag off.
    void SwitchStyle(TFontStyle style) {
      if (closing)
        s.Style.Exclude(style);
      else
        s.Style.Include(style);
    }
  };
  PassOutcome Pass(TextState& state, std::string_view text, int left, LineMetrics& line,
                   bool measuring, bool drawing);
  void Apply(const TextState& state);
  // The canvas's device context with its font and brush selected, for the DC calls.
  HDC Dc() {
    canvas_->RequiredState({csHandleValid, csFontValid, csBrushValid});
    return canvas_->Handle();
  }
  int GhHeight() { return Metrics().GhHeight; }
  // Measures of the font the canvas has now, each taken once per font and call.
  struct FontMeasures {
    int GhHeight = 0;
    int BlankWidth = 0;
    int WideLetterWidth = 0;
  };
  const FontMeasures& Metrics();
  // The extent of a fragment in the canvas's font; the draw pass finds what the measure pass
  // measured.
  TSize Extent(const std::string& fragment);
  // Names the canvas's font for the caches; Apply forgets it when the font changes.
  const std::string& FontKey();
  // Interprets one tag; false when the line ends before it (the tag stays for the next line).
  bool Tag(TextState& state, const std::string& tag, int& x, LineMetrics& line, bool measuring,
           bool drawing, PassOutcome& outcome, bool& bulletOnLine);
  // The tags by their first letter; each returns what Tag returns.
  bool LinkTag(TagCall& t);
  bool BoldBreakBlindOrBodyTag(TagCall& t);
  bool FontTag(TagCall& t);
  bool HighlightOrRuleTag(TagCall& t);
  bool ItalicIndentOrPictureTag(TagCall& t);
  bool BulletTag(TagCall& t);
  bool ParagraphTag(TagCall& t);
  bool RotationTag(TagCall& t);
  // A fragment's background and error line; its text joins the run of the fragments before it.
  void DrawFragment(const TextState& state, const std::string& text, int x, int width,
                    const LineMetrics& line);
  int FragmentBottom(const TextState& state, const LineMetrics& line) const;
  void AddToRun(const std::string& text, int x);
  void FlushRun(const TextState& state, const LineMetrics& line);
  int Picture(TextState& state, const std::string& upperTag, const std::string& tag, int& x,
              LineMetrics& line, bool measuring, bool drawing, PassOutcome& outcome);

  TCanvas* canvas_;
  TRect rect_;
  TPoint point_;
  bool measureOnly_;
  const THTMLRenderSettings& settings_;
  THTMLRenderResult& result_;
  TextState base_;
  TFont baseFont_;
  TColor background_ = clBtnFace; // the brush colour at entry: the label's colour
  int linkCount_ = 0;
  int pictureNumber_ = 0;
  std::unordered_map<std::string, FontMeasures> measures_;
  std::unordered_map<std::string, TSize> extents_;
  std::string run_;
  int runX_ = 0;
  std::string fontKey_;
  int hoveredPicture_ = -1;
};

void Renderer::Apply(const TextState& s) {
  TFont* font = canvas_->Font();
  // Compared before the setters run, otherwise a change would go unnoticed. Colour is not part of
  // the key because it does not change extents.
  if (font->Name() != s.FontName || font->Size() != s.FontSize || font->Style() != s.Style ||
      font->Orientation() != s.Rotation)
    fontKey_.clear();
  font->SetName(s.FontName);
  font->SetSize(s.FontSize);
  font->SetStyle(s.Style);
  font->SetColor(s.FontColor);
  font->SetOrientation(s.Rotation);
}

const std::string& Renderer::FontKey() {
  if (!fontKey_.empty()) return fontKey_;
  const TFont* font = canvas_->Font();
  std::string& key = fontKey_;
  key = font->Name();
  key += '\0';
  // The key uses Height, as the font reports it after SetSize. The '\0' after the name keeps a
  // name from running into the numbers.
  key += std::to_string(font->Height());
  key += '/';
  key += std::to_string(font->Style().Bits());
  key += '/';
  key += std::to_string(font->Orientation());
  return key;
}

const Renderer::FontMeasures& Renderer::Metrics() {
  // Each font is measured once per render; later calls find the entry.
  auto [it, added] = measures_.try_emplace(FontKey());
  if (added) {
    TSize size;
    GetTextExtentPoint32(Dc(), "gh", size);
    it->second.GhHeight = size.cy;
    GetTextExtentPoint32(Dc(), " ", size);
    it->second.BlankWidth = size.cx;
    GetTextExtentPoint32(Dc(), "W", size);
    it->second.WideLetterWidth = size.cx;
  }
  return it->second;
}

TSize Renderer::Extent(const std::string& fragment) {
  std::string key = FontKey();
  // Visible has turned every '\1' into "<", so the separator cannot occur inside a fragment.
  key += '\1';
  key += fragment;
  auto [it, added] = extents_.try_emplace(std::move(key));
  if (added) {
    GetTextExtentPoint32(Dc(), fragment, it->second);
    // GetTextExtentPoint32 does not expand tabs, but DrawText with DT_CALCRECT and the same format
    // does. Its width replaces the first result, while the height from the first call is kept.
    if (fragment.find('\t') != std::string::npos) {
      TRect calc = Rect(0, 0, 0, 0);
      DrawText(Dc(), fragment, calc, FragmentFormat | DT_CALCRECT);
      it->second.cx = calc.Width();
    }
  }
  return it->second;
}

bool Renderer::Run(const AnsiString& source) {
  std::string text(source);
  // Decoding only happens when a "&" is present, so text without one also keeps any mark bytes,
  // which Visible later shows as "<", ">" or a blank.
  if (text.find('&') != std::string::npos) text = DecodeEntities(text);
  // A field tag such as <#name> shows as the text #name (the first one only).
  if (std::size_t open = text.find("<#"); open != std::string::npos)
    if (std::size_t close = text.find('>', open); close != std::string::npos) {
      // The later character is erased first, so the earlier index stays valid. Example: "<#name>"
      // becomes "#name".
      text.erase(close, 1);
      text.erase(open, 1);
    }
  {
    std::string joined;
    joined.reserve(text.size());
    // Each CR becomes a break and each LF is dropped, so CR LF gives a single break.
    for (char c : text) {
      if (c == '\r')
        joined += "<BR>";
      else if (c != '\n')
        joined += c;
    }
    text.swap(joined);
  }

  const TColor savedBrush = canvas_->Brush()->Color();
  const TBrushStyle savedBrushStyle = canvas_->Brush()->Style();
  // Text is drawn without its own background; DrawFragment and the paragraph and body tags fill
  // backgrounds explicitly.
  canvas_->Brush()->SetStyle(bsClear);
  SetBkMode(Dc(), TRANSPARENT);

  // The measure state walks the whole text, while the draw state walks only each measured line.
  // Both start from base_ and carry the tags from line to line, so each sees the same sequence of
  // tags.
  TextState measure = base_, draw = base_;
  std::string_view rest(text);
  int top = rect_.Top;
  bool onLink = false;
  while (!rest.empty()) {
    LineMetrics line;
    line.Top = top;
    measure.Subscript = measure.Superscript = false;
    draw.Subscript = draw.Superscript = false;
    Apply(measure);
    // The height starts at the line's starting font, so a line holding only a break still
    // advances.
    line.Height = GhHeight();
    // A one-pixel margin on the left; Pass uses the same margin for its width limit.
    const int lineLeft = rect_.Left + 1;
    PassOutcome measured = Pass(measure, rest, lineLeft, line, true, false);
    std::string_view lineText = rest.substr(0, measured.End);
    rest.remove_prefix(measured.End);
    // Without this the loop could stop at offset 0 forever; taking one character guarantees
    // progress.
    if (measured.End == 0 && !rest.empty()) {
      // Nothing fitted (a picture wider than the line): it goes alone on the line.
      lineText = rest.substr(0, 1);
      rest.remove_prefix(1);
    }
    int left = lineLeft;
    // Alignment uses the state in force at the end of the measured line. Example: Right 200,
    // lineLeft 1, width 100, centred: left becomes 1 + (200 - 1 - 100) / 2 = 50.
    if (measure.Align == TParagraphAlign::Right && rect_.Right - line.Width > left)
      left = rect_.Right - line.Width;
    else if (measure.Align == TParagraphAlign::Center && (rect_.Right - left - line.Width) / 2 > 0)
      left += (rect_.Right - left - line.Width) / 2;
    left += measure.Indent;
    // The draw pass reuses the measured heights and lifts but builds its own width.
    LineMetrics drawLine = line;
    drawLine.Width = 0;
    drawLine.TrailingBlank = 0;
    drawLine.Ended = false;
    // With measureOnly the draw pass still runs without drawing, so links are still found.
    PassOutcome drawn = Pass(draw, lineText, left, drawLine, false, !measureOnly_);
    const int bottom = top + line.Height + line.SubscriptDrop + line.SuperscriptLift;
    const int gh = GhHeight();
    // A text link is hit only inside a band one "gh" high above the line bottom, less the picture
    // lift. A picture link has already been checked against its own rectangle.
    const bool hit = (drawn.PointOnLinkText && point_.Y > bottom - line.PictureLift - gh &&
                      point_.Y < bottom - line.PictureLift) ||
                     drawn.PointOnLinkPicture;
    // The first line that hits keeps its link; later lines cannot replace it.
    if (hit && !onLink) {
      onLink = true;
      result_.LinkTarget = drawn.Target;
      result_.LinkIndex = drawn.LinkIndex;
      result_.LinkRect = drawn.LinkRect;
    }
    const int advance = line.Height + line.SubscriptDrop + line.SuperscriptLift;
    top += advance;
    result_.YSize += advance;
    // Layout stops once the next line, at the current height, would pass the bottom. YSize counts
    // only the lines laid out.
    if (top + line.Height > rect_.Bottom) break;
  }
  Apply(base_);
  // At least one line high, even for empty text.
  result_.YSize = std::max(result_.YSize, GhHeight());
  result_.LinkCount = linkCount_;
  canvas_->Brush()->SetColor(savedBrush);
  canvas_->Brush()->SetStyle(savedBrushStyle);
  canvas_->Font()->Assign(&baseFont_);
  return onLink;
}

Renderer::PassOutcome Renderer::Pass(TextState& state, std::string_view text, int left,
                                     LineMetrics& line, bool measuring, bool drawing) {
  PassOutcome outcome;
  // A paragraph background still on from an earlier line is filled before anything is drawn on
  // this line.
  if (state.ParagraphBackground && drawing && state.ParagraphColor != clNone) {
    canvas_->Brush()->SetColor(state.ParagraphColor);
    canvas_->Brush()->SetStyle(bsSolid);
    canvas_->FillRect(Rect(rect_.Left, line.Top, rect_.Right, line.Top + line.Height));
    canvas_->Brush()->SetStyle(bsClear);
  }
  const int lineWidthLimit = rect_.Right - (rect_.Left + 1);
  int x = left;
  bool previousEndsInBlank = true; // the first fragment of a line always stays
  bool firstFragment = true;
  bool bulletOnLine = false;
  std::size_t at = 0;
  while (at < text.size() && !line.Ended) {
    if (text[at] == '<' && OpensTag(text, at)) {
      std::size_t close = text.find('>', at);
      // A tag with no ">" runs to the end of the text.
      std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      std::string tag(text.substr(at, end - at));
      // Pending text is drawn before a tag can change its font or colour.
      FlushRun(state, line);
      // When the tag is refused, at stays on it, so the next line starts with the same tag.
      if (!Tag(state, tag, x, line, measuring, drawing, outcome, bulletOnLine)) break;
      at = end;
      continue;
    }
    std::size_t next = NextTag(text, at);
    std::size_t fragmentEnd = next == std::string_view::npos ? text.size() : next;
    if (settings_.WordWrap) {
      std::size_t blank = text.find(' ', at);
      // With word wrap each fragment ends after its first blank, so words are measured one by one.
      // Without it, everything up to the next tag is one fragment.
      if (blank != std::string_view::npos && blank < fragmentEnd) fragmentEnd = blank + 1;
    }
    std::string fragment = Visible(text.substr(at, fragmentEnd - at));
    Apply(state);
    const TSize size = Extent(fragment);
    if (measuring && !state.Hidden) {
      // A word wider than the whole line stays alone on its own line; a word split by tags is
      // never broken at a tag.
      const bool stays = firstFragment || line.Width + size.cx < lineWidthLimit ||
                         (size.cx >= lineWidthLimit && line.Width == 0) || !previousEndsInBlank;
      if (!stays) {
        line.Ended = true;
        break;
      }
    }
    // Hidden text also lands here: it still raises the height and the lifts and goes into
    // PlainText, but adds no width.
    if (measuring) {
      if (size.cy > line.Height) line.Height = size.cy;
      if (state.Subscript) line.SubscriptDrop = std::max(line.SubscriptDrop, size.cy / 4);
      if (state.Superscript) line.SuperscriptLift = std::max(line.SuperscriptLift, size.cy / 4);
      result_.PlainText += fragment;
    }
    if (state.Hidden) {
      at = fragmentEnd;
      continue;
    }
    // The pointer is tested by X alone. The link's rectangle and target are recorded only when the
    // pointer is below the line top; Run checks the exact Y band.
    if (state.LinkOpen && point_.X >= x && point_.X < x + size.cx) {
      outcome.PointOnLinkText = true;
      if (point_.Y > line.Top) {
        outcome.Target = state.LinkTarget;
        // The link tag counts each link in the measure pass, which runs before the line is drawn,
        // so the current link is the last one counted.
        outcome.LinkIndex = linkCount_ - 1;
        outcome.LinkRect = Rect(state.LinkStartX, line.Top, x + size.cx,
                                line.Top + line.Height + line.SubscriptDrop + line.SuperscriptLift);
      }
    }
    if (drawing) DrawFragment(state, fragment, x, size.cx, line);
    // The background is filled now, while the text waits in the run, so text lands on top of its
    // background.
    if (drawing) AddToRun(fragment, x);
    x += size.cx;
    line.Width += size.cx;
    const bool endsInBlank = !fragment.empty() && fragment.back() == ' ';
    // Only the last fragment's blank is tracked, because only a blank at the line's end is
    // dropped.
    line.TrailingBlank = endsInBlank ? Metrics().BlankWidth : 0;
    previousEndsInBlank = endsInBlank;
    firstFragment = false;
    at = fragmentEnd;
  }
  FlushRun(state, line);
  outcome.End = at;
  line.Width -= line.TrailingBlank;
  line.TrailingBlank = 0;
  // XSize ends as the widest measured line.
  if (measuring) result_.XSize = std::max(result_.XSize, line.Width);
  return outcome;
}

int Renderer::FragmentBottom(const TextState& state, const LineMetrics& line) const {
  // Every fragment sits lower by the superscript lift and higher by the picture lift. Superscript
  // fragments take the lift back and subscripts drop further. Example: Top 0, Height 13, lift 3:
  // normal text bottoms at 16, superscript at 13.
  int bottom = line.Top + line.Height + line.SuperscriptLift - line.PictureLift;
  if (state.Superscript) bottom -= line.SuperscriptLift;
  if (state.Subscript) bottom += line.SubscriptDrop;
  return bottom;
}

void Renderer::AddToRun(const std::string& text, int x) {
  // Drawn only while the line has room for more than a wide letter.
  if (rect_.Right - x <= Metrics().WideLetterWidth) return;
  if (run_.empty()) runX_ = x;
  run_ += text;
}

// The fragments between two tags share their look and, without kerning, their widths add up:
// they are drawn as one text (each drawing call of the device context has its fixed cost).
void Renderer::FlushRun(const TextState& state, const LineMetrics& line) {
  if (run_.empty()) return;
  const std::string text = std::move(run_);
  // The moved-from string has no guaranteed content, so it is cleared explicitly.
  run_.clear();
  const int x = runX_;
  const int bottom = FragmentBottom(state, line);
  HDC dc = Dc();
  // A single line sitting on the bottom: without tabs that is the text at bottom - height.
  const bool tabs = text.find('\t') != std::string::npos;
  const int height = Metrics().GhHeight;
  auto put = [&](int dx, int dy) {
    // Tabs need DrawText's expansion, with the rectangle's bottom as the baseline. Without tabs,
    // TextOut at bottom minus the "gh" height puts the text in the same place.
    if (tabs) {
      TRect r = Rect(x + dx, rect_.Top, rect_.Right + dx, bottom + dy);
      DrawText(dc, text, r, FragmentFormat);
    } else {
      TextOut(dc, x + dx, bottom + dy - height, text);
    }
  };
  // The shadow is drawn first, so the text covers it; the text colour is then set back to the
  // fragment's colour.
  if (state.Shadow) {
    SetTextColor(dc, ColorToRGB(settings_.ShadowColor));
    put(settings_.ShadowOffset, settings_.ShadowOffset);
    SetTextColor(dc, ColorToRGB(state.FontColor));
  }
  put(0, 0);
}

void Renderer::DrawFragment(const TextState& state, const std::string& text, int x, int width,
                            const LineMetrics& line) {
  const int bottom = FragmentBottom(state, line);
  if (state.Brush != clNone) {
    canvas_->Brush()->SetColor(state.Brush);
    canvas_->Brush()->SetStyle(bsSolid);
    canvas_->FillRect(Rect(x, line.Top, x + width, bottom));
    canvas_->Brush()->SetStyle(bsClear);
  }
  if (state.ErrorLine) {
    // A red zig-zag in 2-pixel steps between the line bottom - 1 and + 1, from an even X.
    const int lineBottom = line.Top + line.Height + line.SubscriptDrop + line.SuperscriptLift;
    canvas_->Pen()->SetColor(clRed);
    canvas_->Pen()->SetWidth(1);
    // Starts at an even X, so neighbouring fragments continue one zig-zag. Example: x 7 starts at
    // 6 and steps to 8, 10, and so on.
    int px = x - (x & 1);
    bool up = true;
    canvas_->MoveTo(px, lineBottom + 1);
    while (px < x + width) {
      px += 2;
      canvas_->LineTo(px, up ? lineBottom - 1 : lineBottom + 1);
      up = !up;
    }
  }
}

int Renderer::Picture(TextState& state, const std::string& upperTag, const std::string& tag, int& x,
                      LineMetrics& line, bool measuring, bool drawing, PassOutcome& outcome) {
  const int number = pictureNumber_++;
  std::string source = AttributeValue(upperTag, tag, "SRC", true);
  // A picture whose number equals the one recorded as hovered shows its ALT source instead, when
  // it has one.
  if (!measuring && number == hoveredPicture_) {
    std::string alt = AttributeValue(upperTag, tag, "ALT", true);
    if (!alt.empty()) source = alt;
  }
  const std::string upperSource = Upper(source);
  bool large;
  // Both prefixes are five characters long, so substr(5) leaves the icon name. SSYS asks for the
  // small icon and LSYS for the large one.
  if (upperSource.rfind("SSYS:", 0) == 0)
    large = false;
  else if (upperSource.rfind("LSYS:", 0) == 0)
    large = true;
  else
    return 0; // "IDX:" and others: no picture source in this control
  TBitmap icon;
  if (!GetSystemIconImage(source.substr(5), large, icon)) return 0;
  const int ppi = PlatformServices().PixelsPerInch();
  // Scaled by PictureScale and by the screen's pixels per inch against 96, rounded. Example: 16
  // pixels, scale 1, 144 ppi: 16 * 1.5 + 0.5 = 24.5, giving 24.
  const int width = static_cast<int>(icon.Width() * settings_.PictureScale * ppi / 96.0 + 0.5);
  const int height = static_cast<int>(icon.Height() * settings_.PictureScale * ppi / 96.0 + 0.5);
  const int room = rect_.Right - x;
  // A picture that fits no more on this line, but would fit a line, ends the line when the line
  // already holds something. A picture wider than a whole line is placed anyway.
  if (measuring && width > room && width < rect_.Right - rect_.Left && line.Width > 0) return -1;
  if (state.LinkOpen && point_.X >= x && point_.X < x + width && point_.Y >= line.Top &&
      point_.Y < line.Top + height) {
    outcome.PointOnLinkPicture = true;
    outcome.Target = state.LinkTarget;
    outcome.LinkIndex = linkCount_ - 1;
    outcome.LinkRect = Rect(x, line.Top, x + width, line.Top + height);
    if (measuring) hoveredPicture_ = number;
  }
  if (drawing) canvas_->StretchDraw(Rect(x, line.Top, x + width, line.Top + height), &icon);
  x += width;
  line.Width += width;
  if (measuring) {
    if (height > line.Height) line.Height = height;
    std::string align = AttributeValue(upperTag, tag, "ALIGN");
    const int gh = GhHeight();
    // Example: picture height 32 and "gh" height 13 give a lift of 19 for TOP and 9 for MIDDLE, so
    // the text aligns with the picture's top or middle.
    if (align.rfind("TOP", 0) == 0)
      line.PictureLift = line.Height - gh;
    else if (align.rfind("MIDDLE", 0) == 0)
      line.PictureLift = (line.Height - gh) / 2;
  }
  return 1;
}

bool Renderer::LinkTag(TagCall& t) {
  if (!t.closing) {
    // Counted only while measuring, so each link is counted once.
    if (t.measuring) ++linkCount_;
    if (t.drawing) t.s.Style.Include(fsUnderline);
    t.s.FontColor = settings_.LinkColor;
    std::size_t open = t.tag.find('"');
    std::size_t close = open == std::string::npos ? open : t.tag.find('"', open + 1);
    // The target is the text between the first pair of quotes anywhere in the tag, in its original
    // case. With no quotes it is empty, and LinkAtPoint then reports no link.
    t.s.LinkTarget = close == std::string::npos
                         ? AnsiString()
                         : AnsiString(t.tag.substr(open + 1, close - open - 1));
    t.s.LinkOpen = true;
    t.s.LinkStartX = t.x;
  } else {
    if (t.drawing) t.s.Style.Exclude(fsUnderline);
    t.s.FontColor = base_.FontColor;
    t.s.LinkOpen = false;
  }
  return true;
}

bool Renderer::BoldBreakBlindOrBodyTag(TagCall& t) {
  // "<B>" switches bold. Any other closing B tag restores the base colour. "<BR" ends the line;
  // "<BL" paints text in the label's colour; "<BO" fills the whole rectangle with BGCOLOR.
  if (t.Next(1) == '>') {
    t.SwitchStyle(fsBold);
  } else if (t.closing) {
    t.s.FontColor = base_.FontColor;
  } else if (t.Next(1) == 'R') {
    t.line.Ended = true;
    // Each break adds a CR to the plain text.
    if (t.measuring) result_.PlainText += '\r';
  } else if (t.Next(1) == 'L') {
    t.s.FontColor = background_; // invisible on the label
  } else if (t.Next(1) == 'O') {
    TColor color = AttributeColor(AttributeValue(t.u, t.tag, "BGCOLOR"), true);
    if (t.drawing && color != clNone) {
      t.s.Brush = color;
      t.s.SavedFontBackground = color;
      canvas_->Brush()->SetColor(color);
      canvas_->Brush()->SetStyle(bsSolid);
      // The fill covers the whole rectangle, including lines already drawn above, so this tag
      // belongs at the very start of the text.
      canvas_->FillRect(rect_);
      canvas_->Brush()->SetStyle(bsClear);
    }
  }
  return true;
}

bool Renderer::FontTag(TagCall& t) {
  if (!t.closing) {
    std::string face = AttributeValue(t.u, t.tag, "FACE");
    if (!face.empty()) t.s.FontName = face;
    std::string color = AttributeValue(t.u, t.tag, " COLOR");
    if (!color.empty()) t.s.FontColor = AttributeColor(color, false);
    if (t.drawing) {
      std::string background = AttributeValue(t.u, t.tag, "BGCOLOR");
      if (!background.empty()) {
        // The previous brush is saved so the closing F tag can restore it.
        t.s.SavedFontBackground = t.s.Brush;
        t.s.Brush = AttributeColor(background, false);
      }
    }
    // The digits after the first "=" following SIZE, with an optional opening quote. 1 to 5 map to
    // 8 to 16 points; other values are points. Example: SIZE="3" gives 12, SIZE=20 gives 20, and
    // no digits give 0.
    if (std::size_t size = t.u.find("SIZE"); size != std::string::npos) {
      std::size_t eq = t.u.find('=', size);
      if (eq != std::string::npos) {
        std::size_t i = eq + 1;
        if (i < t.u.size() && t.u[i] == '"') ++i;
        int value = 0;
        while (i < t.u.size() && t.u[i] >= '0' && t.u[i] <= '9' && value < 10000)
          value = value * 10 + (t.u[i++] - '0');
        static const int sizes[] = {8, 10, 12, 14, 16};
        t.s.FontSize = value >= 1 && value <= 5 ? sizes[value - 1] : value;
      }
    }
  } else {
    // The closing tag returns to the base font, not to the font of an enclosing F tag.
    t.s.FontName = base_.FontName;
    t.s.FontSize = base_.FontSize;
    if (t.drawing) {
      t.s.FontColor = base_.FontColor;
      t.s.Brush = t.s.SavedFontBackground;
    }
  }
  return true;
}

bool Renderer::HighlightOrRuleTag(TagCall& t) {
  if (t.Next(1) == 'I') {
    if (t.drawing) {
      if (!t.closing) {
        t.s.HighlightSavedBrush = t.s.Brush;
        t.s.HighlightSavedFont = t.s.FontColor;
        t.s.Brush = clHighlight;
        t.s.FontColor = clHighlightText;
      } else {
        t.s.Brush = t.s.HighlightSavedBrush;
        t.s.FontColor = t.s.HighlightSavedFont;
      }
    }
  } else if (t.Next(1) == 'R' && !t.closing) {
    t.line.Ended = true;
    if (t.drawing) {
      // The rule runs one pixel below the line's full height, across the whole rectangle.
      const int y = t.line.Top + t.line.Height + t.line.SubscriptDrop + t.line.SuperscriptLift + 1;
      canvas_->Pen()->SetColor(clBlack);
      canvas_->Pen()->SetWidth(1);
      canvas_->MoveTo(rect_.Left, y);
      canvas_->LineTo(rect_.Right, y);
    }
  }
  return true;
}

bool Renderer::ItalicIndentOrPictureTag(TagCall& t) {
  if (t.Next(1) == '>') {
    t.SwitchStyle(fsItalic);
  } else if (t.Next(1) == 'N' && !t.closing) {
    bool valid = false;
    int value = LeadingNumber(AttributeValue(t.u, t.tag, "X"), valid);
    // The X value counts from the rectangle's left edge and only moves forward. Example: left 0, x
    // 30, X="100": x and width grow by 70. An unquoted or non-numeric value does nothing.
    if (valid && t.x < rect_.Left + value) {
      const int moved = rect_.Left + value - t.x;
      t.x += moved;
      t.line.Width += moved;
    }
  } else if (t.Next(1) == 'M' && !t.closing) {
    if (Picture(t.s, t.u, t.tag, t.x, t.line, t.measuring, t.drawing, t.outcome) < 0) return false;
  }
  return true;
}

bool Renderer::BulletTag(TagCall& t) {
  if (t.closing) return true;
  // A second bullet on one line ends the measured line before it, so each bullet starts a line.
  if (t.bulletOnLine && t.measuring) {
    t.line.Ended = true;
    return false;
  }
  t.bulletOnLine = true;
  // Bullets draw and indent only inside a list. Example: at level 2 the mark sits 12 pixels in and
  // the text starts 24 pixels further.
  if (t.s.ListLevel > 0) {
    const int level = t.s.ListLevel;
    if (t.drawing) {
      TextState bullet = t.s;
      bullet.FontName = "Symbol";
      Apply(bullet);
      TRect r = Rect(t.x + (level - 1) * 12, rect_.Top, rect_.Right,
                     t.line.Top + t.line.Height + t.line.SuperscriptLift - t.line.PictureLift);
      // Odd levels draw one mark in the Symbol font, and even levels draw the letter o.
      DrawText(Dc(), level % 2 == 1 ? AnsiString("\xB7") : AnsiString("o"), r, FragmentFormat);
      // The fragment font is restored after the bullet font.
      Apply(t.s);
    }
    t.x += level * 12;
    t.line.Width += level * 12;
  }
  return true;
}

bool Renderer::ParagraphTag(TagCall& t) {
  if (!t.closing) {
    std::string align = AttributeValue(t.u, t.tag, "ALIGN");
    // Substrings are checked in this order, so a value containing both RIGHT and LEFT counts as
    // right.
    if (align.find("RIGHT") != std::string::npos)
      t.s.Align = TParagraphAlign::Right;
    else if (align.find("LEFT") != std::string::npos)
      t.s.Align = TParagraphAlign::Left;
    else if (align.find("CENTER") != std::string::npos)
      t.s.Align = TParagraphAlign::Center;
    bool valid = false;
    int indent = LeadingNumber(AttributeValue(t.u, t.tag, "INDENT"), valid);
    if (valid) t.s.Indent = indent;
    if (t.u.find("BGCOLOR") != std::string::npos) {
      std::string value = AttributeValue(t.u, t.tag, "BGCOLOR");
      // A BGCOLOR with no quoted value gives clNone, which switches the paragraph background off.
      t.s.ParagraphColor = value.empty() ? clNone : AttributeColor(value, false);
      t.s.ParagraphSavedBrush = t.s.Brush;
      t.s.ParagraphBackground = t.s.ParagraphColor != clNone;
      if (t.drawing && t.s.ParagraphBackground) {
        canvas_->Brush()->SetColor(t.s.ParagraphColor);
        canvas_->Brush()->SetStyle(bsSolid);
        canvas_->FillRect(Rect(rect_.Left, t.line.Top, rect_.Right, t.line.Top + t.line.Height));
        canvas_->Brush()->SetStyle(bsClear);
      }
    }
  } else {
    // Closing a paragraph always ends the line.
    t.line.Ended = true;
    if (t.drawing) t.s.Brush = t.s.ParagraphSavedBrush;
    t.s.ParagraphBackground = false;
  }
  return true;
}

bool Renderer::RotationTag(TagCall& t) {
  if (!t.closing) {
    bool valid = false;
    std::size_t open = t.u.find('"');
    std::size_t close = open == std::string::npos ? open : t.u.find('"', open + 1);
    // The first quoted value in the tag, in degrees. Example: "45" gives a rotation of 450 tenths.
    if (close != std::string::npos) {
      int degrees = LeadingNumber(t.u.substr(open + 1, close - open - 1), valid);
      if (valid) t.s.Rotation = degrees * 10;
    }
  } else {
    t.s.Rotation = 0;
  }
  return true;
}

bool Renderer::Tag(TextState& s, const std::string& tag, int& x, LineMetrics& line, bool measuring,
                   bool drawing, PassOutcome& outcome, bool& bulletOnLine) {
  const std::string u = Upper(tag);
  const bool closing = u.size() >= 2 && u[1] == '/';
  // Tags too short to carry a name are skipped.
  if (closing && u.size() < 4) return true;
  if (u.size() < 3) return true;
  const std::size_t nameStart = closing ? 2 : 1;
  TagCall t{s, tag, u, closing, nameStart, x, line, measuring, drawing, outcome, bulletOnLine};
  // Tags are told apart by the first letter of their name; tags with other letters are ignored.
  switch (u[t.n]) {
  case 'A':
    return LinkTag(t);
  case 'B':
    return BoldBreakBlindOrBodyTag(t);
  case 'E':
    s.ErrorLine = !closing;
    return true;
  case 'F':
    return FontTag(t);
  case 'H':
    return HighlightOrRuleTag(t);
  case 'I':
    return ItalicIndentOrPictureTag(t);
  case 'L':
    return BulletTag(t);
  case 'P':
    return ParagraphTag(t);
  case 'R':
    return RotationTag(t);
  case 'S':
    if (t.Next(1) == '>') {
      t.SwitchStyle(fsStrikeOut);
    } else if (t.Next(1) == 'H') {
      s.Shadow = !closing;
    } else if (closing && t.Next(1) == 'U') {
      s.Subscript = s.Superscript = false;
    } else if (u == "<SUB>") {
      s.Subscript = true;
    } else if (u == "<SUP>") {
      s.Superscript = true;
    }
    return true;
  case 'U':
    if (t.Next(1) == '>') {
      t.SwitchStyle(fsUnderline);
    } else if (!closing) {
      ++s.ListLevel;
    } else if (s.ListLevel > 0) {
      --s.ListLevel;
    } else {
      s.Style.Exclude(fsUnderline);
    }
    return true;
  case 'Z':
    // Hidden text is measured for height but is neither drawn nor given width.
    s.Hidden = !closing;
    return true;
  default:
    return true;
  }
}

} // namespace

AnsiString HTMLEscape(const AnsiString& text) {
  return EscapeHtml(text);
}

TColor HTMLColorByHex(const AnsiString& value) {
  // Only digits and upper-case A to F count; other characters read as 0. The values arrive
  // upper-cased from AttributeValue.
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  auto pair = [&](std::size_t at) {
    // Missing pairs read as 0. Example: "#FF8000" gives red 255, green 128, blue 0, with red in
    // the lowest byte; "#FF" gives red only.
    if (at + 1 >= value.size()) return 0;
    return digit(value[at]) * 16 + digit(value[at + 1]);
  };
  const int red = pair(1), green = pair(3), blue = pair(5);
  return static_cast<TColor>(red | (green << 8) | (blue << 16));
}

TColor HTMLColorByName(const AnsiString& name) {
  struct Entry {
    const char* Name;
    TColor Color;
  };
  static const Entry entries[] = {
      {"clred", clRed},
      {"clblack", clBlack},
      {"clblue", clBlue},
      {"clgreen", clGreen},
      {"claqua", clAqua},
      {"clyellow", clYellow},
      {"clfuchsia", clFuchsia},
      {"clwhite", clWhite},
      {"cllime", clLime},
      {"clsilver", clSilver},
      {"clgray", clGray},
      {"clolive", clOlive},
      {"clnavy", clNavy},
      {"clpurple", clPurple},
      {"clteal", clTeal},
      {"clmaroon", clMaroon},
      {"clbackground", clBackground},
      {"clactivecaption", clActiveCaption},
      {"clinactivecaption", clInactiveCaption},
      {"clmenu", clMenu},
      {"clwindow", clWindow},
      {"clwindowframe", clWindowFrame},
      {"clmenutext", clMenuText},
      {"clwindowtext", clWindowText},
      {"clcaptiontext", clCaptionText},
      {"clactiveborder", clActiveBorder},
      {"clinactiveborder", clInactiveBorder},
      {"clappworkspace", clAppWorkSpace},
      {"clhighlight", clHighlight},
      {"clhighlighttext", clHighlightText},
      {"clbtnface", clBtnFace},
      {"clbtnshadow", clBtnShadow},
      {"clgraytext", clGrayText},
      {"clbtntext", clBtnText},
      {"clinactivecaptiontext", clInactiveCaptionText},
      {"clbtnhighlight", clBtnHighlight},
      {"cl3ddkshadow", cl3DDkShadow},
      {"cl3dlight", cl3DLight},
      {"clinfotext", clInfoText},
      {"clinfobk", clInfoBk},
  };
  // Names must match exactly in lower case; AttributeColor lower-cases them. Unknown names give
  // clBlack.
  for (const Entry& e : entries)
    if (name == e.Name) return e.Color;
  return clBlack;
}

bool RenderHTML(TCanvas* canvas, const AnsiString& text, const TRect& rect, int x, int y,
                bool measureOnly, const THTMLRenderSettings& settings, THTMLRenderResult& result) {
  // Each call starts from an empty result, since the renderer only adds to it.
  result = THTMLRenderResult{};
  Renderer renderer(canvas, rect, Point(x, y), measureOnly, settings, result);
  return renderer.Run(text);
}

// ---------------------------------------------------------------------------------------------
// The control

RP_IMPLEMENT_CLASS(TSBHTM, TCustomLabel) {
  ui_published::Geometry(c);
  c.Property("AutoSizing", &TSBHTM::AutoSizing, &TSBHTM::SetAutoSizing);
  c.Property("AutoSizeType", &TSBHTM::AutoSizeType, &TSBHTM::SetAutoSizeType, kAutoSizeTypeNames);
  c.Property("BevelInner", &TSBHTM::BevelInner, &TSBHTM::SetBevelInner, kBevelCutNames);
  c.Property("BevelOuter", &TSBHTM::BevelOuter, &TSBHTM::SetBevelOuter, kBevelCutNames);
  c.Property("BevelWidth", &TSBHTM::BevelWidth, &TSBHTM::SetBevelWidth, "TBevelWidth");
  c.Property("BorderWidth", &TSBHTM::BorderWidth, &TSBHTM::SetBorderWidth, "TBorderWidth");
  c.Property("Font", &TSBHTM::Font, &TSBHTM::SetFont);
  c.Property("HTMLText", &TSBHTM::HTMLText, &TSBHTM::SetHTMLText);
}

TSBHTM::TSBHTM(TComponent* owner)
    : TCustomLabel(owner), htmlText_(std::make_unique<TStringList>()) {
  // Any change to the lines repaints the label.
  htmlText_->OnChange = TNotifyEvent(this, &TSBHTM::TextChanged);
  SetCaption("");
  SetAutoSize(false);
}

TSBHTM::~TSBHTM() {
  // The list is a member and is destroyed after this body, so the handler pointing at this label
  // is cleared first.
  htmlText_->OnChange = TNotifyEvent();
}

TStrings* TSBHTM::HTMLText() const {
  return htmlText_.get();
}

void TSBHTM::SetHTMLText(TStrings* value) {
  AnsiString text = value != nullptr ? value->GetTextStr() : AnsiString();
  // Line breaks are removed, so the text is stored as one line; breaks must come from BR tags or
  // from CR characters in the text.
  text.erase(
      std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
      text.end());
  htmlText_->SetTextStr(text);
  HTMLChanged();
}

void TSBHTM::TextChanged(TObject*) {
  HTMLChanged();
}

AnsiString TSBHTM::GetHTMLString() {
  AnsiString text;
  // The lines are joined with nothing between them, so the end of one line runs straight into the
  // next.
  for (int i = 0; i < htmlText_->GetCount(); ++i)
    text += htmlText_->StringRef(i);
  return text;
}

void TSBHTM::HTMLChanged() {
  Invalidate();
}

void TSBHTM::SetAutoSizing(bool value) {
  autoSizing_ = value;
  if (value) {
    // With auto-sizing on, the aligned side collapses to 6 and Paint then grows it to the text
    // plus the same 6.
    if (Align() == alLeft || Align() == alRight)
      SetWidth(6);
    else if (Align() == alTop || Align() == alBottom)
      SetHeight(6);
  }
  Invalidate();
}

void TSBHTM::SetAutoSizeType(TAutoSizeType value) {
  autoSizeType_ = value;
  // Re-applies the auto-sizing with the new type.
  SetAutoSizing(autoSizing_);
}

void TSBHTM::SetBevelInner(TBevelCut value) {
  bevelInner_ = value;
  Invalidate();
}
void TSBHTM::SetBevelOuter(TBevelCut value) {
  bevelOuter_ = value;
  Invalidate();
}
void TSBHTM::SetBevelWidth(int value) {
  bevelWidth_ = std::max(1, value);
  Invalidate();
}
void TSBHTM::SetBorderWidth(int value) {
  borderWidth_ = std::max(0, value);
  Invalidate();
}

void TSBHTM::Loaded() {
  TCustomLabel::Loaded();
  SetCaption("");
}

bool TSBHTM::GrowsVertically() const {
  return (Align() == alNone || Align() == alTop || Align() == alBottom) &&
         (autoSizeType_ == asVertical || autoSizeType_ == asBoth);
}

bool TSBHTM::GrowsHorizontally() const {
  return (Align() == alNone || Align() == alLeft || Align() == alRight) &&
         (autoSizeType_ == asHorizontal || autoSizeType_ == asBoth);
}

TRect TSBHTM::TextRect(TCanvas* canvas, bool drawFrames) {
  TRect r = ClientRect();
  auto bevel = [&](TBevelCut cut) {
    TColor topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    if (drawFrames)
      Frame3D(canvas, r, topLeft, bottomRight, bevelWidth_);
    else
      InflateRect(r, -bevelWidth_, -bevelWidth_);
  };
  if (bevelOuter_ != bvNone) bevel(bevelOuter_);
  if (drawFrames)
    Frame3D(canvas, r, Color(), Color(), borderWidth_);
  else
    InflateRect(r, -borderWidth_, -borderWidth_);
  if (bevelInner_ != bvNone) bevel(bevelInner_);
  // With any bevel, one more bevel width of space separates the text from the frames.
  if (bevelOuter_ != bvNone || bevelInner_ != bvNone) InflateRect(r, -bevelWidth_, -bevelWidth_);
  return r;
}

bool TSBHTM::DrawHTMLText(TCanvas* canvas, const AnsiString& text, const TRect& rect, int x, int y,
                          bool measureOnly, const THTMLRenderSettings& settings) {
  bool onLink = RenderHTML(canvas, text, rect, x, y, measureOnly, settings, last_);
  textWidth_ = last_.XSize;
  return onLink;
}

void TSBHTM::Paint() {
  TCanvas* canvas = Canvas();
  if (!Transparent()) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(ClientRect());
  }
  TRect r = TextRect(canvas, true);
  AnsiString text = GetHTMLString();
  canvas->Brush()->SetColor(Color());
  canvas->Font()->Assign(Font());
  const bool vertical = autoSizing_ && GrowsVertically();
  const bool horizontal = autoSizing_ && GrowsHorizontally();
  // The growing direction is made large enough never to wrap or cut the text; the measured size
  // then sets the label's size.
  if (horizontal) r.Right += 65535;
  if (vertical) r.Bottom += 65535;
  TPoint mouse = PlatformServices().CursorPos();
  // The cursor is moved into client coordinates, so painting also finds the link under the
  // pointer.
  if (Parent() != nullptr) mouse = ScreenToClient(mouse);
  settings_.HoverLink = -1;
  DrawHTMLText(canvas, text, r, mouse.X, mouse.Y, false, settings_);
  // The size is set only when it differs, plus 6 for the margin.
  if (vertical && Height() != last_.YSize + 6) SetHeight(last_.YSize + 6);
  if (horizontal && Width() != last_.XSize + 6) SetWidth(last_.XSize + 6);
}

AnsiString TSBHTM::LinkAtPoint(int x, int y, TRect& linkRect) {
  TCanvas* canvas = Canvas();
  // The same text rectangle as Paint, without drawing the frames, so hits match what is shown.
  TRect r = TextRect(canvas, false);
  canvas->Font()->Assign(Font());
  if (autoSizing_ && GrowsHorizontally()) r.Right += 65535;
  if (autoSizing_ && GrowsVertically()) r.Bottom += 65535;
  THTMLRenderResult result;
  bool onLink = RenderHTML(canvas, GetHTMLString(), r, x, y, true, settings_, result);
  textWidth_ = result.XSize;
  // A link with an empty target counts as no link.
  if (!onLink || result.LinkTarget.empty()) {
    linkIndex_ = -1;
    linkRect = TRect{};
    return {};
  }
  linkRect = result.LinkRect;
  linkIndex_ = result.LinkIndex;
  return result.LinkTarget;
}

void TSBHTM::MouseMove(TShiftState shift, int x, int y) {
  TCustomLabel::MouseMove(shift, x, y);
  const int previousIndex = linkIndex_;
  TRect rect;
  AnsiString target = LinkAtPoint(x, y, rect);
  if (!target.empty()) {
    // The cursor is set again when it is still the default, or when the pointer moved to another
    // target or link.
    if (Cursor() == crDefault || target != linkTarget_ || linkIndex_ != previousIndex)
      SetCursor(crHandPoint);
    linkTarget_ = target;
    linkRect_ = rect;
  } else if (Cursor() == crHandPoint) {
    SetCursor(crDefault);
  }
}

void TSBHTM::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomLabel::MouseDown(button, shift, x, y);
  TRect rect;
  AnsiString target = LinkAtPoint(x, y, rect);
  const AnsiString upper = UpperCase(target);
  // Only targets containing "://" or "MAILTO:", in any case, are opened; clicks on other links do
  // nothing here.
  if (upper.find("://") == AnsiString::npos && upper.find("MAILTO:") == AnsiString::npos) return;
  // The offset is found in the upper-cased copy, which has the same positions as target.
  if (std::size_t file = upper.find("FILE://"); file != AnsiString::npos) target.erase(file, 7);
  int result = ShellOpen("open", target, true);
  // A failed open beeps; a successful one raises OnLinkOpened.
  if (result == soFailed || result == soNoProgram)
    MessageBeep(MB_ICONEXCLAMATION);
  else if (result == soOpened)
    OnLinkOpened(nullptr);
}

void TSBHTM::Dispatch(TMessage& m) {
  // Leaving the label forgets the link, so the next move over a link sets the cursor again.
  if (m.Msg == CM_MOUSELEAVE) linkIndex_ = -1;
  TCustomLabel::Dispatch(m);
}
