// A large settings file as users have them: a 20 MB "UserMode.INI" of short keys, read value by
// value through the settings store as a price call does (every read opens the file, reads one
// key and frees it again). Measured: the time of one read once the file is known (the file is
// unchanged between reads) and of the first read, and the peak memory of a process that makes
// one read, next to the file's size. Targets: an unchanged file is not read again per call; the
// engine's memory stays within a small multiple of the file's size.
//
// Peak memory is measured in a fresh process (this program started again with --peak-run), so
// that the benchmark's own allocations do not hide in it.
#include "common/uUserMode.h"

#include "platform/rtl/Files.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::size_t kFileBytes = 20 * 1000 * 1000;

// The folder with the large file; the file rests a moment, as a settings file does between
// calls (a file changed within the last two seconds is read again every time).
class LargeSettings {
public:
  LargeSettings() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/largeiniXXXXXX";
    native_ = mkdtemp(pattern.data());
    std::ofstream out(native_ + "/UserMode.INI", std::ios::binary);
    std::size_t written = 0;
    out << "[MODE]\r\n";
    for (int i = 0; written < kFileBytes; ++i) {
      const std::string line = "F" + std::to_string(i) + ".W=" + std::to_string(i % 1000) + "\r\n";
      out << line;
      written += line.size();
    }
    out << "Last.Width=640\r\n";
    out.close();
    bytes_ = std::filesystem::file_size(native_ + "/UserMode.INI");
    sleep(3);
  }
  ~LargeSettings() { std::filesystem::remove_all(native_); }
  AnsiString Folder() const { return FromNativePath(native_) + "\\"; }
  const std::string& Native() const { return native_; }
  std::uintmax_t Bytes() const { return bytes_; }

private:
  std::string native_;
  std::uintmax_t bytes_ = 0;
};

long PeakRssKb(const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", "LargeIni_bench", "--peak-run", folder.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

// The same process without a read: what the program costs by itself.
long BaseRssKb() {
  const pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", "LargeIni_bench", "--peak-run", "", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return usage.ru_maxrss;
}

void BM_ReadFromUnchangedLargeFile(benchmark::State& state) {
  LargeSettings settings;
  const AnsiString folder = settings.Folder();
  ReadUserInteger("Last.Width", 0, folder, false); // known from here on
  std::int64_t sum = 0;
  for (auto _ : state)
    sum += ReadUserInteger("Last.Width", 0, folder, false);
  benchmark::DoNotOptimize(sum);
  state.counters["file_mb"] = double(settings.Bytes()) / 1e6;
  const long peak = PeakRssKb(settings.Native());
  const long base = BaseRssKb();
  state.counters["peak_rss_mb"] = double(peak) / 1024;
  state.counters["read_rss_mb"] = double(peak - base) / 1024;
  state.counters["rss_per_file_byte"] = double(peak - base) * 1024 / double(settings.Bytes());
}
BENCHMARK(BM_ReadFromUnchangedLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstReadOfLargeFile(benchmark::State& state) {
  LargeSettings settings;
  const AnsiString folder = settings.Folder();
  const std::string file = settings.Native() + "/UserMode.INI";
  std::int64_t sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A changed file: read again.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now());
    state.ResumeTiming();
    sum += ReadUserInteger("Last.Width", 0, folder, false);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_FirstReadOfLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-run") == 0) {
    if (*argv[2] == '\0') return 0;
    return ReadUserInteger("Last.Width", 0, FromNativePath(argv[2]) + "\\", false) == 640 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
