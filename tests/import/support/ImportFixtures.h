#pragma once
// The reader tests' workbooks (tests/import/fixtures/import/), by the path the system takes.
#include "platform/rtl/Files.h"

#include <filesystem>

inline AnsiString ImportFixture(const char* name) {
  return FromNativePath(
      std::filesystem::absolute(std::filesystem::path(RP_TEST_DIR) / "fixtures" / "import" / name)
          .string());
}
