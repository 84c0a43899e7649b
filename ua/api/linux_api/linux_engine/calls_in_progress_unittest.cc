#include "ua/api/linux_api/linux_engine/calls_in_progress.h"

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"

namespace {

// The wait returns only once the other thread's call has left, and the
// object may go right after it; the waiting thread's own calls do not hold
// it up.
TEST(CallsInProgressTest, WaitEndsWhenTheOtherThreadsCallsHaveLeft) {
  auto calls = std::make_unique<CallsInProgress>();
  rtc::Event inside(false, false), leave(false, false);
  std::thread caller([&] {
    CallsInProgress::Scope outer(calls.get());
    {
      CallsInProgress::Scope nested(calls.get());
    }
    inside.Set();
    leave.Wait(rtc::Event::kForever);
  });
  ASSERT_TRUE(inside.Wait(10000));
  std::atomic<bool> waited{false};
  std::thread releaser([&] {
    CallsInProgress::Scope own(calls.get());
    calls->WaitForOtherThreads();
    waited = true;
  });
  // Still inside its outer call: the wait goes on.
  EXPECT_FALSE(waited.load());
  leave.Set();
  caller.join();
  releaser.join();
  EXPECT_TRUE(waited.load());
  calls.reset();  // Nothing of it is in use any more (ASan and TSan check).
}

}  // namespace
