/*
 * Runs a component's work on one worker thread per run and passes calls back to the GUI thread.
 * Each Execute clones the current TacEventThread, cancels the old one and starts the clone, so
 * every run has its own TacRunState and generation. The worker calls OnExecute, then OnFinish
 * through Synchronize. Synchronize queues the call, waits on the state's lock and condition
 * variable, and drops it once the run is cancelled. TacModuleThreads tracks started threads until
 * they are joined.
 */
#include "lettereditor/http/___Thread.h"

#include "platform/ui/Forms.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>

// What the GUI thread and one run's worker share. The component's objects stay on the GUI
// thread; the worker only ever sees this.
struct TacRunState {
  std::mutex lock;
  std::condition_variable changed;
  // Unlike terminated, which worker code only polls, cancelled also makes queued GUI calls skip
  // their method and wakes a worker waiting in Synchronize.
  bool cancelled = false; // guarded by lock; set on the GUI thread only
  std::atomic<bool> terminated{false};
  std::atomic<bool> running{false};
  std::atomic<bool> finished{false};
  std::atomic<int> returnValue{0};
  unsigned generation = 0;
  // Copied from the owner in Resume before the thread starts, so the worker reads it without the
  // lock.
  bool handleExceptions = true;

  bool Cancelled() {
    std::lock_guard<std::mutex> guard(lock);
    return cancelled;
  }
};

namespace {

// Null on the GUI thread, where Synchronize then calls the method directly instead of queueing it.
thread_local std::shared_ptr<TacRunState> currentRun;

struct PriorityValue {
  TThreadPriority Priority;
  int Value;
};
// Lookups in both directions fall back when nothing matches: an unlisted priority gives 0, and an
// unlisted value such as 3 gives tpNormal.
constexpr PriorityValue kPriorities[] = {{tpIdle, -15},       {tpLowest, -2}, {tpLower, -1},
                                         {tpNormal, 0},       {tpHigher, 1},  {tpHighest, 2},
                                         {tpTimeCritical, 15}};

// Written under the run's lock on the GUI thread and read by the waiting worker.
struct GuiCall {
  bool done = false;
  bool ran = false;
  std::exception_ptr error;
};

} // namespace

// Every started thread of the module until it has been joined; at unload the ones left are
// cancelled and joined, so that no thread runs on in code that is about to go.
struct TacModuleThreads {
  std::mutex lock;
  std::set<TacEventThread*> threads;

  static TacModuleThreads& Instance() {
    static TacModuleThreads instance;
    return instance;
  }
  // Joins outside the lock, because CancelAndJoin calls Remove, which takes the same lock.
  ~TacModuleThreads() {
    std::set<TacEventThread*> left;
    {
      std::lock_guard<std::mutex> guard(lock);
      left.swap(threads);
    }
    for (TacEventThread* thread : left)
      thread->CancelAndJoin();
  }
  void Add(TacEventThread* thread) {
    std::lock_guard<std::mutex> guard(lock);
    threads.insert(thread);
  }
  bool Remove(TacEventThread* thread) {
    std::lock_guard<std::mutex> guard(lock);
    return threads.erase(thread) > 0;
  }
  // Counts registered threads that have not finished; a thread leaves the set only when it is
  // joined.
  int Live() {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(std::count_if(threads.begin(), threads.end(),
                                          [](TacEventThread* t) { return !t->Finished(); }));
  }
};

int ThreadPriorityValue(TThreadPriority priority) {
  for (const PriorityValue& entry : kPriorities)
    if (entry.Priority == priority) return entry.Value;
  return 0;
}

TThreadPriority ThreadPriorityOf(int value) {
  for (const PriorityValue& entry : kPriorities)
    if (entry.Value == value) return entry.Priority;
  return tpNormal;
}

// ---- TacEventThread ---------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TacEventThread, TObject) {}

TacEventThread::TacEventThread(TacCustomThread* owner)
    : owner_(owner), state_(std::make_shared<TacRunState>()) {
  // Post-increment: each event thread built for an owner, clones included, takes the next number.
  state_->generation = owner != nullptr ? owner->nextGeneration_++ : 0;
  // The hand-over's receiver must live on the GUI thread before any worker uses it.
  QueueGuiThreadCall(nullptr);
}

TacEventThread::~TacEventThread() {
  CancelAndJoin();
}

// Cancelling first wakes a worker blocked in Synchronize, so the join cannot wait on a GUI call
// that will be dropped.
void TacEventThread::CancelAndJoin() {
  Cancel();
  if (thread_.joinable()) thread_.join();
  TacModuleThreads::Instance().Remove(this);
}

unsigned TacEventThread::Generation() const {
  return state_->generation;
}

bool TacEventThread::Terminated() const {
  return state_->terminated;
}

bool TacEventThread::Running() const {
  return state_->running;
}

bool TacEventThread::Finished() const {
  // A thread that was never started counts as finished, so Restart frees it at once and ReapEnded
  // removes it.
  return !started_ || state_->finished;
}

int TacEventThread::ReturnValue() const {
  return state_->returnValue;
}

void TacEventThread::Resume() {
  // A thread starts at most once; a new run needs Clone.
  if (started_) return;
  started_ = true;
  state_->handleExceptions = owner_ == nullptr || owner_->HandleExceptions;
  TacModuleThreads::Instance().Add(this);
  // Captures this; the destructor's join keeps the object alive while the procedure runs.
  thread_ = std::thread([this] { ThreadProcedure(); });
}

void TacEventThread::Terminate() {
  state_->terminated = true;
}

void TacEventThread::Cancel() {
  state_->terminated = true;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->cancelled = true;
  }
  state_->changed.notify_all();
}

// On the GUI thread it handles messages until the run ends, so that the worker's queued GUI calls
// can run; on a worker it only joins.
int TacEventThread::WaitFor() {
  if (!started_) return ReturnValue();
  if (currentRun == nullptr && ExistingApplication() != nullptr) {
    // The worker may be waiting for a GUI call; the end of its procedure posts a call too, so
    // this wait never spins.
    while (!state_->finished)
      Application()->HandleMessage(1000);
  }
  // Skips the join when a run waits for its own thread.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  return ReturnValue();
}

// Copies the priority and handlers but gets a fresh state and the next generation, and is not
// started.
std::unique_ptr<TacEventThread> TacEventThread::Clone() const {
  auto clone = std::make_unique<TacEventThread>(owner_);
  clone->priority_ = priority_;
  clone->OnExecute = OnExecute;
  clone->OnException = OnException;
  clone->OnFinish = OnFinish;
  return clone;
}

// Returns false when the run was cancelled before the call, while waiting, or before the GUI
// thread reached the call.
bool TacEventThread::Synchronize(const std::function<void()>& method) {
  std::shared_ptr<TacRunState> state = currentRun;
  if (state == nullptr) {
    if (method) method();
    return true;
  }
  auto call = std::make_shared<GuiCall>();
  {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->cancelled) return false;
  }
  // The closure holds the state and the call, so it stays valid if the worker stops waiting first.
  QueueGuiThreadCall([state, call, method] {
    // On the GUI thread, where cancelling happens too: a run cancelled before this point never
    // reaches its component again.
    bool run = !state->Cancelled();
    if (run) {
      try {
        if (method) method();
      } catch (...) {
        call->error = std::current_exception();
      }
    }
    {
      std::lock_guard<std::mutex> guard(state->lock);
      call->done = true;
      call->ran = run;
    }
    state->changed.notify_all();
  });
  std::unique_lock<std::mutex> guard(state->lock);
  state->changed.wait(guard, [&] { return call->done || state->cancelled; });
  // If handleExceptions is set, an exception from the method is dropped and the call still returns
  // true.
  if (!call->done || !call->ran) return false;
  if (call->error != nullptr && !state->handleExceptions) {
    guard.unlock();
    std::rethrow_exception(call->error);
  }
  return true;
}

bool TacEventThread::CurrentTerminated() {
  return currentRun != nullptr && currentRun->terminated;
}

void TacEventThread::ThreadProcedure() {
  // Makes Synchronize calls from inside OnExecute go through the GUI thread.
  currentRun = state_;
  // Copies: the GUI thread may set the next run's events on the component meanwhile.
  const TNotifyEvent onExecute = OnExecute;
  const TNotifyEvent onFinish = OnFinish;
  const TacExceptionEvent onException = OnException;
  TacCustomThread* owner = owner_;
  TacRunState& state = *state_;
  // A run terminated before it starts skips both handlers but is still marked finished.
  if (!state.terminated) {
    state.running = true;
    if (onExecute && !state.Cancelled()) {
      try {
        onExecute(owner);
      } catch (...) {
        // Also without HandleExceptions: an exception leaving a thread ends the process.
        if (state.handleExceptions && onException) {
          try {
            Synchronize([onException] { onException(); });
          } catch (...) {
          }
        }
      }
    }
    if (onFinish) {
      try {
        Synchronize([owner, onFinish, onException] {
          // OnFinish is skipped while the component or its owner is being destroyed.
          if (owner != nullptr && owner->OwnerDestroying()) return;
          try {
            onFinish(owner);
          } catch (...) {
            if (onException) onException();
          }
        });
      } catch (...) {
      }
    }
    state.running = false;
  }
  state.finished = true;
  state.changed.notify_all();
  // Wakes a GUI thread that waits for this end.
  if (!state.Cancelled()) QueueGuiThreadCall(nullptr);
  currentRun.reset();
}

// ---- TacCustomThread --------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TacCustomThread, TacComponent) {}

TacCustomThread::TacCustomThread(TComponent* owner)
    : TacComponent(owner), current_(std::make_unique<TacEventThread>(this)) {}

// Cancels every run first so its queued GUI calls drop; the resets then join each thread.
TacCustomThread::~TacCustomThread() {
  Destroying();
  current_->Cancel();
  for (auto& old : superseded_)
    old->Cancel();
  current_.reset();
  superseded_.clear();
}

void TacCustomThread::Loaded() {
  TacComponent::Loaded();
  // The first run starts on load unless Suspended was set.
  if (!suspendedAtDesign_) current_->Resume();
}

bool TacCustomThread::Suspended() const {
  return current_->Suspended();
}

void TacCustomThread::SetSuspended(bool value) {
  suspendedAtDesign_ = value;
  if (!value) current_->Resume();
}

unsigned TacCustomThread::Generation() const {
  return current_->Generation();
}

bool TacCustomThread::OwnerDestroying() const {
  if (ComponentState().Contains(csDestroying)) return true;
  return Owner() != nullptr && Owner()->ComponentState().Contains(csDestroying);
}

int TacCustomThread::LiveThreads() {
  return TacModuleThreads::Instance().Live();
}

// Frees superseded threads that have ended; their destructors join without blocking for long.
void TacCustomThread::ReapEnded() {
  std::erase_if(superseded_,
                [](const std::unique_ptr<TacEventThread>& t) { return t->Finished(); });
}

// The clone is made before the cancel so that it carries the same handlers. An unfinished old
// thread is kept in superseded_, not destroyed, because its destructor would block on the join.
void TacCustomThread::Restart() {
  std::unique_ptr<TacEventThread> fresh = current_->Clone();
  current_->Cancel();
  if (current_->Finished())
    current_.reset();
  else
    superseded_.push_back(std::move(current_));
  current_ = std::move(fresh);
}

bool TacCustomThread::Execute() {
  ReapEnded();
  Restart();
  if (FreeOwnerOnTerminate) current_->FreeOnTerminate = true;
  current_->Resume();
  if (!WaitThread) return true;

  using Clock = std::chrono::steady_clock;
  const unsigned generation = Generation();
  std::weak_ptr<int> alive = alive_;
  auto quietSince = Clock::now();
  // A changed generation means another Execute or a Restart happened while messages were handled.
  while (Generation() == generation && !current_->Finished()) {
    if (OwnerDestroying() || Application()->Terminated()) break;
    unsigned wait = 1000;
    // The timeout counts quiet time. With WaitTimeout 3000 and 1200 ms quiet, the next wait is
    // 1800 ms. Expiry asks the handler; the default terminate restarts, cancelling the run, and
    // returns false.
    if (WaitTimeout > 0) {
      const auto quiet =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quietSince).count();
      if (quiet >= WaitTimeout) {
        bool terminate = true;
        OnWaitTimeoutExpired(this, terminate);
        if (terminate && Generation() == generation) Restart();
        return !terminate;
      }
      wait = static_cast<unsigned>(WaitTimeout - quiet);
    }
    const auto before = Clock::now();
    Application()->HandleMessage(wait);
    // A handler may have freed this component while the messages ran.
    if (alive.expired()) return true;
    // An early return from HandleMessage means a message arrived, so the quiet time starts again.
    if (Clock::now() - before < std::chrono::milliseconds(wait)) quietSince = Clock::now();
  }
  return true;
}

// A hard stop cancels through Restart; a soft one only sets terminated, which the run's code must
// poll.
void TacCustomThread::Terminate(bool hard) {
  if (hard)
    Restart();
  else
    current_->Terminate();
}

void TacCustomThread::Synchronize(const std::function<void()>& method) {
  // The owner's destruction cancels the run first, so the GUI side drops the call then.
  TacEventThread::Synchronize(method);
}
