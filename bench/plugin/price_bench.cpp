// ExternalPriceProvider as the host calls it: the real library loaded with dlopen, one process,
// a script that writes every field (without the grid-price dialog). Reports the first call
// (which builds the engine's shared parent script) and the steady per-call time over 1,000
// calls; the targets are under 5 ms for the first call and 100 µs for a steady one. A second
// case alternates between two scripts, so that every call builds its program afresh.
// The first-call cases run each first call in a process of its own (forked before this process
// loads the library), nine times, and report the median and the fastest: once on the script
// above, once on one that works with a string list, an INI file and a form.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 1024 * 1024;
using ExportFunction = bool (*)(char*);

const char* const kRequest =
    "Verinfo=V5\r\n"
    "Screen=0\r\n"
    "PRICE=100\r\n"
    "Stueck=2\r\n"
    "Bezeichnung1=Rahmen\r\n"
    "benutzer=MB=1000<br>MH=500\r\n"
    "EXPRESSION={ alle Felder schreiben }<br>"
    "begin<br>"
    "  OutPut(Stock, a_stock);<br>"
    "  OutPut('Maße: 1000mm * 500mm', a_longtext);<br>"
    "  OutPut('Stück', a_partunit);<br>"
    "  OutPut(PartText1 + ' weiß', a_parttext1);<br>"
    "  OutPut('Zweite Zeile', a_parttext2);<br>"
    "  OutPut('A-4711', a_partnumber);<br>"
    "  OutPut('S-0815', a_partserial);<br>"
    "  OutPut('B-42', a_partordernumber);<br>"
    "  OutPut(GetCellProtect(c_price) + #13#10 + 'MB=1000' + #13#10 + 'MH=500', a_partuser);<br>"
    "  OutPut(Price, a_price);<br>"
    "end.\r\n";

// A script that reaches classes: a string list from the user field, a value read from an INI
// file (absent, so the default comes back), a form's caption.
std::string ClassesRequest() {
  const std::string absentIni =
      (std::filesystem::temp_directory_path() / "price-bench-absent.ini").string();
  return "Verinfo=V5\r\n"
         "Screen=0\r\n"
         "PRICE=100\r\n"
         "Stueck=2\r\n"
         "benutzer=MB=1000<br>MH=500\r\n"
         "EXPRESSION=var ls: TStringList; ini: TIniFile; f: TForm;<br>"
         "begin<br>"
         "  ls := TStringList.Create;<br>"
         "  ls.Text := PartUser;<br>"
         "  ls.Sort;<br>"
         "  ini := TIniFile.Create('" +
         absentIni +
         "');<br>"
         "  OutPut(ini.ReadString('Raster', 'Breite', ls.Values['MB']), a_stock);<br>"
         "  f := TForm.Create(nil);<br>"
         "  f.Caption := 'Rahmen';<br>"
         "  OutPut(f.Caption + ' ' + IntToStr(ls.Count), a_longtext);<br>"
         "  f.Free; ini.Free; ls.Free;<br>"
         "  OutPut(Price, a_price);<br>"
         "end.\r\n";
}

struct Library {
  void* Handle = nullptr;
  ExportFunction Price = nullptr;
  Library() {
    const std::string path = std::string(RP_LIB_DIR) + "/librasterpreise.so";
    Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Handle != nullptr)
      Price = reinterpret_cast<ExportFunction>(dlsym(Handle, "ExternalPriceProvider"));
  }
  ~Library() {
    if (Handle != nullptr) dlclose(Handle);
  }
};

// The same request with another script: the price written before the stock.
std::string OtherRequest() {
  std::string request = kRequest;
  const std::string from = "  OutPut(Stock, a_stock);<br>";
  request.erase(request.find(from), from.size());
  request.insert(request.find("end.\r\n"), "  OutPut(Stock, a_stock);<br>");
  return request;
}

bool Call(ExportFunction price, char* buffer, const char* request = kRequest) {
  std::strcpy(buffer, request);
  return price(buffer);
}

// The first call of a fresh process on the request: its milliseconds, or a negative value when
// the library did not load or the call answered False.
double FirstCallInChild(const char* request) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    double milliseconds = -1;
    Library library;
    if (library.Price != nullptr) {
      auto buffer = std::make_unique<char[]>(kBufferSize);
      std::strcpy(buffer.get(), request);
      const auto start = std::chrono::steady_clock::now();
      const bool answered = library.Price(buffer.get());
      const auto end = std::chrono::steady_clock::now();
      if (answered) milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    }
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &milliseconds, sizeof milliseconds);
    // The library's and Qt's exit work is no part of the measure.
    _exit(0);
  }
  close(pipeEnds[1]);
  double milliseconds = -1;
  if (child < 0 || read(pipeEnds[0], &milliseconds, sizeof milliseconds) != sizeof milliseconds)
    milliseconds = -1;
  close(pipeEnds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return milliseconds;
}

void BM_FirstCallOfAProcess(benchmark::State& state) {
  const std::string request = state.range(0) == 0 ? std::string(kRequest) : ClassesRequest();
  std::vector<double> times;
  for (auto _ : state) {
    const double milliseconds = FirstCallInChild(request.c_str());
    if (milliseconds < 0) {
      state.SkipWithError("the first call failed in its process");
      return;
    }
    times.push_back(milliseconds);
  }
  std::sort(times.begin(), times.end());
  state.counters["first_call_ms"] = times[times.size() / 2];
  state.counters["fastest_ms"] = times.front();
}
// Registered first: the forks must come before this process loads the library.
BENCHMARK(BM_FirstCallOfAProcess)
    ->ArgName("classes")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

void BM_ExternalPriceProvider(benchmark::State& state) {
  const bool alternate = state.range(0) != 0;
  const std::string other = OtherRequest();
  Library library;
  if (library.Price == nullptr) {
    state.SkipWithError(
        ("cannot load the plug-in: " + std::string(dlerror() ? dlerror() : "")).c_str());
    return;
  }
  auto buffer = std::make_unique<char[]>(kBufferSize);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool first = Call(library.Price, buffer.get());
    const auto afterFirst = std::chrono::steady_clock::now();
    bool all = first;
    for (int i = 1; i < 1000; ++i)
      all = Call(library.Price, buffer.get(), alternate && i % 2 == 1 ? other.c_str() : kRequest) &&
            all;
    const auto end = std::chrono::steady_clock::now();
    if (!all) {
      state.SkipWithError("a price call answered False");
      return;
    }
    // The loader keeps the library loaded after the first case, so only that one has a first
    // call.
    if (!alternate)
      state.counters["first_call_ms"] =
          std::chrono::duration<double, std::milli>(afterFirst - start).count();
    state.counters["steady_call_us"] =
        std::chrono::duration<double, std::micro>(end - afterFirst).count() / 999.0;
  }
}
// One iteration is one process-like life of the library: load, 1,000 calls, unload.
BENCHMARK(BM_ExternalPriceProvider)
    ->ArgName("alternate")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
