#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIMESTAMP_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIMESTAMP_H_

#include <cstdint>

#include "webrtc/modules/congestion_controller/bbr/time_delta.h"
#include "webrtc/modules/congestion_controller/bbr/unit_arithmetic.h"

namespace webrtc {

// A point in time in microseconds (64-bit signed); the largest value is plus
// infinity (a lost packet's receive time, a time never reached).
class Timestamp : public bbr_units::UnitBase<Timestamp> {
 public:
  constexpr Timestamp() = default;
  static constexpr Timestamp Micros(int64_t us) { return Timestamp(us); }
  static constexpr Timestamp Millis(int64_t ms) {
    return Timestamp(bbr_units::Multiply(ms, 1000));
  }
  static constexpr Timestamp PlusInfinity() { return Timestamp(bbr_units::kInfinity); }

  constexpr int64_t us() const { return value_; }
  // Milliseconds for reports: (us + 500) / 1000; infinity stays the largest value.
  constexpr int64_t ms() const { return TimeDelta::Micros(value_).ms(); }

  // The time between two points; infinity when this one is infinite.
  TimeDelta operator-(Timestamp other) const { return TimeDelta::Micros(bbr_units::Subtract(value_, Raw(other))); }
  Timestamp operator+(TimeDelta delta) const { return Timestamp(bbr_units::Add(value_, delta.us())); }
  Timestamp operator-(TimeDelta delta) const { return Timestamp(bbr_units::Subtract(value_, delta.us())); }


 private:
  explicit constexpr Timestamp(int64_t us) : UnitBase(us) {}
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_TIMESTAMP_H_
