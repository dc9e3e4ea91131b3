#pragma once
// The set-up of the tests that work the action pack's forms by keys: the test platform services,
// and the events the closed forms leave handled before the next test.
#include "platform/ui/Controls.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

class PackFormFixture : public testing::Test {
protected:
  void TearDown() override { QCoreApplication::processEvents(); }

  // Types into a box after selecting what it holds, then leaves it with Tab.
  static void Retype(TWinControl* box, const char* text) {
    box->SetFocus();
    ui_input::Key(box, 'A', ui_input::Ctrl);
    ui_input::Type(box, text);
    ui_input::Key(box, VK_TAB);
  }

  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
};
