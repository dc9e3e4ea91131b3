/*
 * Runs a program as a child process with posix_spawn and returns a ChildRun with its output, its
 * end and the peak memory of parent and child. Standard input comes from a file or /dev/null, and
 * stdout and stderr are read back through two pipes. ChildEnvironment and PointersOf turn the
 * option lists into the null-terminated arrays posix_spawn takes. RunChild creates the pipes,
 * spawns, closes the write ends, and polls both read ends until they close or the time limit
 * passes. It then reaps the child with wait4, killing it first on a timeout.
 */
#include "tests/shared/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

extern char** environ;

namespace {

// The child's environment: this process's, with the options' settings and removals applied.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e)
    result.emplace_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(result, [&](const std::string& entry) {
      // Comparing with "name=" keeps "PATH" from also removing "PATHEXT".
      return entry.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) result.push_back(change);
  }
  return result;
}

// The pointers point into the strings' storage and stay valid only while texts is not changed. The
// trailing nullptr is the terminator exec-style argument arrays need.
std::vector<char*> PointersOf(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

} // namespace

ChildRun RunChild(const std::vector<std::string>& arguments, const ChildOptions& options) {
  ChildRun run;
  rusage self{};
  // The parent's peak resident size is taken before the spawn.
  getrusage(RUSAGE_SELF, &self);
  run.ParentMaxRssKb = self.ru_maxrss;

  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps the pipe ends out of the child; dup2 onto 1 and 2 makes copies without that
  // flag, so only those reach it.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string input = options.InputFile.empty() ? "/dev/null" : options.InputFile;
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!options.Folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.Folder.c_str());

  std::vector<std::string> argv = arguments;
  std::vector<std::string> env = ChildEnvironment(options.Environment);
  std::vector<char*> argp = PointersOf(argv), envp = PointersOf(env);
  // Spawned without copying this process's memory, so that the child's peak memory is its own.
  pid_t child = 0;
  // argv[0] is used as the path as given, since posix_spawn does no PATH search.
  const int spawned =
      posix_spawn(&child, argv.at(0).c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write ends, or read would never see end of file after the child
  // exits.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    run.Err = "cannot start " + arguments.at(0) + ": " + std::strerror(spawned);
    return run;
  }
  run.Started = true;

  const auto deadline = std::chrono::steady_clock::now() + options.TimeLimit;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.Out, &run.Err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.TimedOut = true;
      break;
    }
    // Each wait is at most one second or the time left, and a poll error ends reading.
    if (poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // A child may close its output and still run on: the time limit holds for its end as well.
  int status = 0;
  rusage usage{};
  // The child is checked with WNOHANG every 2 ms until it has exited or the deadline passes.
  while (!run.TimedOut && wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.TimedOut = true;
      break;
    }
    usleep(2000);
  }
  if (run.TimedOut) {
    // After SIGKILL a blocking wait4 reaps the child so no zombie is left and its usage is filled
    // in.
    kill(child, SIGKILL);
    wait4(child, &status, 0, &usage);
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  // ru_maxrss from wait4 covers only the reaped child.
  run.MaxRssKb = usage.ru_maxrss;
  if (!run.TimedOut) {
    // Exit code and signal are set only when the child ended by itself within the limit.
    if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
  }
  return run;
}
