#pragma once
// A fresh folder per test, removed afterwards, and small helpers to put bytes into files and read
// them back without going through the code under test.
#include "platform/rtl/Files.h"

#include <filesystem>
#include <string>
#include <vector>

class TestFolder {
public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The UTF-8 path of the folder, and the system path (1252, "\") with a trailing "\".
  const std::string& Native() const { return native_; }
  AnsiString System() const;

  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // The names in the folder (not recursive), sorted.
  std::vector<std::string> Names() const;

private:
  std::string native_;
};
