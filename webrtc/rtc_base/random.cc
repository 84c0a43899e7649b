/*
 * Steps a 64-bit state by shifts and xors, then scales a 32-bit output onto the requested range.
 */
#include "webrtc/rtc_base/random.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

Random::Random(uint64_t seed) : state_(seed) {
  RTC_DCHECK_NE(seed, 0u);
}

uint32_t Random::NextOutput() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint32_t>(state_) * 0x4F6CDD1Du;
}

uint32_t Random::Rand(uint32_t t) {
  const uint64_t x = NextOutput();
  // Widening keeps t + 1 from wrapping to 0: t = 0xFFFFFFFF multiplies by 2^32 and returns x
  // itself.
  return static_cast<uint32_t>((x * (uint64_t{t} + 1)) >> 32);
}

uint32_t Random::Rand(uint32_t low, uint32_t high) {
  RTC_DCHECK_LE(low, high);
  return low + Rand(high - low);
}

}  // namespace webrtc
