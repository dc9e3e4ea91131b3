/*
 * The constructor does all the work in one pass: it looks for cupsd, lays out the folder tree and
 * configuration files, writes one driver file and one printers.conf entry per queue, starts the
 * scheduler and polls its socket until it accepts a connection. Every early return leaves running_
 * false and why_ set, so a test checks Running() before anything else. Once it runs, a job sent to
 * a queue goes through the passthrough filter, which notes its arguments under args/ and copies
 * the job into out/, where OutputFile, WaitForOutput and JobArguments read them.
 */
#pragma once
// A print service of the test's own: a CUPS scheduler on a private configuration in a temporary
// folder, listening only on a socket file there, with queues that write their jobs into files.
// CUPS_SERVER points at it while it runs; the destructor stops it, puts the variable back and
// removes the folder. A machine where the scheduler cannot run says so in Why().
#include "tests/support/TestFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn so that cupsd inherits this process's current environment.
extern char** environ;

class CupsScheduler {
public:
  // Name goes as it stands into printers.conf, the driver file's name and the output and argument
  // paths.
  struct Queue {
    std::string Name;
    // A driver with three paper bins ("Upper", "Lower", "Manual") and a third paper (A5 beside
    // A4 and Letter).
    bool Bins = false;
    // With several Default queues, each one is written with the DefaultPrinter tag.
    bool Default = false; // the service's default queue
  };

  explicit CupsScheduler(const std::vector<Queue>& queues) {
    // Taken before any early return, because the destructor always restores CUPS_SERVER from this
    // value or unsets it, even when the scheduler never started.
    if (const char* old = std::getenv("CUPS_SERVER")) oldServer_ = old;
    const std::string cupsd = FindCupsd();
    // None of the three known paths holds an executable cupsd; pid_ stays -1, so the destructor
    // signals nothing.
    if (cupsd.empty()) {
      why_ = "the CUPS scheduler (cupsd, Debian package cups-daemon) is not installed";
      return;
    }
    // home_ has already made the temporary folder; every configured path below is built from it.
    folder_ = home_.Native();
    // The filters run as the print service's own user, which has to reach the spool and the
    // filter.
    std::filesystem::permissions(folder_, std::filesystem::perms(0755));
    // These match the paths in cups-files.conf: root holds the configuration and ppd files, bin is
    // ServerBin with the filter, out receives the jobs and args the filter's notes.
    for (const char* sub :
         {"root/ppd", "spool", "tmp", "cache", "state", "out", "log", "bin/filter", "args"})
      std::filesystem::create_directories(folder_ + "/" + sub);
    // The filter writes here while running as the service's user, so every user needs write
    // access.
    std::filesystem::permissions(folder_ + "/args", std::filesystem::perms(0777));
    // The service's own daemon, backend and notifier programs are linked in, so ServerBin can
    // point into this folder while only the filter is our own.
    for (const char* sub : {"daemon", "backend", "notifier"})
      std::filesystem::create_symlink(std::string("/usr/lib/cups/") + sub, folder_ + "/bin/" + sub);
    // The one filter: passes the job through unchanged and notes its title, copies and options.
    Write("bin/filter/passthrough",
          "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$3\" \"$4\" \"$5\" > \"" + folder_ +
              "/args/$PRINTER\"\nif [ -n \"$6\" ]; then exec cat \"$6\"; "
              "else exec cat; fi\n");
    std::filesystem::permissions(folder_ + "/bin/filter/passthrough", std::filesystem::perms(0755));
    // The same path is where cupsd listens, what Answers connects to and what CUPS_SERVER is set
    // to.
    socket_ = folder_ + "/cups.sock";
    // Listens only on the socket file, with no browsing, web interface or authentication, and
    // allows every request.
    Write("cupsd.conf", "Listen " + socket_ +
                            "\nBrowsing Off\nLogLevel warn\nDefaultAuthType None\n"
                            "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n"
                            "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                            "  </Limit>\n</Policy>\n");
    Write("cups-files.conf",
          "ServerRoot " + folder_ + "/root\nRequestRoot " + folder_ + "/spool\nTempDir " + folder_ +
              "/tmp\nCacheDir " + folder_ + "/cache\nStateDir " + folder_ + "/state\nErrorLog " +
              folder_ + "/log/error_log\nAccessLog " + folder_ + "/log/access_log\nPageLog " +
              folder_ + "/log/page_log\nServerBin " + folder_ + "/bin\nFileDevice Yes\n");
    std::string printers;
    for (const Queue& q : queues) {
      const char* tag = q.Default ? "DefaultPrinter" : "Printer";
      printers += std::string("<") + tag + " " + q.Name + ">\nInfo " + q.Name +
                  "\nDeviceURI file://" + OutputFile(q.Name) + "\nState Idle\nAccepting Yes\n</" +
                  tag + ">\n";
      Write("root/ppd/" + q.Name + ".ppd", Driver(q.Bins));
    }
    Write("root/printers.conf", printers);
    std::filesystem::permissions(folder_ + "/root/printers.conf",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_write);
    // argv points into these strings and into cupsd, so they must outlive posix_spawn; the
    // const_casts only fit posix_spawn's char* parameter.
    const std::string conf = folder_ + "/cupsd.conf", files = folder_ + "/cups-files.conf";
    // -f keeps cupsd in the foreground, so pid_ is the scheduler itself, which the destructor
    // signals and waits for; -c and -s name the files written above.
    std::vector<char*> argv{const_cast<char*>(cupsd.c_str()),
                            const_cast<char*>("-f"),
                            const_cast<char*>("-c"),
                            const_cast<char*>(conf.c_str()),
                            const_cast<char*>("-s"),
                            const_cast<char*>(files.c_str()),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its output is discarded; what went wrong is read from the error log when cupsd ends at once.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, cupsd.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // pid_ is reset so that the destructor does not signal or wait for a process that never
    // started.
    if (spawned != 0) {
      pid_ = -1;
      why_ = "cupsd cannot be started";
      return;
    }
    // Polls every 50 ms for up to 15 s.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!Answers()) {
      int status = 0;
      // With WNOHANG, waitpid returns pid_ only once the child has ended; it is then reaped, so
      // pid_ is cleared.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why_ = "cupsd ended at once (see its error log): " + ReadFile(folder_ + "/log/error_log");
        return;
      }
      // pid_ stays set here, so the destructor still stops the scheduler that did not answer.
      if (std::chrono::steady_clock::now() > until) {
        why_ = "cupsd does not answer on its socket";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // CUPS_SERVER points at the socket only after it answered, and running_ is set last.
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    running_ = true;
  }

  // Sends SIGTERM, polls up to 100 times at 50 ms (about 5 s), then uses SIGKILL and a blocking
  // wait; home_ removes the folder only after this body has run.
  ~CupsScheduler() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) != pid_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // 0 means the child still runs; if the loop already reaped it, waitpid fails with -1
      // instead, and no SIGKILL is sent.
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (oldServer_)
      setenv("CUPS_SERVER", oldServer_->c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
  }
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  bool Running() const { return running_; }
  const std::string& Why() const { return why_; }
  const std::string& Socket() const { return socket_; }
  // The file a queue writes its jobs into.
  std::string OutputFile(const std::string& queue) const {
    // The same path the queue's DeviceURI names.
    return folder_ + "/out/" + queue + ".prn";
  }
  // Waits (up to 20 s) until the queue wrote a job of at least minBytes; its bytes.
  std::string WaitForOutput(const std::string& queue, std::size_t minBytes = 1) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string bytes;
    while (std::chrono::steady_clock::now() < until) {
      bytes = ReadFile(OutputFile(queue));
      if (bytes.size() >= minBytes) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return bytes;
  }

  // The title, copies and options the queue's filter was given for the last job.
  std::string JobArguments(const std::string& queue) const {
    // Three lines (title, copies, options), replaced by each job because the filter writes with
    // ">".
    return ReadFile(folder_ + "/args/" + queue);
  }

private:
  // The first of three fixed paths that is executable, or an empty string.
  static std::string FindCupsd() {
    for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd", "/sbin/cupsd"})
      if (access(path, X_OK) == 0) return path;
    return {};
  }
  // A missing file reads as an empty string.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The parent folder must already exist; a failed write is silent.
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(folder_ + "/" + relative, std::ios::binary) << text;
  }
  // A successful connect means cupsd is listening; the zeroed address and the copy limit keep the
  // last byte of sun_path zero.
  bool Answers() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
  }
  // A small driver description that passes PDF through unchanged; with bins it offers three,
  // and A5 as well.
  static std::string Driver(bool bins) {
    // Sizes are in points: A4 is 595 x 842, Letter 612 x 792, A5 420 x 595; cupsFilter below sends
    // PDF through passthrough at cost 0.
    const std::string a5 = bins ? "*PageSize A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n" : "";
    const std::string a5Region =
        bins ? "*PageRegion A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n" : "";
    const std::string a5Area =
        bins ? "*ImageableArea A5/A5: \"0 0 420 595\"\n*PaperDimension A5/A5: \"420 595\"\n" : "";
    std::string ppd =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n"
        "*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n*ModelName: \"Test\"\n"
        "*ShortNickName: \"Test\"\n*NickName: \"Test\"\n*PSVersion: \"(3010.000) 0\"\n"
        "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
        "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
        "*TTRasterizer: Type42\n*cupsFilter: \"application/pdf 0 passthrough\"\n"
        "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
        "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n" +
        a5 +
        "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n"
        "*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
        "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*PageRegion Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n" +
        a5Region +
        "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n"
        "*ImageableArea A4/A4: \"0 0 595 842\"\n*ImageableArea Letter/Letter: \"0 0 612 792\"\n"
        "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
        "*PaperDimension Letter/Letter: \"612 792\"\n" +
        a5Area;
    // Three bins with empty code strings, Upper being the default.
    if (bins)
      ppd += "*OpenUI *InputSlot/Papierzufuhr: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n"
             "*DefaultInputSlot: Upper\n*InputSlot Upper/Oberer Schacht: \"\"\n"
             "*InputSlot Lower/Unterer Schacht: \"\"\n*InputSlot Manual/Manuelle Zufuhr: \"\"\n"
             "*CloseUI: *InputSlot\n";
    return ppd;
  }

  TestFolder home_; // removed after the scheduler has stopped
  std::string folder_, socket_, why_;
  // Empty when CUPS_SERVER was unset at construction.
  std::optional<std::string> oldServer_;
  // -1 whenever there is no started child left to stop.
  pid_t pid_ = -1;
  // True only after the socket answered.
  bool running_ = false;
};
