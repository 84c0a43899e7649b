/*
 * Runs real threads through PlatformThread and checks looping, restarting, naming and priority,
 * then the free functions on thread handles and ids. The thread bodies get a pointer to a small
 * struct on the test's stack, through which they report back, so each test joins its thread before
 * the struct goes out of scope. Results are read after the join, or while the thread runs through
 * atomics and events.
 */
#include "webrtc/rtc_base/platform_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"

namespace rtc {
namespace {

struct LoopState {
  std::atomic<int> calls{0};
  int stop_after = -1;  // Return false on this call; -1: never.
  // Resets itself when a wait succeeds, so the restart test can wait on it again in its second
  // round.
  Event first_call{false, false};
};

bool CountingLoop(void* param) {
  LoopState* state = static_cast<LoopState*>(param);
  const int call = ++state->calls;
  // Setting calls back to 0 before a restart makes the next round signal again.
  if (call == 1)
    state->first_call.Set();
  // Calls count from 1, so stop_after = 1 ends the loop at its first call, while -1 is not
  // reached.
  return call != state->stop_after;
}

struct NameProbe {
  std::string prctl_name;
  std::string comm;
  PlatformThreadId tid = 0;
};

void ReadOwnName(void* param) {
  NameProbe* probe = static_cast<NameProbe*>(param);
  // The kernel writes at most 16 bytes, the null included; the zeroed extra byte keeps the text
  // terminated.
  char name[17] = {};
  prctl(PR_GET_NAME, reinterpret_cast<unsigned long>(name));  // NOLINT
  probe->prctl_name = name;
  probe->tid = CurrentThreadId();
  // Reads the name a second way, through the file that system tools use.
  std::ifstream comm("/proc/self/task/" + std::to_string(probe->tid) + "/comm");
  std::getline(comm, probe->comm);
}

TEST(PlatformThreadTest, LoopEndsWhenTheRunFunctionReturnsFalse) {
  LoopState state;
  state.stop_after = 1;
  PlatformThread thread(&CountingLoop, &state, "Loop");
  thread.Start();
  EXPECT_TRUE(thread.IsRunning());
  ASSERT_TRUE(state.first_call.Wait(5000));
  thread.Stop();  // Joins a finished thread without a check failure.
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(1, state.calls.load());
}

TEST(PlatformThreadTest, LoopRunsUntilStoppedAndMayRestart) {
  LoopState state;
  PlatformThread thread(&CountingLoop, &state, "Loop");
  for (int round = 0; round < 2; ++round) {
    state.calls = 0;
    thread.Start();
    EXPECT_NE(0u, thread.GetThreadRef());
    ASSERT_TRUE(state.first_call.Wait(5000));
    // Spins until the function has been called 100 times, which shows that the loop goes on by
    // itself.
    while (state.calls.load() < 100) {
    }
    thread.Stop();
    // Read after the join, so the number is final; a thread still running could raise it before
    // the second read.
    const int calls_at_stop = state.calls.load();
    EXPECT_EQ(0u, thread.GetThreadRef());
    EXPECT_EQ(calls_at_stop, state.calls.load());
  }
}

TEST(PlatformThreadTest, StopWithoutStartDoesNothing) {
  LoopState state;
  PlatformThread thread(&CountingLoop, &state, "Idle");
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(0u, thread.GetThreadRef());
  EXPECT_EQ(0, state.calls.load());
}

TEST(PlatformThreadTest, NameIsVisibleToTheSystem) {
  struct Case {
    const char* name;
    const char* seen;
  };
  const Case cases[] = {
      {"ModuleProcess", "ModuleProcess"},
      {"call_worker_queue", "call_worker_que"},  // Cut to 15 characters.
      {nullptr, "webrtc"},
  };
  for (const Case& c : cases) {
    NameProbe probe;
    PlatformThread thread(&ReadOwnName, &probe, c.name);
    thread.Start();
    // For a plain function this is just the join: it waits until the probe is filled in and makes
    // reading it here race-free.
    thread.Stop();
    EXPECT_EQ(c.seen, probe.prctl_name);
    EXPECT_EQ(c.seen, probe.comm);
    // Shows that the function really ran on another thread.
    EXPECT_NE(CurrentThreadId(), probe.tid);
    // The object keeps the full name; the cut applies only to what the kernel stores.
    EXPECT_EQ(c.name ? c.name : "webrtc", thread.name());
  }
}

TEST(PlatformThreadTest, LoopingThreadNullNameBecomesWebrtc) {
  LoopState state;
  state.stop_after = 1;
  PlatformThread thread(&CountingLoop, &state, nullptr);
  EXPECT_EQ("webrtc", thread.name());
  thread.Start();
  thread.Stop();
}

struct PriorityProbe {
  Event started{false, false};
  Event release{false, false};
};

void WaitForRelease(void* param) {
  PriorityProbe* probe = static_cast<PriorityProbe*>(param);
  probe->started.Set();
  probe->release.Wait(Event::kForever);
}

TEST(PlatformThreadTest, SetPriorityAppliesFifoPolicyOrReportsRefusal) {
  PriorityProbe probe;
  PlatformThread thread(&WaitForRelease, &probe, "Priority", kLowPriority);
  EXPECT_FALSE(thread.SetPriority(kHighPriority));  // Not running.
  thread.Start();
  // Run applies the constructor's low priority before it calls the function. Waiting for the
  // function to start keeps that step from overwriting the high priority set next.
  ASSERT_TRUE(probe.started.Wait(5000));
  const bool accepted = thread.SetPriority(kHighPriority);
  int policy = -1;
  sched_param param;
  ASSERT_EQ(0, pthread_getschedparam(thread.GetThreadRef(), &policy, &param));
  if (accepted) {
    // Privileged: max(max - 3, min + 1) of the FIFO range.
    EXPECT_EQ(SCHED_FIFO, policy);
    // On the 1 to 99 range this is max(96, 2) = 96, the same level that the thread's own formula
    // reaches as 98 - 2.
    EXPECT_EQ(std::max(sched_get_priority_max(SCHED_FIFO) - 3,
                       sched_get_priority_min(SCHED_FIFO) + 1),
              param.sched_priority);
  } else {
    // When this request is refused, the low priority asked for at the start is expected to have
    // been refused too, so the policy is not FIFO.
    EXPECT_NE(SCHED_FIFO, policy);
  }
  // Must come before Stop, which only joins a plain thread and would otherwise wait for ever.
  probe.release.Set();
  thread.Stop();  // The thread still ran and ended normally.
  EXPECT_FALSE(thread.IsRunning());
}

// A thread its creator names is under that name before its body goes on,
// cut to the kernel's 15 characters like a thread's own.
TEST(PlatformThreadTypesTest, ACreatorNamesItsNewThreadBeforeTheThreadGoesOn) {
  // One name of 13 characters passes unchanged; the other, of 18, is cut to "AsyncResolverQu".
  for (const char* name : {"AsyncResolver", "AsyncResolverQueue"}) {
    Event named(false, false);
    char seen[16] = {};
    std::thread other([&] {
      named.Wait(Event::kForever);
      prctl(PR_GET_NAME, reinterpret_cast<unsigned long>(seen));  // NOLINT
    });
    // The thread is blocked on the event here, so it reads its name after the change.
    SetThreadName(other.native_handle(), name);
    named.Set();
    other.join();
    EXPECT_EQ(std::string(name).substr(0, 15), seen);
  }
}

TEST(PlatformThreadTypesTest, ThreadRefsCompareByThread) {
  const PlatformThreadRef self = CurrentThreadRef();
  EXPECT_TRUE(IsThreadRefEqual(self, CurrentThreadRef()));
  // Starts out equal to self, so the test fails if the thread does not store its own handle.
  PlatformThreadRef other_ref = self;
  PlatformThreadId other_id = 0;
  std::thread other([&] {
    other_ref = CurrentThreadRef();
    other_id = CurrentThreadId();
  });
  other.join();
  EXPECT_FALSE(IsThreadRefEqual(self, other_ref));
  EXPECT_NE(CurrentThreadId(), other_id);
  EXPECT_EQ(getpid(), CurrentThreadId());  // The main thread's id is the pid.
}

}  // namespace
}  // namespace rtc
