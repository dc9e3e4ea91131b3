/*
 * Shared drawing and measuring helpers for the edit controls. They paint gradients, read font
 * metrics, keep a popup rectangle on the screen, filter and blend 24-bit bitmaps and build the
 * built-in glyph pictures. The largest part renders or measures a caption with slash escapes.
 * DrawEscapedText scans the text and passes each "/x" command to EscapeCommands. EscapeCommands
 * changes the canvas font directly or asks EscapedText to move, rule a line or place a picture.
 * Pictures go through the single shared work bitmap, so each one is drawn before the next command
 * loads another.
 */
#include "common/IEditTools.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Reads one 8-bit channel of the colour after resolving system colours: shift 0 gives red, 8 gives
// green and 16 gives blue.
int Channel(TColor color, int shift) {
  return (ColorToRGB(color) >> shift) & 0xFF;
}

// A canvas on a device context the caller owns, with a font selected.
class DcCanvas {
public:
  // Attaches the canvas to the caller's DC and copies the font into it when one is given; a null
  // font leaves the canvas font as it is.
  DcCanvas(HDC dc, TFont* font) {
    canvas_.SetHandle(dc);
    if (font) canvas_.Font()->Assign(font);
  }
  // Detaches the DC so the caller keeps control of releasing it.
  ~DcCanvas() { canvas_.SetHandle(nullptr); }
  TCanvas& operator*() { return canvas_; }
  TCanvas* operator->() { return &canvas_; }

private:
  TCanvas canvas_;
};

TTextMetric FontMetrics(HWND window, TFont* font) {
  const HDC dc = GetDC(window);
  // The guard is declared before the canvas, so the canvas is destroyed and detached before
  // ReleaseDC runs.
  const TScopeGuard release([&] { ReleaseDC(window, dc); });
  DcCanvas canvas(dc, font);
  canvas->RequiredState({csHandleValid, csFontValid});
  TTextMetric metrics;
  GetTextMetrics(canvas->Handle(), metrics);
  return metrics;
}

// Returns false for a null or empty bitmap, or when the format change did not produce 24 bits per
// pixel, because the pixel loops below read three bytes per pixel.
bool SwitchTo24Bit(TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return false;
  if (bitmap->PixelFormat() != pf24bit) bitmap->SetPixelFormat(pf24bit);
  return bitmap->PixelFormat() == pf24bit;
}

// Walks the ownership tree depth first and stops as soon as one dragging control sets found. A
// control that is not dragging is searched for owned components like any other component.
void ControlsDragging(TComponent* owner, bool& found) {
  for (int i = 0; i < owner->ComponentCount() && !found; ++i) {
    TComponent* component = owner->Components(i);
    if (auto* control = dynamic_cast<TControl*>(component); control && control->Dragging())
      found = true;
    else
      ControlsDragging(component, found);
  }
}

// Glyph pictures: one character per pixel, '.' the transparent background.
struct GlyphArt {
  const char* name;
  int width;
  const char* rows;
};
// Each entry's height is its string length divided by its width: DC_BTNCOMBO has 108 characters at
// width 9, so 12 rows.
const GlyphArt glyphs[] = {
    {"DC_BTNCOMBO", 9,
     "........."
     "........."
     "........."
     "........."
     ".KKKKKKK."
     "..KKKKK.."
     "...KKK..."
     "....K...."
     "........."
     "........."
     "........."
     "........."},
    {"DC_BTNELLIPSIS", 10,
     ".........."
     ".........."
     ".........."
     ".........."
     ".........."
     ".........."
     ".........."
     ".........."
     "KK..KK..KK"
     "KK..KK..KK"
     ".........."
     ".........."},
    {"DC_FLATCHOICE", 10,
     ".........."
     ".........."
     ".........."
     ".KKKKKKKK."
     "..KKKKKK.."
     "...KKKK..."
     "....KK...."
     ".........."
     ".KKKKKKKK."
     ".........."
     ".........."
     ".........."},
    {"I_BTNPOPUP", 11,
     "..........."
     "..........."
     "..........."
     "..........."
     "..KKKKKKK.."
     "...KKKKK..."
     "....KKK...."
     ".....K....."
     "..........."
     "..........."
     "..........."
     "..........."},
    {"DC_MV_INVALIDVALUE", 14,
     "......KK......"
     ".....KYYK....."
     ".....KYYK....."
     "....KYYYYK...."
     "....KYKKYK...."
     "...KYYKKYYK..."
     "...KYYKKYYK..."
     "..KYYYKKYYYK.."
     "..KYYYKKYYYK.."
     ".KYYYYYYYYYYK."
     ".KYYYYKKYYYYK."
     "KYYYYYKKYYYYYK"
     "KYYYYYYYYYYYYK"
     "KKKKKKKKKKKKKK"},
};
// Any character other than K, Y or W maps to this colour, and LoadGlyphResource makes it the
// transparent colour.
constexpr TColor GlyphBackground = clFuchsia;

TColor GlyphColor(char c) {
  switch (c) {
  case 'K':
    return clBlack;
  case 'Y':
    return clYellow;
  case 'W':
    return clWhite;
  default:
    return GlyphBackground;
  }
}

} // namespace

void GradientFill(TCanvas* canvas, TColor fromColor, TColor toColor, bool horizontal,
                  const TRect& rect, int steps) {
  // Zero or negative steps are treated as one band of fromColor covering the whole rect.
  if (steps <= 0) steps = 1;
  const int extent = horizontal ? rect.Width() : rect.Height();
  // Each band is the integer share of the extent, with at least one pixel per band. Example:
  // extent 10 and 3 steps give bands 0-3, 3-6 and 6-10.
  const int band = std::max(1, extent / steps);
  for (int k = 0; k < steps; ++k) {
    auto mix = [&](int shift) {
      const int from = Channel(fromColor, shift), to = Channel(toColor, shift);
      // Interpolates per channel by k/steps, so the last band gets (steps-1)/steps of the way: 0
      // to 255 in 3 steps gives 0, 85 and 170.
      return from + static_cast<int>(std::lround(k * (to - from) / double(steps)));
    };
    const TColor color = RGB(mix(0), mix(8), mix(16));
    const int start = k * band;
    // With more steps than pixels, bands are one pixel each and the loop stops once they pass the
    // extent, for example after 2 bands for extent 2.
    if (start >= extent) break;
    // The last band takes what the division left over, so no stripe stays unpainted.
    const int end = k == steps - 1 ? extent : std::min(extent, start + band);
    TRect r = horizontal ? TRect{rect.Left + start, rect.Top, rect.Left + end, rect.Bottom}
                         : TRect{rect.Left, rect.Top + start, rect.Right, rect.Top + end};
    canvas->Pen()->SetColor(color);
    canvas->Brush()->SetColor(color);
    // A band one pixel thin is drawn as a line along its length with the pen colour instead of a
    // rectangle.
    if (r.Width() <= 1 || r.Height() <= 1) {
      canvas->MoveTo(r.Left, r.Top);
      if (r.Width() <= 1)
        canvas->LineTo(r.Left, r.Bottom);
      else
        canvas->LineTo(r.Right, r.Top);
    } else {
      canvas->Rectangle(r);
    }
  }
}

bool IsAnyControlDragging() {
  TApplication* application = ExistingApplication();
  bool found = false;
  if (application) ControlsDragging(application, found);
  return found;
}

// Left and top are clamped first; then an overflow past the bottom or right moves the point back
// by the size plus adjust. Example: bottom 768, Y 700, height 100, adjust.Y 20 gives Y 648 and
// SideMovedUp.
int ClampToRect(TPoint& point, int width, int height, TPoint adjust, const TRect& desktop) {
  int side = 0;
  point.X = std::max(point.X, desktop.Left);
  point.Y = std::max(point.Y, desktop.Top);
  if (point.Y + height > desktop.Bottom) {
    point.Y = desktop.Bottom - height - adjust.Y;
    side |= SideMovedUp;
  }
  if (point.X + width > desktop.Right) {
    point.X = desktop.Right - width - adjust.X;
    side |= SideMovedLeft;
  }
  return side;
}

// Covers only the primary screen size from the system metrics, starting at 0,0.
TRect DesktopRect() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

int ClampToDesktop(TPoint& point, int width, int height, TPoint adjust) {
  return ClampToRect(point, width, height, adjust, DesktopRect());
}

int GetMaxCharWidth(HWND window, TFont* font) {
  return FontMetrics(window, font).tmMaxCharWidth;
}

int GetFontHeight(HWND window, TFont* font) {
  return FontMetrics(window, font).tmHeight;
}

// With a canvas, that canvas's font is replaced by font and stays so after the call; without one,
// a scratch canvas on the screen DC measures it.
int GetTextHeight(TFont* font, const AnsiString& text, TCanvas* canvas) {
  if (canvas) {
    canvas->Font()->Assign(font);
    return canvas->TextExtent(text).cy;
  }
  // A device context of the screen.
  const HDC dc = GetDC(nullptr);
  const TScopeGuard release([&] { ReleaseDC(nullptr, dc); });
  DcCanvas scratch(dc, font);
  return scratch->TextExtent(text).cy;
}

void DrawBitmapAt(TCanvas* canvas, TBitmap* bitmap, const TRect& rect, bool transparent,
                  bool stretch) {
  if (!bitmap || bitmap->Empty()) return;
  // The transparency flag is set on the caller's bitmap itself and stays set after drawing.
  bitmap->SetTransparent(transparent);
  if (stretch)
    canvas->StretchDraw(rect, bitmap);
  else
    canvas->Draw(rect.Left, rect.Top, bitmap);
}

// Works on three bytes per pixel in B, G, R order. Kinds not handled in the switch, such as 2,
// copy each pixel unchanged. The source is converted to 24 bits in place first.
void FilterBitmap(TBitmap* source, TBitmap* dest, int kind, TColor matchColor) {
  if (!source || !dest) return;
  // A bitmap that cannot be made 24-bit is copied to dest unchanged.
  if (!SwitchTo24Bit(source)) {
    dest->Assign(source);
    return;
  }
  const int width = source->Width(), height = source->Height();
  dest->SetPixelFormat(pf24bit);
  dest->SetSize(width, height);
  const int mr = Channel(matchColor, 0), mg = Channel(matchColor, 8), mb = Channel(matchColor, 16);
  const int rowBytes = width * 3;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source->ScanLine(y);
    std::uint8_t* out = dest->ScanLine(y);
    // On the first and last rows the missing neighbour row is the row itself, so edge pixels
    // average with their own values.
    const std::uint8_t* above = source->ScanLine(y > 0 ? y - 1 : y);
    const std::uint8_t* below = source->ScanLine(y + 1 < height ? y + 1 : y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = in + x * 3; // B, G, R
      std::uint8_t* q = out + x * 3;
      std::uint8_t b = p[0], g = p[1], r = p[2];
      switch (kind) {
      case 0:
        // Kind 0: pixels whose red is at most 174 become mid grey (120,120,120); brighter reds
        // keep their colour.
        if (r <= 174) b = g = r = 120;
        break;
      case 1:
        // Kind 1: halves red and green and maps blue 0 to 66 and 255 to 189, leaving other blues
        // as they are.
        r /= 2;
        g /= 2;
        if (b == 0)
          b = 66;
        else if (b == 255)
          b = 189;
        break;
      case 3:
        b = 255 - b;
        g = 255 - g;
        r = 255 - r;
        break;
      case 4: {
        // Copies the high nibble into the low one, so 0xA7 becomes 0xAA and only 16 levels per
        // channel remain.
        auto level = [](std::uint8_t v) { return std::uint8_t((v & 0xF0) | (v >> 4)); };
        b = level(b);
        g = level(g);
        r = level(r);
        break;
      }
      case 5:
        // A pixel is kept when any channel equals matchColor's channel or when x+y is odd; the
        // others become a fixed dark blue, which gives a checkerboard over non-matching areas.
        if (!(b == mb || g == mg || r == mr || ((x + y) & 1))) {
          r = 8;
          g = 36;
          b = 107;
        }
        break;
      case 6: {
        std::uint8_t soft[3];
        for (int c = 0; c < 3; ++c) {
          const int i = x * 3 + c;
          // Averages the pixel with its left, right, upper and lower neighbours in the same
          // channel; at the row ends the pixel itself stands in for the missing neighbour.
          const int left = i >= 3 ? in[i - 3] : in[i];
          const int right = i + 3 < rowBytes ? in[i + 3] : in[i];
          soft[c] = std::uint8_t((in[i] + left + right + above[i] + below[i]) / 5);
        }
        b = soft[0];
        g = soft[1];
        r = soft[2];
        break;
      }
      default:
        break;
      }
      q[0] = b;
      q[1] = g;
      q[2] = r;
    }
  }
}

// Mixes each source pixel with a target colour by percent: (target*percent +
// source*(100-percent))/100, so 50 with target 200 and source 100 gives 150. Without a second
// bitmap the target is matchColor for every pixel. With one, the target is second's pixel.
void BlendBitmap(TBitmap* source, TBitmap* second, TBitmap* dest, TColor matchColor, int percent) {
  if (!source || !dest || !SwitchTo24Bit(source)) {
    if (source && dest) dest->Assign(source);
    return;
  }
  const int width = source->Width(), height = source->Height();
  // A second bitmap that cannot be made 24-bit is dropped, so the blend falls back to matchColor.
  if (second && !SwitchTo24Bit(second)) second = nullptr;
  TColor match = ColorToRGB(matchColor);
  // A white match colour with a second bitmap means "use second's top-left pixel", read as
  // 0x00RRGGBB by these shifts, as the colour to skip.
  if (second && match == clWhite) {
    const std::uint32_t corner = second->PixelRGB(0, 0);
    match = RGB(int(corner >> 16 & 0xFF), int(corner >> 8 & 0xFF), int(corner & 0xFF));
  }
  const std::uint8_t matchBgr[3] = {std::uint8_t(Channel(match, 16)),
                                    std::uint8_t(Channel(match, 8)),
                                    std::uint8_t(Channel(match, 0))};
  // The source may be the destination too: blend from a copy.
  TBitmap original;
  original.Assign(source);
  original.SetPixelFormat(pf24bit);
  dest->SetPixelFormat(pf24bit);
  dest->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = original.ScanLine(y);
    const std::uint8_t* other = second && y < second->Height() ? second->ScanLine(y) : nullptr;
    std::uint8_t* out = dest->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = in + x * 3;
      const std::uint8_t* s = matchBgr;
      if (second) {
        // Pixels outside the second bitmap's area are copied from the source unchanged.
        if (!other || x >= second->Width()) {
          std::memcpy(out + x * 3, p, 3);
          continue;
        }
        s = other + x * 3;
        // Where second shows the match colour, the source pixel is kept, so second's background
        // does not tint the result.
        if (std::memcmp(s, matchBgr, 3) == 0) {
          std::memcpy(out + x * 3, p, 3);
          continue;
        }
      }
      for (int c = 0; c < 3; ++c)
        out[x * 3 + c] = std::uint8_t((s[c] * percent + p[c] * (100 - percent)) / 100);
    }
  }
}

// The parsed value is discarded; only whether the text parses as a 32-bit integer matters.
bool IsIntegerText(const AnsiString& text) {
  std::int32_t value;
  return TryStrToInt(text, value);
}

// Looks the name up by exact comparison and paints the glyph pixel by pixel into a 24-bit bitmap
// of the art's size.
bool LoadGlyphResource(const AnsiString& name, TBitmap* into) {
  for (const GlyphArt& art : glyphs) {
    if (name != art.name) continue;
    // The row count comes from the string length, so each art string must be a whole number of
    // rows of width characters.
    const int height = static_cast<int>(std::strlen(art.rows)) / art.width;
    into->SetPixelFormat(pf24bit);
    into->SetSize(art.width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < art.width; ++x)
        into->Canvas()->SetPixel(x, y, GlyphColor(art.rows[y * art.width + x]));
    into->SetTransparentColor(GlyphBackground);
    into->SetTransparent(true);
    return true;
  }
  return false;
}

TBitmap* EditToolsWorkBitmap() {
  // Created once on the first call and owned by the static, so it lives until program exit. Every
  // caller shares it, and LoadPicture overwrites its size and content on each picture.
  static const std::unique_ptr<TBitmap> bitmap = [] {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    return b;
  }();
  return bitmap.get();
}

namespace {

// The state of one DrawEscapedText run: the pen position, the line being laid out and the
// text not yet drawn.
class EscapedText {
public:
  EscapedText(TCanvas* canvas, const TRect& rect, unsigned format, bool draw)
      : canvas_(canvas), rect_(rect), format_(format), draw_(draw), x_(rect.Left), y_(rect.Top) {
    // Enlarging the rect when measuring means neither DT_CALCRECT nor the x and y checks ever cut
    // the text short.
    if (!draw_) {
      // Measuring: the area is open to the right and at the bottom.
      rect_.Right = rect_.Left + 0x3FFFFFFF;
      rect_.Bottom = rect_.Top + 0x3FFFFFFF;
    }
  }

  void Append(char c) { fragment_ += c; }

  // Draws or measures the pending text in one piece with the font as it is now. The escape
  // handlers flush before changing the font, so each fragment keeps its own style.
  void Flush() {
    if (fragment_.empty()) return;
    canvas_->RequiredState({csHandleValid, csFontValid});
    // The fragment is measured as word-wrapped when the caller's format asks for DT_WORDBREAK,
    // otherwise as a single line.
    const unsigned layout = (format_ & DT_WORDBREAK) ? DT_WORDBREAK : DT_SINGLELINE;
    TRect measured{x_, y_, rect_.Right, rect_.Bottom};
    DrawText(canvas_->Handle(), fragment_, measured, DT_CALCRECT | DT_NOPREFIX | layout);
    // The line height is taken from the font of the first fragment on the line only; later
    // fragments in a bigger font do not raise it, but pictures can.
    if (!lineStarted_) {
      lineHeight_ += canvas_->TextHeight("Wg");
      lineStarted_ = true;
    }
    // Text starting at or right of the rect's right edge is skipped but still advances the pen.
    if (draw_ && x_ < rect_.Right) {
      TRect target{x_, y_, rect_.Right, rect_.Bottom};
      DrawText(canvas_->Handle(), fragment_, target, format_);
    }
    x_ += measured.Width();
    lineWidth_ += measured.Width();
    fragment_.clear();
  }

  // Also true after a picture, whose width counts in lineWidth_.
  bool LineHasText() const { return lineStarted_ || !fragment_.empty() || lineWidth_ > 0; }

  // A line with no text gets no height, so "a\n\nb" has the middle line at height 0; a picture
  // without raiseLine does not add height either.
  void NewLine() {
    Flush();
    total_ += lineHeight_;
    widest_ = std::max(widest_, lineWidth_);
    x_ = rect_.Left;
    y_ += lineHeight_;
    lineHeight_ = 0;
    lineWidth_ = 0;
    lineStarted_ = false;
  }

  TSize Finish() {
    NewLine();
    return {widest_ + rect_.Left, total_};
  }

  // Flushes first so the pending text is placed at the old pen position.
  void Move(int dx, int dy) {
    Flush();
    x_ += dx;
    y_ += dy;
  }

  // Rules a horizontal line across the whole rect at the current line top; when measuring it
  // changes nothing.
  void Line(TColor color) {
    Flush();
    if (!draw_) return;
    canvas_->Pen()->SetColor(color);
    canvas_->MoveTo(rect_.Left, y_);
    canvas_->LineTo(rect_.Right, y_);
  }

  // The picture is placed at the pen with its top at the line top. Only with raiseLine does the
  // line height grow to the picture's height.
  void Picture(TBitmap* picture, bool raiseLine) {
    Flush();
    if (raiseLine) lineHeight_ = std::max(lineHeight_, picture->Height());
    if (draw_ && x_ < rect_.Right && y_ < rect_.Bottom) canvas_->Draw(x_, y_, picture);
    x_ += picture->Width();
    lineWidth_ += picture->Width();
  }

private:
  TCanvas* canvas_;
  TRect rect_;
  unsigned format_;
  bool draw_;
  int x_, y_;
  // Per-line width and height are reset by NewLine; widest_ and total_ gather the result across
  // lines.
  int lineHeight_ = 0, lineWidth_ = 0, widest_ = 0, total_ = 0;
  bool lineStarted_ = false;
  AnsiString fragment_;
};

// The argument in braces at text[i] ("{...}", the closing brace optional at the end); i moves
// past it.
AnsiString ReadArgument(const AnsiString& text, size_t& i) {
  // Example: text "/c{red}x" with i at 2 finds the brace at 6, returns "red" and sets i to 7; with
  // no closing brace the argument runs to the end.
  const size_t close = text.find('}', i + 1);
  const size_t end = close == AnsiString::npos ? text.size() : close;
  AnsiString argument = text.substr(i + 1, end - i - 1);
  i = close == AnsiString::npos ? text.size() : close + 1;
  return argument;
}

// Reads the style set, changes one style and writes it back through SetStyle.
void SetStyle(TFont* font, TFontStyle style, bool on) {
  TFontStyles styles = font->Style();
  if (on)
    styles.Include(style);
  else
    styles.Exclude(style);
  font->SetStyle(styles);
}

// Fills the work bitmap with a picture from the image list or the glyph resources, filtered
// by kind; False when there is none.
bool LoadPicture(TCanvas* canvas, const AnsiString& source, char kind, int percent,
                 TCustomImageList* images) {
  TBitmap picture;
  // A source starting with a digit is an index into the image list, when there is one.
  const bool fromList = images && !source.empty() && source[0] >= '0' && source[0] <= '9';
  // A source that starts with a digit but does not parse gives index -1 and the picture is
  // refused.
  const int index = fromList ? StrToIntDef(source, -1) : -1;
  if (fromList && (index < 0 || index >= images->Count())) return false;
  if (!fromList && !LoadGlyphResource(source, &picture)) return false;
  const int width = fromList ? images->Width() : picture.Width();
  const int height = fromList ? images->Height() : picture.Height();
  TBitmap* work = EditToolsWorkBitmap();
  // The work bitmap is first filled with the canvas brush colour, so the picture's transparent
  // parts take the background colour.
  const TColor background = canvas->Brush()->Color();
  work->SetPixelFormat(pf24bit);
  work->SetSize(width, height);
  work->Canvas()->Brush()->SetColor(background);
  work->Canvas()->FillRect({0, 0, width, height});
  if (fromList)
    images->Draw(work->Canvas(), 0, 0, index);
  else
    work->Canvas()->Draw(0, 0, &picture);
  // Kind 'd' blends every pixel toward the top-left colour by percent; 'h', 'n' and 's' apply
  // filters 5, 3 and 1, and 'm' and 'p' keep the picture as it is.
  switch (kind) {
  case 'd': {
    const std::uint32_t corner = work->PixelRGB(0, 0);
    BlendBitmap(work, nullptr, work,
                RGB(int(corner >> 16 & 0xFF), int(corner >> 8 & 0xFF), int(corner & 0xFF)),
                percent);
    break;
  }
  case 'h':
    FilterBitmap(work, work, 5, background);
    break;
  case 'n':
    FilterBitmap(work, work, 3, background);
    break;
  case 's':
    FilterBitmap(work, work, 1, background);
    break;
  default:
    break;
  }
  // Inversion also inverts the background fill, so for 'n' the transparent colour is the
  // background's complement.
  work->SetTransparentColor(kind == 'n' ? TColor(ColorToRGB(background) ^ 0xFFFFFF)
                                        : ColorToRGB(background));
  work->SetTransparent(true);
  return true;
}

// Carries out the "/x" commands of one escaped text; each returns the position after its
// command (the slash at text[i], the letter at text[i + 1]).
class EscapeCommands {
public:
  // Keeps a reference to the entry font copy for restoring size and name; font_ is the canvas's
  // own font, which the commands change directly.
  EscapeCommands(TCanvas* canvas, EscapedText& out, const TFont& entryFont,
                 TCustomImageList* images, const AnsiString& text)
      : canvas_(canvas), out_(out), entryFont_(entryFont), images_(images), text_(text),
        font_(canvas->Font()) {}

  // On return, escapesOff tells the caller to copy text literally until "/}".
  size_t Run(size_t i, bool& escapesOff) {
    switch (At(i + 1)) {
    case '{':
      escapesOff = true;
      return i + 2;
    case 'b':
      return StyleSwitch(i, fsBold);
    case 'u':
      return StyleSwitch(i, fsUnderline);
    case 'i':
      return PictureOrItalic(i);
    case 's':
      return SizeOrStrikeOut(i);
    case '#':
      out_.NewLine();
      return i + 2;
    case 'c':
    case 'l':
    case 'f':
      return ColourLineOrFont(i);
    case 'o':
      return Offset(i);
    default:
      return Literal(i); // any other letter after the slash is ordinary text
    }
  }

private:
  char At(size_t k) const { return k < text_.size() ? text_[k] : '\0'; }
  // The slash stands for itself; the letter after it is read as text next.
  size_t Literal(size_t i) {
    out_.Append('/');
    return i + 1;
  }
  // An argument in braces right after text[i + 2]'s letter: "/im{...}", "/ow{...}".
  bool HasArgumentAfterLetter(size_t i, const char* letters) const {
    const char after = At(i + 2);
    return after && std::strchr(letters, after) && At(i + 3) == '{';
  }

  size_t StyleSwitch(size_t i, TFontStyle style) {
    out_.Flush();
    // "/b" turns the style on and "/b0" turns it off, consuming three characters instead of two.
    const bool off = At(i + 2) == '0';
    SetStyle(font_, style, !off);
    return off ? i + 3 : i + 2;
  }

  size_t PictureOrItalic(size_t i) {
    // "/i" followed by one of m, p, d, h, n, s and a brace is a picture, like "/ip{3}" or
    // "/id{DC_BTNCOMBO,30}"; anything else is the italic switch.
    if (!HasArgumentAfterLetter(i, "mpdhns")) return StyleSwitch(i, fsItalic);
    const char kind = At(i + 2);
    size_t at = i + 3;
    const AnsiString argument = ReadArgument(text_, at);
    AnsiString source = argument;
    // The blend percent applies only to kind 'd'; a missing or unreadable number after the comma
    // gives 50.
    int percent = 50;
    if (const size_t comma = argument.find(','); comma != AnsiString::npos) {
      source = argument.substr(0, comma);
      percent = StrToIntDef(Trim(argument.substr(comma + 1)), 50);
    }
    // An empty source, as in "/im{}", switches italic on instead of drawing a picture; an unknown
    // source draws nothing but still skips the argument.
    if (source.empty()) {
      out_.Flush();
      SetStyle(font_, fsItalic, true);
    } else if (LoadPicture(canvas_, source, kind, percent, images_)) {
      out_.Picture(EditToolsWorkBitmap(), kind == 'p');
    }
    return at;
  }

  // "/s{12}" sets size 12, "/s{+2}" and "/s{-2}" change it relative to the current size, "/s{0}"
  // restores the entry size; an unreadable value changes nothing.
  size_t SizeOrStrikeOut(size_t i) {
    if (At(i + 2) != '{') return StyleSwitch(i, fsStrikeOut);
    size_t at = i + 2;
    const AnsiString argument = Trim(ReadArgument(text_, at));
    out_.Flush();
    std::int32_t n = 0;
    const bool relative = !argument.empty() && (argument[0] == '+' || argument[0] == '-');
    if (TryStrToInt(relative && argument[0] == '+' ? argument.substr(1) : argument, n)) {
      if (relative)
        font_->SetSize(font_->Size() + n);
      else
        font_->SetSize(n == 0 ? entryFont_.Size() : n);
    }
    return at;
  }

  size_t ColourLineOrFont(size_t i) {
    const char letter = At(i + 1);
    // "/f0" restores the entry font name; "/f{name}" sets a name, "/c{colour}" the font colour and
    // "/l{colour}" rules a line.
    if (letter == 'f' && At(i + 2) == '0') {
      out_.Flush();
      font_->SetName(entryFont_.Name());
      return i + 3;
    }
    // Without a brace after c, l or f, the slash is written as text.
    if (At(i + 2) != '{') return Literal(i);
    size_t at = i + 2;
    const AnsiString argument = Trim(ReadArgument(text_, at));
    out_.Flush();
    if (letter == 'f') {
      font_->SetName(argument);
      return at;
    }
    TColor color;
    try {
      color = StringToColor(argument);
    } catch (const Exception&) {
      return at; // an unreadable colour changes nothing
    }
    if (letter == 'c')
      font_->SetColor(color);
    else
      out_.Line(color);
    return at;
  }

  // "/ow{10}" moves right 10, "/oW{10}" left, "/oh{10}" down and "/oH{10}" up.
  size_t Offset(size_t i) {
    if (!HasArgumentAfterLetter(i, "WHwh")) return Literal(i);
    const char direction = At(i + 2);
    size_t at = i + 3;
    const AnsiString argument = ReadArgument(text_, at);
    std::int32_t v;
    // A non-integer argument is measured with the current font and its width or height is used, so
    // "/ow{abc}" moves by the width of "abc".
    if (!TryStrToInt(Trim(argument), v)) {
      out_.Flush();
      const TSize extent = canvas_->TextExtent(argument);
      v = direction == 'W' || direction == 'w' ? extent.cx : extent.cy;
    }
    if (direction == 'W') out_.Move(-v, 0);
    if (direction == 'H') out_.Move(0, -v);
    if (direction == 'w') out_.Move(v, 0);
    if (direction == 'h') out_.Move(0, v);
    return at;
  }

  TCanvas* canvas_;
  EscapedText& out_;
  const TFont& entryFont_;
  TCustomImageList* images_;
  const AnsiString& text_;
  TFont* font_;
};

} // namespace

TSize DrawEscapedText(TCanvas* canvas, const AnsiString& text, const TRect& rect,
                      TCustomImageList* images, unsigned format, bool draw) {
  // Empty text returns 0,0 without touching the canvas.
  if (text.empty()) return {0, 0};
  // A copy of the caller's font, used by "/s{0}" and "/f0" and put back on the canvas at the end.
  TFont entryFont;
  entryFont.Assign(canvas->Font());
  // Transparent background mode keeps text from painting its cell background over what is already
  // drawn.
  const int oldMode = SetBkMode(canvas->Handle(), TRANSPARENT);
  EscapedText out(canvas, rect, format, draw);
  EscapeCommands commands(canvas, out, entryFont, images, text);
  bool escapesOff = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool hasNext = i + 1 < text.size();
    // While escapes are off, each character, slashes included, is text until the pair "/}".
    if (escapesOff) {
      if (c == '/' && hasNext && text[i + 1] == '}') {
        escapesOff = false;
        i += 2;
      } else {
        out.Append(c);
        ++i;
      }
    } else if (c == '\n') {
      out.NewLine();
      ++i;
    } else if (c == '\r') {
      if (out.LineHasText()) out.NewLine();
      ++i;
    } else if (c != '/' || !hasNext) {
      out.Append(c);
      ++i;
    } else {
      i = commands.Run(i, escapesOff);
    }
  }
  // Finish closes the last line before the font and background mode are restored, so its text is
  // drawn with the font in effect at that point.
  const TSize size = out.Finish();
  canvas->Font()->Assign(&entryFont);
  SetBkMode(canvas->Handle(), oldMode);
  return size;
}
