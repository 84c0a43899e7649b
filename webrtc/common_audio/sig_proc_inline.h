#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_INLINE_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_INLINE_H_

#include <stdint.h>

namespace webrtc {

// Fixed-point helpers every routine of the library and its users share.
// 32-bit arithmetic wraps: it is done on unsigned values, since signed
// overflow is undefined in C++. Right shifts of signed values are arithmetic.

inline int32_t SigProcWrapAdd32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t SigProcWrapSub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t SigProcWrapMul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t SigProcWrapNeg32(int32_t a) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
// a·2^shift wrapped to 32 bits (a left shift of a negative value is a product).
inline int32_t SigProcWrapShl32(int32_t a, int shift) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << shift);
}
// a shifted left by a positive, right by a negative amount, wrapping to 32
// bits; by the width or more every bit is shifted out, the sign's to the
// right (a C++ shift by that much is undefined).
inline int32_t SigProcShiftW32(int32_t a, int shift) {
  if (shift >= 32) return 0;
  if (shift <= -32) return a >> 31;
  return shift >= 0 ? SigProcWrapShl32(a, shift) : a >> -shift;
}
// The low 16 bits of a 32-bit value: the truncating store.
inline int16_t SigProcLow16(int32_t x) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(x) & 0xFFFFu));
}

// x clamped to -32768..32767.
inline int16_t SigProcSat16(int32_t x) {
  return x > 32767 ? 32767 : (x < -32768 ? -32768 : static_cast<int16_t>(x));
}

// x clamped to the int32 range.
inline int32_t SigProcSat32(int64_t x) {
  return x > INT32_MAX ? INT32_MAX : (x < INT32_MIN ? INT32_MIN : static_cast<int32_t>(x));
}

// a - b saturated to the int32 range.
inline int32_t SigProcSubSat32(int32_t a, int32_t b) {
  const int64_t d = static_cast<int64_t>(a) - b;
  return d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : static_cast<int32_t>(d));
}

// a + b saturated to the int32 range.
inline int32_t SigProcAddSat32(int32_t a, int32_t b) {
  const int64_t s = static_cast<int64_t>(a) + b;
  return s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s));
}

// Left shifts that normalise x: leading bits equal to the sign bit, minus one;
// 0 for 0, 31 for -1.
inline int16_t SigProcNormW32(int32_t x) {
  if (x == 0)
    return 0;
  const uint32_t v = x < 0 ? ~static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  return v == 0 ? 31 : static_cast<int16_t>(__builtin_clz(v) - 1);
}

// Leading zero bits of x; 0 for 0.
inline int16_t SigProcNormU32(uint32_t x) {
  return x == 0 ? 0 : static_cast<int16_t>(__builtin_clz(x));
}

// The same count as SigProcNormW32 within 16 bits.
inline int16_t SigProcNormW16(int16_t x) {
  return x == 0 ? 0 : static_cast<int16_t>(SigProcNormW32(x) - 16);
}

// 32 minus the leading zero bits of n; 0 for 0.
inline int16_t SigProcSizeInBits(uint32_t n) {
  return n == 0 ? 0 : static_cast<int16_t>(32 - __builtin_clz(n));
}

// state + (diff >> 16)·coef + (((diff & 0xFFFF)·coef) >> 16) for an unsigned
// 16-bit coef, wrapping; the low product is unsigned.
inline int32_t SigProcScaleDiff32(uint32_t coef, int32_t diff, int32_t state) {
  const int32_t high = SigProcWrapMul32(diff >> 16, static_cast<int32_t>(coef));
  const uint32_t low = ((static_cast<uint32_t>(diff) & 0xFFFFu) * coef) >> 16;
  return SigProcWrapAdd32(SigProcWrapAdd32(state, high), static_cast<int32_t>(low));
}

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_INLINE_H_
