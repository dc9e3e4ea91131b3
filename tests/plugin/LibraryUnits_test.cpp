// What the library's load-time work installs.
#include "common/SMIForms.h"
#include "common/sb.h"
#include "platform/ui/ModalDriver.h"
#include "plugin/LibraryUnits.h"

#include <gtest/gtest.h>

TEST(LibraryUnits, TheLoadedLibraryShowsTheImportsWindows) {
  LoadLibraryUnits();
  // The cast yields nullptr unless the installed import interface is the forms-based one, so this
  // fails if loading left any other implementation in place.
  EXPECT_NE(dynamic_cast<TSMIFormsUserInterface*>(&ImportUserInterface()), nullptr);
}

TEST(LibraryUnits, AMessageWithoutCaptionIsTitledWithTheLibrarysName) {
  LoadLibraryUnits();
  std::vector<AnsiString> captured;
  // The script records the TFSB_BOX form when it shows and then presses "a" to close it, so the
  // modal message returns.
  auto driver = TModalDriver::FromText("TFSB_BOX: capture; key a\n");
  driver->CaptureSink = [&](const AnsiString& line) { captured.push_back(line); };
  driver->Install();
  ShowHtmlMessage("Kein Preis gefunden.");
  EXPECT_TRUE(driver->Succeeded());
  ASSERT_FALSE(captured.empty());
  // The first captured line holds the form class and its caption; no caption was passed, so this
  // checks the library's name was filled in.
  EXPECT_EQ(captured[0], "form TFSB_BOX \"Rasterpreise\"");
}
