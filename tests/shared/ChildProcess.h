#pragma once
// Runs a program as a child process with a time limit and collects what it printed, how it ended
// and its peak memory: the one runner of every test that starts the project's tools.
#include <chrono>
#include <string>
#include <vector>

struct ChildRun {
  int ExitCode = -1; // the exit status; -1 when a signal or the time limit ended the child
  int Signal = 0;    // the signal that ended the child
  bool TimedOut = false;
  std::string Out, Err;
  long MaxRssKb = 0;
  // The kernel starts a spawned child's peak at the peak of the process that spawned it, so the
  // child's figure is its own only when it clearly exceeds ours.
  long ParentMaxRssKb = 0;
  bool Started = false;
};

// A time limit that only ends a hang: a loaded machine runs the ASan-built tools many times
// slower than a quiet one, and the limit still ends a real hang before ctest's own.
constexpr std::chrono::seconds kHangLimit{240};

struct ChildOptions {
  std::string Folder;                          // working folder; empty: this process's
  std::string InputFile;                       // standard input; empty: /dev/null
  std::vector<std::string> Environment;        // "NAME=value" sets, a plain "NAME" removes
  std::chrono::seconds TimeLimit = kHangLimit; // a child still running then is killed
};

ChildRun RunChild(const std::vector<std::string>& arguments, const ChildOptions& options = {});
