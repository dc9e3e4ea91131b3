#pragma once
// Checks of the libraries the product opens on first use (platform/rtl/SharedLibrary.h).
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <string>

inline bool LibraryMapped(const char* library) {
  return dlopen(library, RTLD_LAZY | RTLD_NOLOAD) != nullptr;
}

// The library is not in the process before use() and is after it. Checked in a fresh process
// (the program run again for this test alone), since another test of the program may have used
// the library already; the exit code says which half failed.
inline void ExpectOpenedOnFirstUse(const char* library, const std::function<void()>& use) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (LibraryMapped(library)) std::_Exit(1);
        try {
          use();
        } catch (...) {
        }
        std::_Exit(LibraryMapped(library) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "")
      << library;
}

// A load of a library that does not exist raises an error that names it.
inline void ExpectMissingLibraryNamed(void (*load)(const char*), const char* absent) {
  try {
    load(absent);
    ADD_FAILURE() << "a missing library loaded: " << absent;
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(absent), std::string::npos) << e.Message();
  }
}
