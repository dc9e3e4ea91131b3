#pragma once
// The set-up the action tests share: a shown form with a letter editor on its own style sheet,
// the actions module, a scratch folder that goes away with the test, and the modal driver that
// answers the dialogs an action shows.
#include "lettereditor/URVActions.h"

#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "tests/support/TestFolder.h"

#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class LetterEditorFixture : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(100, 100, 500, 360);
    style = new TRVStyle(&form);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 480, 320);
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
  std::string Path(const char* name) const { return folder_ + "/" + name; }
  std::string Read(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  QString Text() const { return editor->TextDocument()->toPlainText(); }

  int WatchdogMilliseconds = 10000;
  std::vector<AnsiString> Captured;
  const TestFolder home_;
  const std::string folder_ = home_.Native();
  std::unique_ptr<TModalDriver> driver_;
  TForm form{nullptr};
  TRVStyle* style = nullptr;
  TRVEdit* editor = nullptr;
  TrvActionsResource* module = new TrvActionsResource(&form);
};
