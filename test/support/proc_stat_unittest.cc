#include "test/support/proc_stat.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {
namespace {

TEST(ProcStatFieldTest, CountsFieldsFromTheEndOfTheCommandName) {
  struct Case {
    const char* line;
    int number;
    std::optional<long long> expected;
  };
  const Case cases[] = {
      {"42 (plain) S 7 42 42 0 -1 4194560", 4, 7},
      {"42 (plain) S 7 42 42 0 -1 4194560", 9, 4194560},
      {"42 (plain) S 7 42 42 0 -1 4194560", 8, -1},
      // A name with blanks and parentheses does not shift the fields.
      {"42 (a) b (c) d) S 7 42 42 0 -1 4194564", 4, 7},
      {"42 (a) b (c) d) S 7 42 42 0 -1 4194564", 9, 4194564},
      {"42 (plain) S 7", 9, std::nullopt},      // a field that is missing
      {"42 (plain) S 7", 3, std::nullopt},      // the state is a letter
      {"42 (plain) S 7", 2, std::nullopt},      // the name is no number
      {"42 plain S 7", 4, std::nullopt},        // no name at all
      {"42 (plain) S 7x 1", 4, std::nullopt},   // not a whole number
  };
  ScopedTempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write("stat", std::string(c.line) + "\n");
    EXPECT_EQ(c.expected, ProcStatField(path, c.number)) << c.line << " field " << c.number;
  }
  EXPECT_EQ(std::nullopt, ProcStatField(dir.File("missing"), 4));
}

TEST(ProcStatFieldTest, ReadsTheParentOfThisProcess) {
  EXPECT_EQ(getppid(), ProcStatField("/proc/self/stat", 4));
}

const ThreadCpuShare* ShareOf(const ProcessCpuWindow& window, const std::string& name) {
  for (const ThreadCpuShare& share : window.threads) {
    if (share.name == name) return &share;
  }
  return nullptr;
}

// A spinning thread and one that sleeps 10 ms at a time, named, beside the
// test's own: each shows up under its name, the spinner with CPU, the
// sleeper with its wake-ups, and the whole holds them.
TEST(ProcessCpuWindowTest, SharesThreadsOutByName) {
  std::atomic<bool> stop{false};
  std::thread spinner([&] {
    pthread_setname_np(pthread_self(), "kiv_spinner");
    while (!stop.load()) {
    }
  });
  std::thread sleeper([&] {
    pthread_setname_np(pthread_self(), "kiv_sleeper");
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  // Both have named themselves once the window's first reading is taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::optional<ProcessCpuWindow> window = ProcessCpuWindowOver(getpid(), 1);
  stop = true;
  spinner.join();
  sleeper.join();
  ASSERT_TRUE(window.has_value());
  const ThreadCpuShare* spinning = ShareOf(*window, "kiv_spinner");
  const ThreadCpuShare* sleeping = ShareOf(*window, "kiv_sleeper");
  ASSERT_NE(nullptr, spinning);
  ASSERT_NE(nullptr, sleeping);
  // Even on a loaded machine the spinner gets a few per cent of a core.
  EXPECT_GT(spinning->percent, 2.0);
  EXPECT_GT(sleeping->wakeups_per_second, 10.0);
  EXPECT_LT(sleeping->percent, spinning->percent);
  // The whole is read in clock ticks, each of its two readings cut to a
  // whole tick; the threads in nanoseconds: the whole may fall two ticks short.
  const double two_ticks_percent = 2 * 100.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  EXPECT_GE(window->percent + two_ticks_percent, spinning->percent + sleeping->percent);
  EXPECT_EQ(spinning, &window->threads.front());
  EXPECT_EQ(std::nullopt, ProcessCpuWindowOver(-1, 0));
}

}  // namespace
}  // namespace kiv_test
