/*
 * The constructor turns the answers into driver rules, fills boxes_ from the driver's capture
 * lines and installs the driver; Succeeded checks what it handled.
 */
#include "tests/support/MessageBoxAnswers.h"

TMessageBoxAnswers::TMessageBoxAnswers(const std::vector<std::string>& answers) {
  std::string rules;
  // Answers become TFSB_BOX rules in order, so the first box shown gets the first answer.
  for (const std::string& answer : answers)
    rules += "TFSB_BOX: capture; " + answer + "\n";
  // Any further showing: the last "*" rule keeps applying; other forms are caught by Succeeded.
  rules += "*: capture; key Escape\n";
  driver_ = TModalDriver::FromText(rules);
  driver_->WatchdogMilliseconds = 10000;
  driver_->CaptureSink = [this](const AnsiString& line) {
    const AnsiString form = "form TFSB_BOX \"", label = "  MessageLabel: ";
    // A form line starts a new Box whose caption sits between the quotes; a MessageLabel line
    // fills the latest box's Text, without trailing CR and LF.
    if (line.compare(0, form.size(), form) == 0)
      boxes_.push_back({line.substr(form.size(), line.size() - form.size() - 1), {}});
    else if (line.compare(0, label.size(), label) == 0 && !boxes_.empty())
      boxes_.back().Text =
          line.substr(label.size(), line.find_last_not_of("\r\n") + 1 - label.size());
  };
  driver_->Install();
}

bool TMessageBoxAnswers::Succeeded() const {
  for (const AnsiString& name : driver_->Handled())
    if (name != "TFSB_BOX") return false;
  return driver_->Succeeded();
}
