#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_SIMULATED_CLOCK_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_SIMULATED_CLOCK_H_

#include <stdint.h>

#include <atomic>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// A Clock that moves only when told to, for tests of code that takes a
// Clock. Its NTP time is its own time after the Unix epoch, so NTP and
// monotonic readings move together. Safe to read from any thread.
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(int64_t initial_time_us);
  SimulatedClock(const SimulatedClock&) = delete;
  SimulatedClock& operator=(const SimulatedClock&) = delete;
  ~SimulatedClock() override = default;

  int64_t TimeInMilliseconds() const override;
  int64_t TimeInMicroseconds() const override;
  NtpTime CurrentNtpTime() const override;
  int64_t CurrentNtpInMilliseconds() const override;
  timeval CurrentTimeVal() const override;

  // `milliseconds` and `microseconds` must not be negative.
  void AdvanceTimeMilliseconds(int64_t milliseconds);
  void AdvanceTimeMicroseconds(int64_t microseconds);

 private:
  std::atomic<int64_t> time_us_;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_SIMULATED_CLOCK_H_
