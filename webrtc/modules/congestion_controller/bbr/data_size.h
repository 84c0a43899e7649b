#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_DATA_SIZE_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_DATA_SIZE_H_

#include <cstdint>

#include "webrtc/modules/congestion_controller/bbr/unit_arithmetic.h"

namespace webrtc {

// An amount of data in bytes (64-bit signed); the largest value is plus
// infinity (no congestion window). Arithmetic saturates instead of overflowing.
class DataSize : public bbr_units::UnitBase<DataSize> {
 public:
  constexpr DataSize() = default;
  static constexpr DataSize Bytes(int64_t bytes) { return DataSize(bytes); }
  static constexpr DataSize Zero() { return DataSize(0); }
  static constexpr DataSize PlusInfinity() { return DataSize(bbr_units::kInfinity); }

  constexpr int64_t bytes() const { return value_; }

  DataSize operator+(DataSize other) const { return DataSize(bbr_units::Add(value_, Raw(other))); }
  DataSize operator-(DataSize other) const { return DataSize(bbr_units::Subtract(value_, Raw(other))); }
  DataSize& operator+=(DataSize other) { return *this = *this + other; }
  DataSize& operator-=(DataSize other) { return *this = *this - other; }
  // round(size * factor) to the nearest byte.
  DataSize operator*(double factor) const { return DataSize(bbr_units::ScaleRounded(value_, factor)); }


 private:
  explicit constexpr DataSize(int64_t bytes) : UnitBase(bytes) {}
};

inline DataSize operator*(double factor, DataSize size) { return size * factor; }

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_DATA_SIZE_H_
