#pragma once
// How every developer tool answers a call it cannot take, and "--help": the usage goes to
// standard output with exit code 0 when asked for, before the tool reads or writes anything, and
// to standard error with the tool's usage error code otherwise.
#include <cstdio>
#include <string_view>

// True when the first argument asks for the usage. Only the first counts: later arguments are
// the tools' own data (file names, a script's parameters).
inline bool AsksForHelp(int argc, char** argv) {
  return argc > 1 && std::string_view(argv[1]) == "--help";
}

// Prints the usage text (ending in a line break) where the caller's case wants it and returns
// the exit code: 0 when asked for, errorCode otherwise.
inline int PrintUsage(const char* usage, bool asked, int errorCode) {
  std::fputs(usage, asked ? stdout : stderr);
  return asked ? 0 : errorCode;
}
