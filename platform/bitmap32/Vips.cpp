// The bridge to libvips (Vips_p.h).
#include "platform/bitmap32/Vips_p.h"

#include "platform/rtl/Exceptions.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace bitmap32_vips {

const char* const kRuntimeLibrary = BITMAP32_VIPS_LIBRARY;

namespace {

// The entry points the bridge calls, typed by the library's own declarations.
#define BITMAP32_VIPS_ENTRY_POINTS(X)                                                              \
  X(vips_init)                                                                                     \
  X(vips_cache_set_max)                                                                            \
  X(vips_error_buffer)                                                                             \
  X(vips_error_clear)                                                                              \
  X(vips_image_new_from_memory)                                                                    \
  X(vips_image_write_to_memory)                                                                    \
  X(vips_image_get_width)                                                                          \
  X(vips_image_get_height)                                                                         \
  X(vips_crop)                                                                                     \
  X(vips_embed)                                                                                    \
  X(vips_resize)                                                                                   \
  X(vips_rot)                                                                                      \
  X(vips_affine)                                                                                   \
  X(vips_array_int_newv)                                                                           \
  X(vips_array_double_newv)                                                                        \
  X(vips_area_unref)                                                                               \
  X(vips_interpolate_new)                                                                          \
  X(g_object_unref)                                                                                \
  X(g_free)

struct EntryPoints {
#define BITMAP32_VIPS_MEMBER(name) decltype(&::name) name = nullptr;
  BITMAP32_VIPS_ENTRY_POINTS(BITMAP32_VIPS_MEMBER)
#undef BITMAP32_VIPS_MEMBER
};

EntryPoints api;

[[noreturn]] void Missing(const char* library) {
  const char* reason = dlerror();
  throw Exception(AnsiString("Die Bildbibliothek ") + library + " fehlt" +
                  (reason != nullptr ? AnsiString(": ") + reason : AnsiString()));
}

} // namespace

void Load(const char* library) {
  // Kept for the life of the process: images and the library's threads stay with it.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) Missing(library);
  EntryPoints loaded;
#define BITMAP32_VIPS_RESOLVE(name)                                                                \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, #name));                     \
  if (loaded.name == nullptr) Missing(library);
  BITMAP32_VIPS_ENTRY_POINTS(BITMAP32_VIPS_RESOLVE)
#undef BITMAP32_VIPS_RESOLVE
  api = loaded;
}

void Start() {
  static std::once_flag once;
  std::call_once(once, [] {
    Load(kRuntimeLibrary);
    if (api.vips_init("rasterpreise") != 0) Fail();
    api.vips_cache_set_max(0);
  });
}

Image::~Image() {
  if (image_ != nullptr) api.g_object_unref(image_);
}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (image_ != nullptr) api.g_object_unref(image_);
    image_ = other.image_;
    other.image_ = nullptr;
  }
  return *this;
}

int Image::Width() const {
  return api.vips_image_get_width(image_);
}

int Image::Height() const {
  return api.vips_image_get_height(image_);
}

Image Wrap(const QImage& argb) {
  Start();
  VipsImage* image =
      api.vips_image_new_from_memory(argb.constBits(), static_cast<size_t>(argb.sizeInBytes()),
                                     argb.width(), argb.height(), 4, VIPS_FORMAT_UCHAR);
  if (image == nullptr) Fail();
  return Image(image);
}

void Fail() {
  AnsiString text = api.vips_error_buffer();
  api.vips_error_clear();
  throw EOutOfMemory(text.empty() ? AnsiString("Zu wenig Arbeitsspeicher") : text);
}

Image FitExactly(Image image, int width, int height) {
  VipsImage* in = image.get();
  if (image.Width() == width && image.Height() == height) return image;
  VipsImage* out = nullptr;
  if (image.Width() >= width && image.Height() >= height) {
    if (api.vips_crop(in, &out, 0, 0, width, height, nullptr) != 0) Fail();
  } else if (api.vips_embed(in, &out, 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr) !=
             0) {
    Fail();
  }
  return Image(out);
}

void CopyInto(Image image, QImage& target) {
  size_t size = 0;
  void* pixels = api.vips_image_write_to_memory(image.get(), &size);
  if (pixels == nullptr) Fail();
  const size_t row = static_cast<size_t>(target.width()) * 4;
  if (size == row * static_cast<size_t>(target.height()))
    for (int y = 0; y < target.height(); ++y)
      std::memcpy(target.scanLine(y), static_cast<const char*>(pixels) + row * y, row);
  api.g_free(pixels);
}

Image Resize(const Image& image, double hscale, double vscale, VipsKernel kernel) {
  VipsImage* out = nullptr;
  if (api.vips_resize(image.get(), &out, hscale, "vscale", vscale, "kernel", kernel, nullptr) != 0)
    Fail();
  return Image(out);
}

Image Rotate(const Image& image, VipsAngle angle) {
  VipsImage* out = nullptr;
  if (api.vips_rot(image.get(), &out, angle, nullptr) != 0) Fail();
  return Image(out);
}

Image Affine(const Image& image, const double matrix[4], double dx, double dy, int width,
             int height) {
  VipsArrayInt* area = api.vips_array_int_newv(4, 0, 0, width, height);
  VipsArrayDouble* background = api.vips_array_double_newv(4, 0.0, 0.0, 0.0, 0.0);
  VipsInterpolate* bilinear = api.vips_interpolate_new("bilinear");
  VipsImage* out = nullptr;
  const int failed =
      api.vips_affine(image.get(), &out, matrix[0], matrix[1], matrix[2], matrix[3], "odx", dx,
                      "ody", dy, "oarea", area, "interpolate", bilinear, "background", background,
                      "extend", VIPS_EXTEND_BACKGROUND, nullptr);
  api.vips_area_unref(VIPS_AREA(area));
  api.vips_area_unref(VIPS_AREA(background));
  api.g_object_unref(bilinear);
  if (failed != 0) Fail();
  return Image(out);
}

} // namespace bitmap32_vips
