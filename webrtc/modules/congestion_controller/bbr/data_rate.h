#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_DATA_RATE_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_DATA_RATE_H_

#include <cstdint>

#include "webrtc/modules/congestion_controller/bbr/data_size.h"
#include "webrtc/modules/congestion_controller/bbr/time_delta.h"
#include "webrtc/modules/congestion_controller/bbr/unit_arithmetic.h"

namespace webrtc {

// A data rate in bits per second (64-bit signed); the largest value is plus
// infinity. Arithmetic saturates instead of overflowing.
class DataRate : public bbr_units::UnitBase<DataRate> {
 public:
  constexpr DataRate() = default;
  static constexpr DataRate BitsPerSec(int64_t bps) { return DataRate(bps); }
  static constexpr DataRate Zero() { return DataRate(0); }
  static constexpr DataRate PlusInfinity() { return DataRate(bbr_units::kInfinity); }

  constexpr int64_t bps() const { return value_; }

  // round(factor * (rate / 8)) * 8: whole bytes per second, rate / 8 truncated first.
  DataRate operator*(double factor) const {
    if (IsInfinite()) return *this;
    const int64_t bytes_per_sec = bbr_units::ScaleRounded(value_ / 8, factor);
    if (bytes_per_sec == bbr_units::kInfinity) return PlusInfinity();
    return DataRate(bbr_units::Clamp128(static_cast<__int128>(bytes_per_sec) * 8));
  }


 private:
  explicit constexpr DataRate(int64_t bps) : UnitBase(bps) {}
};

inline DataRate operator*(double factor, DataRate rate) { return rate * factor; }

// (size * 1,000,000 / duration) * 8 bps with integer division. An infinite
// size, or a zero duration, gives infinity; an infinite duration gives 0.
inline DataRate operator/(DataSize size, TimeDelta duration) {
  if (size.IsInfinite() || duration.IsZero()) return DataRate::PlusInfinity();
  if (duration.IsInfinite()) return DataRate::Zero();
  const __int128 bytes_per_sec = static_cast<__int128>(size.bytes()) * 1000000 / duration.us();
  return DataRate::BitsPerSec(bbr_units::Clamp128(bytes_per_sec * 8));
}

// (rate / 8) * duration / 1,000,000 bytes, rounded to the nearest byte (halves
// away from zero); infinity on either side stays infinity.
inline DataSize operator*(DataRate rate, TimeDelta duration) {
  if (rate.IsInfinite() || duration.IsInfinite()) return DataSize::PlusInfinity();
  const __int128 micro_bytes = static_cast<__int128>(rate.bps() / 8) * duration.us();
  return DataSize::Bytes(bbr_units::Clamp128(bbr_units::DivideRounded(micro_bytes, 1000000)));
}
inline DataSize operator*(TimeDelta duration, DataRate rate) { return rate * duration; }

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_DATA_RATE_H_
