#pragma once
// Affine transformations of 32-bit bitmaps: a matrix built step by step (each step applies
// after the ones before) that maps source coordinates (pixel centres at whole numbers) to
// target coordinates, and the drawing of a source bitmap through it (libvips).
#include "platform/bitmap32/Bitmap32.h"

struct TFloatRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TAffineTransformation {
public:
  TAffineTransformation() { Clear(); }
  // The identity.
  void Clear();
  // The part of the source that is drawn.
  TFloatRect SrcRect;
  void Translate(double dx, double dy);
  // Turns by alpha degrees about the origin, counter-clockwise on the screen (y grows down).
  void Rotate(double alpha);
  // The same about (cx, cy).
  void Rotate(double cx, double cy, double alpha);
  void Scale(double sx, double sy);
  // The target point of a source point.
  void Transform(double x, double y, double& tx, double& ty) const;
  // x' = M[0][0] x + M[1][0] y + M[2][0], y' = M[0][1] x + M[1][1] y + M[2][1].
  double Matrix[3][3];

private:
  void Multiply(const double step[3][3]);
};

// Draws the source's SrcRect through the transformation onto the target, blended over what the
// target holds (bilinear sampling; outside the source nothing is drawn). A transformation that
// is an exact quarter turn (or none) with whole-pixel placement moves pixels unchanged.
void Transform(TBitmap32& target, const TBitmap32& source,
               const TAffineTransformation& transformation);
