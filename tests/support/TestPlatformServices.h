#pragma once
// Platform services for tests: a fake clock that only moves when the test says so (timers fire
// from Advance and Sleep), a fixed monitor set, a settable cursor and key state, and recorded
// sounds, shell opens, program starts, file dialogs and message boxes whose answers the test
// queues in advance. Install it with TTestPlatformServices::Install().
#include "platform/ui/PlatformServices.h"

#include <deque>
#include <map>
#include <optional>
#include <set>

class TTestPlatformServices : public TPlatformServices {
public:
  struct ShellCall {
    AnsiString Operation, Target, Parameters, Folder;
    int ShowCommand = 0;
  };
  struct ProgramCall {
    AnsiString Program;
    std::vector<AnsiString> Arguments;
    int ShowCommand = 0;
  };
  struct MessageBoxCall {
    AnsiString Text, Caption;
    unsigned Flags = 0;
  };

  TTestPlatformServices();

  // Creates one, installs it and returns it; the previous services come back when the returned
  // guard object is destroyed.
  class Installed;
  static Installed Install();

  // State the test sets.
  TPoint Cursor{0, 0};
  std::vector<TMonitorInfo> MonitorList; // one 1024 x 768 monitor, work area 1024 x 738
  int Dpi = 96;
  std::set<int> KeysHeld;
  int ShellExecuteResult = SHELL_EXECUTE_OK;
  std::map<AnsiString, AnsiString> Associations; // lower-case extension with dot -> program
  bool FailProgramStart = false;
  std::set<TProgramId> StillRunning; // programs that have not ended yet
  int ProgramExitCode = 0;
  // Answers of the next file dialogs: the chosen files, or std::nullopt for Cancel. With no
  // queued answer a dialog is cancelled.
  std::deque<std::optional<std::vector<AnsiString>>> FileDialogAnswers;
  // Answers (ID values) of the next message boxes. With no queued answer the box returns the
  // answer of its most cautious button (Cancel, No, or OK for a box with only OK).
  std::deque<int> MessageBoxAnswers;
  // When set, ControlAtPos returns it instead of looking at the real windows.
  std::optional<TControl*> ControlUnderCursor;

  // What happened.
  std::vector<unsigned> Beeps;
  std::vector<ShellCall> ShellCalls;
  std::vector<ProgramCall> ProgramCalls;
  std::vector<TFileDialogRequest> FileDialogs;
  std::vector<MessageBoxCall> MessageBoxes;
  std::vector<unsigned> Sleeps;

  // Moves the fake clock forward, firing every due timer in time order.
  void Advance(unsigned milliseconds);
  std::uint32_t Now() const { return static_cast<std::uint32_t>(now_); }
  std::size_t ActiveTimers() const { return timers_.size(); }

  TPoint CursorPos() override { return Cursor; }
  void SetCursorPos(TPoint pos) override { Cursor = pos; }
  TControl* ControlAtPos(TPoint screenPos) override;
  std::vector<TMonitorInfo> Monitors() override { return MonitorList; }
  TRect WorkArea() override;
  int PixelsPerInch() override { return Dpi; }
  void MessageBeep(unsigned type) override { Beeps.push_back(type); }
  int ShellExecute(const AnsiString& operation, const AnsiString& target,
                   const AnsiString& parameters, const AnsiString& folder,
                   int showCommand) override;
  AnsiString FindExecutable(const AnsiString& document) override;
  TProgramId StartProgram(const AnsiString& program, const std::vector<AnsiString>& arguments,
                          int showCommand) override;
  bool ProgramEnded(TProgramId program, int* exitCode) override;
  std::uint32_t TickCount() override { return Now(); }
  void Sleep(unsigned milliseconds) override;
  TTimerId StartTimer(unsigned intervalMilliseconds, std::function<void()> onTimer) override;
  void StopTimer(TTimerId timer) override;
  bool KeyDown(int virtualKey) override { return KeysHeld.count(virtualKey) != 0; }
  bool ExecuteFileDialog(TFileDialogRequest& request) override;
  int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) override;

private:
  struct Timer {
    unsigned Interval;
    std::uint64_t Due;
    std::function<void()> OnTimer;
  };
  std::uint64_t now_ = 0;
  TTimerId nextTimer_ = 1;
  TProgramId nextProgram_ = 1000;
  std::map<TTimerId, Timer> timers_;
};

class TTestPlatformServices::Installed {
public:
  explicit Installed(TTestPlatformServices* services, std::unique_ptr<TPlatformServices> previous)
      : services_(services), previous_(std::move(previous)) {}
  Installed(Installed&& other) noexcept
      : services_(other.services_), previous_(std::move(other.previous_)),
        antialiasing_(other.antialiasing_) {
    other.services_ = nullptr;
  }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
  ~Installed();
  TTestPlatformServices* operator->() const { return services_; }
  TTestPlatformServices& operator*() const { return *services_; }

private:
  friend class TTestPlatformServices;
  TTestPlatformServices* services_;
  std::unique_ptr<TPlatformServices> previous_;
  bool antialiasing_ = true;
};
