#ifndef WEBRTC_RTC_BASE_FAKE_CLOCK_H_
#define WEBRTC_RTC_BASE_FAKE_CLOCK_H_

#include <atomic>
#include <cstdint>

#include "webrtc/rtc_base/timeutils.h"

namespace rtc {

// A test clock that moves only when told to. Install it with
// SetClockForTesting, or use ScopedFakeClock. Every change of its time tells
// the TimeAdvancedListeners (timeutils.h), so that waiting queues run what
// has become due:
//
//   rtc::ScopedFakeClock clock;
//   thread->PostDelayed(RTC_FROM_HERE, 540000, handler);
//   clock.AdvanceTimeMillis(540000);   // the message is now due
//
// Time never goes backwards. Safe to read and advance from any thread.
class FakeClock : public ClockInterface {
 public:
  explicit FakeClock(int64_t start_time_nanos = 0);
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  ~FakeClock() override = default;

  int64_t TimeNanos() const override;

  // `nanos` must not be earlier than the current time.
  void SetTimeNanos(int64_t nanos);
  void AdvanceTimeMillis(int64_t milliseconds);
  void AdvanceTimeMicros(int64_t microseconds);
  void AdvanceTimeNanos(int64_t nanoseconds);

 private:
  std::atomic<int64_t> time_nanos_;
};

// A FakeClock installed for its lifetime; restores the previous clock.
class ScopedFakeClock : public FakeClock {
 public:
  explicit ScopedFakeClock(int64_t start_time_nanos = 0);
  ~ScopedFakeClock() override;

 private:
  ClockInterface* const previous_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_FAKE_CLOCK_H_
