/*
 * Implements the stream classes declared in Streams.h. TStream builds Position, Size, the buffer
 * and string helpers and CopyFrom on the three virtual calls Read, Write and Seek, so a subclass
 * supplies only those and optionally SetSize. THandleStream forwards them to the handle functions
 * of Files.h, and TFileStream opens that handle by name and closes it when destroyed.
 * TMemoryStream keeps a vector whose length is its capacity next to a separate logical size, while
 * TStringStream takes its string's length as the size and keeps its position inside it.
 * Overflowing sums and failed allocations end in EStreamError.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

RP_IMPLEMENT_CLASS(TStream, TObject) {}
RP_IMPLEMENT_CLASS(THandleStream, TStream) {}
RP_IMPLEMENT_CLASS(TFileStream, THandleStream) {}
RP_IMPLEMENT_CLASS(TMemoryStream, TStream) {}
RP_IMPLEMENT_CLASS(TStringStream, TStream) {}

namespace {
// The position a seek asks for; a sum outside the 64-bit range stops at its end instead of
// wrapping (undefined for signed numbers).
std::int64_t SeekTarget(std::int64_t position, std::int64_t size, std::int64_t offset,
                        TSeekOrigin origin) {
  // soBeginning counts from 0, soCurrent from the position and soEnd from the size: position 100
  // with offset -30 from soCurrent gives 70.
  std::int64_t base = origin == soBeginning ? 0 : (origin == soCurrent ? position : size);
  std::int64_t target;
  // A base equal to the largest int64 plus offset 1 yields that largest value, not a wrapped
  // negative one.
  if (__builtin_add_overflow(base, offset, &target))
    target = offset < 0 ? std::numeric_limits<std::int64_t>::min()
                        : std::numeric_limits<std::int64_t>::max();
  return target;
}

// The end of count bytes written at position. A memory stream cannot grow beyond the address
// space, so an end outside the 64-bit range is the platform's out-of-memory error.
std::int64_t WriteEnd(std::int64_t position, std::int64_t count) {
  std::int64_t end;
  if (__builtin_add_overflow(position, count, &end)) throw EStreamError(SMemoryStreamError());
  return end;
}
} // namespace

// ---- TStream -----------------------------------------------------------------------------------

std::int64_t TStream::Position() {
  // Both position accessors go through Seek, so they cost whatever the subclass's Seek costs.
  return Seek(0, soCurrent);
}

void TStream::SetPosition(std::int64_t position) {
  Seek(position, soBeginning);
}

std::int64_t TStream::Size() {
  // Finds the size by seeking to the end and back to the saved position, so the caller's position
  // is unchanged afterwards.
  std::int64_t position = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

// The base stream cannot be resized, so the call does nothing; streams that can resize override
// it.
void TStream::SetSize(std::int64_t) {}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // A zero count succeeds without calling Read; a negative count or a short read raises.
  if (count != 0 && (count < 0 || Read(buffer, count) != count)) throw EReadError(SReadError());
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count != 0 && (count < 0 || Write(buffer, count) != count)) throw EWriteError(SWriteError());
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Count 0 rewinds the source and copies all of it, so a caller cannot ask this method to copy
  // nothing.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError(SReadError());
  constexpr std::int64_t kChunk = 64 * 1024;
  // The buffer holds at most 64 KB, and less when fewer bytes are wanted; a chunk that cannot be
  // read or written in full raises midway, and the bytes already written stay written.
  std::vector<char> buffer(static_cast<size_t>(std::min(count, kChunk)));
  std::int64_t left = count;
  while (left > 0) {
    std::int64_t n = std::min(left, kChunk);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

AnsiString TStream::ReadString(std::int64_t count) {
  if (count <= 0) return AnsiString();
  // Never trust count for the allocation: a script may ask for far more than the stream holds.
  std::int64_t available = Size() - Position();
  // Example: count 1000 with 40 bytes left allocates 40; with the position past the end, available
  // is negative and the text stays empty.
  AnsiString text(static_cast<size_t>(std::max<std::int64_t>(std::min(count, available), 0)), '\0');
  std::int64_t n = text.empty() ? 0 : Read(text.data(), static_cast<std::int64_t>(text.size()));
  // A short read trims the text to the bytes actually read.
  text.resize(static_cast<size_t>(std::max<std::int64_t>(n, 0)));
  return text;
}

void TStream::WriteString(const AnsiString& text) {
  WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// ---- THandleStream -----------------------------------------------------------------------------

std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t n = FileRead(handle_, buffer, count);
  // A negative result from the handle functions is reported as 0 bytes moved, as the TStream
  // contract asks.
  return n < 0 ? 0 : n;
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t n = FileWrite(handle_, buffer, count);
  return n < 0 ? 0 : n;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  return FileSeek(handle_, offset, origin);
}

void THandleStream::SetSize(std::int64_t newSize) {
  // The file position moves to the new size before truncating, so afterwards it stands at the new
  // end.
  Seek(newSize, soBeginning);
  // On failure the error comes from the OS error code, with the system's message.
  if (!FileTruncate(handle_, newSize)) RaiseLastOSError(GetLastOSError());
}

// ---- TFileStream -------------------------------------------------------------------------------

namespace {
// The file as a message names it: in the file system's form, as people here write paths (the
// system's "\tmp\a.txt" for the file they named /tmp/a.txt puzzles).
AnsiString ShownFileName(const AnsiString& fileName) {
  return Utf8ToAnsi(ToNativePath(fileName));
}

int OpenForStream(const AnsiString& fileName, std::uint16_t mode) {
  // A mode with every bit of the high byte set creates the file, passing on only the bits of mode
  // & 0x00F0; any other mode opens an existing file.
  if ((mode & 0xFF00) == 0xFF00) {
    int handle = FileCreate(fileName, mode & 0x00F0);
    if (handle < 0)
      throw EFCreateError(FormatErrorText(SFCreateError(), {ShownFileName(fileName)}));
    return handle;
  }
  int handle = FileOpen(fileName, mode);
  if (handle < 0) throw EFOpenError(FormatErrorText(SFOpenError(), {ShownFileName(fileName)}));
  return handle;
}
} // namespace

// The file is opened while the base is being built, so a failure throws before the object exists
// and the destructor never sees a bad handle.
TFileStream::TFileStream(const AnsiString& fileName, std::uint16_t mode)
    : THandleStream(OpenForStream(fileName, mode)), fileName_(fileName) {}

TFileStream::~TFileStream() {
  // This stream owns the handle it opened, unlike a plain THandleStream.
  FileClose(handle_);
}

// ---- TMemoryStream -----------------------------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  // Seek may leave the position below 0 or past the size; reading there gives 0 bytes.
  if (position_ < 0 || count <= 0) return 0;
  std::int64_t n = std::min(count, size_ - position_);
  if (n <= 0) return 0;
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (position_ < 0 || count <= 0) return 0;
  // Writing past the end grows the stream and SetSize zero-fills the gap: size 10, position 20 and
  // 5 bytes give size 25 with bytes 10 to 19 zero.
  std::int64_t end = WriteEnd(position_, count);
  if (end > size_) SetSize(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // The position is not clamped to the size; Read and Write handle both a negative position and
  // one beyond the end.
  position_ = SeekTarget(position_, size_, offset, origin);
  return position_;
}

void TMemoryStream::Reserve(std::int64_t capacity) {
  if (capacity <= static_cast<std::int64_t>(data_.size())) return;
  // Grow in 8 KB blocks and at least by half, so a stream written piece by piece stays linear.
  std::int64_t grown = std::max(capacity, static_cast<std::int64_t>(data_.size()) * 3 / 2);
  constexpr std::int64_t kBlock = 0x2000;
  // Refuses a size whose rounding up to 8 KB would overflow.
  if (grown > std::numeric_limits<std::int64_t>::max() - (kBlock - 1))
    throw EStreamError(SMemoryStreamError());
  grown = (grown + kBlock - 1) & ~(kBlock - 1);
  // Allocation failures become EStreamError, so callers see the stream's own error type.
  try {
    data_.resize(static_cast<size_t>(grown));
  } catch (const std::bad_alloc&) {
    throw EStreamError(SMemoryStreamError());
  } catch (const std::length_error&) {
    throw EStreamError(SMemoryStreamError());
  }
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  // A negative size counts as 0.
  if (newSize < 0) newSize = 0;
  Reserve(newSize);
  // Bytes between the old and new size are zeroed, since a buffer that shrank earlier may still
  // hold old data there.
  if (newSize > size_) std::memset(data_.data() + size_, 0, static_cast<size_t>(newSize - size_));
  size_ = newSize;
  if (position_ > size_) position_ = size_;
}

void TMemoryStream::Clear() {
  // Swapping with an empty vector releases the storage, which clear alone would keep.
  std::vector<std::uint8_t>().swap(data_);
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  // Loads the whole source from its beginning, whatever its position, replacing this stream's
  // contents; this stream's position moves only if it lies beyond the new size.
  stream.SetPosition(0);
  std::int64_t count = stream.Size();
  SetSize(count);
  if (count != 0) stream.ReadBuffer(data_.data(), count);
}

void TMemoryStream::LoadFromFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& stream) {
  if (size_ != 0) stream.WriteBuffer(data_.data(), size_);
}

void TMemoryStream::SaveToFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TStringStream -----------------------------------------------------------------------------

std::int64_t TStringStream::Read(void* buffer, std::int64_t count) {
  // Seek keeps the position between 0 and the size, so n is negative only for a negative count,
  // which gives 0.
  std::int64_t n = std::min(count, Size() - position_);
  if (n <= 0) return 0;
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// Writing in the middle overwrites and keeps the rest of the text (an older platform version cut
// the text off after the written bytes, which silently lost data).
std::int64_t TStringStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // The position never lies beyond the text here, so a write at the end appends and no gap is left
  // to fill.
  std::int64_t end = WriteEnd(position_, count);
  if (end > Size()) {
    try {
      data_.resize(static_cast<size_t>(end));
    } catch (const std::exception&) { // bad_alloc or length_error
      throw EStreamError(SMemoryStreamError());
    }
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

std::int64_t TStringStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // A target outside the text is clamped: offset -5 from the beginning gives 0, and offset 5 from
  // the end gives the size.
  position_ = std::clamp<std::int64_t>(SeekTarget(position_, Size(), offset, origin), 0, Size());
  return position_;
}

void TStringStream::SetSize(std::int64_t newSize) {
  try {
    // Growing pads the text with NUL bytes; a negative size empties it.
    data_.resize(static_cast<size_t>(std::max<std::int64_t>(newSize, 0)));
  } catch (const std::exception&) { // bad_alloc or length_error
    throw EStreamError(SMemoryStreamError());
  }
  // The position is pulled back to the new end if the text shrank under it.
  if (position_ > Size()) position_ = Size();
}
