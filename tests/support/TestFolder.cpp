/*
 * Each TestFolder owns one unique folder under the system temporary path; Write, Read, Exists and
 * Names resolve relative paths against it, and the destructor removes the whole tree.
 */
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

TestFolder::TestFolder() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/testXXXXXX";
  // mkdtemp fills in the six X characters with a unique name and creates the folder.
  native_ = mkdtemp(pattern.data());
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // A test that made the folder read-only to provoke a write error must not leave it behind.
  std::filesystem::permissions(native_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(native_, ignored);
}

AnsiString TestFolder::System() const {
  return FromNativePath(native_) + "\\";
}

void TestFolder::Write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path path(native_ + "/" + relative);
  // Missing parent folders are made first, so "a/b/c.txt" works in a fresh folder; an existing
  // file is replaced.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string TestFolder::Read(const std::string& relative) const {
  std::ifstream in(native_ + "/" + relative, std::ios::binary);
  // A missing file reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TestFolder::Exists(const std::string& relative) const {
  return std::filesystem::exists(native_ + "/" + relative);
}

std::vector<std::string> TestFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(native_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
