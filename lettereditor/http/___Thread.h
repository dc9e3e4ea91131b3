#pragma once
// The worker thread of the network components. TacCustomThread owns the current TacEventThread
// (one operating-system thread per run) and starts a fresh one for every run; calls that must
// run on the GUI thread travel through the GUI layer's queue while the worker blocks.
//
// Threads are never killed: that leaves heap and thread-local locks of the victim held. A run
// that is superseded by the next one, given up after a wait time-out, or whose component goes
// is cancelled instead: its Terminated flag is set (the transfer notices it within a second and
// ends), its GUI calls are dropped from then on, and nothing of it reaches the component again.
// Each run has a generation number of its own for that purpose. The component joins its old
// threads as they end, and the module joins whatever is left when it unloads.
#include "lettereditor/http/___Classes.h"
#include "platform/rtl/Events.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The platform's values of the priorities (tpIdle -15 ... tpTimeCritical 15).
int ThreadPriorityValue(TThreadPriority priority);
// The first priority with that value; tpNormal when none has it.
TThreadPriority ThreadPriorityOf(int value);

class TacCustomThread;
struct TacRunState;

using TacWaitTimeoutEvent = TEvent<void(TObject* Sender, bool& TerminateThread)>;
using TacExceptionEvent = TEvent<void()>;

// One operating-system thread that runs OnExecute once, then OnFinish on the GUI thread.
class TacEventThread : public TObject {
  RP_DECLARE_CLASS(TacEventThread)
public:
  // Created suspended: the OS thread starts with the first Resume.
  explicit TacEventThread(TacCustomThread* owner);
  // Cancels the run (its GUI calls are dropped) and waits for its thread to end.
  ~TacEventThread() override;

  TacCustomThread* Owner() const { return owner_; }
  unsigned Generation() const;
  bool Suspended() const { return !started_; }
  bool Terminated() const;
  // True while the event runs on the thread.
  bool Running() const;
  // True once the thread has left its procedure, and for a thread never started.
  bool Finished() const;
  bool FreeOnTerminate = false;
  int ReturnValue() const;

  void Resume();
  // Asks the run to stop at its next check; its GUI calls still run.
  void Terminate();
  // Terminate, and drop every GUI call of the run from now on.
  void Cancel();
  // Waits for the thread's end; the GUI thread keeps handling messages meanwhile. Returns the
  // exit code.
  int WaitFor();

  // A fresh suspended thread for the same owner with the same priority and events.
  std::unique_ptr<TacEventThread> Clone() const;

  TThreadPriority Priority() const { return priority_; }
  // Kept for the run; ordinary desktop threads share one scheduling class, so it changes no
  // scheduling here.
  void SetPriority(TThreadPriority value) { priority_ = value; }

  TNotifyEvent OnExecute;
  TacExceptionEvent OnException;
  TNotifyEvent OnFinish;

  // On a worker thread: runs Method on the GUI thread and returns when it has run. Returns
  // False without running it when the calling run is cancelled meanwhile (or before). An
  // exception of Method is raised again here only when the owner's HandleExceptions is False.
  // On the GUI thread Method simply runs.
  static bool Synchronize(const std::function<void()>& method);
  // On a worker thread: whether its own run has been asked to stop. False elsewhere.
  static bool CurrentTerminated();

private:
  friend struct TacModuleThreads;
  void ThreadProcedure();
  void CancelAndJoin();
  void RunGuarded(const TNotifyEvent& event);

  TacCustomThread* owner_;
  std::shared_ptr<TacRunState> state_;
  std::thread thread_;
  bool started_ = false;
  TThreadPriority priority_ = tpNormal;
};

class TacCustomThread : public TacComponent {
  RP_DECLARE_CLASS(TacCustomThread)
public:
  explicit TacCustomThread(TComponent* owner);
  // Cancels the current and every superseded run and waits for their threads.
  ~TacCustomThread() override;
  void Loaded() override;

  // Starts a run on a fresh thread; a run still at work is cancelled (its events no longer
  // fire). With WaitThread the call waits for the end of the run, handling messages: False
  // when the wait timed out and the run was given up.
  bool Execute();
  // Hard: the current run is cancelled and a fresh thread takes its place. Otherwise it is only
  // asked to stop.
  void Terminate(bool hard = false);
  // On the worker thread of the current run as TacEventThread::Synchronize; nothing while the
  // owning component is being destroyed.
  void Synchronize(const std::function<void()>& method);

  TacEventThread* Current() const { return current_.get(); }
  // The generation of the current run (counts the runs started by this component).
  unsigned Generation() const;
  bool Terminated() const { return current_->Terminated(); }
  bool Suspended() const;
  void SetSuspended(bool value);
  TThreadPriority Priority() const { return current_->Priority(); }
  void SetPriority(TThreadPriority value) { current_->SetPriority(value); }

  bool HandleExceptions = true;
  bool FreeOwnerOnTerminate = false;
  bool WaitThread = false;
  // Milliseconds of quiet after which a waiting Execute gives up; 0 waits without limit.
  int WaitTimeout = 0;
  TacWaitTimeoutEvent OnWaitTimeoutExpired;

  void SetOnExecute(TNotifyEvent value) { current_->OnExecute = std::move(value); }
  void SetOnException(TacExceptionEvent value) { current_->OnException = std::move(value); }
  void SetOnFinish(TNotifyEvent value) { current_->OnFinish = std::move(value); }

  // True while the owner (or this component) is being destroyed: no GUI call of a run reaches
  // it then.
  bool OwnerDestroying() const;

  // Threads of this module that have not ended yet (for the unload checks).
  static int LiveThreads();

private:
  friend class TacEventThread;
  // Cancels the current run, keeps its thread for a later join and installs a fresh clone.
  void Restart();
  void ReapEnded();

  std::unique_ptr<TacEventThread> current_;
  std::vector<std::unique_ptr<TacEventThread>> superseded_;
  unsigned nextGeneration_ = 1;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool suspendedAtDesign_ = true;
};
