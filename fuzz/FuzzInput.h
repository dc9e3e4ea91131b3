#pragma once
// Shared pieces of the fuzz harnesses. Each harness lives in a header of its own so that the
// libFuzzer target and the regression test that replays the inputs the fuzzer found run the very
// same code: the target under clang with libFuzzer, the test in the normal sanitizer build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fuzz {

// A broken promise of the code under test (not a refused input): the fuzzer reports it as a
// crash, the replay test as a failure.
struct InvariantBroken : std::logic_error {
  using std::logic_error::logic_error;
};

inline void Require(bool condition, const std::string& what) {
  if (!condition) throw InvariantBroken(what);
}

// Reads an input from the front: single bytes for choices, and short texts.
class InputReader {
public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  std::uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }
  // A text of up to 255 bytes, its length in the first byte.
  std::string ShortText() {
    const std::size_t wanted = Byte();
    const std::size_t length = wanted < size_ - position_ ? wanted : size_ - position_;
    std::string text(reinterpret_cast<const char*>(data_ + position_), length);
    position_ += length;
    return text;
  }
  // Everything not read yet.
  std::string Rest() {
    std::string text(reinterpret_cast<const char*>(data_ + position_), size_ - position_);
    position_ = size_;
    return text;
  }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Runs work on a thread with a stack of the given size and waits for it; an exception of the work
// is raised again here. The script compiler's recursion on deep operator chains is a known fault
// mended elsewhere; a large stack keeps the fuzzer looking past it.
template <class Work> void RunOnLargeStack(std::size_t stackBytes, Work& work) {
  struct Call {
    Work* work;
    std::exception_ptr failure;
  } call{&work, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        auto* c = static_cast<Call*>(argument);
        try {
          (*c->work)();
        } catch (...) {
          c->failure = std::current_exception();
        }
        return nullptr;
      },
      &call);
  pthread_attr_destroy(&attributes);
  if (started != 0) throw std::runtime_error("no thread for the fuzz input");
  pthread_join(thread, nullptr);
  if (call.failure) std::rethrow_exception(call.failure);
}

// A file of the harness's own in a private folder, removed with the process: loaders that read
// from a path get each input through it.
class PrivateFile {
public:
  explicit PrivateFile(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    folder_ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(folder_.data())) throw std::runtime_error("no temporary folder");
    name_ = folder_ + "/input.txt";
  }
  ~PrivateFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  const std::string& Name() const { return name_; }
  void Write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* file = std::fopen(name_.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + name_);
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }

private:
  std::string folder_, name_;
};

} // namespace fuzz
