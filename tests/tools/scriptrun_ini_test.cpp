// Scripts of several processes share one INI file: each process's changes survive the others'.
#include "tests/shared/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Four writers each put 200 keys into their own section (W0 to W3) at the same time, then a fifth
// run reads all 800 back. A change lost because two processes read the file, each added its key
// and rewrote it, shows as a nonzero count.
TEST(ScriptIniFile, ConcurrentProcessesKeepEveryKey) {
  const TestFolder scratch;
  const std::string& folder = scratch.Native();
  constexpr int kWriters = 4;
  constexpr int kKeys = 200;
  // Each writer enters its own keys one call at a time, every call a read and a rewrite of the
  // whole file.
  std::ofstream(folder + "/write.pas") << "var Ini: TIniFile; i: Integer;\n"
                                          "begin\n"
                                          "  Ini := TIniFile.Create(ParamStr(1));\n"
                                          "  for i := 1 to "
                                       << kKeys
                                       << " do\n"
                                          "    Ini.WriteInteger('W' + ParamStr(2), 'K' + "
                                          "IntToStr(i), i);\n"
                                          "  Ini.Free;\n"
                                          "end.\n";
  const std::string ini = folder + "/shared.ini";
  // Each thread writes only its own slot of runs, so no lock is needed, and the results are read
  // only after every thread is joined.
  std::vector<ChildRun> runs(kWriters);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([&, w] {
      // The script and the INI file are named relative to the folder the child runs in. The long
      // time limit allows for 200 whole-file rewrites per writer.
      runs[w] =
          RunChild({std::string(RP_BIN_DIR) + "/scriptrun", "write.pas", ini, std::to_string(w)},
                   {.Folder = folder, .TimeLimit = std::chrono::seconds(120)});
    });
  for (std::thread& thread : threads)
    thread.join();
  for (const ChildRun& run : runs)
    EXPECT_EQ(run.ExitCode, 0) << run.Err;

  std::ofstream(folder + "/read.pas")
      << "var Ini: TIniFile; w, i, missing: Integer;\n"
         "begin\n"
         "  Ini := TIniFile.Create(ParamStr(1));\n"
         "  missing := 0;\n"
         "  for w := 0 to "
      << kWriters - 1
      << " do\n"
         "    for i := 1 to "
      << kKeys
      << " do\n"
         "      if Ini.ReadInteger('W' + IntToStr(w), 'K' + IntToStr(i), -1) <> i then\n"
         "        missing := missing + 1;\n"
         "  WriteLn(missing);\n"
         "  Ini.Free;\n"
         "end.\n";
  // The default -1 never equals any i from 1 to 200, so an absent key counts as missing, and so
  // does a wrong value.
  ChildRun read =
      RunChild({std::string(RP_BIN_DIR) + "/scriptrun", "read.pas", ini}, {.Folder = folder});
  EXPECT_EQ(read.ExitCode, 0) << read.Err;
  EXPECT_EQ(read.Out, "0\n") << "keys lost";
  // Nothing is left beside the file.
  EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"read.pas", "shared.ini", "write.pas"}));
}

} // namespace
