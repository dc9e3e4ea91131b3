// Down-sizing a 24-megapixel photograph to 1,600 pixels with Lanczos and the sharpening pass,
// picture file in to picture file out, side by side in the same run with ImageMagick's
// "convert -filter Lanczos -resize" and libvips' "vipsthumbnail" (each a whole program run, as
// a user would call it). The photograph is made here: sky and hill gradients, a sun, texture.
//
//   PictureShrink_bench [RUNS]    (default 5; the median of the runs is reported)
#include "lettereditor/pictures/UGR32.h"
#include "platform/bitmap32/Bitmap32.h"
#include "platform/richtext/RVGraphics.h"

#include <QtCore/QBuffer>
#include <QtWidgets/QApplication>
#include <QtGui/QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kBox = 1600;

// Builds the test photograph in memory and returns it as JPEG bytes at quality 90; every pixel
// gets one value from three regions, checked in order: the sun disk first, then ground below the
// hill line, else sky.
std::string Photograph() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  // A fixed seed, so every run of the program draws the same grain sequence.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grain(-12, 12);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      // The hill line waves 300 pixels around row 2480 (0.62 × 4000); at x = 0 it lies at row
      // 2480. Rows grow downward, so y > hill is the ground.
      const double hill = kHeight * 0.62 + 300 * std::sin(x / 700.0);
      const int dx = x - 4500, dy = y - 900;
      int r, g, b;
      // Squared distances avoid a square root; the largest sum, 4500² + 3100², still fits in an
      // int.
      if (dx * dx + dy * dy < 350 * 350) {
        r = 250, g = 215, b = 60;
      } else if (y > hill) {
        // Ground channels stay within r 40..69, g 110..199 and b 45..60.
        r = 40 + (x / 97) % 30, g = 110 + (y * 90) / kHeight, b = 45 + ((x ^ y) & 15);
      } else {
        // Sky channels stay within r 80..119, g 140..179 and b 210..219, growing slightly brighter
        // toward the hill.
        r = 80 + (y * 40) / kHeight, g = 140 + (y * 40) / kHeight, b = 210 + (x % 400) / 40;
      }
      // One grain value shifts all three channels alike; the clamp keeps them in 0..255, so a sun
      // red of 250 with n = 12 gives 255.
      const int n = grain(random);
      row[x] =
          qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255), std::clamp(b + n, 0, 255));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // call returns.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Jpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Times each call of run and returns the middle value; with 5 runs that is index 2, and with 4
// runs it is index 2, the upper of the two middle times. runs must be at least 1, which main
// ensures.
double MedianSeconds(int runs, const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

QSize SizeOf(const std::string& path) {
  QImage image;
  image.load(QString::fromStdString(path));
  return image.size();
}

} // namespace

int main(int argc, char** argv) {
  // Nothing is shown: the run needs no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // A missing, zero, negative or non-numeric argument gives at least one run; "abc" and "-3" both
  // give 1.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "pictureshrink_bench";
  std::filesystem::create_directories(folder);
  const std::string in = (folder / "photo.jpg").string();
  // The photograph is made and written before any timing, so its making counts in no road.
  WriteFile(in, Photograph());
  const std::string ours = (folder / "ours.jpg").string();
  const std::string oursPicture = (folder / "ours_picture.jpg").string();
  const std::string magick = (folder / "magick.jpg").string();
  const std::string vips = (folder / "vips.jpg").string();

  // The bitmap library's road: bytes in, Lanczos, sharpening, JPEG out.
  const double oursSeconds = MedianSeconds(runs, [&] {
    // Each timed run reads the file from disk, so every road is measured file in to file out.
    const std::string bytes = ReadFile(in);
    // The target size is computed from the original 6000 × 4000 and the 1600-pixel box and given
    // to the load.
    const TSize size = FitPictureSize(kWidth, kHeight, TPictureDim{kBox, kBox});
    TBitmap32 source;
    source.LoadFromBytes(bytes, size.cx, size.cy);
    source.SetStretchFilter(sfLanczos);
    TBitmap32 result(size.cx, size.cy);
    source.DrawTo(result, TRect{0, 0, size.cx, size.cy});
    TG32Sharper sharper;
    sharper.Sharpen(result);
    WriteFile(ours, Jpeg(result.Image()));
  });
  // Where the bitmap library's time goes (one more run, step by step).
  {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    // The decode step also covers reading the file, and it reports the size the source holds after
    // loading.
    const auto t0 = Clock::now();
    const std::string bytes = ReadFile(in);
    const TSize size = FitPictureSize(kWidth, kHeight, TPictureDim{kBox, kBox});
    TBitmap32 source;
    source.LoadFromBytes(bytes, size.cx, size.cy);
    const auto t1 = Clock::now();
    source.SetStretchFilter(sfLanczos);
    TBitmap32 result(size.cx, size.cy);
    source.DrawTo(result, TRect{0, 0, size.cx, size.cy});
    const auto t2 = Clock::now();
    TG32Sharper sharper;
    sharper.Sharpen(result);
    const auto t3 = Clock::now();
    // This run overwrites the output of the median runs; the size printed later is read from this
    // file.
    WriteFile(ours, Jpeg(result.Image()));
    const auto t4 = Clock::now();
    std::printf(
        "steps: decode %.1f ms (at %dx%d), Lanczos %.1f ms, sharpen %.1f ms, encode %.1f ms\n",
        ms(t0, t1), source.Width(), source.Height(), ms(t1, t2), ms(t2, t3), ms(t3, t4));
  }
  // The insertion's road: the editor's JPEG picture (which decodes the whole file when it is
  // made), FitPictureToBox, and the picture encoded as JPEG again.
  const double pictureSeconds = MedianSeconds(runs, [&] {
    TJPEGImage jpeg;
    jpeg.SetBytes(ReadFile(in));
    TPicture picture;
    picture.SetGraphic(&jpeg);
    TPictureDim box{kBox, kBox};
    FitPictureToBox(picture, box, true);
    // The fitted graphic is assigned back into jpeg, so jpeg's bytes are what gets written.
    jpeg.Assign(picture.Graphic());
    WriteFile(oursPicture, jpeg.Bytes());
  });
  // The command is built once, outside the timing, so only the program run is timed.
  const std::string convert = "convert '" + in + "' -filter Lanczos -resize " +
                              std::to_string(kBox) + "x" + std::to_string(kBox) + " -quality 90 '" +
                              magick + "'";
  const double magickSeconds = MedianSeconds(runs, [&] {
    // If the tool is missing or fails, the whole program ends with exit code 2 and prints no
    // table.
    if (std::system(convert.c_str()) != 0) std::exit(2);
  });
  const std::string thumbnail =
      "vipsthumbnail '" + in + "' -s " + std::to_string(kBox) + " -o '" + vips + "[Q=90]'";
  const double vipsSeconds = MedianSeconds(runs, [&] {
    if (std::system(thumbnail.c_str()) != 0) std::exit(2);
  });

  auto line = [](const char* name, double seconds, QSize size) {
    std::printf("%-44s %8.1f ms  %dx%d\n", name, seconds * 1000, size.width(), size.height());
  };
  std::printf("24-megapixel JPEG (%dx%d) to %d px, median of %d runs, file in to file out\n",
              kWidth, kHeight, kBox, runs);
  line("ours (bitmap library: Lanczos + sharpen)", oursSeconds, SizeOf(ours));
  line("ours (editor picture, FitPictureToBox)", pictureSeconds, SizeOf(oursPicture));
  line("convert -filter Lanczos -resize", magickSeconds, SizeOf(magick));
  line("vipsthumbnail", vipsSeconds, SizeOf(vips));
  // A ratio below 1 means the bitmap library's road took less time than the tool's.
  std::printf("ratio ours / convert:        %.2f  (goal below 1)\n", oursSeconds / magickSeconds);
  std::printf("ratio ours / vipsthumbnail:  %.2f  (goal at most 1.5)\n", oursSeconds / vipsSeconds);
  std::printf("ratio editor picture / convert: %.2f, / vipsthumbnail: %.2f\n",
              pictureSeconds / magickSeconds, pictureSeconds / vipsSeconds);
  // Removes the photograph and every output file together with the folder.
  std::filesystem::remove_all(folder);
  return 0;
}
