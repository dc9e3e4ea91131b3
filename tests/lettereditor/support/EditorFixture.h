#pragma once
// The set-up the action tests share: a shown form with a letter editor on its own style sheet,
// the actions module, a scratch folder that goes away with the test, and the modal driver that
// answers the dialogs an action shows.
#include "lettereditor/actions/URVActions.h"

#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "tests/support/DriverFailures.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestPlatformServices.h"
#include "tests/support/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the form and its editor stand, and whether the test platform services (a clock that
// moves only when told, recorded message boxes) stand in for the real ones.
struct EditorLayout {
  int FormWidth = 500, FormHeight = 360;
  int EditorWidth = 480, EditorHeight = 320;
  bool TestServices = false;
};

class LetterEditorFixture : public ::testing::Test {
protected:
  explicit LetterEditorFixture(EditorLayout layout = {})
      : layout_(layout),
        services_(layout.TestServices ? std::optional(TTestPlatformServices::Install())
                                      : std::nullopt) {}

  void SetUp() override {
    form.SetBounds(100, 100, layout_.FormWidth, layout_.FormHeight);
    style = new TRVStyle(&form);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, layout_.EditorWidth, layout_.EditorHeight);
    editor->SetStyle(style);
    AddParts();
    form.Show();
    editor->SetFocus();
    editor->SetModified(false);
  }
  void TearDown() override {
    form.Hide();
    if (driver_) driver_->Uninstall();
    RVAControlPanelValues() = TRVAControlPanelValues{};
    // The form's window goes now, not while the next test's common dialog runs with it as its
    // parent (the active window).
    formOwner_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  // What a test adds to the form before it is shown.
  virtual void AddParts() {}

  // Installs rules in place of the ones before; what the driver captures goes to Captured.
  TModalDriver& Drive(const std::string& rules) {
    if (driver_) driver_->Uninstall();
    driver_ = TModalDriver::FromText(rules);
    driver_->CaptureSink = [this](const AnsiString& line) { Captured.push_back(line); };
    driver_->WatchdogMilliseconds = WatchdogMilliseconds;
    driver_->Install();
    return *driver_;
  }
  // What went against the driver's rules, a line each.
  std::string Failures() const { return DriverFailures(*driver_); }
  void ExpectDriven() const {
    ASSERT_TRUE(driver_);
    EXPECT_TRUE(driver_->Succeeded()) << Failures();
  }
  // How often the driver handled a form of a class (or "MessageBox").
  int Count(const char* cls) const {
    return static_cast<int>(
        std::count(driver_->Handled().begin(), driver_->Handled().end(), AnsiString(cls)));
  }
  // The event loop until the condition holds, for the modeless dialogs; false after the
  // watchdog's time.
  bool WaitFor(const std::function<bool()>& condition) const {
    return ::WaitFor(condition, WatchdogMilliseconds);
  }

  std::string Path(const char* name) const { return folder_ + "/" + name; }
  std::string Read(const char* name) const { return home_.Read(name); }
  void Write(const char* name, const std::string& bytes) const { home_.Write(name, bytes); }
  QString Text() const { return editor->TextDocument()->toPlainText(); }

  const EditorLayout layout_;
  int WatchdogMilliseconds = 10000;
  std::vector<AnsiString> Captured;
  const TestFolder home_;
  const std::string folder_ = home_.Native();
  std::optional<TTestPlatformServices::Installed> services_;
  std::unique_ptr<TModalDriver> driver_;
  std::unique_ptr<TForm> formOwner_ = std::make_unique<TForm>(nullptr);
  TForm& form = *formOwner_;
  TRVStyle* style = nullptr;
  TRVEdit* editor = nullptr;
  TrvActionsResource* module = new TrvActionsResource(&form);
};
