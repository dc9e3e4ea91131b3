// The device-context functions of Windows.h over QPainter and QImage, with the platform's pixel
// rules: right and bottom edges excluded, line end points excluded, raster operations, opaque or
// transparent text backgrounds, DrawText and DrawEdge.
#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/TextLayout.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <algorithm>
#include <memory>
#include <cmath>

using ui_graphics::ToQColor;

// The clip that drawing obeys: the intersection of the base clip and the current clip when both
// are set, either one alone when only it is set, and no clip at all when neither is. Only Current
// is copied by SaveDC, so the base clip survives RestoreDC and SelectClipRgn(nullptr).
std::optional<QRegion> TDeviceContext::EffectiveClip() const {
  if (BaseClip && Current.Clip) return BaseClip->intersected(*Current.Clip);
  if (BaseClip) return BaseClip;
  return Current.Clip;
}

namespace {

// Logical coordinates are held to the platform's 27-bit range, so that widths, pen margins and
// the window origin added to a coordinate near the integer limits cannot overflow.
constexpr int kCoordinateLimit = 1 << 27;

// Clamps to ±2^27 (134217728). For example, INT_MAX becomes 134217728, so adding a pen width or
// the window origin afterwards stays far inside the int range.
int Coordinate(int v) {
  return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// Each edge is clamped on its own, so a rectangle reaching beyond the limit is cut at it, not
// moved.
TRect Coordinates(const TRect& r) {
  return TRect{Coordinate(r.Left), Coordinate(r.Top), Coordinate(r.Right), Coordinate(r.Bottom)};
}

// A COLORREF keeps red in the low byte, green in the next and blue in the third; the top byte is
// dropped and the result is opaque. For example, 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QRgb Rgb(COLORREF c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The 16 binary raster operations on one channel-packed RGB value (pen P, destination D).
QRgb ApplyRop2(int rop, QRgb pen, QRgb dest) {
  // The alpha bytes are masked off first, so complements such as ~p touch only the colour bits.
  // For example, R2_XORPEN with pen 0xFFFFFF over destination 0x123456 gives 0xEDCBA9.
  const unsigned p = pen & 0xFFFFFF, d = dest & 0xFFFFFF;
  unsigned r = d;
  switch (rop) {
  case R2_BLACK:
    r = 0;
    break;
  case R2_NOTMERGEPEN:
    r = ~(p | d);
    break;
  case R2_MASKNOTPEN:
    r = ~p & d;
    break;
  case R2_NOTCOPYPEN:
    r = ~p;
    break;
  case R2_MASKPENNOT:
    r = p & ~d;
    break;
  case R2_NOT:
    r = ~d;
    break;
  case R2_XORPEN:
    r = p ^ d;
    break;
  case R2_NOTMASKPEN:
    r = ~(p & d);
    break;
  case R2_MASKPEN:
    r = p & d;
    break;
  case R2_NOTXORPEN:
    r = ~(p ^ d);
    break;
  case R2_NOP:
    r = d;
    break;
  case R2_MERGENOTPEN:
    r = ~p | d;
    break;
  case R2_COPYPEN:
    r = p;
    break;
  case R2_MERGEPENNOT:
    r = p | ~d;
    break;
  case R2_MERGEPEN:
    r = p | d;
    break;
  case R2_WHITE:
    r = 0xFFFFFF;
    break;
  // An unknown operation leaves the destination as it is, like R2_NOP.
  default:
    break;
  }
  // The complements set bits in the top byte; they are masked away and the alpha is forced to
  // opaque.
  return 0xFF000000u | (r & 0xFFFFFF);
}

// The formats that Paint does not draw on directly: it converts them to a true-colour copy, draws
// there and converts back.
bool IsPaintableFormat(QImage::Format f) {
  return f != QImage::Format_Mono && f != QImage::Format_MonoLSB && f != QImage::Format_Indexed8 &&
         f != QImage::Format_Invalid;
}

// Runs a drawing on the DC. Copy-mode drawings go straight to the device; other raster
// operations are drawn into a coverage mask and combined pixel by pixel, which works on every
// pixel format. Indexed images are painted through a temporary true-colour copy.
void Paint(TDeviceContext& dc, int rop, QColor colour, const QRect& deviceBounds,
           const std::function<void(QPainter&)>& draw) {
  // With no target or with R2_NOP nothing is drawn and OnDrawn is not called.
  if (!dc.HasTarget() || rop == R2_NOP) return;
  auto clip = dc.EffectiveClip();
  // The bounds are narrowed to the image and to the clip's bounding box. For an image target an
  // empty result ends the call; a recording has no image rectangle to test against.
  QRect bounds = deviceBounds;
  if (dc.Image != nullptr) bounds &= dc.Image->rect();
  if (clip) bounds &= clip->boundingRect();
  if (dc.Image != nullptr && bounds.isEmpty()) return;

  // A recording target gets a fresh picture appended for each drawing, with the clip and the
  // logical offset applied. The raster operation is not applied here and OnDrawn is not called.
  if (dc.Recording != nullptr) {
    dc.Recording->emplace_back();
    QPainter p(&dc.Recording->back());
    if (clip) p.setClipRegion(*clip);
    // The translation lets every draw callback work in logical coordinates while the device holds
    // device pixels.
    p.translate(dc.LogicalOffset());
    draw(p);
    return;
  }
  QImage& target = *dc.Image;
  const bool paintable = IsPaintableFormat(target.format());
  // The direct path: copy mode onto a format the painter can draw on.
  if (rop == R2_COPYPEN && paintable) {
    QPainter p(&target);
    if (clip) p.setClipRegion(*clip);
    p.translate(dc.LogicalOffset());
    draw(p);
  } else {
    // Coverage mask of the drawing over the bounds.
    QImage mask(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      QPainter p(&mask);
      if (clip) p.setClipRegion(clip->translated(-bounds.topLeft()));
      p.translate(dc.LogicalOffset() - bounds.topLeft());
      draw(p);
    }
    // An unpaintable target is combined through an RGB32 copy; a paintable one is written in place
    // through the dest reference.
    QImage work = paintable ? QImage() : target.convertToFormat(QImage::Format_RGB32);
    QImage& dest = paintable ? target : work;
    for (int y = 0; y < bounds.height(); ++y) {
      const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      for (int x = 0; x < bounds.width(); ++x) {
        // A mask pixel counts as drawn only from half coverage upwards, so anti-aliased edges give
        // a hard edge and the raster operation sees whole pixels.
        if (qAlpha(m[x]) < 128) continue;
        const int dx = bounds.x() + x, dy = bounds.y() + y;
        // The pen colour of the drawn pixel (text and patterns bring their own colours).
        QRgb penColour = qAlpha(m[x]) == 255 ? m[x] : qUnpremultiply(m[x]);
        QRgb old = dest.pixel(dx, dy);
        // R2_COPYPEN can reach this branch only for an unpaintable target, since the paintable
        // case took the direct path; there the pen colour simply replaces the pixel.
        dest.setPixel(
            dx, dy, rop == R2_COPYPEN ? (0xFF000000u | penColour) : ApplyRop2(rop, penColour, old));
      }
    }
    // The copy goes back to the target's own format: mono images with threshold dithering, indexed
    // images with their own colour table and no dithering, so every pixel takes the nearest table
    // colour.
    if (!paintable) {
      if (target.format() == QImage::Format_Mono || target.format() == QImage::Format_MonoLSB)
        target = work.convertToFormat(target.format(), Qt::ThresholdDither);
      else
        target = work.convertToFormat(target.format(), target.colorTable(),
                                      Qt::ThresholdDither | Qt::AvoidDither);
    }
  }
  // OnDrawn receives the device bounds of the drawing, which can be larger than the pixels
  // actually changed.
  if (dc.OnDrawn) dc.OnDrawn(bounds);
}

// Logical coordinates become device coordinates by adding the DC's logical offset.
QRect LogicalToDevice(const TDeviceContext& dc, const QRect& r) {
  return r.translated(dc.LogicalOffset());
}

// The pixels of a one-pixel line from a to b without b, as the platform's DDA chooses them.
std::vector<QPoint> LinePixels(QPoint a, QPoint b) {
  // An integer line walk with one error term that steps x, y or both, stopping before b. Tracing
  // (0,0) to (3,1): dx=3, dy=-1, err=2; the walk gives (0,0), (1,0), (2,1) and stops at (3,1). A
  // line with a equal to b yields no pixels at all.
  std::vector<QPoint> out;
  int x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (!(x0 == x1 && y0 == y1)) {
    out.emplace_back(x0, y0);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  return out;
}

// On/off pattern of the cosmetic pen styles, in pixels.
std::vector<int> DashPattern(TPenStyle style) {
  // The lengths alternate on and off, starting with on. For example, psDash draws 18 pixels,
  // leaves 6, and repeats every 24. Styles not listed return an empty pattern, which DrawLine
  // treats as solid.
  switch (style) {
  case psDash:
    return {18, 6};
  case psDot:
    return {3, 3};
  case psDashDot:
    return {9, 6, 3, 6};
  case psDashDotDot:
    return {9, 3, 3, 3, 3, 3};
  default:
    return {};
  }
}

// The part of the line from a to b that can touch the visible area (in logical coordinates,
// grown by margin) and how many pixels of the whole line lie before it. A line far longer than
// any surface would otherwise be walked pixel by pixel.
bool ClipLine(const TDeviceContext& dc, int margin, QPoint& a, QPoint& b, int& skipped) {
  // Without an image (a recording) the area is a fixed square of ±65536. It is grown by the margin
  // plus two pixels. A line whose two ends both lie inside is left as it is, with nothing skipped.
  skipped = 0;
  QRect area(-(1 << 16), -(1 << 16), 1 << 17, 1 << 17);
  if (dc.Image != nullptr) area = dc.Image->rect().translated(-dc.LogicalOffset());
  area.adjust(-margin - 2, -margin - 2, margin + 2, margin + 2);
  if (area.contains(a) && area.contains(b)) return true;
  // The line is clipped parametrically as a + t·(b − a): each side of the area narrows the range
  // [t0, t1], and an empty range means the line misses the area.
  const double x0 = a.x(), y0 = a.y(), dx = double(b.x()) - x0, dy = double(b.y()) - y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - area.left(), area.right() - x0, y0 - area.top(), area.bottom() - y0};
  for (int i = 0; i < 4; ++i) {
    // A line parallel to a side lies wholly outside it when q is negative; otherwise that side
    // sets no limit.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The end is moved only when it was cut (t1 < 1), so an uncut end keeps its exact value and
  // stays excluded. skipped is the larger axis distance to the new start, which is how many pixels
  // the line walk would have made before it. This keeps the dash phase of a cut line the same as
  // for the whole line.
  const QPoint start(int(std::lround(x0 + t0 * dx)), int(std::lround(y0 + t0 * dy)));
  if (t1 < 1) b = QPoint(int(std::lround(x0 + t1 * dx)), int(std::lround(y0 + t1 * dy)));
  skipped = std::max(std::abs(start.x() - a.x()), std::abs(start.y() - a.y()));
  a = start;
  return true;
}

// A line from one point to another without the end point, in the selected pen, clipped first to
// what can show. Pens of one pixel are walked pixel by pixel with their dash pattern; wider pens
// are drawn by Qt, solid, with round ends.
void DrawLine(TDeviceContext& dc, QPoint from, QPoint to) {
  const auto& pen = dc.Current.Pen;
  if (pen.Style == psClear) return;
  int skipped = 0;
  // The margin is at least one pixel, so a thin pen's pixels next to the area are kept.
  if (!ClipLine(dc, std::max(1, pen.Width), from, to, skipped)) return;
  QColor colour = ToQColor(pen.Color);
  QRect bounds =
      QRect(from, to).normalized().adjusted(-pen.Width, -pen.Width, pen.Width, pen.Width);
  bounds = LogicalToDevice(dc, bounds);
  if (pen.Width <= 1) {
    auto pixels = LinePixels(from, to);
    auto pattern = DashPattern(pen.Style);
    // Gaps of a styled pen are filled with the background colour only in OPAQUE mode; in
    // transparent mode they are left untouched.
    const bool opaqueGaps = dc.Current.BkMode == OPAQUE && !pattern.empty();
    QColor gap = QColor::fromRgb(Rgb(dc.Current.BkColor));
    Paint(dc, dc.Current.Rop2, colour, bounds, [&](QPainter& p) {
      int total = 0;
      for (int v : pattern)
        total += v;
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        bool on = true;
        if (total > 0) {
          // The position in the pattern counts the skipped pixels too, and the running sum finds
          // its segment; even segments are on. For example, with psDashDot {9,6,3,6} (24 in
          // total), position 12 falls in segment 1 (off) and position 16 in segment 2 (on).
          int pos = static_cast<int>((i + static_cast<std::size_t>(skipped)) % total), acc = 0;
          for (std::size_t k = 0; k < pattern.size(); ++k) {
            acc += pattern[k];
            if (pos < acc) {
              on = k % 2 == 0;
              break;
            }
          }
        }
        if (on)
          p.fillRect(QRect(pixels[i], QSize(1, 1)), colour);
        else if (opaqueGaps)
          p.fillRect(QRect(pixels[i], QSize(1, 1)), gap);
      }
    });
  } else {
    Paint(dc, dc.Current.Rop2, colour, bounds, [&](QPainter& p) {
      // The half-pixel shift puts the wide line on pixel centres; the round caps reach past both
      // end points.
      QPen qpen(colour, pen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(qpen);
      p.drawLine(QPointF(from) + QPointF(0.5, 0.5), QPointF(to) + QPointF(0.5, 0.5));
    });
  }
}

// A pattern image takes precedence over the style and colour; styles not listed fill solid.
QBrush ToQBrush(const TDeviceContext::LogBrush& brush) {
  if (!brush.Pattern.isNull()) return QBrush(brush.Pattern);
  QColor c = ToQColor(brush.Color);
  switch (brush.Style) {
  case bsSolid:
    return QBrush(c);
  case bsClear:
    return QBrush(Qt::NoBrush);
  case bsHorizontal:
    return QBrush(c, Qt::HorPattern);
  case bsVertical:
    return QBrush(c, Qt::VerPattern);
  case bsFDiagonal:
    return QBrush(c, Qt::BDiagPattern);
  case bsBDiagonal:
    return QBrush(c, Qt::FDiagPattern);
  case bsCross:
    return QBrush(c, Qt::CrossPattern);
  case bsDiagCross:
    return QBrush(c, Qt::DiagCrossPattern);
  }
  return QBrush(c);
}

// A clear style still counts as a brush when a pattern image is set, since ToQBrush then uses the
// pattern.
bool HasBrush(const TDeviceContext& dc) {
  return dc.Current.Brush.Style != bsClear || !dc.Current.Brush.Pattern.isNull();
}

// Hatched brushes paint their background in the background colour when the mode is opaque.
void FillArea(TDeviceContext& dc, QPainter& p, const QPainterPath& path) {
  // Solid, clear and pattern-image brushes fill once; a hatch in OPAQUE mode first paints the
  // background colour under it and then the hatch lines on top.
  const auto& brush = dc.Current.Brush;
  if (brush.Style != bsSolid && brush.Style != bsClear && brush.Pattern.isNull() &&
      dc.Current.BkMode == OPAQUE)
    p.fillPath(path, QColor::fromRgb(Rgb(dc.Current.BkColor)));
  p.fillPath(path, ToQBrush(brush));
}

QPainterPath RectPath(const QRect& r) {
  QPainterPath path;
  path.addRect(QRectF(r));
  return path;
}

// Called before any font metrics are taken.
const QFontMetrics Metrics(const TDeviceContext& dc) {
  ui_bridge::EnsureApplication();
  return QFontMetrics(dc.Current.Font);
}

int TextWidthOf(const TDeviceContext& dc, std::string_view text) {
  return Metrics(dc).horizontalAdvance(ui_graphics::DeviceText(dc, AnsiString(text)));
}

// Draws one run of text with its cell's top-left at (x, y) logical, optionally rotated.
void DrawTextRun(TDeviceContext& dc, int x, int y, const AnsiString& text, bool opaque) {
  // An empty text draws nothing, not even the opaque background.
  if (text.empty()) return;
  QFontMetrics fm = Metrics(dc);
  QString qtext = ui_graphics::DeviceText(dc, text);
  const int width = fm.horizontalAdvance(qtext);
  const int height = fm.height();
  QColor colour = QColor::fromRgb(Rgb(dc.Current.TextColor));
  QRect cell(x, y, width, height);
  QTransform rotation;
  // Escapement is in tenths of a degree and counts counter-clockwise, while Qt's rotation in
  // y-down coordinates turns clockwise, hence the negative angle. For example, 900 gives −90°, so
  // the text runs upward from (x, y), which stays fixed.
  if (dc.Current.Escapement != 0) {
    rotation.translate(x, y);
    rotation.rotate(-dc.Current.Escapement / 10.0);
    rotation.translate(-x, -y);
  }
  // The rotated cell, grown by two pixels for glyphs that reach past it, limits the drawing.
  QRect bounds = LogicalToDevice(dc, rotation.mapRect(cell).adjusted(-2, -2, 2, 2));
  // Text is always drawn in copy mode, whatever raster operation is selected.
  Paint(dc, R2_COPYPEN, colour, bounds, [&](QPainter& p) {
    p.setTransform(rotation, true);
    if (opaque) p.fillRect(cell, QColor::fromRgb(Rgb(dc.Current.BkColor)));
    p.setFont(dc.Current.Font);
    p.setPen(colour);
    // The baseline lies at y plus the ascent, so (x, y) is the top-left of the cell.
    p.drawText(QPoint(x, y + fm.ascent()), qtext);
  });
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace ui_graphics {

// The DC draws on the caller's image and does not own it (OwnedImage is left unset), so the image
// must outlive the DC.
HDC CreateImageDC(QImage* image) {
  auto* dc = new TDeviceContext;
  dc->Image = image;
  return dc;
}

void DrawImage(TDeviceContext& dc, const TRect& dest, const QImage& image, bool transparent,
               QRgb transparentColor) {
  // A null image or an empty target draws nothing.
  if (image.isNull() || IsRectEmpty(dest)) return;
  QImage source = image.convertToFormat(QImage::Format_ARGB32);
  if (transparent) {
    // Only the RGB bits are compared; matching pixels become fully transparent and the painter
    // then leaves them out.
    const QRgb key = transparentColor & 0xFFFFFF;
    for (int y = 0; y < source.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(source.scanLine(y));
      for (int x = 0; x < source.width(); ++x)
        if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
  }
  QRect target = ui_bridge::ToQRect(Coordinates(dest));
  // A target far larger than any surface is not scaled as a whole: the painter scales only
  // what lands on the surface.
  if (static_cast<qint64>(target.width()) * target.height() > qint64(4096) * 4096) {
    Paint(dc, R2_COPYPEN, QColor(), LogicalToDevice(dc, target), [&](QPainter& p) {
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(QRectF(target), source);
    });
    return;
  }
  // Smaller targets are scaled beforehand by nearest pixel, so the pixels drawn are exact copies
  // of source pixels.
  if (target.size() != source.size())
    source = source.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  Paint(dc, R2_COPYPEN, QColor(), LogicalToDevice(dc, target),
        [&](QPainter& p) { p.drawImage(target.topLeft(), source); });
}

// The frame, in the pictures' own coordinates, is mapped onto the target: it is translated to the
// target, scaled, then shifted by the frame's origin. For example, a frame of 100×50 drawn into a
// 200×100 target scales both axes by 2. Later pictures draw over earlier ones.
void DrawPictures(TDeviceContext& dc, const TRect& dest, const std::vector<QPicture>& pictures,
                  const QRect& frame) {
  if (pictures.empty() || IsRectEmpty(dest) || frame.isEmpty()) return;
  QRect target = ui_bridge::ToQRect(Coordinates(dest));
  Paint(dc, R2_COPYPEN, QColor(), LogicalToDevice(dc, target), [&](QPainter& p) {
    p.translate(target.topLeft());
    p.scale(double(target.width()) / frame.width(), double(target.height()) / frame.height());
    p.translate(-frame.topLeft());
    for (const auto& picture : pictures)
      p.drawPicture(0, 0, picture);
  });
}

// Fills with the selected brush in copy mode, including the opaque background of a hatch; a clear
// brush or an empty rectangle draws nothing.
void FillWithBrush(TDeviceContext& dc, const TRect& rect) {
  if (IsRectEmpty(rect) || !HasBrush(dc)) return;
  QRect r = ui_bridge::ToQRect(Coordinates(rect));
  Paint(dc, R2_COPYPEN, QColor(), LogicalToDevice(dc, r),
        [&](QPainter& p) { FillArea(dc, p, RectPath(r)); });
}

// With fillSurface the connected area that has the colour is filled; without it, the area up to a
// border of that colour is filled. Pixels are read from an RGB32 copy, while the fill itself goes
// through Paint, so clip, format and OnDrawn rules hold as for other drawings.
void FloodFill(TDeviceContext& dc, int x, int y, COLORREF color, bool fillSurface) {
  if (dc.Image == nullptr) return;
  QImage work = dc.Image->convertToFormat(QImage::Format_RGB32);
  QPoint start = dc.ToDevice(x, y);
  // A start point outside the image fills nothing.
  if (!work.rect().contains(start)) return;
  auto clip = dc.EffectiveClip();
  const QRgb key = Rgb(static_cast<COLORREF>(ColorToRGB(static_cast<TColor>(color)))) & 0xFFFFFF;
  auto inside = [&](QPoint p) {
    if (!work.rect().contains(p) || (clip && !clip->contains(p))) return false;
    const bool same = (work.pixel(p) & 0xFFFFFF) == key;
    return fillSurface ? same : !same;
  };
  // A start pixel that is not fillable (for example a border-colour pixel in border mode) fills
  // nothing.
  if (!inside(start)) return;
  QImage visited(work.size(), QImage::Format_Grayscale8);
  visited.fill(0);
  std::vector<QPoint> stack{start};
  QRegion area;
  std::vector<QRect> spans;
  // A scanline fill: each popped point is widened to the longest fillable run on its row, the run
  // is marked and recorded, and every pixel above and below it is pushed.
  while (!stack.empty()) {
    QPoint p = stack.back();
    stack.pop_back();
    if (!inside(p) || visited.pixelIndex(p) != 0) continue;
    int left = p.x(), right = p.x();
    while (inside(QPoint(left - 1, p.y())) && visited.pixelIndex(left - 1, p.y()) == 0)
      --left;
    while (inside(QPoint(right + 1, p.y())) && visited.pixelIndex(right + 1, p.y()) == 0)
      ++right;
    for (int i = left; i <= right; ++i) {
      visited.setPixel(i, p.y(), 1);
      stack.emplace_back(i, p.y() - 1);
      stack.emplace_back(i, p.y() + 1);
    }
    spans.emplace_back(left, p.y(), right - left + 1, 1);
  }
  // The spans are in device coordinates; the path subtracts the logical offset because the painter
  // inside Paint is translated by it.
  QRect bounds;
  for (const auto& s : spans)
    bounds |= s;
  const QPoint offset = dc.LogicalOffset();
  Paint(dc, R2_COPYPEN, QColor(), bounds, [&](QPainter& p) {
    QPainterPath path;
    for (const auto& s : spans)
      path.addRect(QRectF(s.translated(-offset)));
    FillArea(dc, p, path);
  });
}

// The caller draws in logical coordinates in copy mode; rect only gives the bounds that limit the
// drawing and are reported to OnDrawn.
void DrawWithPainter(TDeviceContext& dc, const TRect& rect,
                     const std::function<void(QPainter&)>& draw) {
  Paint(dc, R2_COPYPEN, QColor(),
        LogicalToDevice(dc, QRect(rect.Left, rect.Top, rect.Width(), rect.Height())), draw);
}

} // namespace ui_graphics

// ---------------------------------------------------------------------------------------------
// DC state

int SaveDC(HDC dc) {
  // Returns the new save depth, 1 after the first save, or 0 for a null DC.
  if (dc == nullptr) return 0;
  dc->Saved.push_back(dc->Current);
  return static_cast<int>(dc->Saved.size());
}

bool RestoreDC(HDC dc, int saved) {
  if (dc == nullptr || dc->Saved.empty()) return false;
  int count = static_cast<int>(dc->Saved.size());
  // A positive level is absolute (1 is the first save), a negative one counts back from the
  // newest. For example, with three saves, 2 gives index 1 and -1 gives index 2; 0 gives -1 and
  // fails.
  int index = saved < 0 ? count + saved : saved - 1; // -1: the most recent
  if (index < 0 || index >= count) return false;
  dc->Current = dc->Saved[static_cast<std::size_t>(index)];
  // The restored state and every newer one are removed; with three saves, restoring level 2 leaves
  // one.
  dc->Saved.resize(static_cast<std::size_t>(index));
  return true;
}

int SetBkMode(HDC dc, int mode) {
  if (dc == nullptr) return 0;
  int old = dc->Current.BkMode;
  dc->Current.BkMode = mode;
  return old;
}
int GetBkMode(HDC dc) {
  return dc ? dc->Current.BkMode : 0;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return 0;
  COLORREF old = dc->Current.BkColor;
  // The colour is resolved to RGB when set, so a system colour keeps the value it had at this
  // call; the old resolved value is returned.
  dc->Current.BkColor = static_cast<COLORREF>(ColorToRGB(static_cast<TColor>(color)));
  return old;
}
COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return 0;
  COLORREF old = dc->Current.TextColor;
  dc->Current.TextColor = static_cast<COLORREF>(ColorToRGB(static_cast<TColor>(color)));
  return old;
}
COLORREF GetTextColor(HDC dc) {
  return dc ? dc->Current.TextColor : 0;
}
int SetROP2(HDC dc, int mode) {
  if (dc == nullptr) return 0;
  int old = dc->Current.Rop2;
  dc->Current.Rop2 = mode;
  return old;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  // The invalid value is also returned for points outside the image or outside the clip.
  if (dc == nullptr || dc->Image == nullptr) return 0xFFFFFFFF; // CLR_INVALID
  x = Coordinate(x), y = Coordinate(y);
  QPoint d = dc->ToDevice(x, y);
  if (!dc->Image->rect().contains(d)) return 0xFFFFFFFF;
  auto clip = dc->EffectiveClip();
  if (clip && !clip->contains(d)) return 0xFFFFFFFF;
  return static_cast<COLORREF>(ui_graphics::FromQRgb(dc->Image->pixel(d)));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (dc == nullptr) return 0xFFFFFFFF;
  x = Coordinate(x), y = Coordinate(y);
  const QRgb rgb = Rgb(static_cast<COLORREF>(ColorToRGB(static_cast<TColor>(color))));
  // A pixel of a true-colour bitmap is written where it stands: a painter for each pixel made
  // drawing the toolbar's pictures cost more than the rest of an editor's start.
  const QImage::Format format = dc->Image != nullptr ? dc->Image->format() : QImage::Format_Invalid;
  // The direct write applies only to 32-bit images that are not recording; every other target goes
  // through Paint.
  if (dc->Recording == nullptr &&
      (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
       format == QImage::Format_ARGB32_Premultiplied)) {
    const QPoint d = dc->ToDevice(x, y);
    const auto clip = dc->EffectiveClip();
    // The requested colour is returned whether or not the pixel was inside the image and clip.
    if (!dc->Image->rect().contains(d) || (clip && !clip->contains(d))) return color;
    dc->Image->setPixel(d, rgb);
    if (dc->OnDrawn) dc->OnDrawn(QRect(d, QSize(1, 1)));
    return color;
  }
  QColor c = QColor::fromRgb(rgb);
  // Other targets take the painter path in logical coordinates with a one-pixel bounds.
  Paint(*dc, R2_COPYPEN, c, QRect(dc->ToDevice(x, y), QSize(1, 1)),
        [&](QPainter& p) { p.fillRect(QRect(x, y, 1, 1), c); });
  return color;
}

// previous receives the position before the move.
bool MoveToEx(HDC dc, int x, int y, TPoint* previous) {
  if (dc == nullptr) return false;
  x = Coordinate(x), y = Coordinate(y);
  if (previous) *previous = {dc->Current.Pos.x(), dc->Current.Pos.y()};
  dc->Current.Pos = QPoint(x, y);
  return true;
}

// The end point is excluded and becomes the new position, so consecutive LineTo calls join without
// painting any joint twice, which matters under XOR raster operations.
bool LineTo(HDC dc, int x, int y) {
  if (dc == nullptr) return false;
  x = Coordinate(x), y = Coordinate(y);
  DrawLine(*dc, dc->Current.Pos, QPoint(x, y));
  dc->Current.Pos = QPoint(x, y);
  return true;
}

// Fills in the given colour in copy mode; the selected brush, the background mode and the raster
// operation play no part.
void FillRect(HDC dc, const TRect& rect, TColor color) {
  if (dc == nullptr || IsRectEmpty(rect)) return;
  QColor c = ToQColor(color);
  QRect r = ui_bridge::ToQRect(Coordinates(rect));
  Paint(*dc, R2_COPYPEN, c, LogicalToDevice(*dc, r), [&](QPainter& p) { p.fillRect(r, c); });
}

// Four one-pixel strips on the edges of r (QRect's right and bottom are its last column and row).
// The corners are painted twice, which copy mode leaves unchanged.
void FrameRect(HDC dc, const TRect& rect, TColor color) {
  if (dc == nullptr || IsRectEmpty(rect)) return;
  QColor c = ToQColor(color);
  QRect r = ui_bridge::ToQRect(Coordinates(rect));
  Paint(*dc, R2_COPYPEN, c, LogicalToDevice(*dc, r), [&](QPainter& p) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
  });
}

// R2_NOT complements the destination under the fill; the colour only marks coverage in the mask.
void InvertRect(HDC dc, const TRect& rect) {
  if (dc == nullptr || IsRectEmpty(rect)) return;
  QRect r = ui_bridge::ToQRect(Coordinates(rect));
  Paint(*dc, R2_NOT, Qt::black, LogicalToDevice(*dc, r),
        [&](QPainter& p) { p.fillRect(r, Qt::black); });
}

void DrawFocusRect(HDC dc, const TRect& rect) {
  if (dc == nullptr || IsRectEmpty(rect)) return;
  QRect r = ui_bridge::ToQRect(Coordinates(rect));
  const QPoint offset = dc->LogicalOffset();
  // Only the dots that can be seen are set: the sides are walked within the surface.
  QRect seen(-(1 << 16), -(1 << 16), 1 << 17, 1 << 17);
  // Without an image the walk is limited to a fixed square of ±65536; with one, to the image in
  // logical coordinates grown by one pixel.
  if (dc->Image != nullptr) seen = dc->Image->rect().translated(-offset).adjusted(-1, -1, 1, 1);
  // Every second pixel of the border is inverted; the dots follow the device grid, so two
  // focus rectangles drawn at the same place cancel out.
  Paint(*dc, R2_XORPEN, Qt::white, LogicalToDevice(*dc, r), [&](QPainter& p) {
    auto dot = [&](int x, int y) {
      // A dot is set where the device x + y is even; XOR with white inverts it. For example, with
      // an offset of (1,0), logical (0,0) lies at device (1,0) and stays unset.
      if (((x + offset.x()) + (y + offset.y())) % 2 == 0) p.fillRect(QRect(x, y, 1, 1), Qt::white);
    };
    // A rectangle one row high draws its row once, since a second XOR pass would cancel it.
    for (int x = std::max(r.left(), seen.left()); x <= std::min(r.right(), seen.right()); ++x) {
      dot(x, r.top());
      if (r.bottom() != r.top()) dot(x, r.bottom());
    }
    // The sides leave out the top and bottom rows, which the loop above already set, so no dot is
    // inverted twice.
    for (int y = std::max(r.top() + 1, seen.top()); y < std::min(r.bottom(), seen.bottom() + 1);
         ++y) {
      dot(r.left(), y);
      if (r.right() != r.left()) dot(r.right(), y);
    }
  });
}

namespace {
// Edge colour tables indexed by the edge bits (raised/sunken outer/inner); -1 = no line.
// An inner edge requested alone is drawn in the outer ring, as the platform does.
const signed char LTInnerNormal[16] = {-1,
                                       -1,
                                       -1,
                                       -1,
                                       -1,
                                       COLOR_BTNHIGHLIGHT,
                                       COLOR_BTNHIGHLIGHT,
                                       -1,
                                       -1,
                                       COLOR_3DDKSHADOW,
                                       COLOR_3DDKSHADOW,
                                       -1,
                                       -1,
                                       -1,
                                       -1,
                                       -1};
const signed char LTOuterNormal[16] = {-1,
                                       COLOR_3DLIGHT,
                                       COLOR_BTNSHADOW,
                                       -1,
                                       COLOR_BTNHIGHLIGHT,
                                       COLOR_3DLIGHT,
                                       COLOR_BTNSHADOW,
                                       -1,
                                       COLOR_3DDKSHADOW,
                                       COLOR_3DLIGHT,
                                       COLOR_BTNSHADOW,
                                       -1,
                                       -1,
                                       COLOR_3DLIGHT,
                                       COLOR_BTNSHADOW,
                                       -1};
const signed char RBInnerNormal[16] = {
    -1, -1, -1, -1, -1, COLOR_BTNSHADOW, COLOR_BTNSHADOW, -1, -1, COLOR_3DLIGHT, COLOR_3DLIGHT,
    -1, -1, -1, -1, -1};
const signed char RBOuterNormal[16] = {-1,
                                       COLOR_3DDKSHADOW,
                                       COLOR_BTNHIGHLIGHT,
                                       -1,
                                       COLOR_BTNSHADOW,
                                       COLOR_3DDKSHADOW,
                                       COLOR_BTNHIGHLIGHT,
                                       -1,
                                       COLOR_3DLIGHT,
                                       COLOR_3DDKSHADOW,
                                       COLOR_BTNHIGHLIGHT,
                                       -1,
                                       -1,
                                       COLOR_3DDKSHADOW,
                                       COLOR_BTNHIGHLIGHT,
                                       -1};
const signed char LTInnerSoft[16] = {
    -1, -1, -1, -1, -1, COLOR_3DLIGHT, COLOR_3DLIGHT, -1, -1, COLOR_BTNSHADOW, COLOR_BTNSHADOW,
    -1, -1, -1, -1, -1};
const signed char LTOuterSoft[16] = {-1,
                                     COLOR_BTNHIGHLIGHT,
                                     COLOR_3DDKSHADOW,
                                     -1,
                                     COLOR_3DLIGHT,
                                     COLOR_BTNHIGHLIGHT,
                                     COLOR_3DDKSHADOW,
                                     -1,
                                     COLOR_BTNSHADOW,
                                     COLOR_BTNHIGHLIGHT,
                                     COLOR_3DDKSHADOW,
                                     -1,
                                     -1,
                                     COLOR_BTNHIGHLIGHT,
                                     COLOR_3DDKSHADOW,
                                     -1};
const signed char OuterMono[16] = {
    -1,           COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
    COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
    COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
    COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
const signed char InnerMono[16] = {
    -1, -1,           -1,           -1,           -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW,
    -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW, -1, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW};
const signed char OuterFlat[16] = {-1,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNFACE,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNFACE,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNFACE,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNSHADOW,
                                   COLOR_BTNSHADOW};
const signed char InnerFlat[16] = {-1,
                                   -1,
                                   -1,
                                   -1,
                                   -1,
                                   COLOR_BTNFACE,
                                   COLOR_BTNFACE,
                                   COLOR_BTNFACE,
                                   -1,
                                   COLOR_BTNFACE,
                                   COLOR_BTNFACE,
                                   COLOR_BTNFACE,
                                   -1,
                                   COLOR_BTNFACE,
                                   COLOR_BTNFACE,
                                   COLOR_BTNFACE};

// One ring: top and left in the top-left colour, then bottom and right (which own the two
// far corners) in the bottom-right colour.
void EdgeRing(HDC dc, const QRect& r, int lt, int rb, unsigned flags) {
  // A side whose colour index is -1 or whose size is empty is skipped; the index becomes a
  // system-colour TColor for FillRect.
  auto span = [&](int x, int y, int w, int h, int index) {
    if (index < 0 || w <= 0 || h <= 0) return;
    FillRect(dc, Bounds(x, y, w, h), clSystemColor | index);
  };
  // Only the sides named in flags are drawn. Bottom and right come last, so the top-right and
  // bottom-left corner pixels take the bottom-right colour.
  if (flags & BF_TOP) span(r.left(), r.top(), r.width(), 1, lt);
  if (flags & BF_LEFT) span(r.left(), r.top(), 1, r.height(), lt);
  if (flags & BF_BOTTOM) span(r.left(), r.bottom(), r.width(), 1, rb);
  if (flags & BF_RIGHT) span(r.right(), r.top(), 1, r.height(), rb);
}
} // namespace

bool DrawEdge(HDC dc, TRect& rect, unsigned edge, unsigned flags) {
  if (dc == nullptr) return false;
  // The inner and outer bits together form the four-bit index into every table.
  const unsigned kind = edge & (BDR_INNER | BDR_OUTER);
  int ltOuter, rbOuter, ltInner, rbInner;
  // Mono and flat use one colour for both halves of a ring; soft changes only the top-left colours
  // of the normal look.
  if (flags & BF_MONO) {
    ltOuter = rbOuter = OuterMono[kind];
    ltInner = rbInner = InnerMono[kind];
  } else if (flags & BF_FLAT) {
    ltOuter = rbOuter = OuterFlat[kind];
    ltInner = rbInner = InnerFlat[kind];
  } else if (flags & BF_SOFT) {
    ltOuter = LTOuterSoft[kind];
    ltInner = LTInnerSoft[kind];
    rbOuter = RBOuterNormal[kind];
    rbInner = RBInnerNormal[kind];
  } else {
    ltOuter = LTOuterNormal[kind];
    ltInner = LTInnerNormal[kind];
    rbOuter = RBOuterNormal[kind];
    rbInner = RBInnerNormal[kind];
  }
  QRect r = ui_bridge::ToQRect(rect);
  // The outer ring lies on the rectangle's edge; it is drawn only when one of its halves has a
  // colour.
  if (ltOuter >= 0 || rbOuter >= 0) EdgeRing(dc, r, ltOuter, rbOuter, flags);
  // The inner ring lies one pixel in, but only on the sides named in flags.
  QRect inner = r.adjusted((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0,
                           (flags & BF_RIGHT) ? -1 : 0, (flags & BF_BOTTOM) ? -1 : 0);
  if (ltInner >= 0 || rbInner >= 0) EdgeRing(dc, inner, ltInner, rbInner, flags);
  // The content shrinks by one pixel for each ring drawn, on the flagged sides only. For example,
  // a style with both an outer and an inner colour on all four sides of (0,0,10,10) leaves
  // (2,2,8,8).
  const int rings = (ltOuter >= 0 || rbOuter >= 0 ? 1 : 0) + (ltInner >= 0 || rbInner >= 0 ? 1 : 0);
  TRect content = rect;
  if (flags & BF_LEFT) content.Left += rings;
  if (flags & BF_TOP) content.Top += rings;
  if (flags & BF_RIGHT) content.Right -= rings;
  if (flags & BF_BOTTOM) content.Bottom -= rings;
  // The middle is filled in the window colour for mono edges, otherwise in the button face colour.
  if (flags & BF_MIDDLE)
    FillRect(dc, content, clSystemColor | ((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  // With BF_ADJUST the caller's rectangle becomes the content rectangle.
  if (flags & BF_ADJUST) rect = content;
  return true;
}

bool GetTextMetrics(HDC dc, TTextMetric& tm) {
  if (dc == nullptr) return false;
  QFontMetrics fm = Metrics(*dc);
  const QFont& f = dc->Current.Font;
  tm.tmAscent = fm.ascent();
  tm.tmDescent = fm.descent();
  tm.tmHeight = fm.height();
  // The internal leading is the line height minus the font's pixel size; a font without a pixel
  // size gets none. For example, pixel size 12 and height 15 give 3.
  int em = f.pixelSize() > 0 ? f.pixelSize() : fm.height();
  tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
  tm.tmExternalLeading = std::max(0, fm.leading());
  tm.tmAveCharWidth = fm.averageCharWidth();
  tm.tmMaxCharWidth = fm.maxWidth();
  // The weight is only 700 for bold or 400 otherwise.
  tm.tmWeight = f.bold() ? 700 : 400;
  tm.tmItalic = f.italic();
  tm.tmUnderlined = f.underline();
  tm.tmStruckOut = f.strikeOut();
  return true;
}

// The width is the advance of the whole text and the height one line; line breaks in the text are
// not treated apart.
bool GetTextExtentPoint32(HDC dc, const AnsiString& text, TSize& size) {
  if (dc == nullptr) return false;
  size.cx = TextWidthOf(*dc, text);
  size.cy = Metrics(*dc).height();
  return true;
}

// (x, y) is the top-left of the text cell; the background is filled only in OPAQUE mode.
bool TextOut(HDC dc, int x, int y, const AnsiString& text) {
  if (dc == nullptr) return false;
  x = Coordinate(x), y = Coordinate(y);
  DrawTextRun(*dc, x, y, text, dc->Current.BkMode == OPAQUE);
  return true;
}

namespace {

// A long text that is measured and painted again and again (a long message measured, then
// painted at every expose and scroll) is laid out once: the last long layout is kept with what
// it depends on. Short texts are laid out afresh, which costs less than comparing them.
std::shared_ptr<const text_layout::Layout> LaidOut(const TDeviceContext& dc, const AnsiString& text,
                                                   int width, unsigned format,
                                                   const text_layout::Measure& measure) {
  struct Kept {
    AnsiString Text;
    int Width = 0;
    unsigned Format = 0;
    QFont Font;
    bool Symbol = false;
    int LineHeight = 0, AveCharWidth = 0;
    std::shared_ptr<const text_layout::Layout> Layout;
  };
  // One kept layout per thread, so no locking is needed.
  static thread_local Kept kept;
  constexpr std::size_t kLong = 16 * 1024;
  // Below 16 KiB the text is laid out afresh. The shared pointer lets a caller keep a long layout
  // alive even when a later call replaces the kept one.
  if (text.size() < kLong)
    return std::make_shared<const text_layout::Layout>(
        text_layout::LayoutText(text, width, format, measure));
  // The text is compared last, so the cheap checks on width, format, font and metrics decide most
  // mismatches first.
  const bool same = kept.Layout != nullptr && kept.Width == width && kept.Format == format &&
                    kept.Symbol == dc.Current.SymbolFont && kept.LineHeight == measure.LineHeight &&
                    kept.AveCharWidth == measure.AveCharWidth && kept.Font == dc.Current.Font &&
                    kept.Text == text;
  if (!same) {
    kept.Layout = std::make_shared<const text_layout::Layout>(
        text_layout::LayoutText(text, width, format, measure));
    kept.Text = text;
    kept.Width = width;
    kept.Format = format;
    kept.Font = dc.Current.Font;
    kept.Symbol = dc.Current.SymbolFont;
    kept.LineHeight = measure.LineHeight;
    kept.AveCharWidth = measure.AveCharWidth;
  }
  return kept.Layout;
}

} // namespace

// Lays the text out for the rectangle's width and then either only measures it or draws its lines
// one by one, each run through DrawTextRun, with prefix underlines drawn after them.
int DrawText(HDC dc, const AnsiString& text, TRect& rect, unsigned format, AnsiString* modified) {
  if (dc == nullptr) return 0;
  // The rectangle is clamped in place, so the caller sees the clamped values too.
  rect = Coordinates(rect);
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  text_layout::Measure measure;
  measure.Width = [dc](std::string_view run) { return TextWidthOf(*dc, run); };
  // External leading is added to the line height only with DT_EXTERNALLEADING.
  measure.LineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  measure.AveCharWidth = tm.tmAveCharWidth;
  const std::shared_ptr<const text_layout::Layout> laidOut =
      LaidOut(*dc, text, rect.Width(), format, measure);
  const text_layout::Layout& layout = *laidOut;
  if ((format & DT_MODIFYSTRING) && modified != nullptr) *modified = layout.Modified;

  const bool single = (format & DT_SINGLELINE) != 0;
  int top = rect.Top;
  // Vertical placement applies to single-line text only. For example, with a rectangle 20 high and
  // a layout 14 high, DT_VCENTER starts 3 pixels down and the call returns 3 + 14 = 17.
  if (single && (format & DT_VCENTER)) top = rect.Top + (rect.Height() - layout.Height) / 2;
  if (single && (format & DT_BOTTOM)) top = rect.Bottom - layout.Height;
  const int result = (single && (format & (DT_VCENTER | DT_BOTTOM)))
                         ? top - rect.Top + layout.Height
                         : layout.Height;
  // DT_CALCRECT sets the rectangle's size from its left and top and draws nothing.
  if (format & DT_CALCRECT) {
    rect.Right = rect.Left + layout.Width;
    rect.Bottom = rect.Top + layout.Height;
    return result;
  }

  // The save and restore undo the clip intersected below, together with any other state change
  // made while drawing.
  int saved = SaveDC(dc);
  if (!(format & DT_NOCLIP)) IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  const bool opaque = dc->Current.BkMode == OPAQUE;
  // Lines wholly outside the clip are not drawn: a long text painted in a small window (a
  // scrolled message) costs its visible lines only. A glyph may reach a line beyond its own.
  TRect visible;
  // Hidden lines are skipped only on an image DC with unrotated text and a valid clip box.
  const bool skipHidden = dc->Image != nullptr && dc->Current.Escapement == 0 &&
                          GetClipBox(dc, visible) != ERROR_REGION;
  int y = top;
  QFontMetrics fm = Metrics(*dc);
  for (std::size_t i = 0; i < layout.Lines.size(); ++i, y += measure.LineHeight) {
    const auto& line = layout.Lines[i];
    // An edit control never shows a partly visible last line.
    if ((format & DT_EDITCONTROL) && i > 0 && y + measure.LineHeight > rect.Bottom) break;
    // A line is skipped only when it lies more than one line height beyond the visible box, so
    // glyphs that reach into a neighbouring line still show.
    if (skipHidden &&
        (y + 2 * measure.LineHeight < visible.Top || y - measure.LineHeight > visible.Bottom))
      continue;
    int x = rect.Left;
    // Alignment is worked out per line from that line's own width.
    if (format & DT_CENTER)
      x = rect.Left + (rect.Width() - line.Width) / 2;
    else if (format & DT_RIGHT)
      x = rect.Right - line.Width;
    // DT_PREFIXONLY draws no text, only the underline below.
    if (!(format & DT_PREFIXONLY))
      for (const auto& run : text_layout::Runs(line.Text, format, measure))
        DrawTextRun(*dc, x + run.X, y, AnsiString(run.Text), opaque);
    // The underline starts at the width of the text before the prefix character, is as wide as
    // that character, lies one pixel below the baseline and uses the text colour.
    if (line.Underline >= 0 && !(format & DT_HIDEPREFIX)) {
      std::string_view before(line.Text.data(), static_cast<std::size_t>(line.Underline));
      int ux = x + text_layout::LineWidth(before, format, measure);
      int uw = TextWidthOf(*dc, std::string_view(line.Text).substr(line.Underline, 1));
      int uy = y + fm.ascent() + 1;
      COLORREF textColour = dc->Current.TextColor;
      FillRect(dc, Bounds(ux, uy, uw, 1), static_cast<TColor>(textColour));
    }
  }
  RestoreDC(dc, saved);
  return result;
}

// The window origin is part of Current, so SaveDC and RestoreDC keep and restore it.
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* previous) {
  if (dc == nullptr) return false;
  if (previous) *previous = {dc->Current.WindowOrg.x(), dc->Current.WindowOrg.y()};
  dc->Current.WindowOrg = QPoint(x, y);
  return true;
}
bool GetWindowOrgEx(HDC dc, TPoint& origin) {
  if (dc == nullptr) return false;
  origin = {dc->Current.WindowOrg.x(), dc->Current.WindowOrg.y()};
  return true;
}
bool OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* previous) {
  if (dc == nullptr) return false;
  if (previous) *previous = {dc->Current.WindowOrg.x(), dc->Current.WindowOrg.y()};
  dc->Current.WindowOrg += QPoint(dx, dy);
  return true;
}

namespace {
// An empty region gives NULLREGION, one rectangle SIMPLEREGION, more than one COMPLEXREGION.
int RegionKind(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
// The current clip, or, without one, the whole image, or a fixed large square for a DC without an
// image, so that intersecting and excluding always start from a region. The base clip is not
// included.
QRegion CurrentClip(const TDeviceContext& dc) {
  if (dc.Current.Clip) return *dc.Current.Clip;
  if (dc.Image) return QRegion(dc.Image->rect());
  return QRegion(QRect(-100000, -100000, 200000, 200000));
}
} // namespace

// The rectangle is converted to device coordinates, as the clip is held in them.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr) return ERROR_REGION;
  left = Coordinate(left), top = Coordinate(top), right = Coordinate(right);
  bottom = Coordinate(bottom);
  QRect r = LogicalToDevice(*dc, QRect(left, top, right - left, bottom - top));
  dc->Current.Clip = CurrentClip(*dc).intersected(r);
  return RegionKind(*dc->Current.Clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr) return ERROR_REGION;
  left = Coordinate(left), top = Coordinate(top), right = Coordinate(right);
  bottom = Coordinate(bottom);
  QRect r = LogicalToDevice(*dc, QRect(left, top, right - left, bottom - top));
  dc->Current.Clip = CurrentClip(*dc).subtracted(r);
  return RegionKind(*dc->Current.Clip);
}

// A null region removes only the current clip. The region's device coordinates are shifted by the
// DC's device offset, and it is copied, so the caller may delete it afterwards.
int SelectClipRgn(HDC dc, HRGN region) {
  if (dc == nullptr) return ERROR_REGION;
  if (region == nullptr) {
    dc->Current.Clip.reset();
    return SIMPLEREGION;
  }
  // Region coordinates are device coordinates, as the platform takes them.
  dc->Current.Clip = region->region.translated(dc->DeviceOffset);
  return RegionKind(*dc->Current.Clip);
}

// The box of the effective clip in logical coordinates; with no clip it is the image, and with
// neither it is an empty rectangle. Without a clip the result is SIMPLEREGION.
int GetClipBox(HDC dc, TRect& rect) {
  if (dc == nullptr) return ERROR_REGION;
  auto clip = dc->EffectiveClip();
  QRect box = clip ? clip->boundingRect() : (dc->Image ? dc->Image->rect() : QRect());
  if (!clip && dc->Image == nullptr) box = QRect(0, 0, 0, 0);
  box.translate(-dc->LogicalOffset());
  rect = ui_bridge::FromQRect(box);
  return clip ? RegionKind(*clip) : SIMPLEREGION;
}

namespace {
// Parts of the requested area outside the source image stay black; a source without an image gives
// a null image, which makes StretchBlt fail.
QImage SourcePixels(TDeviceContext& source, const QRect& logical) {
  if (source.Image == nullptr) return QImage();
  QRect device = logical.translated(source.LogicalOffset());
  QImage out(logical.size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QRect valid = device & source.Image->rect();
  if (!valid.isEmpty()) {
    QImage part = source.Image->copy(valid).convertToFormat(QImage::Format_RGB32);
    QPainter p(&out);
    p.drawImage(valid.topLeft() - device.topLeft(), part);
  }
  return out;
}

// Codes not listed copy the source.
QRgb ApplyRop3(std::uint32_t rop, QRgb src, QRgb dst, QRgb pat) {
  unsigned s = src & 0xFFFFFF, d = dst & 0xFFFFFF, p = pat & 0xFFFFFF, r = s;
  switch (rop) {
  case SRCCOPY:
    r = s;
    break;
  case SRCPAINT:
    r = s | d;
    break;
  case SRCAND:
    r = s & d;
    break;
  case SRCINVERT:
    r = s ^ d;
    break;
  case NOTSRCCOPY:
    r = ~s;
    break;
  case DSTINVERT:
    r = ~d;
    break;
  case BLACKNESS:
    r = 0;
    break;
  case WHITENESS:
    r = 0xFFFFFF;
    break;
  case PATCOPY:
    r = p;
    break;
  case 0x00440328:
    r = s & ~d;
    break; // SRCERASE
  case 0x001100A6:
    r = ~(s | d);
    break; // NOTSRCERASE
  case 0x00C000CA:
    r = s & p;
    break; // MERGECOPY
  case 0x00BB0226:
    r = ~s | d;
    break; // MERGEPAINT
  case 0x005A0049:
    r = p ^ d;
    break; // PATINVERT
  default:
    r = s;
    break;
  }
  return 0xFF000000u | (r & 0xFFFFFF);
}
} // namespace

bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, std::uint32_t rop) {
  // Zero width or height fails; negative sizes are used by their absolute value, without
  // mirroring.
  if (dest == nullptr || width == 0 || height == 0) return false;
  QImage pixels;
  // Operations that do not read the source skip reading it.
  if (source != nullptr && rop != BLACKNESS && rop != WHITENESS && rop != DSTINVERT &&
      rop != PATCOPY) {
    pixels = SourcePixels(*source, QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    if (pixels.isNull()) return false;
    // The source is scaled by nearest pixel to the target size.
    if (pixels.size() != QSize(std::abs(width), std::abs(height)))
      pixels = pixels.scaled(std::abs(width), std::abs(height), Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
  }
  QRect target(x, y, std::abs(width), std::abs(height));
  // A plain copy goes through Paint, so the clip, recordings and OnDrawn apply as for any drawing.
  if (rop == SRCCOPY && !pixels.isNull()) {
    Paint(*dest, R2_COPYPEN, QColor(), LogicalToDevice(*dest, target),
          [&](QPainter& p) { p.drawImage(target.topLeft(), pixels); });
    return true;
  }
  // Every other operation needs an image: it is combined pixel by pixel on an RGB32 copy, which is
  // then converted back to the image's format.
  if (dest->Image == nullptr) return false;
  // The pattern is the brush colour only; a hatch or a pattern image does not enter.
  QRgb pattern = ToQColor(dest->Current.Brush.Color).rgb();
  QRect device = LogicalToDevice(*dest, target) & dest->Image->rect();
  auto clip = dest->EffectiveClip();
  QImage work = dest->Image->convertToFormat(QImage::Format_RGB32);
  for (int dy = device.top(); dy <= device.bottom(); ++dy)
    for (int dx = device.left(); dx <= device.right(); ++dx) {
      if (clip && !clip->contains(QPoint(dx, dy))) continue;
      // The pixel's position within the target, which is also its position in the scaled source.
      QPoint sp = QPoint(dx, dy) - LogicalToDevice(*dest, target).topLeft();
      // Without source pixels the source value is black.
      QRgb s = pixels.isNull() ? 0 : pixels.pixel(sp);
      work.setPixel(dx, dy, ApplyRop3(rop, s, work.pixel(dx, dy), pattern));
    }
  *dest->Image = work.convertToFormat(dest->Image->format());
  if (dest->OnDrawn) dest->OnDrawn(device);
  return true;
}

// The source and target sizes are equal, so no scaling takes place.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            std::uint32_t rop) {
  return StretchBlt(dest, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

// The DC owns its image, at least 1×1 pixels, RGB32, filled white.
HDC CreateMemoryDC(int width, int height) {
  auto* dc = new TDeviceContext;
  dc->OwnedImage =
      std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  dc->OwnedImage->fill(Qt::white);
  dc->Image = dc->OwnedImage.get();
  return dc;
}

// OnRelease runs before the DC is freed, so it can still use it.
bool DeleteDC(HDC dc) {
  if (dc == nullptr) return false;
  if (dc->OnRelease) dc->OnRelease();
  delete dc;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Regions

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // A rectangle with right not past left, or bottom not below top, gives an empty region.
  auto* r = new TRegionData;
  if (right > left && bottom > top) r->region = QRegion(left, top, right - left, bottom - top);
  return r;
}
HRGN CreateRectRgnIndirect(const TRect& rect) {
  return CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom);
}
// The corner sizes are diameters and are halved to radii; the rounded outline becomes a polygon
// region.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth,
                        int cornerHeight) {
  auto* r = new TRegionData;
  QPainterPath path;
  path.addRoundedRect(QRectF(left, top, right - left, bottom - top), cornerWidth / 2.0,
                      cornerHeight / 2.0);
  r->region = QRegion(path.toFillPolygon().toPolygon(), Qt::OddEvenFill);
  return r;
}
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  auto* r = new TRegionData;
  r->region = QRegion(left, top, right - left, bottom - top, QRegion::Ellipse);
  return r;
}
// WINDING selects winding fill; any other mode uses odd-even fill.
HRGN CreatePolygonRgn(const std::vector<TPoint>& points, int fillMode) {
  auto* r = new TRegionData;
  QPolygon polygon;
  for (const auto& p : points)
    polygon << QPoint(Coordinate(p.X), Coordinate(p.Y));
  r->region = QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  return r;
}
// Both sources are copied before dest is written, so dest may also be one of them. A null second
// source acts as an empty region (as RGN_COPY uses); an unknown mode returns ERROR_REGION and
// leaves dest unchanged.
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
  if (dest == nullptr || source1 == nullptr) return ERROR_REGION;
  QRegion a = source1->region, b = source2 ? source2->region : QRegion();
  switch (mode) {
  case RGN_AND:
    dest->region = a.intersected(b);
    break;
  case RGN_OR:
    dest->region = a.united(b);
    break;
  case RGN_XOR:
    dest->region = a.xored(b);
    break;
  case RGN_DIFF:
    dest->region = a.subtracted(b);
    break;
  case RGN_COPY:
    dest->region = a;
    break;
  default:
    return ERROR_REGION;
  }
  return RegionKind(dest->region);
}
bool PtInRegion(HRGN region, int x, int y) {
  return region && region->region.contains(QPoint(x, y));
}
bool RectInRegion(HRGN region, const TRect& rect) {
  return region && region->region.intersects(ui_bridge::ToQRect(rect));
}
int GetRgnBox(HRGN region, TRect& box) {
  if (region == nullptr) return ERROR_REGION;
  box = ui_bridge::FromQRect(region->region.boundingRect());
  return RegionKind(region->region);
}
int OffsetRgn(HRGN region, int dx, int dy) {
  if (region == nullptr) return ERROR_REGION;
  region->region.translate(dx, dy);
  return RegionKind(region->region);
}
bool EqualRgn(HRGN a, HRGN b) {
  return a && b && a->region == b->region;
}
// Deleting null does nothing and returns false.
bool DeleteObject(HRGN region) {
  delete region;
  return region != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Shapes with the selected pen and brush

namespace {
QColor PenColour(const TDeviceContext& dc) {
  return ToQColor(dc.Current.Pen.Color);
}

// Shapes other than rectangles: Qt draws them; a one-pixel pen is cosmetic so that the outline
// stays inside the platform's bounding rectangle.
void QtShape(HDC dc, const QRect& bounds,
             const std::function<void(QPainter&, const QRectF&)>& shape, const QRectF& rect) {
  // Fills with the brush, then outlines with the pen, both under the selected raster operation;
  // the limiting bounds are grown by the pen width.
  const auto& pen = dc->Current.Pen;
  QRect device =
      LogicalToDevice(*dc, bounds.adjusted(-pen.Width, -pen.Width, pen.Width, pen.Width));
  Paint(*dc, dc->Current.Rop2, PenColour(*dc), device, [&](QPainter& p) {
    if (HasBrush(*dc)) {
      // Fill first, so that the outline covers the fill's edge.
      p.setPen(Qt::NoPen);
      p.save();
      p.setBrush(ToQBrush(dc->Current.Brush));
      // A hatch in OPAQUE mode gets the background colour filled under it first.
      if (dc->Current.Brush.Style != bsSolid && dc->Current.Brush.Style != bsClear &&
          dc->Current.BkMode == OPAQUE) {
        p.save();
        p.setBrush(QColor::fromRgb(Rgb(dc->Current.BkColor)));
        shape(p, rect);
        p.restore();
      }
      shape(p, rect);
      p.restore();
    }
    if (pen.Style != psClear) {
      // Width 0 is Qt's cosmetic pen, one pixel whatever the transformation.
      QPen qpen(PenColour(*dc), pen.Width <= 1 ? 0 : pen.Width);
      if (pen.Style == psDash) qpen.setStyle(Qt::DashLine);
      if (pen.Style == psDot) qpen.setStyle(Qt::DotLine);
      if (pen.Style == psDashDot) qpen.setStyle(Qt::DashDotLine);
      if (pen.Style == psDashDotDot) qpen.setStyle(Qt::DashDotDotLine);
      p.setPen(qpen);
      p.setBrush(Qt::NoBrush);
      shape(p, rect);
    }
  });
}
} // namespace

// The corners are normalized, so either order of coordinates works.
bool Rectangle(HDC dc, int x1, int y1, int x2, int y2) {
  if (dc == nullptr) return false;
  x1 = Coordinate(x1), y1 = Coordinate(y1), x2 = Coordinate(x2), y2 = Coordinate(y2);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const auto& pen = dc->Current.Pen;
  if (pen.Style == psClear) {
    // Without a pen the platform fills one pixel less to the right and bottom.
    QRect r(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    if (HasBrush(*dc) && !r.isEmpty())
      Paint(*dc, dc->Current.Rop2, QColor(), LogicalToDevice(*dc, r),
            [&](QPainter& p) { FillArea(*dc, p, RectPath(r)); });
    return true;
  }
  // A wide pen is centred on the edge unless it is psInsideFrame: w = 3 grows the rectangle by 1
  // on each side, w = 4 by 1 at left and top and 2 at right and bottom.
  const int w = std::max(1, pen.Width);
  QRect outer(x1, y1, x2 - x1, y2 - y1);
  if (w > 1 && pen.Style != psInsideFrame) {
    const int out = (w - 1) / 2;
    outer.adjust(-out, -out, w - 1 - out, w - 1 - out);
  }
  // The brush fills only inside the frame; an empty inner area leaves the brush out.
  QRect inner = outer.adjusted(w, w, -w, -w);
  if (HasBrush(*dc) && !inner.isEmpty())
    Paint(*dc, dc->Current.Rop2, QColor(), LogicalToDevice(*dc, inner),
          [&](QPainter& p) { FillArea(*dc, p, RectPath(inner)); });
  // Each side excludes its end point and the next side starts there, so every corner is drawn once
  // and the dash phase restarts at each corner.
  if (w == 1 && pen.Style != psSolid && pen.Style != psInsideFrame) {
    // Styled outlines follow the line rules, corner to corner.
    QPoint a(x1, y1), b(x2 - 1, y1), c(x2 - 1, y2 - 1), d(x1, y2 - 1);
    DrawLine(*dc, a, b);
    DrawLine(*dc, b, c);
    DrawLine(*dc, c, d);
    DrawLine(*dc, d, a);
    return true;
  }
  QColor colour = PenColour(*dc);
  // Odd-even filling of the outer and inner rectangles leaves the frame; with an empty inner area
  // the whole outer rectangle takes the pen colour.
  Paint(*dc, dc->Current.Rop2, colour, LogicalToDevice(*dc, outer), [&](QPainter& p) {
    QPainterPath path;
    path.addRect(QRectF(outer));
    if (!inner.isEmpty()) path.addRect(QRectF(inner));
    path.setFillRule(Qt::OddEvenFill);
    p.fillPath(path, colour);
  });
  return true;
}

bool Ellipse(HDC dc, int x1, int y1, int x2, int y2) {
  if (dc == nullptr) return false;
  x1 = Coordinate(x1), y1 = Coordinate(y1), x2 = Coordinate(x2), y2 = Coordinate(y2);
  // The bounds end at the last pixel column and row (x2−1, y2−1), and the shape rectangle is one
  // pixel smaller, so a cosmetic outline stays inside. For example, (0,0,10,10) gives bounds 0 to
  // 9 and the shape QRectF(0,0,9,9).
  QRect bounds = QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized();
  QtShape(
      dc, bounds, [](QPainter& p, const QRectF& r) { p.drawEllipse(r); },
      QRectF(bounds.x(), bounds.y(), bounds.width() - 1, bounds.height() - 1));
  return true;
}

bool RoundRect(HDC dc, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  if (dc == nullptr) return false;
  x1 = Coordinate(x1), y1 = Coordinate(y1), x2 = Coordinate(x2), y2 = Coordinate(y2);
  QRect bounds = QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized();
  const double rx = cornerWidth / 2.0, ry = cornerHeight / 2.0;
  QtShape(
      dc, bounds, [rx, ry](QPainter& p, const QRectF& r) { p.drawRoundedRect(r, rx, ry); },
      QRectF(bounds.x(), bounds.y(), bounds.width() - 1, bounds.height() - 1));
  return true;
}

// Fewer than two points fails. The polygon is filled odd-even and closed back to its first point.
bool Polygon(HDC dc, const std::vector<TPoint>& points) {
  if (dc == nullptr || points.size() < 2) return false;
  QPolygon polygon;
  for (const auto& p : points)
    polygon << QPoint(Coordinate(p.X), Coordinate(p.Y));
  QRect bounds = polygon.boundingRect();
  QtShape(
      dc, bounds,
      [&polygon](QPainter& p, const QRectF&) { p.drawPolygon(polygon, Qt::OddEvenFill); },
      QRectF(bounds));
  return true;
}

// Each segment leaves out its end point, so shared vertices are drawn once and the last point is
// not drawn.
bool Polyline(HDC dc, const std::vector<TPoint>& points) {
  if (dc == nullptr || points.size() < 2) return false;
  for (std::size_t i = 1; i < points.size(); ++i)
    DrawLine(*dc, QPoint(Coordinate(points[i - 1].X), Coordinate(points[i - 1].Y)),
             QPoint(Coordinate(points[i].X), Coordinate(points[i].Y)));
  return true;
}
