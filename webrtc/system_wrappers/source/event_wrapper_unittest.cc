/*
 * Checks time-out, signaling and automatic reset of EventWrapper, with a second thread setting the
 * event during long waits.
 */
#include "webrtc/system_wrappers/include/event_wrapper.h"

#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

TEST(EventWrapperTest, TimesOutThenReturnsSignaledAfterSet) {
  std::unique_ptr<EventWrapper> event(EventWrapper::Create());
  const int64_t start = rtc::SystemTimeMillis();
  EXPECT_EQ(kEventTimeout, event->Wait(30));
  EXPECT_GE(rtc::SystemTimeMillis() - start, 30);
  EXPECT_TRUE(event->Set());
  // A Set made before the wait is remembered, so even a zero timeout reports it.
  EXPECT_EQ(kEventSignaled, event->Wait(0));
  // Automatic reset: the Set was consumed.
  EXPECT_EQ(kEventTimeout, event->Wait(0));
}

TEST(EventWrapperTest, InfiniteWaitEndsOnSetFromAnotherThread) {
  std::unique_ptr<EventWrapper> event(EventWrapper::Create());
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event->Set();
  });
  // Works in either order: a Set that comes before the wait leaves the event signaled.
  EXPECT_EQ(kEventSignaled, event->Wait(WEBRTC_EVENT_INFINITE));
  setter.join();
}

TEST(EventWrapperTest, HugeFiniteWaitDoesNotTurnIntoAnImmediateTimeOut) {
  std::unique_ptr<EventWrapper> event(EventWrapper::Create());
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event->Set();
  });
  // 0x80000000 is negative as a 32-bit int; it must still wait.
  EXPECT_EQ(kEventSignaled, event->Wait(0x80000000ul));
  // The thread uses event by reference, so it is joined before event is destroyed.
  setter.join();
}

}  // namespace
}  // namespace webrtc
