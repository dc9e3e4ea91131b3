// Colours, fonts, pens, brushes, the canvas, bitmaps, metafiles and pictures.
#include "platform/ui/Graphics.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cmath>
#include <climits>
#include <map>
#include <mutex>

// ---------------------------------------------------------------------------------------------
// Colours

namespace {

// The classic desktop scheme; fixed so that every machine paints the same pixels.
constexpr std::uint32_t kSystemColours[] = {
    0xC8D0D4, // scroll bar
    0xA56E3A, // background
    0x6A240A, // active caption
    0x808080, // inactive caption
    0xC8D0D4, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC8D0D4, // active border
    0xC8D0D4, // inactive border
    0x808080, // application work space
    0x6A240A, // highlight
    0xFFFFFF, // highlight text
    0xC8D0D4, // button face
    0x808080, // button shadow
    0x808080, // grey text
    0x000000, // button text
    0xC8D0D4, // inactive caption text
    0xFFFFFF, // button highlight
    0x404040, // 3-D dark shadow
    0xC8D0D4, // 3-D light
    0x000000, // info text
    0xE1FFFF, // info background
    0xB5B5B5, // (unused index 25)
    0x800000, // hot light
    0xF0CAA6, // gradient active caption
    0xC0C0C0, // gradient inactive caption
    0x6A240A, // menu highlight
    0xC8D0D4, // menu bar
};

const std::vector<TColorIdent> kColorIdents = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clNone", clNone},
};

// Names the platform also knows, beyond the table that scripts see.
const std::vector<TColorIdent> kExtraColorIdents = {
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
    {"clDefault", clDefault},
    {"clLtGray", clLtGray},
    {"clDkGray", clDkGray},
};

} // namespace

std::uint32_t GetSysColor(int index) {
  // Valid indexes run from 0 to 30, one per entry of kSystemColours; any index outside that range
  // gives 0, which is black, and raises no error.
  if (index < 0 || index >= static_cast<int>(std::size(kSystemColours))) return 0;
  return kSystemColours[index];
}

TColor ColorToRGB(TColor color) {
  // A negative TColor names a system colour, and its low byte picks the table entry. For example,
  // a negative value whose low byte is 5 resolves to kSystemColours[5], 0xFFFFFF. Non-negative
  // values pass through unchanged.
  if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
  return color;
}

const std::vector<TColorIdent>& ColorIdents() {
  return kColorIdents;
}

bool IdentToColor(const AnsiString& ident, TColor& color) {
  // The script-visible names are searched before the extra ones, and the match ignores case, so
  // "CLRED" and "clRed" both resolve.
  for (const auto* table : {&kColorIdents, &kExtraColorIdents})
    for (const auto& entry : *table)
      if (SameText(ident, entry.Name)) {
        color = entry.Value;
        return true;
      }
  return false;
}

bool ColorToIdent(TColor color, AnsiString& ident) {
  // The match is on the exact value, in the same table order. A value listed under several names
  // always comes back as the first of them found, so a round trip may return a different name than
  // the one parsed.
  for (const auto* table : {&kColorIdents, &kExtraColorIdents})
    for (const auto& entry : *table)
      if (entry.Value == color) {
        ident = entry.Name;
        return true;
      }
  return false;
}

AnsiString ColorToString(TColor color) {
  AnsiString ident;
  if (ColorToIdent(color, ident)) return ident;
  // Colours with no name are written as "$" plus eight hex digits of the raw 32-bit pattern. For
  // example, 0x00123456 becomes "$00123456".
  return "$" + IntToHex(static_cast<std::int64_t>(static_cast<std::uint32_t>(color)), 8);
}

TColor StringToColor(const AnsiString& text) {
  TColor color;
  // Names are tried first; only text that is not a known name goes to StrToInt, so whatever
  // StrToInt does on text it cannot parse applies here.
  if (IdentToColor(text, color)) return color;
  return static_cast<TColor>(StrToInt(text));
}

// ---------------------------------------------------------------------------------------------
// Qt helpers

namespace ui_graphics {

QColor ToQColor(TColor color) {
  // clNone is checked before ColorToRGB, so it becomes fully transparent instead of being looked
  // up in the system table.
  if (color == clNone) return QColor(Qt::transparent);
  TColor rgb = ColorToRGB(color);
  // System colours are resolved to their fixed table value first; the result is always opaque.
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQRgb(QRgb rgb) {
  // The alpha channel is dropped, so a semi-transparent pixel maps to its plain RGB colour.
  return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

bool IsSymbolFont(const AnsiString& name) {
  // The comparison ignores case. RequiredState combines this name check with the symbol charset to
  // decide whether text bytes go through SymbolChar.
  return SameText(name, "Symbol") || SameText(name, "Wingdings") || SameText(name, "Webdings");
}

namespace {

const QStringList& InstalledFamilies() {
  // The family list is built once, on first use, after the application object exists
  // (QFontDatabase needs it). Fonts installed later in the run are not seen.
  static const QStringList families = [] {
    ui_bridge::EnsureApplication();
    return QFontDatabase::families();
  }();
  return families;
}

// The platform's font names, pinned to the fonts every machine of ours has, so that text
// measures the same everywhere.
QString FamilyFor(const AnsiString& name) {
  static const std::map<AnsiString, QString> substitutes = {
      {"ms sans serif", "Liberation Sans"}, {"microsoft sans serif", "Liberation Sans"},
      {"ms shell dlg", "Liberation Sans"},  {"ms shell dlg 2", "Liberation Sans"},
      {"tahoma", "Liberation Sans"},        {"arial", "Liberation Sans"},
      {"segoe ui", "Liberation Sans"},      {"verdana", "DejaVu Sans"},
      {"helvetica", "Liberation Sans"},     {"small fonts", "Liberation Sans"},
      {"system", "Liberation Sans"},        {"times new roman", "Liberation Serif"},
      {"ms serif", "Liberation Serif"},     {"times", "Liberation Serif"},
      {"georgia", "Liberation Serif"},      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},       {"lucida console", "Liberation Mono"},
      {"consolas", "Liberation Mono"},      {"fixedsys", "Liberation Mono"},
      {"terminal", "Liberation Mono"},      {"symbol", "DejaVu Sans"},
      {"wingdings", "DejaVu Sans"},         {"webdings", "DejaVu Sans"},
  };
  // Keys are lower case, so any capitalisation of a known name hits. For example, "Courier New"
  // becomes "courier new", which maps to "Liberation Mono".
  auto it = substitutes.find(LowerCase(name));
  if (it != substitutes.end()) return it->second;
  QString family = ui_bridge::ToQString(name);
  // An unlisted name is kept only if it is installed (compared without case). An empty or unknown
  // name falls back to Liberation Sans, so a QFont never gets an unresolvable family.
  if (!family.isEmpty() && InstalledFamilies().contains(family, Qt::CaseInsensitive)) return family;
  return QStringLiteral("Liberation Sans");
}

// The symbol font's code points as real characters (the subset the system's texts use).
QChar SymbolChar(unsigned char c) {
  static const char16_t greekUpper[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
  static const char16_t greekLower[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
  // Letters index the Greek tables by their offset from 'A' or 'a'. For example, 'D' is offset 3
  // and gives the fourth entry of greekUpper.
  if (c >= 'A' && c <= 'Z') return QChar(greekUpper[c - 'A']);
  if (c >= 'a' && c <= 'z') return QChar(greekLower[c - 'a']);
  switch (c) {
  case 0xB7:
    return QChar(0x2022); // bullet
  case 0xB0:
    return QChar(0x00B0);
  case 0xB1:
    return QChar(0x00B1);
  case 0xA3:
    return QChar(0x2264);
  case 0xB3:
    return QChar(0x2265);
  case 0xB9:
    return QChar(0x2260);
  case 0xBB:
    return QChar(0x2248);
  case 0xA5:
    return QChar(0x221E);
  case 0xAC:
    return QChar(0x2190);
  case 0xAD:
    return QChar(0x2191);
  case 0xAE:
    return QChar(0x2192);
  case 0xAF:
    return QChar(0x2193);
  case 0xD6:
    return QChar(0x221A);
  case 0xD7:
    return QChar(0x22C5);
  case 0xE5:
    return QChar(0x2211);
  case 0xB4:
    return QChar(0x00D7);
  case 0xB8:
    return QChar(0x00F7);
  // Bytes not listed above are decoded as ordinary ANSI characters through AnsiCharToWide.
  default:
    return QChar(static_cast<char16_t>(AnsiCharToWide(static_cast<char>(c))));
  }
}

} // namespace

namespace {
// ToQFont reads this flag on every call, so a change only affects fonts built afterwards.
// SetTextAntialiasing and TextAntialiasing at the end of the file write and read it.
bool g_textAntialiasing = true;
} // namespace

QFont ToQFont(const TFont& font) {
  ui_bridge::EnsureApplication();
  QFont f(FamilyFor(font.Name()));
  int height = font.Height();
  // A zero height takes the TFont constructor's default of -11.
  if (height == 0) height = -11;
  if (height < 0) {
    // A negative height is the glyph height without internal leading and becomes the pixel size
    // directly. For example, -11 gives 11 px.
    f.setPixelSize(-height);
  } else {
    // A positive height is the character cell (with internal leading).
    QFont probe(f);
    probe.setPixelSize(100);
    QFontMetrics metrics(probe);
    // The cell height is converted through a probe measured at 100 px. For example, height 13 with
    // a probe line height of 115 gives round(1300/115) = 11 px. The max keeps tiny heights at 1 px
    // at least.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(height * 100.0 / metrics.height()))));
  }
  f.setBold(font.Style().Contains(fsBold));
  f.setItalic(font.Style().Contains(fsItalic));
  f.setUnderline(font.Style().Contains(fsUnderline));
  f.setStrikeOut(font.Style().Contains(fsStrikeOut));
  // Only fpFixed changes the font; other pitches leave the family's own pitch in place.
  if (font.Pitch() == fpFixed) f.setFixedPitch(true);
  // Text is smoothed as the desktop draws it (unless pinned off for pixel tests); kerning
  // stays off so that widths add up fragment by fragment.
  f.setStyleStrategy(g_textAntialiasing ? QFont::PreferAntialias : QFont::NoAntialias);
  // Fully hinted outlines keep the dots of a capital umlaut apart from the letter at the dialog
  // sizes (the lighter hinting merges them into a bar, so "Ü" reads as an "O"); the advances
  // stay whole pixels, as the fragment-by-fragment measuring assumes.
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setKerning(false);
  return f;
}

QString DeviceText(const TDeviceContext& dc, const AnsiString& text) {
  // The decision comes from dc.Current.SymbolFont, which RequiredState sets when it applies the
  // font. Without that step the text is converted as ordinary ANSI text.
  if (!dc.Current.SymbolFont) return ui_bridge::ToQString(text);
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char c : text)
    out.append(SymbolChar(static_cast<unsigned char>(c)));
  return out;
}

} // namespace ui_graphics

// ---------------------------------------------------------------------------------------------
// Fonts, pens, brushes

RP_IMPLEMENT_CLASS(TGraphicsObject, TPersistent) {}

void TGraphicsObject::Changed() {
  // The sender is the graphics object itself. TCanvas hooks this event to drop only the cached
  // state of the object that changed.
  OnChange(this);
}

RP_IMPLEMENT_CLASS(TFont, TGraphicsObject) {
  c.Property("Charset", &TFont::Charset, &TFont::SetCharset, "TFontCharset");
  c.Property("Color", &TFont::Color, &TFont::SetColor, "TColor");
  c.Property("Height", &TFont::Height, &TFont::SetHeight);
  c.Property("Name", &TFont::Name, &TFont::SetName, "TFontName");
  c.Property("Pitch", &TFont::Pitch, &TFont::SetPitch, kFontPitchNames);
  c.Property("Size", &TFont::Size, &TFont::SetSize);
  c.Property("Style", &TFont::Style, &TFont::SetStyle, kFontStylesNames);
}

// Height -11 is a negative height, meaning an 11-pixel glyph without leading. ToQFont treats a
// zero height the same way.
TFont::TFont() : name_("MS Sans Serif"), height_(-11) {}

void TFont::Assign(TPersistent* source) {
  if (auto* font = dynamic_cast<TFont*>(source)) {
    name_ = font->name_;
    // The height is rescaled to this font's resolution, not copied raw. pixelsPerInch_ itself is
    // not copied, and Changed fires once for the whole copy.
    height_ = MulDivHeight(font);
    color_ = font->color_;
    style_ = font->style_;
    charset_ = font->charset_;
    pitch_ = font->pitch_;
    orientation_ = font->orientation_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

int TFont::MulDivHeight(const TFont* other) const {
  // Heights travel in pixels of the source's resolution.
  if (other->pixelsPerInch_ == pixelsPerInch_ || other->pixelsPerInch_ == 0) return other->height_;
  // For example, height 13 at 120 ppi copied into a 96 ppi font gives round(13 * 96 / 120) =
  // round(10.4) = 10.
  return static_cast<int>(
      std::lround(double(other->height_) * pixelsPerInch_ / other->pixelsPerInch_));
}

void TFont::SetName(const AnsiString& value) {
  // An empty name is ignored, so a font keeps its last non-empty name.
  if (value.empty() || value == name_) return;
  name_ = value;
  Changed();
}

int TFont::Size() const {
  // Size is in points and positive for negative heights. For example, -11 at 96 ppi gives
  // -round(-8.25) = 8. A positive (cell) height yields a negative size.
  return -static_cast<int>(std::lround(double(height_) * 72 / pixelsPerInch_));
}

void TFont::SetSize(int value) {
  // The size is stored as a negative height. For example, 8 points at 96 ppi gives -round(10.67) =
  // -11. It goes through SetHeight, so an unchanged height sends no notification.
  SetHeight(-static_cast<int>(std::lround(double(value) * pixelsPerInch_ / 72)));
}

void TFont::SetHeight(int value) {
  // Like every setter here, an equal value returns before Changed. Repeated assignments therefore
  // do not invalidate a canvas's font state.
  if (value == height_) return;
  height_ = value;
  Changed();
}

void TFont::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}

void TFont::SetCharset(TFontCharset value) {
  if (value == charset_) return;
  charset_ = value;
  Changed();
}

void TFont::SetPitch(TFontPitch value) {
  if (value == pitch_) return;
  pitch_ = value;
  Changed();
}

// The orientation reaches the device context as its escapement when RequiredState applies the
// font.
void TFont::SetOrientation(int value) {
  if (value == orientation_) return;
  orientation_ = value;
  Changed();
}

RP_IMPLEMENT_CLASS(TPen, TGraphicsObject) {
  c.Property("Color", &TPen::Color, &TPen::SetColor, "TColor");
  c.Property("Mode", &TPen::Mode, &TPen::SetMode, kPenModeNames);
  c.Property("Style", &TPen::Style, &TPen::SetStyle, kPenStyleNames);
  c.Property("Width", &TPen::Width, &TPen::SetWidth);
}

void TPen::Assign(TPersistent* source) {
  // The fields are copied directly and Changed fires once. Any source that is not a pen falls
  // through to the base class.
  if (auto* pen = dynamic_cast<TPen*>(source)) {
    color_ = pen->color_;
    width_ = pen->width_;
    style_ = pen->style_;
    mode_ = pen->mode_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

void TPen::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}
void TPen::SetWidth(int value) {
  // Negative widths are ignored without an error; width 0 is accepted.
  if (value < 0 || value == width_) return;
  width_ = value;
  Changed();
}
void TPen::SetStyle(TPenStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}
void TPen::SetMode(TPenMode value) {
  if (value == mode_) return;
  mode_ = value;
  Changed();
}

RP_IMPLEMENT_CLASS(TBrush, TGraphicsObject) {
  c.Property("Color", &TBrush::Color, &TBrush::SetColor, "TColor");
  c.Property("Style", &TBrush::Style, &TBrush::SetStyle, kBrushStyleNames);
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* source) {
  if (auto* brush = dynamic_cast<TBrush*>(source)) {
    color_ = brush->color_;
    style_ = brush->style_;
    bitmap_ = brush->bitmap_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

void TBrush::SetColor(TColor value) {
  // An equal colour still goes on when the style is bsClear, so setting any colour on a clear
  // brush switches it to solid.
  if (value == color_ && style_ != bsClear) return;
  color_ = value;
  // Giving a clear brush a colour makes it solid, as the platform does.
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}
void TBrush::SetBitmap(TBitmap* value) {
  // This setter has no equality check, so it notifies even when given the same bitmap.
  bitmap_ = value;
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Canvas

RP_IMPLEMENT_CLASS(TCanvas, TPersistent) {
  c.Property("Brush", &TCanvas::Brush, &TCanvas::SetBrush);
  // The copy mode is an integer type on the platform (raster operation codes, not an ordinal
  // enumeration), so it is published as one.
  c.Property(
      "CopyMode", [](TCanvas& canvas) { return static_cast<std::int32_t>(canvas.CopyMode()); },
      [](TCanvas& canvas, std::int32_t value) {
        canvas.SetCopyMode(static_cast<TCopyMode>(value));
      },
      "TCopyMode");
  c.Property("Font", &TCanvas::Font, &TCanvas::SetFont);
  c.Property("Pen", &TCanvas::Pen, &TCanvas::SetPen);
}

// Each part has its own handler that clears only its valid flag, so the next RequiredState
// re-applies just the font, pen or brush that changed.
TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()),
      brush_(std::make_unique<TBrush>()) {
  font_->OnChange = TNotifyEvent(this, [this](TObject*) { state_.Exclude(csFontValid); });
  pen_->OnChange = TNotifyEvent(this, [this](TObject*) { state_.Exclude(csPenValid); });
  brush_->OnChange = TNotifyEvent(this, [this](TObject*) { state_.Exclude(csBrushValid); });
}

TCanvas::~TCanvas() = default;

void TCanvas::CreateHandle() {}
void TCanvas::DestroyHandle() {}

HDC TCanvas::Handle() {
  // The handle is created on demand through the virtual CreateHandle. The base version does
  // nothing, so a plain TCanvas with no handle set throws EInvalidOperation here.
  if (handle_ == nullptr) CreateHandle();
  if (handle_ == nullptr)
    throw EInvalidOperation(Utf8ToAnsi("Leinwand/Bild erlaubt kein Zeichnen"));
  return handle_;
}

void TCanvas::SetHandle(HDC value) {
  if (handle_ == value) return;
  handle_ = value;
  // A new handle resets the state to csHandleValid alone, so font, pen and brush are applied again
  // to the new context. A null handle clears every flag.
  state_ = value != nullptr ? TCanvasStates{csHandleValid} : TCanvasStates{};
}

namespace {
int Rop2Of(TPenMode mode) {
  static const int table[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                              R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                              R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                              R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
  // The table is indexed by the enumerator's ordinal, so TPenMode must list its modes in this
  // order. Its first enumerator maps to R2_BLACK, its last to R2_NOTXORPEN.
  return table[mode];
}
} // namespace

void TCanvas::RequiredState(TCanvasStates states) {
  // Handle() comes first because it may create the context or throw. Asking only for csHandleValid
  // does nothing beyond that.
  HDC dc = Handle();
  if (states.Contains(csFontValid) && !state_.Contains(csFontValid)) {
    dc->Current.Font = ui_graphics::ToQFont(*font_);
    // Either the symbol charset or one of the three symbol family names switches DeviceText to
    // byte-by-byte symbol mapping.
    dc->Current.SymbolFont =
        font_->Charset() == SYMBOL_CHARSET || ui_graphics::IsSymbolFont(font_->Name());
    dc->Current.Escapement = font_->Orientation();
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(font_->Color())));
    state_.Include(csFontValid);
  }
  if (states.Contains(csPenValid) && !state_.Contains(csPenValid)) {
    // A pen as wide as a coordinate range would only overflow the shapes' margins.
    dc->Current.Pen = {pen_->Color(), std::min(pen_->Width(), 1 << 16), pen_->Style()};
    SetROP2(dc, Rop2Of(pen_->Mode()));
    state_.Include(csPenValid);
  }
  if (states.Contains(csBrushValid) && !state_.Contains(csBrushValid)) {
    dc->Current.Brush.Color = brush_->Color();
    dc->Current.Brush.Style = brush_->Style();
    // A brush bitmap becomes the fill pattern in RGB32; without one the pattern is an empty image.
    dc->Current.Brush.Pattern =
        brush_->Bitmap() != nullptr
            ? brush_->Bitmap()->Data().image.convertToFormat(QImage::Format_RGB32)
            : QImage();
    // The platform's canvas: background colour = brush colour, opaque only for solid brushes.
    SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(brush_->Color())));
    // Only bsSolid draws an opaque background, so bsClear and hatched brushes leave text and line
    // gaps showing what is underneath.
    SetBkMode(dc, brush_->Style() == bsSolid ? OPAQUE : TRANSPARENT);
    state_.Include(csBrushValid);
  }
}

void TCanvas::Changing() {
  // Changing and Changed bracket every drawing call. TBitmap hooks OnChange to mark itself
  // modified.
  OnChanging(this);
}
void TCanvas::Changed() {
  OnChange(this);
}

TRect TCanvas::ClipRect() {
  TRect r;
  // The clip box is read from the handle each time and is not cached.
  GetClipBox(Handle(), r);
  return r;
}

namespace {
// A position beside one near the integer limits stays at the limit.
int SaturatedSum(int a, int b) {
  // The sum is taken in long long so it cannot overflow before clamping. For example, INT_MAX - 5
  // plus 10 gives INT_MAX.
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}
} // namespace

void TCanvas::MoveTo(int x, int y) {
  // Only the handle is needed, and no change events fire because nothing is drawn.
  RequiredState({csHandleValid});
  MoveToEx(handle_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  Changing();
  // Each shape method follows the same order: Changing, then the pen and brush are made current,
  // then the platform call runs on handle_, which RequiredState guarantees is set, then Changed.
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(handle_, x, y);
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polyline(handle_, points);
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Polygon(handle_, points);
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Rectangle(handle_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::RoundRect(handle_, x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Ellipse(handle_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::FillRect(const TRect& r) {
  Changing();
  // Only the brush is made current; the pen state does not matter for a fill.
  RequiredState({csHandleValid, csBrushValid});
  ui_graphics::FillWithBrush(*handle_, r);
  Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FrameRect(handle_, r, brush_->Color());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::DrawFocusRect(handle_, r);
  Changed();
}

TColor TCanvas::Pixels(int x, int y) {
  RequiredState({csHandleValid});
  COLORREF c = GetPixel(handle_, x, y);
  // An all-ones result is reported as clNone; any other value is returned as a plain RGB colour.
  return c == 0xFFFFFFFF ? clNone : static_cast<TColor>(c);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  ::SetPixel(handle_, x, y, static_cast<COLORREF>(ColorToRGB(color)));
  Changed();
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ::TextOut(handle_, x, y, text);
  // The current position moves to the end of the text. TextWidth reapplies state cheaply because
  // the font is already valid, and the sum saturates for positions near INT_MAX.
  MoveTo(SaturatedSum(x, TextWidth(text)), y);
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const AnsiString& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // SaveDC/RestoreDC undo both the added clip and the transparent background mode, so later
  // drawing keeps the canvas's own settings.
  int saved = SaveDC(handle_);
  // The rectangle is filled only when the brush is not clear, using the brush colour directly.
  if (brush_->Style() != bsClear) ::FillRect(handle_, r, brush_->Color());
  IntersectClipRect(handle_, r.Left, r.Top, r.Right, r.Bottom);
  // The text is drawn transparently so it does not paint its own background over the fill. It is
  // clipped to r while its origin stays at x, y.
  SetBkMode(handle_, TRANSPARENT);
  ::TextOut(handle_, x, y, text);
  RestoreDC(handle_, saved);
  Changed();
}

TSize TCanvas::TextExtent(const AnsiString& text) {
  RequiredState({csHandleValid, csFontValid});
  TSize size;
  // The extent is measured with the canvas font as applied above; TextWidth and TextHeight are its
  // two halves.
  GetTextExtentPoint32(handle_, text, size);
  return size;
}
int TCanvas::TextWidth(const AnsiString& text) {
  return TextExtent(text).cx;
}
int TCanvas::TextHeight(const AnsiString& text) {
  return TextExtent(text).cy;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  // A null or empty graphic returns before Changing, so no events fire.
  if (graphic == nullptr || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  graphic->Draw(this,
                Rect(x, y, SaturatedSum(x, graphic->Width()), SaturatedSum(y, graphic->Height())));
  Changed();
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (graphic == nullptr || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  // The graphic is scaled into r; how it scales is left to its Draw.
  graphic->Draw(this, r);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
  // A null source does nothing and raises no events.
  if (source == nullptr) return;
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  // The source only needs a handle; its pen, brush and font are not applied.
  source->RequiredState({csHandleValid});
  // copyMode_ is passed as the raster operation. Differing rectangle sizes make this a stretched
  // copy.
  StretchBlt(handle_, dest.Left, dest.Top, dest.Width(), dest.Height(), source->Handle(),
             sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height(), copyMode_);
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Graphics

RP_IMPLEMENT_CLASS(TGraphic, TPersistent) {}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
  // The stream is closed when it goes out of scope, after loading. fmShareDenyWrite blocks writers
  // while reading.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

void TGraphic::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Changed();
}

void TGraphic::Changed() {
  // modified_ is set before listeners run, so handlers already see the graphic as modified.
  modified_ = true;
  OnChange(this);
}

namespace {

QImage::Format FormatOf(TPixelFormat format) {
  switch (format) {
  // pf4bit shares Format_Indexed8 with pf8bit. pf24bit uses BGR byte order. pf32bit and any other
  // value use RGB32.
  case pf1bit:
    return QImage::Format_Mono;
  case pf4bit:
  case pf8bit:
    return QImage::Format_Indexed8;
  case pf15bit:
    return QImage::Format_RGB555;
  case pf16bit:
    return QImage::Format_RGB16;
  case pf24bit:
    return QImage::Format_BGR888;
  default:
    return QImage::Format_RGB32;
  }
}

TPixelFormat PixelFormatOf(const QImage& image) {
  // This is the reverse of FormatOf but is not a perfect round trip: Indexed8 always reads back as
  // pf8bit, and every unlisted format, ARGB included, counts as pf32bit.
  switch (image.format()) {
  case QImage::Format_Mono:
  case QImage::Format_MonoLSB:
    return pf1bit;
  case QImage::Format_Indexed8:
    return pf8bit;
  case QImage::Format_RGB555:
    return pf15bit;
  case QImage::Format_RGB16:
    return pf16bit;
  case QImage::Format_RGB888:
  case QImage::Format_BGR888:
    return pf24bit;
  default:
    return pf32bit;
  }
}

QImage Converted(const QImage& image, TPixelFormat format) {
  QImage::Format target = FormatOf(format);
  // An image already in the target format is returned unconverted.
  if (image.format() == target) return image;
  if (target == QImage::Format_Indexed8) {
    // The platform's 256-colour halftone palette is approximated by a 6x6x6 cube plus greys.
    QList<QRgb> palette;
    // 6 x 6 x 6 = 216 colours in steps of 51, covering 0 to 255 per channel.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          palette << qRgb(r * 51, g * 51, b * 51);
    // The remaining 40 entries are greys in steps of 6, from 0 up to 234.
    for (int i = 0; palette.size() < 256; ++i)
      palette << qRgb(i * 6, i * 6, i * 6);
    // The threshold/avoid-dither flags map each pixel to a palette entry without dither noise.
    return image.convertToFormat(target, palette, Qt::ThresholdDither | Qt::AvoidDither);
  }
  if (target == QImage::Format_Mono)
    return image.convertToFormat(target, Qt::ThresholdDither | Qt::MonoOnly);
  return image.convertToFormat(target);
}

QByteArray ReadAll(TStream* stream) {
  QByteArray data;
  char buffer[65536];
  for (;;) {
    // The stream is read in 64 KiB chunks until Read returns 0 or a negative count; the buffer
    // lives on the stack.
    std::int64_t n = stream->Read(buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<qsizetype>(n));
  }
  return data;
}

} // namespace

// This canvas draws straight into its owning bitmap's image. Its context is created on first use
// from that image, and Release deletes it again.
class TBitmap::BitmapCanvas final : public TCanvas {
public:
  explicit BitmapCanvas(TBitmap& owner) : owner_(owner) {}
  ~BitmapCanvas() override { Release(); }
  void Release() {
    // Release works only on an allocated handle, so calling it twice is harmless; the handle is
    // cleared before the context is deleted.
    if (HandleAllocated()) {
      HDC dc = Handle();
      SetHandle(nullptr);
      DeleteDC(dc);
    }
  }

protected:
  void CreateHandle() override {
    ui_bridge::EnsureApplication();
    // The context wraps a pointer to the owner's current QImage. The owner must outlive this
    // canvas, which it owns.
    SetHandle(ui_graphics::CreateImageDC(&owner_.image_->image));
  }

private:
  TBitmap& owner_;
};

RP_IMPLEMENT_CLASS(TBitmap, TGraphic) {}

TBitmap::TBitmap() : image_(std::make_unique<Image>()) {}

TBitmap::~TBitmap() {
  // The canvas goes first, so its context, which points into image_, is deleted before the image
  // itself.
  canvas_.reset();
}

void TBitmap::Assign(TPersistent* source) {
  // Assigning null empties the bitmap, forgetting the remembered empty width and height as well.
  if (source == nullptr) {
    *image_ = Image();
    Changed();
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    // Self-assignment returns early so the image is not copied over itself.
    if (bitmap == this) return;
    // copy() makes a separate pixel buffer, so later drawing on either bitmap does not show in the
    // other.
    image_->image = bitmap->image_->image.copy();
    image_->emptyWidth = bitmap->image_->emptyWidth;
    image_->emptyHeight = bitmap->image_->emptyHeight;
    pixelFormat_ = bitmap->pixelFormat_;
    transparentMode_ = bitmap->transparentMode_;
    transparentColor_ = bitmap->transparentColor_;
    // The base setter may fire Changed once already; the call below fires it again in every case.
    TGraphic::SetTransparent(bitmap->Transparent());
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
  if (Empty()) return;
  canvas->RequiredState({csHandleValid});
  // The transparency key is resolved on each draw, so in auto mode it follows the current
  // bottom-left pixel.
  QRgb key = ui_graphics::ToQColor(TransparentColor()).rgb();
  ui_graphics::DrawImage(*canvas->Handle(), r, image_->image, Transparent(), key);
}

bool TBitmap::Empty() const {
  // A zero-height image cannot exist because SetSize nulls the image when either side is 0, so the
  // width test covers the empty case.
  return image_->image.isNull() || image_->image.width() == 0;
}
int TBitmap::Width() const {
  // A null image reports the side remembered by SetSize instead of 0.
  return image_->image.isNull() ? image_->emptyWidth : image_->image.width();
}
int TBitmap::Height() const {
  return image_->image.isNull() ? image_->emptyHeight : image_->image.height();
}
void TBitmap::SetWidth(int value) {
  // Each side setter goes through SetSize, which carries the other side along.
  SetSize(value, Height());
}
void TBitmap::SetHeight(int value) {
  SetSize(Width(), value);
}

void TBitmap::SetSize(int width, int height) {
  // Negative sizes are clamped to 0.
  width = std::max(0, width);
  height = std::max(0, height);
  // An unchanged size returns before Changed.
  if (width == Width() && height == Height()) return;
  if (width == 0 || height == 0) {
    // The platform keeps an empty bitmap's other side, so that setting Width and then Height
    // makes a bitmap of both: an image cannot, so the bitmap remembers them.
    image_->image = QImage();
    image_->emptyWidth = width;
    image_->emptyHeight = height;
    Changed();
    return;
  }
  // The new image starts white, and the old pixels are painted at the top-left corner. For
  // example, 10x10 resized to 20x5 keeps the old top five rows, with the right ten columns white.
  QImage next(width, height, QImage::Format_RGB32);
  next.fill(Qt::white);
  if (!image_->image.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, image_->image.convertToFormat(QImage::Format_RGB32));
  }
  // The image is converted to the bitmap's pixel format, so the stored format always follows
  // pixelFormat_ after a resize.
  image_->image = Converted(next, pixelFormat_);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == pixelFormat_) return;
  pixelFormat_ = value;
  // Existing pixels are converted in place; an empty bitmap only records the format for its next
  // SetSize.
  if (!image_->image.isNull()) image_->image = Converted(image_->image, value);
  Changed();
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    // The canvas is created once and kept. Its OnChange forwards to the bitmap's Changed, so
    // drawing marks the bitmap modified.
    auto canvas = std::make_unique<BitmapCanvas>(*this);
    canvas->OnChange = TNotifyEvent(this, [this](TObject*) { Changed(); });
    canvas_ = std::move(canvas);
  }
  return canvas_.get();
}

std::uint8_t* TBitmap::ScanLine(int y) {
  // The range check uses Height(), which can be non-zero for a null image after SetSize remembered
  // a side.
  if (y < 0 || y >= Height())
    throw EInvalidGraphicOperation(Utf8ToAnsi("Bereichsüberschreitung bei Zeilenindex"));
  // The bytes follow the QImage format chosen by FormatOf, for example BGR triples for pf24bit.
  return image_->image.scanLine(y);
}

TColor TBitmap::TransparentColor() const {
  // A fixed mode with a real colour wins. Otherwise an empty bitmap gives clDefault, and a
  // non-empty one uses the bottom-left pixel, (0, Height() - 1).
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  return ui_graphics::FromQRgb(image_->image.pixel(0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor value) {
  if (value == transparentColor_) return;
  transparentColor_ = value;
  // clDefault switches back to automatic mode; any other colour fixes it.
  transparentMode_ = value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == transparentMode_) return;
  if (value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(TransparentColor());
}

std::uint32_t TBitmap::PixelRGB(int x, int y) const {
  // Points outside the image give 0.
  if (Empty() || !image_->image.rect().contains(x, y)) return 0;
  // The alpha byte is masked off, so the result is in Qt's 0xRRGGBB order, not TColor's.
  return image_->image.pixel(x, y) & 0xFFFFFF;
}

void TBitmap::Changed() {
  TGraphic::Changed();
}

void TBitmap::LoadFromStream(TStream* stream) {
  QByteArray data = ReadAll(stream);
  QImage image;
  // The data must start with the "BM" signature and decode as BMP; anything else throws
  // EInvalidGraphic.
  if (!data.startsWith("BM") || !image.loadFromData(data, "BMP"))
    throw EInvalidGraphic(Utf8ToAnsi("Bitmap ist ungültig"));
  // The pixel format is taken from the decoded image before any conversion below.
  pixelFormat_ = PixelFormatOf(image);
  // 24-bit data is stored as BGR888 to match FormatOf(pf24bit), and ARGB32 loses its alpha to
  // match the 32-bit format.
  image_->image =
      image.format() == QImage::Format_RGB888   ? image.convertToFormat(QImage::Format_BGR888)
      : image.format() == QImage::Format_ARGB32 ? image.convertToFormat(QImage::Format_RGB32)
                                                : image;
  Changed();
}

void TBitmap::SaveToStream(TStream* stream) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // A null image is written as a 1x1 RGB32 image, so the stream always receives a BMP.
  QImage image = image_->image.isNull() ? QImage(1, 1, QImage::Format_RGB32) : image_->image;
  // BGR888 is turned back into RGB888 before the image is handed to Qt's BMP writer.
  if (image.format() == QImage::Format_BGR888) image = image.convertToFormat(QImage::Format_RGB888);
  image.save(&buffer, "BMP");
  stream->WriteBuffer(data.constData(), data.size());
}

// ---------------------------------------------------------------------------------------------
// Metafile: drawing commands recorded through a canvas and replayed scaled.

struct TMetafile::Recording {
  // These are the recorded command lists, replayed in order by Draw.
  std::vector<QPicture> pictures;
};

RP_IMPLEMENT_CLASS(TMetafile, TGraphic) {}

TMetafile::TMetafile() : recording_(std::make_unique<Recording>()) {}
TMetafile::~TMetafile() = default;

void TMetafile::Assign(TPersistent* source) {
  if (auto* metafile = dynamic_cast<TMetafile*>(source)) {
    // The picture list and the size are copied; Changed fires once.
    recording_->pictures = metafile->recording_->pictures;
    width_ = metafile->width_;
    height_ = metafile->height_;
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

void TMetafile::Draw(TCanvas* canvas, const TRect& r) {
  if (Empty()) return;
  canvas->RequiredState({csHandleValid});
  // The pictures are scaled from the rectangle 0,0,width_,height_ onto r.
  ui_graphics::DrawPictures(*canvas->Handle(), r, recording_->pictures,
                            QRect(0, 0, width_, height_));
}

bool TMetafile::Empty() const {
  // A recording with no size set counts as empty and is not drawn, so callers must set width and
  // height as well as record.
  return recording_->pictures.empty() || width_ <= 0 || height_ <= 0;
}
void TMetafile::SetWidth(int value) {
  width_ = std::max(0, value);
  Changed();
}
void TMetafile::SetHeight(int value) {
  height_ = std::max(0, value);
  Changed();
}

namespace {
// sizeof includes the terminating NUL, so six bytes are written and skipped. startsWith checks
// only the five visible characters.
const char kMetafileMagic[] = "RPMF1";
}

// The layout is: the magic, then a QDataStream holding the width, height and count as qint32, then
// that many pictures.
void TMetafile::LoadFromStream(TStream* stream) {
  QByteArray data = ReadAll(stream);
  // Only metafiles this system recorded can be read back; the platform's own formats cannot.
  if (!data.startsWith(kMetafileMagic)) throw EInvalidGraphic(Utf8ToAnsi("Metadatei ist ungültig"));
  QDataStream in(data.mid(static_cast<qsizetype>(sizeof kMetafileMagic)));
  qint32 w = 0, h = 0, count = 0;
  in >> w >> h >> count;
  std::vector<QPicture> pictures;
  // The loop stops at the first stream error. Any error then throws before assignment, so a failed
  // load leaves the current recording untouched.
  for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    QPicture picture;
    in >> picture;
    pictures.push_back(picture);
  }
  if (in.status() != QDataStream::Ok) throw EInvalidGraphic(Utf8ToAnsi("Metadatei ist ungültig"));
  recording_->pictures = std::move(pictures);
  width_ = w;
  height_ = h;
  Changed();
}

void TMetafile::SaveToStream(TStream* stream) {
  // The magic is written with its NUL, matching the offset LoadFromStream skips.
  QByteArray data(kMetafileMagic, sizeof kMetafileMagic);
  QByteArray body;
  QDataStream out(&body, QIODevice::WriteOnly);
  out << qint32(width_) << qint32(height_) << qint32(recording_->pictures.size());
  for (const auto& picture : recording_->pictures)
    out << picture;
  data.append(body);
  stream->WriteBuffer(data.constData(), data.size());
}

namespace {
class RecordingCanvas final : public TCanvas {
public:
  explicit RecordingCanvas(std::vector<QPicture>& target) {
    ui_bridge::EnsureApplication();
    // The device context records into the target vector, which belongs to the metafile. The canvas
    // must not outlive that metafile.
    auto* dc = new TDeviceContext;
    dc->Recording = &target;
    SetHandle(dc);
  }
  // The handle is cleared before the context is deleted, so the TCanvas base no longer refers to
  // it.
  ~RecordingCanvas() override {
    HDC dc = Handle();
    SetHandle(nullptr);
    DeleteDC(dc);
  }
};
} // namespace

std::unique_ptr<TCanvas> TMetafile::CreateRecordingCanvas() {
  // The caller owns the canvas; recording adds to the pictures but leaves the width and height for
  // the caller to set.
  return std::make_unique<RecordingCanvas>(recording_->pictures);
}

// ---------------------------------------------------------------------------------------------
// Picture

namespace {
struct FileFormat {
  AnsiString Description;
  TPicture::TGraphicFactory Factory;
};
// This is a function-local registry keyed by lower-case extension without a dot. LoadFromFile
// strips the dot before looking up, so extensions must be registered without one.
std::map<AnsiString, FileFormat>& FileFormats() {
  static std::map<AnsiString, FileFormat> formats;
  return formats;
}

// Raster files of any format Qt reads become bitmaps.
std::unique_ptr<TGraphic> LoadRaster(const AnsiString& fileName) {
  ui_bridge::EnsureApplication();
  // Qt picks the decoder from the file content, not from the extension.
  QImageReader reader(QString::fromStdString(ToNativePath(fileName)));
  QImage image = reader.read();
  if (image.isNull()) {
    // For a missing file, opening the stream throws the usual open error instead of the generic
    // message below.
    if (!FileExists(fileName)) {
      TFileStream probe(fileName, fmOpenRead); // raises the platform's open error
    }
    throw EInvalidGraphic(Utf8ToAnsi("Bitmap ist ungültig"));
  }
  auto bitmap = std::make_unique<TBitmap>();
  // 24-bit sources stay 24-bit and all others become 32-bit. The pixels are normalised to RGB32
  // first, then converted to that format.
  bitmap->SetPixelFormat(PixelFormatOf(image) == pf24bit ? pf24bit : pf32bit);
  bitmap->Data().image =
      Converted(image.convertToFormat(QImage::Format_RGB32), bitmap->PixelFormat());
  return bitmap;
}
} // namespace

RP_IMPLEMENT_CLASS(TPicture, TPersistent) {}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                  TGraphicFactory factory) {
  // A later registration of the same extension (in any case) replaces the earlier one.
  FileFormats()[LowerCase(extension)] = {description, std::move(factory)};
}

void TPicture::GraphicChanged(TObject*) {
  // This relays a change of the held graphic as a change of the picture.
  OnChange(this);
}

void TPicture::Assign(TPersistent* source) {
  if (source == nullptr) {
    // Null clears the picture; a picture source shares its graphic, which SetGraphic then copies.
    SetGraphic(nullptr);
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(source)) {
    SetGraphic(picture->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(graphic);
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::SetGraphic(TGraphic* value) {
  std::unique_ptr<TGraphic> copy;
  if (value != nullptr) {
    // A new instance of the value's exact class is made through the class registry and filled by
    // Assign. The picture owns that copy, and the caller keeps its original.
    TObject* created = value->ClassType()->Create(nullptr);
    copy.reset(dynamic_cast<TGraphic*>(created));
    if (!copy) {
      delete created;
      throw EInvalidGraphic("Cannot copy graphic");
    }
    copy->Assign(value);
    copy->OnChange = TNotifyEvent(this, &TPicture::GraphicChanged);
  }
  graphic_ = std::move(copy);
  // OnChange fires even when clearing to null.
  OnChange(this);
}

TBitmap* TPicture::Bitmap() {
  auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get());
  // Any graphic that is not a bitmap is replaced by an empty bitmap, discarding the earlier
  // graphic.
  if (bitmap == nullptr) {
    auto fresh = std::make_unique<TBitmap>();
    bitmap = fresh.get();
    fresh->OnChange = TNotifyEvent(this, &TPicture::GraphicChanged);
    graphic_ = std::move(fresh);
    OnChange(this);
  }
  return bitmap;
}

void TPicture::LoadFromFile(const AnsiString& fileName) {
  AnsiString extension = ExtractFileExt(fileName);
  // The leading dot is removed and the key is lower-cased, so "Photo.PNG" looks up "png".
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  AnsiString key = LowerCase(extension);
  std::unique_ptr<TGraphic> graphic;
  auto it = FileFormats().find(key);
  // Registered formats are checked before the built-in ones, so registering "bmp" overrides the
  // BMP loader.
  if (it != FileFormats().end()) {
    graphic = it->second.Factory();
    graphic->LoadFromFile(fileName);
  } else if (key == "bmp") {
    graphic = std::make_unique<TBitmap>();
    graphic->LoadFromFile(fileName);
  } else if (key == "png" || key == "jpg" || key == "jpeg" || key == "gif" || key == "ico") {
    graphic = LoadRaster(fileName);
  } else if (key == "rpmf") {
    graphic = std::make_unique<TMetafile>();
    graphic->LoadFromFile(fileName);
  } else {
    throw EInvalidGraphic(Utf8ToAnsi("Unbekannte Bilddateierweiterung (.") + extension + ")");
  }
  graphic->OnChange = TNotifyEvent(this, &TPicture::GraphicChanged);
  // The graphic is replaced only after loading succeeds, so a failed load keeps the previous
  // picture.
  graphic_ = std::move(graphic);
  OnChange(this);
}

void TPicture::SaveToFile(const AnsiString& fileName) {
  // An empty picture writes nothing and creates no file.
  if (graphic_) graphic_->SaveToFile(fileName);
}

// ---------------------------------------------------------------------------------------------

void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  // Each ring is a one-pixel line, and the pen is left with bottomColor afterwards.
  canvas->Pen()->SetWidth(1);
  // Right and Bottom are made inclusive for the lines and restored below. The rect comes back
  // inset by width on every side; for example, (0,0,10,10) with width 1 returns (1,1,9,9).
  rect.Bottom -= 1;
  rect.Right -= 1;
  while (width > 0) {
    --width;
    TPoint topRight{rect.Right, rect.Top};
    TPoint bottomLeft{rect.Left, rect.Bottom};
    canvas->Pen()->SetColor(topColor);
    // The left and top edges are drawn in topColor, from the bottom-left corner up to the top-left
    // and across to the top-right.
    canvas->Polyline({bottomLeft, rect.TopLeft(), topRight});
    canvas->Pen()->SetColor(bottomColor);
    // The end of the bottom edge is moved one pixel further left, so it is drawn towards Left - 1
    // instead of stopping at Left.
    bottomLeft.X -= 1;
    canvas->Polyline({topRight, rect.BottomRight(), bottomLeft});
    // Each pass moves one pixel inward, drawing width nested rings.
    InflateRect(rect, -1, -1);
  }
  rect.Bottom += 1;
  rect.Right += 1;
}

void SetTextAntialiasing(bool on) {
  // The change only reaches fonts built afterwards; a canvas with a valid font keeps its current
  // one until the font changes.
  ui_graphics::g_textAntialiasing = on;
}

bool TextAntialiasing() {
  return ui_graphics::g_textAntialiasing;
}

bool SaveBitmapToPng(TBitmap& bitmap, const AnsiString& fileName) {
  const QImage& image = bitmap.Data().image;
  // A null image returns false without touching the file; otherwise the result of Qt's PNG save is
  // returned.
  if (image.isNull()) return false;
  return image.save(QString::fromStdString(ToNativePath(fileName)), "PNG");
}
