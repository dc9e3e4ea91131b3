#include "import/CompoundFile.h"

#include "import/GsfLoader.h"

#include "platform/rtl/SharedLibrary.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>

const char* const compound_gsf::kRuntimeLibrary = COMPOUND_GSF_LIBRARY;

namespace compound {
namespace {

const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The library reports damaged containers through glib warnings on standard error as well
// as through its error results; we report the error result only, so the warnings of its
// own log domains are dropped.
void DropLibraryMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The entry points of the library and of glib under it, typed by their own declarations.
#define COMPOUND_GSF_ENTRY_POINTS(X)                                                               \
  X(gsf_init)                                                                                      \
  X(gsf_infile_get_type)                                                                           \
  X(gsf_input_memory_new)                                                                          \
  X(gsf_input_stdio_new)                                                                           \
  X(gsf_input_size)                                                                                \
  X(gsf_input_tell)                                                                                \
  X(gsf_input_seek)                                                                                \
  X(gsf_input_remaining)                                                                           \
  X(gsf_input_read)                                                                                \
  X(gsf_infile_msole_new)                                                                          \
  X(gsf_infile_num_children)                                                                       \
  X(gsf_infile_name_by_index)                                                                      \
  X(gsf_infile_child_by_index)                                                                     \
  X(g_log_set_handler)                                                                             \
  X(g_log_remove_handler)                                                                          \
  X(g_error_free)                                                                                  \
  X(g_object_set_data_full)                                                                        \
  X(g_object_unref)                                                                                \
  X(g_type_check_instance_is_a)                                                                    \
  X(g_try_malloc)                                                                                  \
  X(g_free)

RP_LIBRARY_ENTRY_POINTS(GsfApi, COMPOUND_GSF_ENTRY_POINTS)

void StartGsf(const GsfApi& api) {
  api.gsf_init();
  const auto levels = GLogLevelFlags(G_LOG_LEVEL_MASK & ~G_LOG_LEVEL_ERROR);
  for (const char* domain : {"libgsf", "libgsf:msole"})
    api.g_log_set_handler(domain, levels, DropLibraryMessage, nullptr);
}

TLibraryOnDemand<GsfApi> gsfLibrary(compound_gsf::kRuntimeLibrary,
                                    "Die Bibliothek für Verbunddokumente", StartGsf);

const GsfApi& Gsf() {
  return gsfLibrary.Get();
}

// Opens the library on the first container; a missing one is the container's error.
void InitLibrary() {
  try {
    Gsf();
  } catch (const Exception& e) {
    throw ECompoundFileError(e.Message());
  }
}

// Some of the library's warnings carry no log domain (the container's "Unable to get child"
// when a stream of a damaged document cannot be opened), so the handlers above do not see them.
// A handler for warnings without a domain would silence those of the whole host process; it is
// installed only while a call of ours runs in the library.
class QuietLibraryCall {
public:
  QuietLibraryCall()
      : handler_(Gsf().g_log_set_handler(nullptr,
                                         GLogLevelFlags(G_LOG_LEVEL_MASK & ~G_LOG_LEVEL_ERROR),
                                         DropLibraryMessage, nullptr)) {}
  ~QuietLibraryCall() { Gsf().g_log_remove_handler(nullptr, handler_); }
  QuietLibraryCall(const QuietLibraryCall&) = delete;
  QuietLibraryCall& operator=(const QuietLibraryCall&) = delete;

private:
  guint handler_;
};

std::string TakeErrorText(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) Gsf().g_error_free(error);
  return text;
}

struct Mapping {
  void* base;
  size_t size;
};

void Unmap(gpointer data) {
  auto* mapping = static_cast<Mapping*>(data);
  munmap(mapping->base, mapping->size);
  delete mapping;
}

// The file mapped with all its pages at once (a workbook is read from end to end, and one call
// for its pages costs less than a fault for every few of them), as an input of the library that
// unmaps it when the last stream of the container is gone. Null where the file cannot be mapped.
GsfInput* MapWholeFile(const std::string& NativePath) {
  // Not blocking: a pipe under the name must not hold the reader.
  const int fd = open(NativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  void* base = MAP_FAILED;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    base = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);
  if (base == MAP_FAILED) return nullptr;
  auto* mapping = new Mapping{base, size_t(info.st_size)};
  GsfInput* input =
      Gsf().gsf_input_memory_new(static_cast<const guint8*>(base), gsf_off_t(info.st_size), FALSE);
  if (!input) {
    Unmap(mapping);
    return nullptr;
  }
  Gsf().g_object_set_data_full(reinterpret_cast<GObject*>(input), "rp-mapping", mapping, Unmap);
  return input;
}

} // namespace

// ---- CompoundStream

CompoundStream::CompoundStream(void* input)
    : input_(input), size_(Gsf().gsf_input_size(static_cast<GsfInput*>(input))) {
  if (size_ < 0) size_ = 0;
}

CompoundStream::~CompoundStream() {
  Gsf().g_object_unref(static_cast<GsfInput*>(input_));
}

int64_t CompoundStream::Position() const {
  return Gsf().gsf_input_tell(static_cast<GsfInput*>(input_));
}

bool CompoundStream::Seek(int64_t Position) {
  if (Position < 0 || Position > size_) return false;
  // gsf_input_seek answers TRUE on failure.
  return !Gsf().gsf_input_seek(static_cast<GsfInput*>(input_), Position, G_SEEK_SET);
}

size_t CompoundStream::Read(void* Buffer, size_t Count) {
  auto* input = static_cast<GsfInput*>(input_);
  const gsf_off_t remaining = Gsf().gsf_input_remaining(input);
  if (remaining <= 0 || Count == 0) return 0;
  size_t n = std::min<size_t>(Count, size_t(remaining));
  // The library reads all or nothing; a damaged sector chain makes the read fail.
  if (!Gsf().gsf_input_read(input, n, static_cast<guint8*>(Buffer))) return 0;
  return n;
}

const uint8_t* CompoundStream::ReadView(size_t Count) {
  auto* input = static_cast<GsfInput*>(input_);
  if (Count == 0 || Gsf().gsf_input_remaining(input) < gsf_off_t(Count)) return nullptr;
  return Gsf().gsf_input_read(input, Count, nullptr);
}

// ---- CompoundFile

CompoundFile::CompoundFile(void* infile) : infile_(infile) {}

std::unique_ptr<CompoundFile> CompoundFile::FromInput(void* Input, const std::string& What) {
  auto* input = static_cast<GsfInput*>(Input);
  GError* error = nullptr;
  QuietLibraryCall quiet;
  GsfInfile* infile = Gsf().gsf_infile_msole_new(input, &error);
  Gsf().g_object_unref(input); // the container holds its own reference
  if (!infile)
    throw ECompoundFileError(What + ": " + TakeErrorText(error, "not a compound document"));
  if (error) Gsf().g_error_free(error);
  return std::unique_ptr<CompoundFile>(new CompoundFile(infile));
}

CompoundFile::~CompoundFile() {
  Gsf().g_object_unref(static_cast<GsfInfile*>(infile_));
}

bool CompoundFile::HasSignature(const void* Data, size_t Size) {
  return Data && Size >= sizeof kSignature && std::memcmp(Data, kSignature, sizeof kSignature) == 0;
}

bool CompoundFile::IsCompoundFile(const std::string& NativePath) {
  FILE* f = std::fopen(NativePath.c_str(), "rb");
  if (!f) return false;
  uint8_t head[sizeof kSignature];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return HasSignature(head, n);
}

std::unique_ptr<CompoundFile> CompoundFile::OpenFile(const std::string& NativePath) {
  InitLibrary();
  GError* error = nullptr;
  GsfInput* input = MapWholeFile(NativePath);
  if (!input) input = Gsf().gsf_input_stdio_new(NativePath.c_str(), &error);
  if (!input) throw ECompoundFileError(NativePath + ": " + TakeErrorText(error, "cannot open"));
  if (error) Gsf().g_error_free(error);
  return FromInput(input, NativePath);
}

std::unique_ptr<CompoundFile> CompoundFile::OpenMemory(const void* Data, size_t Size) {
  InitLibrary();
  // The input owns the copy, so the streams opened from it keep it alive.
  auto* copy = static_cast<guint8*>(Gsf().g_try_malloc(Size ? Size : 1));
  if (!copy) throw ECompoundFileError("Out of memory");
  if (Size) std::memcpy(copy, Data, Size);
  GsfInput* input = Gsf().gsf_input_memory_new(copy, gsf_off_t(Size), TRUE);
  if (!input) {
    Gsf().g_free(copy);
    throw ECompoundFileError("Out of memory");
  }
  return FromInput(input, "Compound document");
}

std::vector<std::string> CompoundFile::Names() const {
  auto* infile = static_cast<GsfInfile*>(infile_);
  std::vector<std::string> names;
  const int count = Gsf().gsf_infile_num_children(infile);
  for (int i = 0; i < count; ++i) {
    const char* name = Gsf().gsf_infile_name_by_index(infile, i);
    names.emplace_back(name ? name : "");
  }
  return names;
}

std::unique_ptr<CompoundStream> CompoundFile::OpenStream(const std::string& Name) const {
  auto* infile = static_cast<GsfInfile*>(infile_);
  const int count = Gsf().gsf_infile_num_children(infile);
  for (int i = 0; i < count; ++i) {
    const char* name = Gsf().gsf_infile_name_by_index(infile, i);
    if (!name || Name != name) continue;
    QuietLibraryCall quiet;
    GsfInput* child = Gsf().gsf_infile_child_by_index(infile, i);
    if (!child) return nullptr;
    // A storage is itself a container; only plain streams are asked for here.
    if (Gsf().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(child),
                                         Gsf().gsf_infile_get_type()) &&
        Gsf().gsf_infile_num_children(reinterpret_cast<GsfInfile*>(child)) >= 0) {
      Gsf().g_object_unref(child);
      return nullptr;
    }
    return std::unique_ptr<CompoundStream>(new CompoundStream(child));
  }
  return nullptr;
}

} // namespace compound

void compound_gsf::Load(const char* library) {
  compound::gsfLibrary.Load(library);
}
