#ifndef TEST_SUPPORT_POLL_UNTIL_H_
#define TEST_SUPPORT_POLL_UNTIL_H_

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

namespace kiv_test {

// Polls `done` every 50 ms of real time until it holds; false after
// `timeout_ms`. For what other processes do (no message queue is pumped:
// PumpUntil does that for the calling thread's).
template <typename Done>
bool PollUntil(Done done, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The size of the file at `path` in bytes; -1 when there is none.
inline long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

}  // namespace kiv_test

#endif  // TEST_SUPPORT_POLL_UNTIL_H_
