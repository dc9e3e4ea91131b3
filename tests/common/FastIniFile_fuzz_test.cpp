// Replays through the fuzz harness of the INI engine the inputs the fuzzer found
// (fixtures/fuzz) and its seeds: none may crash, hang or break the harness's checks.
#include "fuzz/IniFileFuzz.h"
#include "tests/shared/FuzzReplay.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFileFuzz, FoundInputsAndSeedsRunCleanly) {
  fuzz::ReplayStoredInputs(fuzz::IniFileOne, RP_TEST_DIR "/fixtures/fuzz",
                           RP_SOURCE_DIR "/fuzz/seeds/ini_file");
}

// Lines that a save could turn into something else: an indented header that was read as a text
// line, and keys named like a comment or a header.
TEST(IniFileFuzz, SavedLinesKeepTheirMeaning) {
  TestFolder dir;
  dir.Write("t.ini", "[A]\r\n"
                     "  [B]\r\n"
                     "under=1\r\n");
  const AnsiString name = dir.System() + "t.ini";
  {
    TFastIniFile ini(name);
    ini.WriteString("A", "new", "2"); // scans the whole section, parsing "  [B]"
    ini.WriteString("A", ";semi", "3");
    ini.WriteString("A", "[br", "x]");
  }
  EXPECT_EQ(dir.Read("t.ini"), "[A]\r\n"
                               "  [B]\r\n"
                               "under=1\r\n"
                               "new=2\r\n"
                               " ;semi=3\r\n"
                               " [br=x]\r\n");
  TFastIniFile again(name);
  EXPECT_EQ(again.ReadString("A", "under", "-"), "1");
  EXPECT_EQ(again.ReadString("A", ";semi", "-"), "3");
  EXPECT_EQ(again.ReadString("A", "[br", "-"), "x]");
  EXPECT_FALSE(again.SectionExists("B"));
}

} // namespace
