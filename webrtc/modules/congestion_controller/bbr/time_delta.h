#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIME_DELTA_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIME_DELTA_H_

#include <cstdint>

#include "webrtc/modules/congestion_controller/bbr/unit_arithmetic.h"

namespace webrtc {

// A duration in microseconds (64-bit signed); the largest value is plus
// infinity. Arithmetic saturates instead of overflowing.
class TimeDelta {
 public:
  constexpr TimeDelta() = default;
  static constexpr TimeDelta Micros(int64_t us) { return TimeDelta(us); }
  static constexpr TimeDelta Millis(int64_t ms) {
    return ms >= bbr_units::kInfinity / 1000 ? PlusInfinity() : TimeDelta(ms * 1000);
  }
  static constexpr TimeDelta Seconds(int64_t s) {
    return s >= bbr_units::kInfinity / 1000000 ? PlusInfinity() : TimeDelta(s * 1000000);
  }
  static constexpr TimeDelta Zero() { return TimeDelta(0); }
  static constexpr TimeDelta PlusInfinity() { return TimeDelta(bbr_units::kInfinity); }

  constexpr int64_t us() const { return us_; }
  // Milliseconds for reports: (us + 500) / 1000; infinity stays the largest value.
  constexpr int64_t ms() const {
    return us_ == bbr_units::kInfinity ? bbr_units::kInfinity
           : us_ > bbr_units::kInfinity - 500 ? us_ / 1000
                                               : (us_ + 500) / 1000;
  }
  constexpr bool IsInfinite() const { return us_ == bbr_units::kInfinity; }
  constexpr bool IsFinite() const { return !IsInfinite(); }
  constexpr bool IsZero() const { return us_ == 0; }

  TimeDelta operator+(TimeDelta other) const { return TimeDelta(bbr_units::Add(us_, other.us_)); }
  TimeDelta operator-(TimeDelta other) const { return TimeDelta(bbr_units::Subtract(us_, other.us_)); }
  // round(duration * factor) to the nearest microsecond.
  TimeDelta operator*(double factor) const { return TimeDelta(bbr_units::ScaleRounded(us_, factor)); }
  // The absolute value; the lowest value saturates to infinity.
  TimeDelta Abs() const { return us_ >= 0 ? *this : TimeDelta(bbr_units::Subtract(0, us_)); }

  constexpr bool operator==(TimeDelta other) const { return us_ == other.us_; }
  constexpr bool operator!=(TimeDelta other) const { return us_ != other.us_; }
  constexpr bool operator<(TimeDelta other) const { return us_ < other.us_; }
  constexpr bool operator<=(TimeDelta other) const { return us_ <= other.us_; }
  constexpr bool operator>(TimeDelta other) const { return us_ > other.us_; }
  constexpr bool operator>=(TimeDelta other) const { return us_ >= other.us_; }

 private:
  explicit constexpr TimeDelta(int64_t us) : us_(us) {}
  int64_t us_ = 0;
};

inline TimeDelta operator*(double factor, TimeDelta delta) { return delta * factor; }

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIME_DELTA_H_
