#ifndef WEBRTC_RTC_BASE_RANDOM_H_
#define WEBRTC_RTC_BASE_RANDOM_H_

#include <stdint.h>

namespace webrtc {

// A small deterministic xorshift64* generator; the same seed gives the same
// sequence. Not for cryptographic use. Not locked: one owner and thread.
class Random {
 public:
  // `seed` must not be 0 (the state would stay 0).
  explicit Random(uint64_t seed);
  Random(const Random&) = delete;
  Random& operator=(const Random&) = delete;

  // A uniformly distributed value in [0, t].
  uint32_t Rand(uint32_t t);
  // A uniformly distributed value in [low, high]; low <= high.
  uint32_t Rand(uint32_t low, uint32_t high);

 private:
  // Advances the state and returns the low half of the xorshift64* output.
  uint32_t NextOutput();

  uint64_t state_;
};

}  // namespace webrtc

#endif  // WEBRTC_RTC_BASE_RANDOM_H_
