// Every workbook of the corpus (fixtures/corpus) and every workbook written by a real
// spreadsheet program (fixtures/written) is loaded by xlsdump in a child process: no crash, hang
// or sanitizer report, less than 256 MB, and the same cells as the dumps an independent reader
// made once (fixtures/make_expected.py). The files where the two differ on purpose are listed
// below and in fixtures/README.md.
#include "tests/shared/ChildProcess.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs xlsdump on file; a child still running after 60 s is killed and counts as a hang. The
// compound-document library leaks a few bytes on some damaged files; the tool carries the leak
// checker's suppressions for it in sanitizer builds.
ChildRun RunXlsdump(const fs::path& file) {
  return RunChild({std::string(RP_BIN_DIR) + "/xlsdump", file.string()});
}

using Cells = std::map<std::pair<int, int>, std::string>;

// Lines "ROW<TAB>COL<TAB>VALUE"; lines starting with "#" are notes.
Cells ParseDump(const std::string& text) {
  Cells cells;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    cells[{std::stoi(line.substr(0, a)), std::stoi(line.substr(a + 1, b - a - 1))}] =
        line.substr(b + 1);
  }
  return cells;
}

bool AsNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

// Numbers compare as numbers ("500" equals "500.0"); everything else as text.
bool SameValue(const std::string& expected, const std::string& actual, double dateShift) {
  if (expected == actual) return true;
  double e, a;
  if (!AsNumber(expected, e) || !AsNumber(actual, a)) return false;
  return e == a || (dateShift != 0 && a - e == dateShift);
}

enum class Difference { None, Dates1904, DamagedContainer };

// Files where our reader and the independent one differ on purpose (fixtures/README.md).
Difference DifferenceOf(const std::string& name) {
  static const std::map<std::string, Difference> known = {
      // Dates of 1904-based workbooks are delivered in the 1900 system (1462 days later).
      {"calamine__date_1904", Difference::Dates1904},
      {"calamine__formula-date-format", Difference::Dates1904},
      {"libxls__dates-1904", Difference::Dates1904},
      {"libxls__types", Difference::Dates1904},
      // A damaged sector allocation table: the compound-document library refuses it.
      {"libxls__xls2csv_ole_read_MSAT_body_637", Difference::DamagedContainer},
  };
  const auto it = known.find(name);
  return it == known.end() ? Difference::None : it->second;
}

void CheckWorkbook(const fs::path& workbook, const fs::path& expectedDump) {
  const std::string name = workbook.stem().string();
  SCOPED_TRACE(name);
  const ChildRun run = RunXlsdump(workbook);
  ASSERT_FALSE(run.TimedOut) << "hang\n" << run.Err;
  ASSERT_EQ(run.Signal, 0) << "crash\n" << run.Err;
  if (run.MaxRssKb > run.ParentMaxRssKb + 16 * 1024 || run.ParentMaxRssKb < 256 * 1024) {
    EXPECT_LT(run.MaxRssKb, 256 * 1024);
  }
  ASSERT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << run.Err;
  if (run.ExitCode == 1) {
    EXPECT_NE(run.Err.find("xlsdump: "), std::string::npos) << run.Err;
  }
  // A sanitizer report makes the child fail; its text names the sanitizer.
  EXPECT_EQ(run.Err.find("Sanitizer"), std::string::npos) << run.Err;

  const std::string expectedText = ReadFile(expectedDump);
  const Difference difference = DifferenceOf(name);
  if (expectedText.rfind("#ERROR", 0) == 0 || difference == Difference::DamagedContainer) {
    EXPECT_EQ(run.ExitCode, 1) << "loaded a workbook that cannot be read";
    EXPECT_GT(run.Err.size(), std::string("xlsdump: \n").size());
    return;
  }
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const Cells expected = ParseDump(expectedText), actual = ParseDump(run.Out);
  const double shift = difference == Difference::Dates1904 ? 1462 : 0;
  for (const auto& [at, value] : expected) {
    const auto it = actual.find(at);
    if (it == actual.end()) {
      ADD_FAILURE() << "missing " << at.first << "/" << at.second << " = " << value;
    } else if (!SameValue(value, it->second, shift)) {
      ADD_FAILURE() << at.first << "/" << at.second << ": expected " << value << ", got "
                    << it->second;
    }
  }
  for (const auto& [at, value] : actual)
    if (!expected.count(at))
      ADD_FAILURE() << "extra " << at.first << "/" << at.second << " = " << value;
}

} // namespace

TEST(WorkbookCorpus, EveryFileLoadsOrFailsCleanlyWithTheCellsAnotherReaderSees) {
  const fs::path corpus = fs::path(RP_CORPUS_DIR);
  const fs::path expected = fs::path(RP_TEST_DIR) / "fixtures" / "corpus";
  ASSERT_TRUE(fs::exists(std::string(RP_BIN_DIR) + "/xlsdump")) << "build the xlsdump tool first";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".xls") continue;
    ++files;
    const fs::path dump = expected / (entry.path().stem().string() + ".tsv");
    ASSERT_TRUE(fs::exists(dump)) << dump;
    CheckWorkbook(entry.path(), dump);
  }
  EXPECT_GT(files, 0);
}

TEST(WorkbookCorpus, WorkbooksWrittenBySpreadsheetProgramsMatch) {
  const fs::path written = fs::path(RP_TEST_DIR) / "fixtures" / "written";
  for (const char* name : {"xlwt_biff8", "ssconvert_biff5", "ssconvert_biff8"})
    CheckWorkbook(written / (std::string(name) + ".xls"), written / (std::string(name) + ".tsv"));
}

TEST(WorkbookCorpus, InputsTheFuzzerFoundLoadOrFailCleanly) {
  const fs::path found = fs::path(RP_TEST_DIR) / "fixtures" / "fuzz";
  for (const auto& entry : fs::directory_iterator(found)) {
    SCOPED_TRACE(entry.path().filename().string());
    const ChildRun run = RunXlsdump(entry.path());
    ASSERT_FALSE(run.TimedOut) << run.Err;
    ASSERT_EQ(run.Signal, 0) << run.Err;
    if (run.MaxRssKb > run.ParentMaxRssKb + 16 * 1024 || run.ParentMaxRssKb < 256 * 1024) {
      EXPECT_LT(run.MaxRssKb, 256 * 1024);
    }
    EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << run.Err;
    EXPECT_EQ(run.Err.find("Sanitizer"), std::string::npos) << run.Err;
  }
}
