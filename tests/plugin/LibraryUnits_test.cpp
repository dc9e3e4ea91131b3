// What the library's load-time work installs.
#include "common/SMIForms.h"
#include "plugin/LibraryUnits.h"

#include <gtest/gtest.h>

TEST(LibraryUnits, TheLoadedLibraryShowsTheImportsWindows) {
  LoadLibraryUnits();
  EXPECT_NE(dynamic_cast<TSMIFormsUserInterface*>(&ImportUserInterface()), nullptr);
}
