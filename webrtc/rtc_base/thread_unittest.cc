/*
 * Exercises Thread with real operating-system threads: message order, blocking calls and their
 * nesting, release of blocked callers, payload ownership, naming and lifetime. Events and atomics
 * force the interleaving a test needs, and results are read after a wait or a join that orders
 * them behind the writes. Objects that a task refers to must outlive its run, so they are mostly
 * declared before the thread, whose destructor joins, or the test waits for the task explicitly.
 * Several results start at a value the call cannot return, so a call that wrote nothing shows up.
 */
#include "webrtc/rtc_base/thread.h"

#include <stdio.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/event.h"

namespace rtc {
namespace {

// Upper bound for waits that normally end much sooner; it turns a hang into a failure.
constexpr int kTimeoutMs = 5000;

// Uses EXPECT because the ASSERT macros return without a value and so cannot be used in a function
// that returns one. After a failed start the caller still gets the thread object.
std::unique_ptr<Thread> StartedThread() {
  std::unique_ptr<Thread> thread = Thread::Create();
  EXPECT_TRUE(thread->Start());
  return thread;
}

// Counts how many of its copies are destroyed, so a test can tell that a
// dropped closure was freed.
class DestructionCounter {
 public:
  explicit DestructionCounter(std::atomic<int>* destroyed)
      : destroyed_(destroyed) {}
  DestructionCounter(const DestructionCounter&) = delete;
  DestructionCounter(DestructionCounter&& other)
      : destroyed_(other.destroyed_) {
    // The moved-from object stops counting. A closure that travels by moves from the test into its
    // heap payload therefore adds one to the count, not one for each move.
    other.destroyed_ = nullptr;
  }
  ~DestructionCounter() {
    if (destroyed_)
      ++*destroyed_;
  }

 private:
  std::atomic<int>* destroyed_;
};

// Payload for Post and PostDelayed that adds one to the count when it is destroyed.
class CountedData : public MessageData {
 public:
  explicit CountedData(std::atomic<int>* destroyed) : counter_(destroyed) {}

 private:
  DestructionCounter counter_;
};

class RecordingHandler : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    ++runs;
    // A handler that runs owns the payload; for a message that never reaches its handler, the
    // queue has to free it.
    delete msg->data;
  }
  std::atomic<int> runs{0};
};

// Four threads post 500 tasks each. The interleaving between posters is free, but the tasks of one
// poster must run in the order it posted them.
TEST(ThreadTest, PostTaskKeepsEachPostersOrder) {
  const int kPosters = 4;
  const int kTasksEach = 500;
  std::vector<std::pair<int, int>> ran;  // Touched on |thread| only.
  Event all_ran(false, false);
  auto thread = StartedThread();
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kTasksEach; ++i) {
        // p and i are captured by value, since both loops move on before the task runs.
        thread->PostTask(RTC_FROM_HERE, [&, p, i] {
          ran.emplace_back(p, i);
          if (ran.size() == kPosters * kTasksEach)
            all_ran.Set();
        });
      }
    });
  }
  for (std::thread& poster : posters)
    poster.join();
  ASSERT_TRUE(all_ran.Wait(kTimeoutMs));
  std::vector<int> next(kPosters, 0);
  // Each poster's indexes must count up from 0. The sequence (0,0), (1,0), (0,1) passes, while
  // (0,1) ahead of (0,0) fails because next[0] is still 0.
  for (const auto& task : ran)
    EXPECT_EQ(next[task.first]++, task.second);
}

TEST(ThreadTest, InvokeRunsOnTheTargetAndReturnsTheResult) {
  auto with_sockets = Thread::CreateWithSocketServer();
  ASSERT_TRUE(with_sockets->Start());
  EXPECT_EQ(1, with_sockets->Invoke<int>(RTC_FROM_HERE, [&] {
    return with_sockets->IsCurrent() ? 1 : -1;
  }));

  auto thread = StartedThread();
  // The thread check is folded into the result: 42 proves both that the functor ran on the target
  // and that its value came back.
  EXPECT_EQ(42, thread->Invoke<int>(RTC_FROM_HERE, [&] {
    return thread->IsCurrent() ? 42 : -1;
  }));
  // A move-only type compiles and arrives intact only if the result is moved the whole way out of
  // the handler.
  std::unique_ptr<int> moved = thread->Invoke<std::unique_ptr<int>>(
      RTC_FROM_HERE, [] { return std::unique_ptr<int>(new int(7)); });
  ASSERT_TRUE(moved);
  EXPECT_EQ(7, *moved);

  // From a thread without a Thread object: a temporary one serves the call
  // and is gone afterwards.
  int result = 0;
  bool current_after = true;
  std::thread foreign([&] {
    result = thread->Invoke<int>(RTC_FROM_HERE, [] { return 5; });
    // Off the main thread Current does not create an object, so a non-null answer would mean the
    // temporary one was left attached.
    current_after = Thread::Current() != nullptr;
  });
  foreign.join();
  EXPECT_EQ(5, result);
  EXPECT_FALSE(current_after);
}

// The inner PostTask has to wait for the message loop, which is still busy with the outer task,
// while both Invoke calls run inside that task. "queued" therefore comes last, and the event set
// beside it tells that the list is complete.
TEST(ThreadTest, InvokeOnOwnThreadRunsInlineAheadOfQueuedMessages) {
  std::vector<std::string> order;
  Event done(false, false);
  auto thread = StartedThread();
  thread->PostTask(RTC_FROM_HERE, [&] {
    order.push_back("task start");
    thread->PostTask(RTC_FROM_HERE, [&] {
      order.push_back("queued");
      done.Set();
    });
    thread->Invoke<void>(RTC_FROM_HERE, [&] {
      order.push_back("invoke");
      thread->Invoke<void>(RTC_FROM_HERE,
                           [&] { order.push_back("nested invoke"); });
    });
    order.push_back("task end");
  });
  ASSERT_TRUE(done.Wait(kTimeoutMs));
  EXPECT_EQ((std::vector<std::string>{"task start", "invoke", "nested invoke",
                                      "task end", "queued"}),
            order);
}

TEST(ThreadTest, InvokeOnQuittingThreadRunsNothingAndReturnsDefault) {
  bool ran = false;
  auto not_started = Thread::Create();
  // No operating-system thread serves this object, so without Quit the calls below would block.
  not_started->Quit();
  EXPECT_EQ(0, not_started->Invoke<int>(RTC_FROM_HERE, [&] {
    ran = true;
    return 1;
  }));
  EXPECT_FALSE(not_started->Invoke<bool>(RTC_FROM_HERE, [&] {
    ran = true;
    return true;
  }));
  EXPECT_EQ("", not_started->Invoke<std::string>(RTC_FROM_HERE, [&] {
    ran = true;
    return std::string("x");
  }));
  int value = 0;
  // The functor would return a non-null address, so null can only be the default result.
  EXPECT_EQ(nullptr, not_started->Invoke<int*>(RTC_FROM_HERE, [&] {
    ran = true;
    return &value;
  }));
  EXPECT_FALSE(ran);

  // From the thread itself, after it quit.
  auto thread = StartedThread();
  int inner = -1;
  bool inner_ran = false;
  // The outer functor is already running when it quits its thread, so it finishes normally; only
  // the inner request is refused. inner goes from -1 to 0, which shows that Invoke returned a
  // default and was not skipped.
  thread->Invoke<void>(RTC_FROM_HERE, [&] {
    thread->Quit();
    inner = thread->Invoke<int>(RTC_FROM_HERE, [&] {
      inner_ran = true;
      return 3;
    });
  });
  EXPECT_EQ(0, inner);
  EXPECT_FALSE(inner_ran);
}

TEST(ThreadTest, TwoThreadsInvokingEachOtherBothComplete) {
  std::atomic<int> arrived{0};
  // Holds both tasks until each is running, so that neither thread can serve the other's request
  // from its idle message loop. Each must then run the other's functor while it is itself inside
  // Invoke.
  auto meet = [&] {
    ++arrived;
    while (arrived.load() < 2)
      std::this_thread::yield();
  };
  Event a_done(false, false);
  Event b_done(false, false);
  bool a_result = false;
  bool b_result = false;
  auto a = StartedThread();
  auto b = StartedThread();
  a->PostTask(RTC_FROM_HERE, [&] {
    meet();
    a_result = b->Invoke<bool>(RTC_FROM_HERE, [&] { return b->IsCurrent(); });
    a_done.Set();
  });
  b->PostTask(RTC_FROM_HERE, [&] {
    meet();
    b_result = a->Invoke<bool>(RTC_FROM_HERE, [&] { return a->IsCurrent(); });
    b_done.Set();
  });
  ASSERT_TRUE(a_done.Wait(kTimeoutMs));
  ASSERT_TRUE(b_done.Wait(kTimeoutMs));
  EXPECT_TRUE(a_result);
  EXPECT_TRUE(b_result);
}

// The caller is blocked on the target when the target sends a request back. The caller has to run
// it from within its own wait, or both would wait forever.
TEST(ThreadTest, RequestBackToTheCallerRunsOnTheCaller) {
  auto caller = StartedThread();
  auto target = StartedThread();
  bool ran_on_caller = false;
  caller->Invoke<void>(RTC_FROM_HERE, [&] {
    target->Invoke<void>(RTC_FROM_HERE, [&] {
      ran_on_caller = caller->Invoke<bool>(
          RTC_FROM_HERE, [&] { return caller->IsCurrent(); });
    });
  });
  EXPECT_TRUE(ran_on_caller);
}

// A chain of invokes that comes back to a thread waiting in Invoke runs
// there: A -> B -> C -> A completes instead of deadlocking.
TEST(ThreadTest, AChainOfInvokesBackToTheWaitingThreadRunsOnIt) {
  auto a = StartedThread();
  auto b = StartedThread();
  auto c = StartedThread();
  bool ran_on_a = false;
  a->Invoke<void>(RTC_FROM_HERE, [&] {
    b->Invoke<void>(RTC_FROM_HERE, [&] {
      c->Invoke<void>(RTC_FROM_HERE, [&] {
        // A waits for B, but this request comes from C. It may run because B in turn waits for C;
        // accepting requests from B alone would leave all three blocked.
        ran_on_a = a->Invoke<bool>(RTC_FROM_HERE, [&] { return a->IsCurrent(); });
      });
    });
  });
  EXPECT_TRUE(ran_on_a);
}

// A request from a thread outside the chain waits until A's invoke has
// returned: run inside A's wait, it would break into the middle of A's work.
TEST(ThreadTest, ThirdThreadsRequestWaitsUntilTheInvokeReturns) {
  Event release_b(false, false);
  Event a_blocked(false, false);
  std::atomic<bool> b_returned{false};
  auto a = StartedThread();
  auto b = StartedThread();
  a->PostTask(RTC_FROM_HERE, [&] {
    b->Invoke<void>(RTC_FROM_HERE, [&] {
      a_blocked.Set();
      release_b.Wait(kTimeoutMs);
      // Set as the last step of B's work, so a request that runs on A and still reads false has
      // broken into A's wait.
      b_returned = true;
    });
  });
  // A must be inside its Invoke before the third thread asks; otherwise A could serve the request
  // from its message loop and the test would show nothing.
  ASSERT_TRUE(a_blocked.Wait(kTimeoutMs));

  Event third_ran(false, false);
  bool ran_on_a = false;
  bool ran_after_b = false;
  std::thread third([&] {
    a->Invoke<void>(RTC_FROM_HERE, [&] {
      ran_on_a = a->IsCurrent();
      ran_after_b = b_returned;
      third_ran.Set();
    });
  });
  // Time for the request to reach A; run there now, it would break the rule.
  EXPECT_FALSE(third_ran.Wait(100));
  release_b.Set();
  third.join();
  EXPECT_TRUE(ran_on_a);
  EXPECT_TRUE(ran_after_b);
}

// The kernel's name of the calling thread.
std::string OsThreadName() {
  // PR_GET_NAME fills up to 16 bytes including the terminator, which is why 15 characters are
  // compared below.
  char name[16] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  return name;
}

// Runs four names through the same steps. "LinuxEngineHandler" has 18 characters, so name() keeps
// them all while the system reports "LinuxEngineHand".
TEST(ThreadTest, NameIsSetBeforeStartAndVisibleToTheSystem) {
  struct Case {
    std::string name;
    bool with_object;
  };
  const int object = 0;
  for (const Case& c :
       {Case{"", false}, Case{"LinuxEngineHandler", false},
        Case{"RecordingCallback", true}, Case{"w", true}}) {
    SCOPED_TRACE(c.name);
    auto thread = Thread::Create();
    std::string expected = thread->name();
    // snprintf keeps at most 15 characters here, so for a long address the expected name depends
    // on this size.
    char suffix[16];
    if (!c.name.empty()) {
      ASSERT_TRUE(thread->SetName(c.name, c.with_object ? &object : nullptr));
      expected = c.name;
      if (c.with_object) {
        snprintf(suffix, sizeof(suffix), " 0x%p", static_cast<const void*>(&object));
        expected += suffix;
      }
    } else {
      // A thread that was never given a name has a default one built from its own address.
      snprintf(suffix, sizeof(suffix), " 0x%p", static_cast<void*>(thread.get()));
      expected = std::string("Thread") + suffix;
    }
    EXPECT_EQ(expected, thread->name());
    ASSERT_TRUE(thread->Start());
    // A refused rename must also leave the stored name as it was.
    EXPECT_FALSE(thread->SetName("renamed", nullptr));
    EXPECT_EQ(expected, thread->name());
    EXPECT_EQ(expected.substr(0, 15),
              thread->Invoke<std::string>(RTC_FROM_HERE, OsThreadName));
  }
}

TEST(ThreadTest, StartStopAndJoin) {
  auto thread = Thread::Create();
  thread->Join();  // Never started: returns at once.
  EXPECT_FALSE(thread->IsRunning());
  ASSERT_TRUE(thread->Start());
  EXPECT_TRUE(thread->IsRunning());
  EXPECT_FALSE(thread->Start());
  thread->Stop();
  EXPECT_FALSE(thread->IsRunning());

  // A stopped thread can be started again. The 2 below proves that it left the quitting state,
  // since a quitting thread would return 0.
  ASSERT_TRUE(thread->Start());
  EXPECT_EQ(2, thread->Invoke<int>(RTC_FROM_HERE, [] { return 2; }));
  thread->Stop();

  // A runnable replaces the message loop.
  struct Body : Runnable {
    void Run(Thread* thread) override { ran_on_itself = thread->IsCurrent(); }
    bool ran_on_itself = false;
  } body;
  ASSERT_TRUE(thread->Start(&body));
  // Join without Quit is enough, as the thread ends when Run returns. It must come before the read
  // of ran_on_itself and before body goes out of scope.
  thread->Join();
  EXPECT_TRUE(body.ran_on_itself);
}

TEST(ThreadTest, ClearReleasesAPendingInvokeWithTheDefaultResult) {
  Event gate(false, false);
  Event busy(false, false);
  auto thread = StartedThread();
  // Keeps the target inside a task so that it cannot serve the request; only Clear can release the
  // caller.
  thread->PostTask(RTC_FROM_HERE, [&] {
    busy.Set();
    gate.Wait(kTimeoutMs);
  });
  ASSERT_TRUE(busy.Wait(kTimeoutMs));

  std::atomic<bool> returned{false};
  std::atomic<bool> ran{false};
  int result = -1;
  std::thread caller([&] {
    result = thread->Invoke<int>(RTC_FROM_HERE, [&] {
      ran = true;
      return 9;
    });
    returned = true;
  });
  // The request joins the send list at some point; clear until it is gone.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (!returned && std::chrono::steady_clock::now() < deadline) {
    // The null handler and default id act as wildcards and match the request, whose handler is not
    // null. A call made before the request is listed removes nothing, hence the loop.
    thread->Clear(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Opened before the join, so that a caller no Clear has released can still be served and the
  // join can end.
  gate.Set();
  caller.join();
  EXPECT_EQ(0, result);
  EXPECT_FALSE(ran.load());
}

TEST(ThreadTest, DestroyingAThreadReleasesPendingInvokeCallers) {
  auto thread = Thread::Create();  // Never started: requests just wait.
  // The callers use a plain pointer because reset changes the unique_ptr itself while they may
  // still be inside Invoke.
  Thread* target = thread.get();
  std::atomic<int> invoking{0};
  std::atomic<int> returned{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i) {
    callers.emplace_back([&] {
      ++invoking;
      target->Invoke<int>(RTC_FROM_HERE, [] { return 1; });
      ++returned;
    });
  }
  while (invoking.load() < 3)
    std::this_thread::yield();
  // Time for the last caller to get from the count into its request.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(0, returned.load());
  // With no thread to serve them, the callers can only be released by the destructor, which must
  // also wait for them to leave before its lock goes.
  thread.reset();
  for (std::thread& caller : callers)
    caller.join();
  EXPECT_EQ(3, returned.load());
}

// Follows 12 counted payloads: 5 delayed, 5 immediate and 2 posted after Quit. The count goes to 2
// after the refused posts, to 7 once the immediate tasks have run, and to 12 when the destructor
// frees the delayed ones.
TEST(ThreadTest, StopAndDestroyFreeEveryPendingPayload) {
  std::atomic<int> created{0};
  std::atomic<int> destroyed{0};
  RecordingHandler handler;
  {
    auto thread = StartedThread();
    Event gate(false, false);
    thread->PostTask(RTC_FROM_HERE, [&] { gate.Wait(kTimeoutMs); });
    for (int i = 0; i < 5; ++i) {
      ++created;
      // An hour's delay keeps these from falling due during the test, so they are still queued at
      // destruction.
      thread->PostDelayed(RTC_FROM_HERE, 3600 * 1000, &handler, i,
                          new CountedData(&destroyed));
      ++created;
      thread->PostTask(RTC_FROM_HERE,
                       [counter = DestructionCounter(&destroyed)] {});
    }
    thread->Quit();
    // Dropped at once by the quitting queue.
    ++created;
    thread->PostTask(RTC_FROM_HERE, [counter = DestructionCounter(&destroyed)] {
      ADD_FAILURE() << "ran after Quit";
    });
    ++created;
    thread->Post(RTC_FROM_HERE, &handler, 99, new CountedData(&destroyed));
    // Exactly 2, because the gate still holds back the tasks queued behind it.
    EXPECT_EQ(2, destroyed.load());
    // Must precede Stop, whose join would otherwise last until the gate's wait times out.
    gate.Set();
    thread->Stop();
    // The immediate tasks ran while quitting; the delayed ones wait still.
    EXPECT_EQ(7, destroyed.load());
  }
  EXPECT_EQ(created.load(), destroyed.load());
  EXPECT_EQ(0, handler.runs.load());
}

TEST(ThreadTest, CurrentAndWrapping) {
  Thread* main_thread = Thread::Current();
  ASSERT_NE(nullptr, main_thread);
  EXPECT_EQ(main_thread, Thread::Current());
  EXPECT_TRUE(main_thread->IsCurrent());
  EXPECT_FALSE(main_thread->IsOwned());
  // Start refuses an object that was wrapped around a thread already running.
  EXPECT_FALSE(main_thread->Start());

  std::thread other([] {
    EXPECT_EQ(nullptr, Thread::Current());
    ThreadManager* manager = ThreadManager::Instance();
    Thread* wrapped = manager->WrapCurrentThread();
    EXPECT_EQ(wrapped, manager->WrapCurrentThread());
    EXPECT_EQ(wrapped, Thread::Current());
    EXPECT_TRUE(wrapped->IsCurrent());
    EXPECT_TRUE(wrapped->IsRunning());
    EXPECT_FALSE(wrapped->IsOwned());
    // Destroys the object, so wrapped must not be used after this.
    manager->UnwrapCurrentThread();
    EXPECT_EQ(nullptr, Thread::Current());
  });
  other.join();

  auto thread = StartedThread();
  EXPECT_EQ(thread.get(),
            thread->Invoke<Thread*>(RTC_FROM_HERE, [] { return Thread::Current(); }));
}

// Posting and running happen on one wrapped thread, so ran needs no lock. The first call returns
// true when its 30 ms are over; in the second a task quits the loop, which has no time limit, and
// gives false.
TEST(ThreadTest, ProcessMessagesRunsForItsTimeOrUntilQuit) {
  std::thread other([] {
    Thread* self = ThreadManager::Instance()->WrapCurrentThread();
    int ran = 0;
    for (int i = 0; i < 3; ++i)
      self->PostTask(RTC_FROM_HERE, [&] { ++ran; });
    EXPECT_TRUE(self->ProcessMessages(30));
    EXPECT_EQ(3, ran);
    self->PostTask(RTC_FROM_HERE, [&] { self->Quit(); });
    EXPECT_FALSE(self->ProcessMessages(kForever));
    ThreadManager::Instance()->UnwrapCurrentThread();
  });
  other.join();
}

TEST(ThreadTest, JoinWarnsWhenBlockingCallsAreDisallowed) {
  const char kWarning[] =
      "Waiting for the thread to join, but blocking calls have been disallowed";
  kiv_test::CapturingLogSink log(LS_WARNING);
  auto thread = StartedThread();
  // The flag belongs to the thread that waits in Join, so both children are started and stopped
  // from inside this one.
  thread->Invoke<void>(RTC_FROM_HERE, [] {
    {
      // Covers the first child only; leaving the block restores the flag, so the second Stop is
      // silent. The child is also destroyed within the scope, so a count of 1 shows that joining
      // an already stopped thread adds no warning.
      Thread::ScopedDisallowBlockingCalls no_blocking;
      auto child = StartedThread();
      child->Stop();
    }
    auto child = StartedThread();
    child->Stop();
  });
  EXPECT_EQ(1, log.CountExact(kWarning));
}

// 1005 ms spans a whole second and a remainder; losing the remainder would end the sleep after
// 1000 ms and fail the check.
TEST(ThreadTest, SleepMsSleepsWholeSecondsAndTheRest) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Thread::SleepMs(1005));
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(1005));
}

}  // namespace
}  // namespace rtc
