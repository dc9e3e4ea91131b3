// The plug-in's calls against a print server that takes connections and never answers (a
// loopback socket that accepts and stays silent), side by side with no print service at all (a
// port nobody listens on, refused at once). Each iteration is one whole command-line host run:
// load the library, one call, unload. Target: the price, info and setup calls take as long with
// the silent server as without a print service; they never ask it.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Accepts every connection and keeps it open without a word.
class SilentServer {
public:
  SilentServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0 || stopping_) break;
        held_.push_back(connection);
      }
    });
  }
  ~SilentServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
    for (int connection : held_)
      close(connection);
  }
  int Port() const { return port_; }

private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<int> held_;
  std::thread thread_;
};

// A port on which nobody listens: taken and given back at once.
int RefusingPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / "printserver-bench";
    std::filesystem::create_directories(path);
    std::ofstream(path / "request.txt")
        << "Verinfo=V5\nEXPRESSION=begin OutPut('1', a_stock); end.\n";
    std::ofstream(path / "rules.txt") << "*: result 2\n";
    return path;
  }();
  return folder;
}

// One pricehost run of the call with the print service at the port; false when it failed.
bool RunHost(const char* call, int port) {
  const std::string host = std::string(RP_BIN_DIR) + "/pricehost";
  const std::string rules = (Folder() / "rules.txt").string();
  const std::string request = (Folder() / "request.txt").string();
  std::vector<std::string> arguments = {host, "--drive", rules, call};
  if (std::string(call) != "info") arguments.push_back(request);
  std::vector<std::string> environment = {"CUPS_SERVER=127.0.0.1:" + std::to_string(port),
                                          "QT_QPA_PLATFORM=offscreen", "HOME=" + Folder().string()};
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /*O_WRONLY*/, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1 /*O_WRONLY*/, 0);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, host.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

void CallWithPrintService(benchmark::State& state, const char* call, bool silentServer) {
  SilentServer server;
  const int port = silentServer ? server.Port() : RefusingPort();
  if (port == 0) return state.SkipWithError("no loopback port");
  for (auto _ : state)
    if (!RunHost(call, port)) return state.SkipWithError("pricehost failed");
}

void BM_InfoSilentPrintServer(benchmark::State& state) {
  CallWithPrintService(state, "info", true);
}
void BM_InfoNoPrintService(benchmark::State& state) {
  CallWithPrintService(state, "info", false);
}
void BM_PriceSilentPrintServer(benchmark::State& state) {
  CallWithPrintService(state, "price", true);
}
void BM_PriceNoPrintService(benchmark::State& state) {
  CallWithPrintService(state, "price", false);
}
void BM_SetupSilentPrintServer(benchmark::State& state) {
  CallWithPrintService(state, "setup", true);
}
void BM_SetupNoPrintService(benchmark::State& state) {
  CallWithPrintService(state, "setup", false);
}
BENCHMARK(BM_InfoSilentPrintServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InfoNoPrintService)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PriceSilentPrintServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PriceNoPrintService)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SetupSilentPrintServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SetupNoPrintService)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
