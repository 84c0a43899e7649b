#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_UNIT_ARITHMETIC_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_UNIT_ARITHMETIC_H_

#include <cmath>
#include <cstdint>
#include <limits>

namespace webrtc {
namespace bbr_units {

// The raw value every unit uses for plus infinity.
constexpr int64_t kInfinity = std::numeric_limits<int64_t>::max();
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();

// Saturating helpers over raw 64-bit values. Infinity on the side that keeps
// it stays infinity; a finite result beyond the range clamps to infinity or to
// the lowest value, so no operation ever overflows a signed integer.

constexpr int64_t Clamp128(__int128 value) {
  if (value >= kInfinity) return kInfinity;
  if (value <= kLowest) return kLowest;
  return static_cast<int64_t>(value);
}

// value * scale for unit conversions; infinity stays infinity.
constexpr int64_t Multiply(int64_t value, int64_t scale) {
  return value == kInfinity ? kInfinity : Clamp128(static_cast<__int128>(value) * scale);
}

// a + b; infinity when either is infinity.
inline int64_t Add(int64_t a, int64_t b) {
  if (a == kInfinity || b == kInfinity) return kInfinity;
  return Clamp128(static_cast<__int128>(a) + b);
}

// a - b; infinity when a is infinity (whatever b is).
inline int64_t Subtract(int64_t a, int64_t b) {
  if (a == kInfinity) return kInfinity;
  return Clamp128(static_cast<__int128>(a) - b);
}

// round(value * factor), halves away from zero; infinity stays infinity, a
// non-finite product or one beyond the range clamps, NaN gives 0.
inline int64_t ScaleRounded(int64_t value, double factor) {
  if (value == kInfinity) return kInfinity;
  const double product = static_cast<double>(value) * factor;
  if (std::isnan(product)) return 0;
  // 2^63 is exactly representable; anything at or past it does not fit.
  if (product >= 9223372036854775808.0) return kInfinity;
  if (product <= -9223372036854775808.0) return kLowest;
  return std::llround(product);
}

// numerator / denominator rounded to the nearest integer, halves away from
// zero; the denominator is positive.
inline __int128 DivideRounded(__int128 numerator, __int128 denominator) {
  const __int128 quotient = numerator / denominator;
  const __int128 remainder = numerator % denominator;
  const __int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  if (twice >= denominator) return numerator < 0 ? quotient - 1 : quotient + 1;
  return quotient;
}

// The raw value and the comparisons every unit shares; `Unit` derives from it.
template <typename Unit>
class UnitBase {
 public:
  constexpr bool IsInfinite() const { return value_ == kInfinity; }
  constexpr bool IsFinite() const { return !IsInfinite(); }
  constexpr bool IsZero() const { return value_ == 0; }

  constexpr bool operator==(Unit other) const { return value_ == Raw(other); }
  constexpr bool operator!=(Unit other) const { return value_ != Raw(other); }
  constexpr bool operator<(Unit other) const { return value_ < Raw(other); }
  constexpr bool operator<=(Unit other) const { return value_ <= Raw(other); }
  constexpr bool operator>(Unit other) const { return value_ > Raw(other); }
  constexpr bool operator>=(Unit other) const { return value_ >= Raw(other); }

 protected:
  constexpr UnitBase() = default;
  explicit constexpr UnitBase(int64_t value) : value_(value) {}
  static constexpr int64_t Raw(const UnitBase& unit) { return unit.value_; }

  int64_t value_ = 0;
};

}  // namespace bbr_units
}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_UNIT_ARITHMETIC_H_
