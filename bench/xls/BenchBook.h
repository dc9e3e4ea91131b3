#pragma once
// The 65,536 x 8 grid workbook shared by the reader's and the import's benchmarks: the file
// named by RP_BENCH_XLS, else one written once by python3-xlwt beside the build's programs.
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string BenchBook() {
  if (const char* path = std::getenv("RP_BENCH_XLS")) return path;
  const std::string path = std::string(RP_BIN_DIR) + "/../bench/grid65536.xls";
  if (!std::filesystem::exists(path)) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string command =
        "/usr/bin/python3 " + std::string(RP_SOURCE_DIR) + "/bench/xls/make_bench_book.py " + path;
    if (std::system(command.c_str()) != 0) return std::string();
  }
  return path;
}
