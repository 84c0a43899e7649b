/*
 * Polls a process id with signal 0, which delivers nothing and only tests whether the process
 * exists.
 */
#include "test/support/process_gone.h"

#include <errno.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace kiv_test {

bool ProcessGone(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Other errors do not count: EPERM means that the process exists but may not be signalled.
  while (!(kill(pid, 0) != 0 && errno == ESRCH)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kiv_test
