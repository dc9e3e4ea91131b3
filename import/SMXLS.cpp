#include "import/SMXLS.h"

#include "import/CompoundFile.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace {

constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kEof = 0x000A;
// BIFF2-8 worksheets have 256 columns; a column number beyond them would only make the row's
// cell list grow for nothing.
constexpr int kLastBiffColumn = 255;

inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline double F64(const uint8_t* p) {
  uint64_t bits = uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline int ClampToInt(uint32_t value) { return value > uint32_t(INT_MAX) ? INT_MAX : int(value); }

// BIFF8 stores 8-bit ("compressed") strings as the low bytes of UTF-16, i.e. Latin-1; earlier
// versions store 8-bit text in the system's ANSI code page.
void AppendLatin1(WideString& target, const uint8_t* bytes, size_t count) {
  target.append(bytes, bytes + count);
}
void AppendUtf16(WideString& target, const uint8_t* bytes, size_t chars) {
  const size_t start = target.size();
  target.resize(start + chars);
  for (size_t i = 0; i < chars; ++i) target[start + i] = char16_t(U16(bytes + 2 * i));
}
WideString AnsiText(const uint8_t* bytes, size_t count) {
  return AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

const char* const kBuiltInFormats[50] = {
    "General", "0", "0.00", "#,##0", "#,##0.00", "($#,##0_);($#,##0)", "($#,##0_);[Red]($#,##0)",
    "($#,##0.00_);($#,##0.00)", "($#,##0.00_);[Red]($#,##0.00)", "0%", "0.00%", "0.00E+00",
    "# ?/?", "# ??/??", "m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM",
    "h:mm", "h:mm:ss", "m/d/yy h:mm", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "(#,##0_);(#,##0)",
    "(#,##0_);[Red](#,##0)", "(#,##0.00_);(#,##0.00)", "(#,##0.00_);[Red](#,##0.00)",
    "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
    "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", "mm:ss", "[h]:mm:ss", "mm:ss.0",
    "##0.0E+0", "@"};

// The record stream over a stream of a compound document.
class CompoundInput : public TBiffInput {
public:
  explicit CompoundInput(std::unique_ptr<compound::CompoundStream> stream)
      : TBiffInput(stream->Size()), stream_(std::move(stream)) {}

protected:
  size_t RawRead(void* Buffer, size_t Count) override { return stream_->Read(Buffer, Count); }
  bool RawSeek(int64_t Position) override { return stream_->Seek(Position); }

private:
  std::unique_ptr<compound::CompoundStream> stream_;
};

// The record stream over a platform stream (plain BIFF files).
class PlatformInput : public TBiffInput {
public:
  explicit PlatformInput(TStream& stream) : TBiffInput(stream.Size()), stream_(stream) {}

protected:
  size_t RawRead(void* Buffer, size_t Count) override {
    const int64_t n = stream_.Read(Buffer, int64_t(Count));
    return n > 0 ? size_t(n) : 0;
  }
  bool RawSeek(int64_t Position) override {
    return stream_.Seek(Position, soBeginning) == Position;
  }

private:
  TStream& stream_;
};

} // namespace
