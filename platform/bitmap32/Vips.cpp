// The bridge to libvips (Vips_p.h).
#include "platform/bitmap32/Vips_p.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SharedLibrary.h"

#include <cstring>

namespace bitmap32_vips {

// The name comes from the build definition BITMAP32_VIPS_LIBRARY.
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

RP_LIBRARY_ENTRY_POINTS(EntryPoints, BITMAP32_VIPS_ENTRY_POINTS)

[[noreturn]] void FailWith(const EntryPoints& api) {
  // The text is copied before vips_error_clear empties the buffer it was read from.
  AnsiString text = api.vips_error_buffer();
  api.vips_error_clear();
  // When the library left no text, the generic message is used instead.
  throw EOutOfMemory(text.empty() ? AnsiString("Zu wenig Arbeitsspeicher") : text);
}

void StartVips(const EntryPoints& api) {
  // A nonzero result from vips_init is a failure, raised with the library's error text.
  if (api.vips_init("rasterpreise") != 0) FailWith(api);
  api.vips_cache_set_max(0);
}

TLibraryOnDemand<EntryPoints> vipsLibrary(kRuntimeLibrary, "Die Bildbibliothek", StartVips);

const EntryPoints& Api() {
  return vipsLibrary.Get();
}

} // namespace

// Passes the name straight to the on-demand loader.
void Load(const char* name) {
  vipsLibrary.Load(name);
}

// Only the side effect of Api is wanted here; the entry-point table it returns is dropped.
void Start() {
  Api();
}

// Null after a move or default construction; otherwise the one owned reference is released.
Image::~Image() {
  if (image_ != nullptr) Api().g_object_unref(image_);
}

// Without the self-check, a self-move would release the image and then keep the released pointer.
Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    if (image_ != nullptr) Api().g_object_unref(image_);
    image_ = other.image_;
    other.image_ = nullptr;
  }
  return *this;
}

int Image::Width() const {
  return Api().vips_image_get_width(image_);
}

int Image::Height() const {
  return Api().vips_image_get_height(image_);
}

// Each ARGB32 row is exactly width × 4 bytes, so the buffer is the width × height × 4 bytes that
// four 8-bit bands need. Start runs before the first library call.
Image Wrap(const QImage& argb) {
  Start();
  VipsImage* image =
      Api().vips_image_new_from_memory(argb.constBits(), static_cast<size_t>(argb.sizeInBytes()),
                                       argb.width(), argb.height(), 4, VIPS_FORMAT_UCHAR);
  // A null image is a failure; Fail raises it with the library's text.
  if (image == nullptr) Fail();
  return Image(image);
}

void Fail() {
  FailWith(Api());
}

// Takes the image by value, so an image that already fits is returned as it is, moved and not
// copied.
Image FitExactly(Image image, int width, int height) {
  VipsImage* in = image.get();
  if (image.Width() == width && image.Height() == height) return image;
  VipsImage* out = nullptr;
  // Crops only when both sides are at least the wanted size; otherwise vips_embed places the image
  // at (0, 0) in the new size and fills new space with copies of the edge pixels.
  if (image.Width() >= width && image.Height() >= height) {
    if (Api().vips_crop(in, &out, 0, 0, width, height, nullptr) != 0) Fail();
  } else if (Api().vips_embed(in, &out, 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr) !=
             0) {
    Fail();
  }
  // The new Image owns out; the input's reference is released when image goes out of scope.
  return Image(out);
}

void CopyInto(Image image, QImage& target) {
  size_t size = 0;
  // Writing to memory computes the whole pipeline into one buffer, with size set to its byte
  // count.
  void* pixels = Api().vips_image_write_to_memory(image.get(), &size);
  if (pixels == nullptr) Fail();
  const size_t row = static_cast<size_t>(target.width()) * 4;
  // Rows are copied one at a time because each QImage scanline sits at its own address. When the
  // byte count differs from the target's, the target is left as it was.
  if (size == row * static_cast<size_t>(target.height()))
    for (int y = 0; y < target.height(); ++y)
      std::memcpy(target.scanLine(y), static_cast<const char*>(pixels) + row * y, row);
  // The buffer is freed in both cases.
  Api().g_free(pixels);
}

Image Resize(const Image& image, double hscale, double vscale, VipsKernel kernel) {
  VipsImage* out = nullptr;
  // vips_resize takes the horizontal scale as an argument of its own and vscale and kernel as
  // named options; the list ends with nullptr.
  if (Api().vips_resize(image.get(), &out, hscale, "vscale", vscale, "kernel", kernel, nullptr) !=
      0)
    Fail();
  return Image(out);
}

Image Rotate(const Image& image, VipsAngle angle) {
  VipsImage* out = nullptr;
  if (Api().vips_rot(image.get(), &out, angle, nullptr) != 0) Fail();
  return Image(out);
}

Image Affine(const Image& image, const double matrix[4], double dx, double dy, int width,
             int height) {
  // The output area starts at (0, 0) and is width × height in target coordinates.
  VipsArrayInt* area = Api().vips_array_int_newv(4, 0, 0, width, height);
  // Four zero bands give transparent black wherever the mapping falls outside the source.
  VipsArrayDouble* background = Api().vips_array_double_newv(4, 0.0, 0.0, 0.0, 0.0);
  VipsInterpolate* bilinear = Api().vips_interpolate_new("bilinear");
  VipsImage* out = nullptr;
  const int failed =
      Api().vips_affine(image.get(), &out, matrix[0], matrix[1], matrix[2], matrix[3], "odx", dx,
                        "ody", dy, "oarea", area, "interpolate", bilinear, "background", background,
                        "extend", VIPS_EXTEND_BACKGROUND, nullptr);
  // The arrays and the interpolator are released before Fail can throw, so they are released on
  // both outcomes.
  Api().vips_area_unref(VIPS_AREA(area));
  Api().vips_area_unref(VIPS_AREA(background));
  Api().g_object_unref(bilinear);
  if (failed != 0) Fail();
  return Image(out);
}

} // namespace bitmap32_vips
