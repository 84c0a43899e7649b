#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIME_DELTA_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIME_DELTA_H_

#include <cstdint>

#include "webrtc/modules/congestion_controller/bbr/unit_arithmetic.h"

namespace webrtc {

// A duration in microseconds (64-bit signed); the largest value is plus
// infinity. Arithmetic saturates instead of overflowing.
class TimeDelta : public bbr_units::UnitBase<TimeDelta> {
 public:
  constexpr TimeDelta() = default;
  static constexpr TimeDelta Micros(int64_t us) { return TimeDelta(us); }
  static constexpr TimeDelta Millis(int64_t ms) {
    return TimeDelta(bbr_units::Multiply(ms, 1000));
  }
  static constexpr TimeDelta Seconds(int64_t s) {
    return TimeDelta(bbr_units::Multiply(s, 1000000));
  }
  static constexpr TimeDelta Zero() { return TimeDelta(0); }
  static constexpr TimeDelta PlusInfinity() { return TimeDelta(bbr_units::kInfinity); }

  constexpr int64_t us() const { return value_; }
  // Milliseconds for reports: (us + 500) / 1000; infinity stays the largest value.
  constexpr int64_t ms() const {
    return value_ == bbr_units::kInfinity ? bbr_units::kInfinity
           : value_ > bbr_units::kInfinity - 500 ? value_ / 1000
                                               : (value_ + 500) / 1000;
  }

  TimeDelta operator+(TimeDelta other) const { return TimeDelta(bbr_units::Add(value_, Raw(other))); }
  TimeDelta operator-(TimeDelta other) const { return TimeDelta(bbr_units::Subtract(value_, Raw(other))); }
  // round(duration * factor) to the nearest microsecond.
  TimeDelta operator*(double factor) const { return TimeDelta(bbr_units::ScaleRounded(value_, factor)); }
  // The absolute value; the lowest value saturates to infinity.
  TimeDelta Abs() const { return value_ >= 0 ? *this : TimeDelta(bbr_units::Subtract(0, value_)); }


 private:
  explicit constexpr TimeDelta(int64_t us) : UnitBase(us) {}
};

inline TimeDelta operator*(double factor, TimeDelta delta) { return delta * factor; }

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIME_DELTA_H_
