#ifndef CODEC_COMMON_SAMPLE_MATH_H_
#define CODEC_COMMON_SAMPLE_MATH_H_

// Scalar helpers of the portable kernels and the encoder.

#include <stdint.h>

namespace wels {

// floor(log2(v)), 0 for v <= 1.
inline int32_t FloorLog2(uint32_t v) {
  int32_t log = 0;
  while (v > 1) {
    v >>= 1;
    ++log;
  }
  return log;
}

// A value clipped to the 8-bit sample range.
inline uint8_t Clip255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The low 16 bits of a value, as a 16-bit register keeps it.
inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// The low 16 bits of a product, computed without signed overflow.
inline int16_t WrapMul16(int32_t a, int32_t b) {
  return Wrap16(static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)));
}

}  // namespace wels

#endif  // CODEC_COMMON_SAMPLE_MATH_H_
