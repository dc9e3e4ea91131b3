#pragma once
// The library's own enlarging for the cubic filters whose kernels the image library uses only
// when it shrinks (it enlarges with its bicubic interpolator whatever the kernel).
#include "platform/bitmap32/Bitmap32.h"

#include <QtGui/QImage>

namespace bitmap32_resample {

// The filter's kernel at distance x (in source pixels): the cubic B-spline for sfSpline, the
// Mitchell-Netravali cubic (B = C = 1/3) for sfMitchell.
double Kernel(TStretchFilter filter, double x);
// Enlarges an ARGB32 image (each side at least the source's) with the filter's kernel, one
// direction after the other, weighting colours by their alpha.
QImage Enlarge(const QImage& argb, int width, int height, TStretchFilter filter);

} // namespace bitmap32_resample
