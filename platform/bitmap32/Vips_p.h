#pragma once
// The bitmap library's bridge to libvips: images over QImage pixels and back, started once.
#include <QtGui/QImage>

#include <vips/vips.h>

namespace bitmap32_vips {

// Owns one reference of a vips image.
class Image {
public:
  Image() = default;
  explicit Image(VipsImage* image) : image_(image) {}
  ~Image() {
    if (image_ != nullptr) g_object_unref(image_);
  }
  Image(Image&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  VipsImage* get() const { return image_; }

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

} // namespace bitmap32_vips
