#pragma once
// Byte streams of the platform: the abstract TStream, streams over an OS file handle, a file
// stream that opens by name and mode, and the memory and string streams.
#include "platform/rtl/Files.h"
#include "platform/rtl/Objects.h"
#include "platform/rtl/Strings.h"
#include <cstdint>
#include <vector>

// Origin of a Seek. The old word constants (soFromBeginning ...) have the same values, and the
// script layer passes them as numbers.
enum TSeekOrigin : std::uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr TSeekOrigin soFromBeginning = soBeginning;
constexpr TSeekOrigin soFromCurrent = soCurrent;
constexpr TSeekOrigin soFromEnd = soEnd;

class TStream : public TObject {
  RP_DECLARE_CLASS(TStream)
public:
  TStream() = default;

  // Read and Write move up to count bytes and return how many moved (0 at the end or on failure).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position();
  void SetPosition(std::int64_t position);
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t newSize);

  // Like Read/Write, but raise EReadError / EWriteError unless exactly count bytes moved.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from source's current position; count 0 copies the whole source from its
  // beginning. Returns the number of bytes copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);

  // Convenience for the 8-bit texts the system stores in streams.
  AnsiString ReadString(std::int64_t count);
  void WriteString(const AnsiString& text);
};

// A stream over an OS file handle it does not own.
class THandleStream : public TStream {
  RP_DECLARE_CLASS(THandleStream)
public:
  explicit THandleStream(int handle) : handle_(handle) {}
  int Handle() const { return handle_; }

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  // Raises EStreamError with the system's message when the file cannot be resized.
  void SetSize(std::int64_t newSize) override;

protected:
  int handle_;
};

// Opens (mode = fmOpen* | fmShare*) or creates (fmCreate, optionally | fmShare*) a file by its
// system path. Raises EFOpenError "Datei %s kann nicht geöffnet werden" or EFCreateError
// "Datei %s kann nicht erstellt werden". Sharing modes are honoured between all openers that go
// through this layer (see FileOpen in Files.h).
class TFileStream : public THandleStream {
  RP_DECLARE_CLASS(TFileStream)
public:
  TFileStream(const AnsiString& fileName, std::uint16_t mode);
  ~TFileStream() override;
  const AnsiString& FileName() const { return fileName_; }

private:
  AnsiString fileName_;
};

class TMemoryStream : public TStream {
  RP_DECLARE_CLASS(TMemoryStream)
public:
  TMemoryStream() = default;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }
  // Growing keeps the old bytes and fills the new ones with zeros; the position stays unless it
  // lies beyond the new end.
  void SetSize(std::int64_t newSize) override;

  void* Memory() { return data_.data(); }
  const void* Memory() const { return data_.data(); }
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const AnsiString& fileName);
  void SaveToStream(TStream& stream);
  void SaveToFile(const AnsiString& fileName);

private:
  void Reserve(std::int64_t capacity);
  std::vector<std::uint8_t> data_; // size() is the capacity
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

class TStringStream : public TStream {
  RP_DECLARE_CLASS(TStringStream)
public:
  explicit TStringStream(AnsiString text = AnsiString()) : data_(std::move(text)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t newSize) override;

  const AnsiString& DataString() const { return data_; }

private:
  AnsiString data_;
  std::int64_t position_ = 0;
};
