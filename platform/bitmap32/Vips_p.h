#pragma once
// The bitmap library's bridge to libvips: images over QImage pixels and back. The library is
// loaded on the first image it makes (most processes never resample, and it brings some sixty
// shared libraries of its own), so the header is read for its types only.
#include "platform/bitmap32/VipsLoader_p.h"

#include <QtGui/QImage>

#include <vips/vips.h>

namespace bitmap32_vips {

// Owns one reference of a vips image.
class Image {
public:
  Image() = default;
  explicit Image(VipsImage* image) : image_(image) {}
  ~Image();
  Image(Image&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  VipsImage* get() const { return image_; }
  int Width() const;
  int Height() const;

private:
  VipsImage* image_ = nullptr;
};

// Starts the library once for the process (without its operation cache: the images wrap pixel
// memory that is reused, so a cached result could belong to other pixels).
void Start();
// A four-band 8-bit image over the pixels of an ARGB32 image, which must outlive it.
Image Wrap(const QImage& argb);
// Raises EOutOfMemory with the library's error text (the library fails on memory it cannot get
// and on sizes it cannot make).
[[noreturn]] void Fail();
// Crops or extends (copying the edge) to exactly width x height.
Image FitExactly(Image image, int width, int height);
// Computes the image into an ARGB32 image of its size.
void CopyInto(Image image, QImage& target);
// Scales by hscale x vscale with the kernel.
Image Resize(const Image& image, double hscale, double vscale, VipsKernel kernel);
// Turns by a multiple of 90 degrees.
Image Rotate(const Image& image, VipsAngle angle);
// Maps through the 2 x 2 matrix (a b; c d) and the offset (dx, dy) into a width x height area,
// bilinear, transparent outside the source.
Image Affine(const Image& image, const double matrix[4], double dx, double dy, int width,
             int height);

} // namespace bitmap32_vips
