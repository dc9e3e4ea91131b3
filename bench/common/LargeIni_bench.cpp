// A large settings file as users have them: a 20 MB "UserMode.INI" of short keys, read value by
// value through the settings store as a price call does (every read opens the file, reads one
// key and frees it again). Measured: the time of one read once the file is known (the file is
// unchanged between reads) and of the first read, and the peak memory of a process that makes
// one read, next to the file's size. Targets: an unchanged file is not read again per call; the
// engine's memory stays within a small multiple of the file's size.
//
// Peak memory is measured in a fresh process (this program started again with --peak-run), as the
// peak of its own address space, next to the same process without the read.
#include "common/uUserMode.h"

#include "platform/rtl/Files.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::size_t kFileBytes = 20 * 1000 * 1000;

// Measured once, before the benchmarks run.
long measuredPeakKb = -1, measuredBaseKb = -1;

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

// The peak resident size of the process (its own address space; VmHWM, in kB).
long OwnPeakKb() {
  std::ifstream status("/proc/self/status");
  std::string word;
  long value = -1;
  while (status >> word)
    if (word == "VmHWM:" && status >> value) break;
  return value;
}

// Runs this program again with --peak-run FOLDER (an empty folder: no read) and returns the peak
// it reports; -1 when it failed.
long ChildPeakKb(const std::string& folder) {
  // popen runs a shell, whose /proc/self/exe is the shell: the program's own path goes in.
  const std::string command =
      std::filesystem::read_symlink("/proc/self/exe").string() + " --peak-run '" + folder + "'";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long peak = -1;
  if (std::fscanf(child, "%ld", &peak) != 1) peak = -1;
  return pclose(child) == 0 ? peak : -1;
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
  const long peak = measuredPeakKb, base = measuredBaseKb;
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
    if (*argv[2] != '\0' &&
        ReadUserInteger("Last.Width", 0, FromNativePath(argv[2]) + "\\", false) != 640)
      return 1;
    std::printf("%ld\n", OwnPeakKb());
    return 0;
  }
  {
    LargeSettings settings;
    measuredBaseKb = ChildPeakKb("");
    measuredPeakKb = ChildPeakKb(settings.Native());
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
