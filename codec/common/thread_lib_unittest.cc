/*
 * Exercises the thread layer against the real kernel: semaphore counts are read back with
 * sem_getvalue, CPU counts are compared with nproc and scheduling policies with chrt. Tests that
 * change process-wide state, such as the affinity mask or a seccomp filter, do so in a forked
 * child and report through its exit status. The threaded tests keep their shared records on the
 * test's stack, so they join their threads before those records and semaphores go away.
 */
#include "codec/common/thread_lib.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "codec/test_support/command_output.h"
#include "codec/test_support/failing_heap.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// Runs `body` in a forked child and returns its exit status (-1 when it did
// not exit normally), so affinity and seccomp changes stay out of the test.
template <typename Body>
int RunInChild(Body body) {
  // Empties the stdio buffers first, so the child does not inherit pending output that could be
  // written a second time.
  fflush(nullptr);
  const pid_t pid = fork();
  // _exit ends the child without running the test program's exit handlers. An exit status carries
  // only 8 bits, so bodies return small numbers: the measured count, or 100 and up for a step that
  // failed.
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(SemaphorePostTest, PostsOnlyWhenTheCounterReachesZero) {
  WELS_EVENT event = nullptr;
  ASSERT_EQ(0, WelsSemaphoreOpen(&event, "test"));
  const struct {
    int32_t counter;
    int32_t posts_before;  // calls that only decrement
  } kCases[] = {{3, 2}, {1, 0}, {0, 0}, {-2, 0}};
  // Counter 3 with two silent calls goes to 2, then 1, and the call after the loop reaches 0 and
  // posts. Counter -2 has no silent calls: its single call leaves -3 and posts.
  for (const auto& c : kCases) {
    int32_t counter = c.counter;
    for (int32_t i = 0; i < c.posts_before; ++i) {
      EXPECT_EQ(0, WelsSemaphorePost(&event, nullptr, &counter));
      // Preset to -1 so that a failing sem_getvalue cannot pass for a count of 0.
      int value = -1;
      sem_getvalue(event, &value);
      EXPECT_EQ(0, value) << "counter " << c.counter << ": call " << i + 1 << " posted";
    }
    EXPECT_EQ(0, WelsSemaphorePost(&event, nullptr, &counter));
    int value = -1;
    sem_getvalue(event, &value);
    EXPECT_EQ(1, value) << "counter " << c.counter;
    EXPECT_EQ(c.counter - c.posts_before - 1, counter);
    // Takes the post back, so the next case starts from a semaphore count of 0 again.
    EXPECT_EQ(0, WelsSemaphoreWait(&event, nullptr, &counter));
  }
  EXPECT_EQ(0, WelsSemaphoreClose(&event, "test"));
  EXPECT_EQ(nullptr, event);
}

// The pointer to the handle is null here, not the handle itself; the second call shows that going
// below 0 does not reach for the semaphore either.
TEST(SemaphorePostTest, NullHandleOnlyDecrements) {
  int32_t counter = 1;
  EXPECT_EQ(0, WelsSemaphorePost(nullptr, nullptr, &counter));
  EXPECT_EQ(0, counter);
  EXPECT_EQ(0, WelsSemaphorePost(nullptr, nullptr, &counter));
  EXPECT_EQ(-1, counter);
}

TEST(SemaphoreOpenTest, ExhaustedHeapLeavesNullHandle) {
  if (!wels_test::ScopedFailingHeap::Available()) GTEST_SKIP() << "sanitizer malloc";
  // Any non-null value will do: it is never dereferenced, and the null check below then proves
  // that the failed open overwrote it.
  WELS_EVENT event = reinterpret_cast<WELS_EVENT>(&event);
  int32_t status = 0;
  {
    wels_test::ScopedFailingHeap heap;
    status = WelsSemaphoreOpen(&event, "test");
    EXPECT_EQ(1, heap.refused());
  }
  EXPECT_EQ(-1, status);
  EXPECT_EQ(nullptr, event);
  EXPECT_EQ(0, WelsSemaphoreClose(&event, "test")) << "closing what never opened";
  EXPECT_EQ(nullptr, event);
}

// The post/wait protocol between a waiter and several signallers that
// serialise their signals under one mutex, as the thread pool does.
TEST(SemaphoreEventTest, WaiterWakesAfterTheLastOfItsSignals) {
  constexpr int32_t kSignallers = 4;
  constexpr int32_t kRounds = 200;
  struct Shared {
    WELS_EVENT event = nullptr;
    WELS_MUTEX mutex;
    int32_t counter = 0;
    std::atomic<int32_t> signalled{0};
    // One start semaphore per worker: with a shared one, a fast worker could take two starts in a
    // round and leave another without any.
    WELS_EVENT go[kSignallers] = {};
  } shared;
  ASSERT_EQ(0, WelsSemaphoreOpen(&shared.event, "done"));
  ASSERT_EQ(0, WelsLockInit(&shared.mutex));
  struct Worker {
    Shared* shared;
    int32_t index;
  } workers[kSignallers];
  WELS_THREAD_HANDLE threads[kSignallers];
  for (int32_t i = 0; i < kSignallers; ++i) {
    ASSERT_EQ(0, WelsSemaphoreOpen(&shared.go[i], "go"));
    workers[i] = {&shared, i};
    // The thread routine is a plain function pointer, so the lambda captures nothing and gets its
    // worker record through the argument. That record must outlive the thread.
    ASSERT_EQ(0, WelsThreadStart(&threads[i],
                                 [](void* argument) -> void* {
                                   Worker* w = static_cast<Worker*>(argument);
                                   for (int32_t r = 0; r < kRounds; ++r) {
                                     WelsSemaphoreWait(&w->shared->go[w->index], nullptr, nullptr);
                                     WelsLockAcquire(&w->shared->mutex);
                                     // Counted before the post and under the same mutex, so by the
                                     // time the fourth signal posts, all four additions are
                                     // visible to the waiter.
                                     w->shared->signalled.fetch_add(1);
                                     WelsSemaphorePost(&w->shared->event, nullptr, &w->shared->counter);
                                     WelsLockRelease(&w->shared->mutex);
                                   }
                                   return nullptr;
                                 },
                                 &workers[i]));
  }
  for (int32_t r = 0; r < kRounds; ++r) {
    // The counter is reset before any worker gets its start. The mutex also covers the last
    // signaller of the previous round, which may still be inside its locked section when the
    // waiter wakes.
    WelsLockAcquire(&shared.mutex);
    shared.counter = kSignallers;
    WelsLockRelease(&shared.mutex);
    for (int32_t i = 0; i < kSignallers; ++i) {
      int32_t wake = 1;  // one signal wakes a worker
      WelsSemaphorePost(&shared.go[i], nullptr, &wake);
    }
    ASSERT_EQ(0, WelsSemaphoreWait(&shared.event, nullptr, nullptr));
    // Round 0 expects 4 and round 199 expects 800. A smaller number means a post came before the
    // counter reached 0.
    EXPECT_EQ((r + 1) * kSignallers, shared.signalled.load()) << "woke before every signal of round " << r;
  }
  for (int32_t i = 0; i < kSignallers; ++i) {
    // Joining comes before the close and the mutex's end, as a worker may still be releasing the
    // mutex after its last post.
    EXPECT_EQ(0, WelsThreadWait(threads[i]));
    WelsSemaphoreClose(&shared.go[i], "go");
  }
  WelsSemaphoreClose(&shared.event, "done");
  WelsLockDestroy(&shared.mutex);
}

TEST(CpuCountTest, CountsTheAffinityMaskAsNprocDoes) {
  // Masks of one and of two of the CPUs this process may run on: a CPU
  // outside its cpuset would be dropped from the mask without an error.
  cpu_set_t allowed;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  // On a machine that allows a single CPU, only the one-CPU mask is tried.
  for (size_t count = 1; count <= cpus.size(); ++count) {
    const int code = RunInChild([&cpus, count] {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      for (size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &mask);
      if (sched_setaffinity(0, sizeof(mask), &mask) != 0) return 100;
      WelsLogicalProcessInfo info = {0};
      if (WelsGetCpuCount(&info) != 0) return 101;
      // The command inherits the child's narrowed mask, so both sides count the same set.
      if (std::to_string(info.ProcessorCount) + "\n" != wels_test::CommandOutput("nproc")) return 102;
      return info.ProcessorCount;
    });
    EXPECT_EQ(static_cast<int>(count), code);
  }
  // The parent's mask was never narrowed, so this compares the full allowed set.
  WelsLogicalProcessInfo info = {0};
  EXPECT_EQ(0, WelsGetCpuCount(&info));
  EXPECT_EQ(std::to_string(info.ProcessorCount) + "\n", wels_test::CommandOutput("nproc"));
}

TEST(CpuCountTest, FailedQueryCountsOne) {
  const int code = RunInChild([] {
    // sched_getaffinity fails with EPERM; every other call is allowed.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sched_getaffinity, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The filter loads the system call number; a match falls through to the error return, and
    // anything else jumps over it to the allow.
    struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    // Without this flag the kernel refuses a filter from an unprivileged process.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return 100;
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return 100;
    cpu_set_t mask;
    // Confirms that the filter bites; otherwise a result of 1 could simply come from a one-CPU
    // mask.
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) return 101;
    // Starts at 7 so that a result of 1 must have been written by the call.
    WelsLogicalProcessInfo info = {7};
    if (WelsGetCpuCount(&info) != 0) return 102;
    return info.ProcessorCount;
  });
  if (code == 100) GTEST_SKIP() << "seccomp filters not allowed here";
  EXPECT_EQ(1, code);
}

TEST(ThreadStartTest, UnprivilegedThreadRunsWithItsCreatorsPolicy) {
  struct Shared {
    WELS_EVENT started = nullptr;
    // Holds the thread alive until chrt has looked it up by its thread id.
    WELS_EVENT release = nullptr;
    pid_t tid = 0;
  } shared;
  ASSERT_EQ(0, WelsSemaphoreOpen(&shared.started, "started"));
  ASSERT_EQ(0, WelsSemaphoreOpen(&shared.release, "release"));
  WELS_THREAD_HANDLE thread;
  ASSERT_EQ(0, WelsThreadStart(&thread,
                               [](void* argument) -> void* {
                                 Shared* s = static_cast<Shared*>(argument);
                                 // Stored before the post, so the creator reads a finished value
                                 // after its wait.
                                 s->tid = static_cast<pid_t>(syscall(SYS_gettid));
                                 sem_post(s->started);
                                 sem_wait(s->release);
                                 return nullptr;
                               },
                               &shared));
  ASSERT_EQ(0, sem_wait(shared.started));
  const std::string creator = wels_test::CommandOutput("chrt -p " + std::to_string(syscall(SYS_gettid)));
  const std::string created = wels_test::CommandOutput("chrt -p " + std::to_string(shared.tid));
  sem_post(shared.release);
  EXPECT_EQ(0, WelsThreadWait(thread));
  // "pid N's current scheduling policy: SCHED_OTHER" then its priority.
  auto policy_lines = [](const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const size_t colon = line.find(':');
      // Keeps each line from its colon on, because the text before it names a pid that differs
      // between the threads: "pid 12's current scheduling policy: SCHED_OTHER" becomes ":
      // SCHED_OTHER".
      if (colon != std::string::npos) out += line.substr(colon) + "\n";
      start = end + 1;
    }
    return out;
  };
  // Without this check, two empty outputs from a missing chrt would compare equal and pass.
  ASSERT_NE(std::string::npos, creator.find("scheduling policy")) << creator;
  EXPECT_EQ(policy_lines(creator), policy_lines(created));
  WelsSemaphoreClose(&shared.started, "started");
  WelsSemaphoreClose(&shared.release, "release");
}

TEST(ThreadSetNameTest, NamesNothingAndNeverFails) {
  EXPECT_EQ(0, WelsThreadSetName("encoder"));
  // A null name is fine because the argument is never read.
  EXPECT_EQ(0, WelsThreadSetName(nullptr));
}

}  // namespace
}  // namespace wels
