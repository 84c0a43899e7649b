#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIMESTAMP_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIMESTAMP_H_

#include <cstdint>

#include "webrtc/modules/congestion_controller/bbr/time_delta.h"
#include "webrtc/modules/congestion_controller/bbr/unit_arithmetic.h"

namespace webrtc {

// A point in time in microseconds (64-bit signed); the largest value is plus
// infinity (a lost packet's receive time, a time never reached).
class Timestamp {
 public:
  constexpr Timestamp() = default;
  static constexpr Timestamp Micros(int64_t us) { return Timestamp(us); }
  static constexpr Timestamp Millis(int64_t ms) {
    return ms >= bbr_units::kInfinity / 1000 ? PlusInfinity() : Timestamp(ms * 1000);
  }
  static constexpr Timestamp PlusInfinity() { return Timestamp(bbr_units::kInfinity); }

  constexpr int64_t us() const { return us_; }
  // Milliseconds for reports: (us + 500) / 1000; infinity stays the largest value.
  constexpr int64_t ms() const { return TimeDelta::Micros(us_).ms(); }
  constexpr bool IsInfinite() const { return us_ == bbr_units::kInfinity; }
  constexpr bool IsFinite() const { return !IsInfinite(); }

  // The time between two points; infinity when this one is infinite.
  TimeDelta operator-(Timestamp other) const { return TimeDelta::Micros(bbr_units::Subtract(us_, other.us_)); }
  Timestamp operator+(TimeDelta delta) const { return Timestamp(bbr_units::Add(us_, delta.us())); }
  Timestamp operator-(TimeDelta delta) const { return Timestamp(bbr_units::Subtract(us_, delta.us())); }

  constexpr bool operator==(Timestamp other) const { return us_ == other.us_; }
  constexpr bool operator!=(Timestamp other) const { return us_ != other.us_; }
  constexpr bool operator<(Timestamp other) const { return us_ < other.us_; }
  constexpr bool operator<=(Timestamp other) const { return us_ <= other.us_; }
  constexpr bool operator>(Timestamp other) const { return us_ > other.us_; }
  constexpr bool operator>=(Timestamp other) const { return us_ >= other.us_; }

 private:
  explicit constexpr Timestamp(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIMESTAMP_H_
