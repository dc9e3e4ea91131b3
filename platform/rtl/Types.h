#pragma once
// Platform types that units below the GUI layer need as well (cells of the workbook reader, data
// set fields, controls, the script engine).
#include "platform/rtl/EnumNames.h"

#include <algorithm>

// Horizontal text alignment; the ordinals are the platform's, and scripts see them.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
inline constexpr TEnumNames<TAlignment> kAlignmentNames{"TAlignment",
                                                        "taLeftJustify, taRightJustify, taCenter"};
// The platform's TLeftRight is the first two alignments.
inline constexpr TEnumNames<TAlignment> kLeftRightNames = kAlignmentNames.First(2).As("TLeftRight");

// Geometry records of the platform: points, sizes and rectangles whose Right and Bottom lie just
// outside the area, as every drawing and layout rule of the system counts them. The script
// engine uses them too (positions in source texts).
struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int x, int y) {
  return {x, y};
}
inline TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}
inline bool IsRectEmpty(const TRect& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}
inline bool PtInRect(const TRect& r, const TPoint& p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
inline void OffsetRect(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}
inline void InflateRect(TRect& r, int dx, int dy) {
  r.Left -= dx;
  r.Right += dx;
  r.Top -= dy;
  r.Bottom += dy;
}
// Returns False and an empty (all zero) rectangle when the two do not overlap.
inline bool IntersectRect(TRect& out, const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (IsRectEmpty(r)) {
    out = TRect{};
    return false;
  }
  out = r;
  return true;
}
inline bool UnionRect(TRect& out, const TRect& a, const TRect& b) {
  if (IsRectEmpty(a)) {
    out = b;
  } else if (IsRectEmpty(b)) {
    out = a;
  } else {
    out = {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
           std::max(a.Bottom, b.Bottom)};
  }
  return !IsRectEmpty(out);
}
