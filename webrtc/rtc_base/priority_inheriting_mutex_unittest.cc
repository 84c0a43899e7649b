#include "webrtc/rtc_base/priority_inheriting_mutex.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// The kernel's effective priority of a thread (field 18 of its stat line):
// 20 + nice for an ordinary thread, -1 - p while it runs at FIFO p.
int EffectivePriority(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 18; ++i) fields >> field;
  return std::stoi(field);
}

// An ordinary thread holding the mutex runs at the priority of a FIFO
// thread that waits for it.
TEST(PriorityInheritingMutexTest, TheHolderRunsAtItsRealTimeWaitersPriority) {
  PriorityInheritingMutex mutex;
  std::atomic<pid_t> holder_tid{0};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    PriorityInheritingMutexLock hold(&mutex);
    holder_tid = static_cast<pid_t>(syscall(SYS_gettid));
    while (!release) std::this_thread::yield();
  });
  while (holder_tid == 0) std::this_thread::yield();
  const int ordinary = EffectivePriority(holder_tid);
  std::atomic<bool> refused{false}, waiter_got_it{false};
  std::thread waiter([&] {
    sched_param param;
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) {
      refused = true;
      return;
    }
    PriorityInheritingMutexLock hold(&mutex);
    waiter_got_it = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int boosted = ordinary;
  while (boosted == ordinary && !refused && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    boosted = EffectivePriority(holder_tid);
  }
  const int boosted_while_held = boosted;
  release = true;
  holder.join();
  waiter.join();
  if (refused) GTEST_SKIP() << "SCHED_FIFO is not allowed here";
  EXPECT_EQ(20 + getpriority(PRIO_PROCESS, 0), ordinary);
  EXPECT_EQ(-1 - 10, boosted_while_held);
  EXPECT_TRUE(waiter_got_it);
}

}  // namespace
}  // namespace rtc
