#include "test/support/pump_until.h"

#include <chrono>
#include <thread>

#include "webrtc/rtc_base/thread.h"

namespace kiv_test {

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  // Real time, not rtc::TimeMillis: a test may hold the fake clock still.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    // A wait of 0: with a fake clock installed any longer wait would be
    // measured on that clock, which the test holds still.
    rtc::Thread::Current()->ProcessMessages(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool RunPosted() {
  bool ran = false;
  rtc::Thread::Current()->PostTask(RTC_FROM_HERE, [&ran] { ran = true; });
  return PumpUntil([&ran] { return ran; });
}

void RunDueHops(int hops) {
  for (int hop = 0; hop < hops; ++hop) {
    rtc::Thread::Current()->ProcessMessages(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace kiv_test
