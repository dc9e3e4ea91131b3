#pragma once
// A small read-only view of compound documents (structured storage): the container that
// holds the workbook stream of BIFF5-8 files and the summary property sets. It stands on
// libgsf, whose headers (and glib's TRUE/FALSE/MIN/MAX macros) stay inside the .cpp.
#include "platform/rtl/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace compound {

// Raised when a container cannot be opened or is damaged; the message says why.
RP_EXCEPTION_CLASS(ECompoundFileError, EOleSysError)

// One stream of a container. Reads never go past its end; the size is the one the
// container's directory gives, checked by the library against the sectors that exist.
// A stream keeps its container alive, so it may outlive the CompoundFile object.
class CompoundStream {
public:
  ~CompoundStream();
  CompoundStream(const CompoundStream&) = delete;
  CompoundStream& operator=(const CompoundStream&) = delete;

  int64_t Size() const { return size_; }
  int64_t Position() const;
  // False (position unchanged) when Position lies outside 0..Size.
  bool Seek(int64_t Position);
  // Reads up to Count bytes; returns how many were read (fewer only at the end or on a
  // damaged sector chain).
  size_t Read(void* Buffer, size_t Count);
  // The next Count bytes without a copy where their sectors lie one after the other in the
  // container's memory, else gathered into a buffer the stream keeps; the position moves past
  // them. The bytes stay valid until the next read or seek of this stream. Null (position
  // unchanged) when fewer than Count bytes remain, Count is 0 or the sector chain is damaged.
  const uint8_t* ReadView(size_t Count);

private:
  friend class CompoundFile;
  explicit CompoundStream(void* input);
  void* input_; // GsfInput*
  int64_t size_;
};

class CompoundFile {
public:
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // True when the bytes begin with the compound-document signature.
  static bool HasSignature(const void* Data, size_t Size);
  // True when the file (native path) can be read and begins with the signature.
  static bool IsCompoundFile(const std::string& NativePath);

  // Both raise ECompoundFileError when the container cannot be opened. OpenMemory copies
  // the bytes, so the caller's buffer may go away afterwards.
  static std::unique_ptr<CompoundFile> OpenFile(const std::string& NativePath);
  static std::unique_ptr<CompoundFile> OpenMemory(const void* Data, size_t Size);

  // Names of the top-level elements (streams and storages) in directory order, as UTF-8.
  std::vector<std::string> Names() const;
  // The top-level stream of that exact name, or null when it is missing, a storage or
  // unreadable.
  std::unique_ptr<CompoundStream> OpenStream(const std::string& Name) const;

private:
  explicit CompoundFile(void* infile);
  // Takes over the reference of Input (a GsfInput*).
  static std::unique_ptr<CompoundFile> FromInput(void* Input, const std::string& What);
  void* infile_; // GsfInfile*
};

} // namespace compound
