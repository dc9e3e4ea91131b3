// Platform services for tests: fake clock, fixed monitors, recorded side effects.
#include "tests/support/TestPlatformServices.h"

#include "platform/ui/Graphics.h"
#include "platform/ui/QtBridge.h"

TTestPlatformServices::TTestPlatformServices() {
  // One monitor of 1024 x 768 with a 1024 x 738 work area, which WorkArea returns while the list
  // is unchanged.
  MonitorList.push_back({0, Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 738), true, 96});
}

TTestPlatformServices::Installed TTestPlatformServices::Install() {
  auto services = std::make_unique<TTestPlatformServices>();
  TTestPlatformServices* raw = services.get();
  // The platform takes ownership; raw stays valid for the test to queue answers and read records,
  // and Installed keeps the previous services to put back.
  auto previous = SetPlatformServices(std::move(services));
  Installed installed(raw, std::move(previous));
  // Tests compare painted pixels: text is pinned to drawing without smoothing while they run.
  installed.antialiasing_ = TextAntialiasing();
  SetTextAntialiasing(false);
  return installed;
}

TTestPlatformServices::Installed::~Installed() {
  // An Installed with null services_ restores nothing; otherwise the services go back first, then
  // the text smoothing.
  if (services_ == nullptr) return;
  SetPlatformServices(std::move(previous_));
  SetTextAntialiasing(antialiasing_);
}

TControl* TTestPlatformServices::ControlAtPos(TPoint screenPos) {
  // A set ControlUnderCursor overrides the lookup of real widgets.
  if (ControlUnderCursor) return *ControlUnderCursor;
  return ui_bridge::ControlAtScreenPoint(screenPos);
}

TRect TTestPlatformServices::WorkArea() {
  return MonitorList.empty() ? TRect{} : MonitorList.front().WorkareaRect;
}

int TTestPlatformServices::ShellExecute(const AnsiString& operation, const AnsiString& target,
                                        const AnsiString& parameters, const AnsiString& folder,
                                        int showCommand) {
  ShellCalls.push_back({operation, target, parameters, folder, showCommand});
  return ShellExecuteResult;
}

AnsiString TTestPlatformServices::FindExecutable(const AnsiString& document) {
  auto dot = document.find_last_of('.');
  auto slash = document.find_last_of("\\/");
  // A dot before the last slash, as in "dir.x\file", means no extension; "C:\Docs\Report.PDF"
  // looks up ".pdf", dot included, only ASCII letters lowercased.
  if (dot == AnsiString::npos || (slash != AnsiString::npos && dot < slash)) return {};
  AnsiString extension = document.substr(dot);
  for (auto& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  auto it = Associations.find(extension);
  return it == Associations.end() ? AnsiString() : it->second;
}

TProgramId TTestPlatformServices::StartProgram(const AnsiString& program,
                                               const std::vector<AnsiString>& arguments,
                                               int showCommand) {
  ProgramCalls.push_back({program, arguments, showCommand});
  // A failed start is still recorded and returns 0; ids otherwise count up from nextProgram_.
  if (FailProgramStart) return 0;
  return nextProgram_++;
}

bool TTestPlatformServices::ProgramEnded(TProgramId program, int* exitCode) {
  // Any id not in StillRunning counts as ended, ids never handed out included, and each reports
  // the one shared ProgramExitCode.
  if (StillRunning.count(program) != 0) return false;
  if (exitCode != nullptr) *exitCode = ProgramExitCode;
  return true;
}

void TTestPlatformServices::Sleep(unsigned milliseconds) {
  // Does not block: it records the request and moves fake time on, firing every timer that falls
  // due.
  Sleeps.push_back(milliseconds);
  Advance(milliseconds);
}

TTimerId TTestPlatformServices::StartTimer(unsigned interval, std::function<void()> onTimer) {
  TTimerId id = nextTimer_++;
  // A zero interval would fire endlessly within one Advance; the platform raises it to a minimum.
  unsigned effective = interval == 0 ? 1 : interval;
  timers_[id] = Timer{effective, now_ + effective, std::move(onTimer)};
  return id;
}

void TTestPlatformServices::StopTimer(TTimerId timer) {
  timers_.erase(timer);
}

void TTestPlatformServices::Advance(unsigned milliseconds) {
  // A timer of interval 100 started at 0 is due at 100; Advance(250) fires it at 100 and 200,
  // leaving now_ at 250 and its next due time at 300.
  const std::uint64_t end = now_ + milliseconds;
  while (true) {
    // The earliest due timer (ties by creation order) fires next; callbacks may start or stop
    // timers, so the search is repeated after each one.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.Due <= end && (next == timers_.end() || it->second.Due < next->second.Due))
        next = it;
    if (next == timers_.end()) break;
    now_ = next->second.Due;
    next->second.Due += next->second.Interval;
    auto callback = next->second.OnTimer; // the timer may stop itself while running
    callback();
  }
  now_ = end;
}

bool TTestPlatformServices::ExecuteFileDialog(TFileDialogRequest& request) {
  std::optional<std::vector<AnsiString>> answer;
  // Each call takes the next queued answer; none, or an empty list, means the dialog was
  // cancelled.
  if (!FileDialogAnswers.empty()) {
    answer = FileDialogAnswers.front();
    FileDialogAnswers.pop_front();
  }
  // Recorded before Files and FileName are filled, so the record shows what the code asked for.
  FileDialogs.push_back(request);
  if (!answer || answer->empty()) return false;
  request.Files = *answer;
  request.FileName = answer->front();
  return true;
}

int TTestPlatformServices::MessageBox(const AnsiString& text, const AnsiString& caption,
                                      unsigned flags) {
  MessageBoxes.push_back({text, caption, flags});
  // Queued answers come first; otherwise each button set gets a fixed answer: OK for MB_OK, No for
  // yes/no, Abort for abort/retry/ignore, Cancel for any other.
  if (!MessageBoxAnswers.empty()) {
    int answer = MessageBoxAnswers.front();
    MessageBoxAnswers.pop_front();
    return answer;
  }
  switch (flags & MB_TYPEMASK) {
  case MB_OK:
    return IDOK;
  case MB_YESNO:
    return IDNO;
  case MB_ABORTRETRYIGNORE:
    return IDABORT;
  default:
    return IDCANCEL;
  }
}
