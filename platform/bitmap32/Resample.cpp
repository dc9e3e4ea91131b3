// Separable resampling with four taps per direction (Resample_p.h).
#include "platform/bitmap32/Resample_p.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace bitmap32_resample {

// Both branches are cubic pieces with support 2: Mitchell with B = C = 1/3, and for every other
// filter the cubic B-spline. The B-spline gives 2/3 at 0 and 1/6 at 1, so it blurs rather than
// passing through the source pixels. Mitchell gives 0.889 at 0.
double Kernel(TStretchFilter filter, double x) {
  x = std::abs(x);
  // Nothing at distance 2 or more counts, so four taps cover every weight that is not zero.
  if (x >= 2) return 0;
  if (filter == sfMitchell) {
    constexpr double B = 1.0 / 3, C = 1.0 / 3;
    if (x < 1)
      return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  }
  if (x < 1) return 2.0 / 3 - x * x + x * x * x / 2;
  const double d = 2 - x;
  return d * d * d / 6;
}

namespace {

// The four source pixels an output pixel is made of, and their weights (summing to 1).
struct Taps {
  int First;
  std::array<float, 4> Weight;
};

std::vector<Taps> TapsFor(int source, int target, TStretchFilter filter) {
  std::vector<Taps> taps(static_cast<std::size_t>(target));
  const double scale = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    // Pixel centres line up: the output's centre i + 0.5 lies at (i + 0.5) * scale in the source.
    const double centre = (i + 0.5) * scale - 0.5;
    // The four taps sit at distances frac + 1, frac, frac - 1 and frac - 2 from the centre, with
    // frac in [0, 1), which covers the kernel's support. Example: source 2, target 4, i = 0 gives
    // centre -0.25, first -2, and distances 1.75, 0.75, -0.25 and -1.25; the indices below 0 are
    // clamped where the pixels are read.
    const int first = static_cast<int>(std::floor(centre)) - 1;
    std::array<double, 4> w{};
    double sum = 0;
    for (int k = 0; k < 4; ++k)
      sum += w[k] = Kernel(filter, centre - (first + k));
    Taps& t = taps[static_cast<std::size_t>(i)];
    t.First = first;
    for (int k = 0; k < 4; ++k)
      t.Weight[k] = static_cast<float>(w[k] / sum);
  }
  return taps;
}

std::uint8_t ToByte(float value) {
  // Rounds to the nearest value and clamps into 0..255, which catches what the kernel's negative
  // lobes push outside the range.
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

QImage Enlarge(const QImage& argb, int width, int height, TStretchFilter filter) {
  // The work is done premultiplied, so a transparent neighbour adds no colour to the pixels beside
  // it.
  const QImage source = argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
  if (source.isNull() || target.isNull()) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
  const int sw = source.width(), sh = source.height();
  const std::vector<Taps> across = TapsFor(sw, width, filter);
  const std::vector<Taps> down = TapsFor(sh, height, filter);
  // The source rows resampled across, four at a time: an output row needs four consecutive
  // source rows, and the next output row the same or later ones.
  std::vector<float> rows;
  try {
    // Four cached rows, each of width pixels with four float channels; for width 1000 that is
    // 16000 floats. A failed allocation becomes the module's EOutOfMemory.
    rows.resize(static_cast<std::size_t>(width) * 4 * 4);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Zu wenig Arbeitsspeicher");
  }
  // held[slot] is the source row now cached in that slot, or -1 for none.
  std::array<int, 4> held{-1, -1, -1, -1};
  const auto row = [&](int y) -> const float* {
    // Rows above or below the source repeat its edge row.
    y = std::clamp(y, 0, sh - 1);
    // Four consecutive rows map to four different slots, so every row an output row needs is held
    // at once. Example: rows 5 to 8 sit in slots 1, 2, 3 and 0.
    float* out = rows.data() + static_cast<std::size_t>(y & 3) * width * 4;
    if (held[y & 3] == y) return out;
    held[y & 3] = y;
    const auto* in = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const Taps& t = across[static_cast<std::size_t>(x)];
      float a = 0, r = 0, g = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        // Columns outside the source repeat its edge column.
        const std::uint32_t p = in[std::clamp(t.First + k, 0, sw - 1)];
        const float w = t.Weight[k];
        a += w * static_cast<float>(p >> 24);
        r += w * static_cast<float>((p >> 16) & 0xFF);
        g += w * static_cast<float>((p >> 8) & 0xFF);
        b += w * static_cast<float>(p & 0xFF);
      }
      float* o = out + static_cast<std::size_t>(x) * 4;
      // The channels are stored as a, r, g, b, the order the vertical pass reads back as v[0] to
      // v[3].
      o[0] = a, o[1] = r, o[2] = g, o[3] = b;
    }
    return out;
  };
  for (int y = 0; y < height; ++y) {
    const Taps& t = down[static_cast<std::size_t>(y)];
    const float* in[4];
    for (int k = 0; k < 4; ++k)
      in[k] = row(t.First + k);
    auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
    for (int x = 0; x < width; ++x) {
      float v[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
          v[c] += t.Weight[k] * in[k][static_cast<std::size_t>(x) * 4 + c];
      // The negative lobes may overshoot: a colour never exceeds its (premultiplied) alpha.
      const std::uint8_t a = ToByte(v[0]);
      // Example: alpha 128 with red at 131.6 gives red 132, which is capped at 128.
      const auto channel = [&](float value) { return std::min(ToByte(value), a); };
      out[x] = (std::uint32_t{a} << 24) | (std::uint32_t{channel(v[1])} << 16) |
               (std::uint32_t{channel(v[2])} << 8) | channel(v[3]);
    }
  }
  // Back to straight ARGB32, the format the rest of the bitmap code expects.
  QImage result = target.convertToFormat(QImage::Format_ARGB32);
  if (result.isNull()) throw EOutOfMemory("Zu wenig Arbeitsspeicher");
  return result;
}

} // namespace bitmap32_resample
