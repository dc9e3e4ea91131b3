// The bridge to libvips (Vips_p.h).
#include "platform/bitmap32/Vips_p.h"

#include "platform/rtl/Exceptions.h"

#include <cstring>
#include <mutex>

namespace bitmap32_vips {

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (image_ != nullptr) g_object_unref(image_);
    image_ = other.image_;
    other.image_ = nullptr;
  }
  return *this;
}

void Start() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("rasterpreise") != 0) Fail();
    vips_cache_set_max(0);
  });
}

Image Wrap(const QImage& argb) {
  Start();
  VipsImage* image =
      vips_image_new_from_memory(argb.constBits(), static_cast<size_t>(argb.sizeInBytes()),
                                 argb.width(), argb.height(), 4, VIPS_FORMAT_UCHAR);
  if (image == nullptr) Fail();
  return Image(image);
}

void Fail() {
  AnsiString text = vips_error_buffer();
  vips_error_clear();
  throw EOutOfMemory(text.empty() ? AnsiString("Zu wenig Arbeitsspeicher") : text);
}

Image FitExactly(Image image, int width, int height) {
  VipsImage* in = image.get();
  if (vips_image_get_width(in) == width && vips_image_get_height(in) == height) return image;
  VipsImage* out = nullptr;
  if (vips_image_get_width(in) >= width && vips_image_get_height(in) >= height) {
    if (vips_crop(in, &out, 0, 0, width, height, nullptr) != 0) Fail();
  } else if (vips_embed(in, &out, 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr) != 0) {
    Fail();
  }
  return Image(out);
}

void CopyInto(Image image, QImage& target) {
  size_t size = 0;
  void* pixels = vips_image_write_to_memory(image.get(), &size);
  if (pixels == nullptr) Fail();
  const size_t row = static_cast<size_t>(target.width()) * 4;
  if (size == row * static_cast<size_t>(target.height()))
    for (int y = 0; y < target.height(); ++y)
      std::memcpy(target.scanLine(y), static_cast<const char*>(pixels) + row * y, row);
  g_free(pixels);
}

} // namespace bitmap32_vips
