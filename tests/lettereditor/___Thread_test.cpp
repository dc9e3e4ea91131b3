#include "lettereditor/http/___Thread.h"

#include "platform/ui/Forms.h"
#include "tests/shared/ChildProcess.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A worker body that waits, as a transfer does, until its run is asked to stop.
void WaitForStop() {
  while (!TacEventThread::CurrentTerminated())
    std::this_thread::sleep_for(2ms);
}

TEST(TacCustomThread, SynchronizedCallsRunOnTheGuiThreadWhileTheWaitHandlesMessages) {
  TacCustomThread thread(nullptr);
  const auto gui = std::this_thread::get_id();
  std::thread::id worker, synced, finished;
  int handedBack = 0;
  thread.SetOnExecute(TNotifyEvent(nullptr, [&](TObject*) {
    worker = std::this_thread::get_id();
    int value = 0;
    EXPECT_TRUE(TacEventThread::Synchronize([&] {
      synced = std::this_thread::get_id();
      value = 42;
    }));
    handedBack = value;
  }));
  thread.SetOnFinish(
      TNotifyEvent(nullptr, [&](TObject*) { finished = std::this_thread::get_id(); }));
  thread.WaitThread = true;
  EXPECT_TRUE(thread.Execute());
  EXPECT_NE(worker, gui);
  EXPECT_EQ(synced, gui);
  EXPECT_EQ(finished, gui);
  EXPECT_EQ(handedBack, 42);
}

TEST(TacCustomThread, EveryRunGetsAFreshThreadAndASupersededRunIsSilent) {
  TacCustomThread thread(nullptr);
  std::atomic<int> started{0};
  std::vector<unsigned> finishedGenerations;
  std::vector<unsigned> syncedGenerations;
  thread.SetOnExecute(TNotifyEvent(nullptr, [&](TObject*) {
    ++started;
    WaitForStop();
    // A late call of a superseded run: dropped, never run.
    TacEventThread::Synchronize([&] { syncedGenerations.push_back(0); });
  }));
  thread.SetOnFinish(TNotifyEvent(nullptr, [&](TObject* sender) {
    finishedGenerations.push_back(static_cast<TacCustomThread*>(sender)->Generation());
  }));
  thread.Execute();
  const unsigned first = thread.Generation();
  ASSERT_TRUE(WaitFor([&] { return started == 1; }));
  thread.Execute();
  const unsigned second = thread.Generation();
  EXPECT_NE(first, second);
  ASSERT_TRUE(WaitFor([&] { return started == 2; }));
  // Only the current run can still reach the GUI thread; stop it softly so its events fire.
  thread.Terminate(false);
  ASSERT_TRUE(WaitFor([&] { return !finishedGenerations.empty(); }));
  thread.Execute(); // reaps the first run's ended thread
  thread.Terminate(true);
  for (int i = 0; i < 5; ++i)
    Application()->HandleMessage(10);
  EXPECT_EQ(finishedGenerations, std::vector<unsigned>{second});
  EXPECT_EQ(syncedGenerations.size(), 1u); // the second run's own call only
}

TEST(TacCustomThread, AQuietWaitEndsAtItsTimeOutAsTheHandlerDecides) {
  struct Case {
    bool terminate;
    bool result;
    bool eventsOfTheRun;
  };
  for (const Case& c : {Case{true, false, false}, Case{false, true, true}}) {
    SCOPED_TRACE(c.terminate);
    TacCustomThread thread(nullptr);
    int timeouts = 0, finishes = 0;
    thread.SetOnExecute(TNotifyEvent(nullptr, [](TObject*) { WaitForStop(); }));
    thread.SetOnFinish(TNotifyEvent(nullptr, [&](TObject*) { ++finishes; }));
    thread.OnWaitTimeoutExpired = TacWaitTimeoutEvent(nullptr, [&](TObject*, bool& terminate) {
      ++timeouts;
      EXPECT_TRUE(terminate);
      terminate = c.terminate;
    });
    thread.WaitThread = true;
    thread.WaitTimeout = 200;
    EXPECT_EQ(thread.Execute(), c.result);
    EXPECT_EQ(timeouts, 1);
    // The run that was given up never reports; the one kept finishes once asked to stop.
    thread.Terminate(false);
    WaitFor([&] { return thread.Current()->Finished(); });
    for (int i = 0; i < 5; ++i)
      Application()->HandleMessage(10);
    EXPECT_EQ(finishes, c.eventsOfTheRun ? 1 : 0);
  }
}

// Takes the component away the moment the worker's call to the GUI thread is delivered, before
// the call itself runs: the worker is then surely waiting in its call.
class DestroyOnFirstGuiCall : public QObject {
public:
  explicit DestroyOnFirstGuiCall(TacCustomThread*& thread) : thread_(thread) {}
  bool eventFilter(QObject* receiver, QEvent* event) override {
    // The queued calls go to a dispatcher object, as events of their own registered type.
    if (thread_ != nullptr && !receiver->isWidgetType() && event->type() >= QEvent::User)
      delete std::exchange(thread_, nullptr);
    return false;
  }

private:
  TacCustomThread*& thread_;
};

TEST(TacCustomThread, DestroyingItWhileTheWorkerWaitsForTheGuiThreadNeitherHangsNorRunsTheCall) {
  Application()->ProcessMessages(); // what earlier runs queued goes first
  bool ran = false;
  auto* thread = new TacCustomThread(nullptr);
  thread->SetOnExecute(TNotifyEvent(
      nullptr, [&](TObject*) { EXPECT_FALSE(TacEventThread::Synchronize([&] { ran = true; })); }));
  DestroyOnFirstGuiCall destroyer(thread);
  QCoreApplication::instance()->installEventFilter(&destroyer);
  thread->Execute();
  // The call arrives after the component has gone: it must not run.
  EXPECT_TRUE(WaitFor([&] { return thread == nullptr; }));
  QCoreApplication::instance()->removeEventFilter(&destroyer);
  EXPECT_EQ(TacCustomThread::LiveThreads(), 0);
  Application()->ProcessMessages();
  EXPECT_FALSE(ran);
}

TEST(TacCustomThread, AnExceptionOnTheWorkerIsReportedOnTheGuiThread) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int reports;
  };
  const Case cases[] = {
      {"runtime error", [] { throw std::runtime_error("boom"); }, 1},
      {"allocation failure", [] { throw std::bad_alloc(); }, 1},
      // Raised by a GUI call: dropped there while HandleExceptions is set, the run goes on.
      {"in a GUI call",
       [] { TacEventThread::Synchronize([] { throw std::runtime_error("gui"); }); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TacCustomThread thread(nullptr);
    const auto gui = std::this_thread::get_id();
    int reports = 0, finishes = 0;
    thread.SetOnExecute(TNotifyEvent(nullptr, [&](TObject*) { c.body(); }));
    thread.SetOnException(TacExceptionEvent(nullptr, [&] {
      EXPECT_EQ(std::this_thread::get_id(), gui);
      ++reports;
    }));
    thread.SetOnFinish(TNotifyEvent(nullptr, [&](TObject*) { ++finishes; }));
    thread.WaitThread = true;
    thread.Execute();
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(finishes, 1);
  }
}

TEST(TacCustomThread, NoThreadIsLeftRunningWhenTheModuleUnloads) {
  if (std::getenv("RP_THREAD_UNLOAD_CHILD") != nullptr) {
    // The child: a component that is never freed, its worker busy at exit.
    auto* thread = new TacCustomThread(nullptr);
    thread->SetOnExecute(TNotifyEvent(nullptr, [](TObject*) {
      WaitForStop();
      std::puts("worker stopped");
    }));
    thread->Execute();
    std::this_thread::sleep_for(50ms);
    std::exit(0);
  }
  ChildOptions options;
  // The component is left unfreed on purpose, so the leak check stays off in the child.
  options.Environment = {"RP_THREAD_UNLOAD_CHILD=1", "QT_QPA_PLATFORM=offscreen",
                         "ASAN_OPTIONS=detect_leaks=0"};
  options.TimeLimit = std::chrono::seconds(30);
  const ChildRun run =
      RunChild({"/proc/self/exe",
                "--gtest_filter=TacCustomThread.NoThreadIsLeftRunningWhenTheModuleUnloads"},
               options);
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("worker stopped"), std::string::npos) << run.Out;
}

TEST(TacCustomThread, ItIsSuspendedUntilResumedRunsItsEventAndRemembersItsFirstOwner) {
  TacCustomThread thread(nullptr);
  TacEventThread* run = thread.Current();
  std::atomic<bool> release{false};
  thread.SetOnExecute(TNotifyEvent(nullptr, [&](TObject*) {
    while (!release)
      std::this_thread::sleep_for(2ms);
  }));
  EXPECT_TRUE(thread.Suspended());
  EXPECT_FALSE(run->Running());
  thread.SetSuspended(false);
  EXPECT_FALSE(thread.Suspended());
  EXPECT_TRUE(WaitFor([&] { return run->Running(); }));
  EXPECT_FALSE(thread.Terminated());
  run->Terminate();
  EXPECT_TRUE(thread.Terminated());
  release = true;
  EXPECT_EQ(run->WaitFor(), 0);
  EXPECT_FALSE(run->Running());
  EXPECT_TRUE(run->Finished());

  // The component remembers the owner it was made with after it leaves that owner.
  TComponent owner(nullptr);
  TacCustomThread owned(&owner);
  owner.RemoveComponent(&owned);
  EXPECT_EQ(owned.Owner(), nullptr);
  EXPECT_EQ(owned.CreationOwner(), &owner);
}

TEST(TacCustomThread, TheWorkerRunsAtItsOwnPriority) {
  TacCustomThread thread(nullptr);
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  int nice = 99, policy = -1;
  thread.SetOnExecute(TNotifyEvent(nullptr, [&](TObject*) {
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    policy = sched_getscheduler(0);
  }));
  thread.WaitThread = true;
  thread.SetPriority(tpLower);
  thread.Execute();
  EXPECT_EQ(nice, std::min(base + 5, 19));
  EXPECT_EQ(policy, SCHED_OTHER);
  thread.SetPriority(tpIdle);
  thread.Execute();
  EXPECT_EQ(policy, SCHED_IDLE);
  // The rest of the process keeps its own.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), base);
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

TEST(TacCustomThread,
     AnEndedThreadIsReleasedWithFreeOnTerminateAndTheOwnerWithFreeOwnerOnTerminate) {
  // FreeOnTerminate: the component takes a fresh thread as soon as the run has ended.
  {
    TacCustomThread thread(nullptr);
    bool ran = false;
    thread.SetOnExecute(TNotifyEvent(nullptr, [&](TObject*) { ran = true; }));
    const unsigned first = thread.Generation();
    thread.Current()->FreeOnTerminate = true;
    thread.SetSuspended(false);
    ASSERT_TRUE(WaitFor([&] { return thread.Generation() != first; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(thread.Suspended());
    EXPECT_FALSE(thread.Current()->FreeOnTerminate);
  }
  // FreeOwnerOnTerminate: the owner goes after the finish step, and the thread with it.
  struct Holder : TComponent {
    using TComponent::TComponent;
    bool* Freed = nullptr;
    ~Holder() override { *Freed = true; }
  };
  bool freed = false, finished = false;
  auto* holder = new Holder(nullptr);
  holder->Freed = &freed;
  auto* thread = new TacCustomThread(holder);
  thread->SetOnExecute(TNotifyEvent(nullptr, [](TObject*) {}));
  thread->SetOnFinish(TNotifyEvent(nullptr, [&](TObject*) { finished = true; }));
  thread->FreeOwnerOnTerminate = true;
  EXPECT_TRUE(thread->Execute());
  ASSERT_TRUE(WaitFor([&] { return freed; }));
  EXPECT_TRUE(finished);
  EXPECT_TRUE(WaitFor([] { return TacCustomThread::LiveThreads() == 0; }));
}

TEST(ThreadPriority, ValuesMapBothWays) {
  const std::pair<TThreadPriority, int> table[] = {
      {tpIdle, -15}, {tpLowest, -2}, {tpLower, -1},       {tpNormal, 0},
      {tpHigher, 1}, {tpHighest, 2}, {tpTimeCritical, 15}};
  for (auto [priority, value] : table) {
    EXPECT_EQ(ThreadPriorityValue(priority), value);
    EXPECT_EQ(ThreadPriorityOf(value), priority);
  }
  EXPECT_EQ(ThreadPriorityOf(7), tpNormal);
}

} // namespace
