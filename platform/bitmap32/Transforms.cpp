/*
 * Builds affine matrices step by step and draws a clipped part of a source bitmap through them
 * with libvips. Each step is pre-multiplied onto the matrix, which is stored as M[column][row];
 * Transform, Multiply and the vips call all read it that way. Transform clips SrcRect to the
 * source and copies that part. It then shifts the matrix to the part's origin. A matrix that
 * QuarterTurn recognises only turns the part, with no resampling; any other goes through vips
 * affine into a target-sized image. The result is blended SourceOver onto a copy of the target's
 * image and stored back.
 */
#include "platform/bitmap32/Transforms.h"

#include "platform/bitmap32/Vips_p.h"

#include <QtGui/QPainter>

#include <cmath>
#include <numbers>

// Resets to the identity matrix; the constructor calls it, so every new transformation maps each
// point to itself.
void TAffineTransformation::Clear() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      Matrix[i][j] = i == j ? 1.0 : 0.0;
}

// The new matrix is step × current, so each step acts after the earlier ones. Example:
// Translate(5, 0) then Scale(2, 1) sends (1, 0) to (6, 0) and then to (12, 0); the offset entry
// becomes 2 × 5 = 10.
void TAffineTransformation::Multiply(const double step[3][3]) {
  // Column vectors: the new matrix is step x current, with M[column][row].
  double result[3][3];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      double sum = 0;
      for (int k = 0; k < 3; ++k)
        sum += step[k][r] * Matrix[c][k];
      result[c][r] = sum;
    }
  // The copy-back waits until every entry is computed, because each sum reads the old Matrix;
  // writing in place would mix old and new entries.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      Matrix[c][r] = result[c][r];
}

void TAffineTransformation::Translate(double dx, double dy) {
  // The offset sits in column 2, the column that Transform adds unscaled.
  const double step[3][3] = {{1, 0, 0}, {0, 1, 0}, {dx, dy, 1}};
  Multiply(step);
}

void TAffineTransformation::Rotate(double alpha) {
  // Converts degrees to radians.
  const double r = alpha * std::numbers::pi / 180.0;
  double s = std::sin(r), c = std::cos(r);
  // Whole quarter turns stay exact.
  if (std::abs(s) < 1e-12) s = 0;
  if (std::abs(c) < 1e-12) c = 0;
  // Column 0 is (c, -s), so (1, 0) goes to (c, -s): at 90 degrees to (0, -1), which is upward on a
  // screen whose y grows down.
  const double step[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  Multiply(step);
}

void TAffineTransformation::Rotate(double cx, double cy, double alpha) {
  // The centre moves to the origin first and back last, because each step applies after the ones
  // before it.
  Translate(-cx, -cy);
  Rotate(alpha);
  Translate(cx, cy);
}

void TAffineTransformation::Scale(double sx, double sy) {
  const double step[3][3] = {{sx, 0, 0}, {0, sy, 0}, {0, 0, 1}};
  Multiply(step);
}

void TAffineTransformation::Transform(double x, double y, double& tx, double& ty) const {
  tx = Matrix[0][0] * x + Matrix[1][0] * y + Matrix[2][0];
  ty = Matrix[0][1] * x + Matrix[1][1] * y + Matrix[2][1];
}

namespace {

// Allows 1e-9 of rounding error, so an offset built from sums of whole numbers still counts as
// whole.
bool IsWhole(double v) {
  return std::abs(v - std::round(v)) < 1e-9;
}

bool IsUnit(double v) {
  return v == 0 || v == 1 || v == -1;
}

// The target of the source's top-left pixel, and the turn, when the matrix only moves pixels.
bool QuarterTurn(const double m[3][3], VipsAngle& angle) {
  const double a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  if (!IsUnit(a) || !IsUnit(b) || !IsUnit(c) || !IsUnit(d)) return false;
  // A fractional offset would need resampling, so it sends the matrix to the affine path.
  if (!IsWhole(m[2][0]) || !IsWhole(m[2][1])) return false;
  // A mirror such as a = -1, d = 1 matches none of the four cases and is drawn by the affine path.
  if (a == 1 && d == 1 && b == 0 && c == 0)
    angle = VIPS_ANGLE_D0;
  else if (a == -1 && d == -1 && b == 0 && c == 0)
    angle = VIPS_ANGLE_D180;
  else if (a == 0 && d == 0 && b == -1 && c == 1)
    angle = VIPS_ANGLE_D90; // (1,0) -> (0,1)
  else if (a == 0 && d == 0 && b == 1 && c == -1)
    angle = VIPS_ANGLE_D270;
  else
    return false;
  return true;
}

} // namespace

void Transform(TBitmap32& target, const TBitmap32& source,
               const TAffineTransformation& transformation) {
  // An empty bitmap on either side leaves the target untouched.
  if (target.Empty() || source.Empty()) return;
  const TFloatRect& sr = transformation.SrcRect;
  // Floor and ceil keep pixels that SrcRect only partly covers. Example: Left 2.5 and Right 7.2 on
  // a 6-pixel-wide source give columns 2 to 5, a part 4 wide.
  const int left = std::max(0, static_cast<int>(std::floor(sr.Left)));
  const int top = std::max(0, static_cast<int>(std::floor(sr.Top)));
  const int right = std::min(source.Width(), static_cast<int>(std::ceil(sr.Right)));
  const int bottom = std::min(source.Height(), static_cast<int>(std::ceil(sr.Bottom)));
  if (right <= left || bottom <= top) return;
  const QImage part = source.Image().copy(left, top, right - left, bottom - top);

  // The part's own coordinates: shift the matrix by the part's origin.
  TAffineTransformation t = transformation;
  // A part pixel p is the source pixel p + (left, top), so the offset gains M applied to (left,
  // top).
  t.Matrix[2][0] += t.Matrix[0][0] * left + t.Matrix[1][0] * top;
  t.Matrix[2][1] += t.Matrix[0][1] * left + t.Matrix[1][1] * top;

  // in reads part's memory; part is declared earlier, so it outlives in, as Wrap requires.
  bitmap32_vips::Image in = bitmap32_vips::Wrap(part);
  VipsAngle angle;
  QImage drawn;
  QPoint at(0, 0);
  if (QuarterTurn(t.Matrix, angle)) {
    bitmap32_vips::Image turned = bitmap32_vips::Rotate(in, angle);
    // Where the turned part's top-left pixel lands: the smallest target corner.
    double x0, y0, x1, y1;
    // The part's first and last pixels map to two opposite corners; their smaller coordinates give
    // the turned image's top-left on the target.
    t.Transform(0, 0, x0, y0);
    t.Transform(part.width() - 1, part.height() - 1, x1, y1);
    at = QPoint(static_cast<int>(std::lround(std::min(x0, x1))),
                static_cast<int>(std::lround(std::min(y0, y1))));
    CheckBitmap32Size(turned.Width(), turned.Height());
    drawn = QImage(turned.Width(), turned.Height(), QImage::Format_ARGB32);
    // A null QImage means the pixels could not be allocated.
    if (drawn.isNull()) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
    bitmap32_vips::CopyInto(std::move(turned), drawn);
  } else {
    // Passes (a, b, c, d) in the order x' = a x + b y, y' = c x + d y.
    const double matrix[4] = {t.Matrix[0][0], t.Matrix[1][0], t.Matrix[0][1], t.Matrix[1][1]};
    bitmap32_vips::Image moved = bitmap32_vips::Affine(in, matrix, t.Matrix[2][0], t.Matrix[2][1],
                                                       target.Width(), target.Height());
    drawn = QImage(target.Width(), target.Height(), QImage::Format_ARGB32);
    if (drawn.isNull()) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
    // CopyInto copies only when the sizes match exactly, so the image is first cut or extended to
    // exactly the target's size.
    bitmap32_vips::CopyInto(
        bitmap32_vips::FitExactly(std::move(moved), target.Width(), target.Height()), drawn);
  }
  // Paints onto a copy of the target's image and stores it back afterwards with SetImage.
  QImage result = target.Image();
  {
    // The painter lives in its own block, so it has ended before the image is stored back.
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Areas outside the source were made fully transparent, so SourceOver leaves the target
    // unchanged there.
    painter.drawImage(at, drawn);
  }
  target.SetImage(result);
}
