// Every tool asked for --help prints its usage and stops: exit code 0, the usage on standard
// output, nothing on standard error and nothing made in the working folder (the tools that take
// a folder or file name would otherwise make one called "--help").
#include "tests/shared/ChildProcess.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(ToolHelp, EveryToolPrintsItsUsageAndTouchesNothing) {
  for (const char* tool : {"pricehost", "pricedemo", "gridbook", "scriptrun", "xlsdump", "uishots",
                           "helpdoc", "letteredit"}) {
    SCOPED_TRACE(tool);
    TestFolder folder;
    const ChildRun run = RunChild({std::string(RP_BIN_DIR) + "/" + tool, "--help"},
                                  {.Folder = folder.Native(), .Environment = {"DISPLAY"}});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind(std::string("usage: ") + tool + " ", 0), 0u) << run.Out;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Native()));
  }
}

} // namespace
