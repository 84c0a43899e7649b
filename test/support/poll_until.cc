/*
 * Polls a condition against a steady-clock deadline, which changes of the system time do not move.
 */
#include "test/support/poll_until.h"

#include <chrono>
#include <thread>

namespace kiv_test {

bool PollUntil(const std::function<bool()>& done, int timeout_ms, int interval_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition comes before the deadline, so a timeout of 0 still looks once.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
  }
  return true;
}

}  // namespace kiv_test
