/*
 * Offers two integer square roots. SigProcSqrt normalises its argument, evaluates a short series
 * and undoes the scaling, which is approximate; SigProcSqrtFloor finds the exact floor one bit at
 * a time. Neither keeps state.
 */
#include "webrtc/common_audio/sig_proc_sqrt.h"

#include "webrtc/common_audio/sig_proc_inline.h"

namespace webrtc {

namespace {

// The Taylor series of sqrt around 1 on a normalised Q31 argument.
int32_t SqrtSeries(int32_t in) {
  const int32_t half = in / 2;
  // Half the distance of the argument from 1.0, zero or negative, in Q15.
  const int16_t x_half = static_cast<int16_t>((half - 0x40000000) >> 16);
  int32_t b = half + 0x40000000;
  const int32_t x2 = x_half * x_half * 2;
  b = SigProcWrapAdd32(b, SigProcWrapNeg32(x2) >> 1);
  int16_t t = static_cast<int16_t>(SigProcWrapNeg32(x2) >> 16);
  t = SigProcLow16((t * t * 2) >> 16);
  b = SigProcWrapSub32(b, SigProcWrapMul32(40960, t));
  const int16_t u = SigProcLow16((x_half * t * 2) >> 16);
  b = SigProcWrapAdd32(b, SigProcWrapMul32(57344, u));
  const int16_t v = SigProcLow16(x2 >> 16);
  b = SigProcWrapAdd32(b, (x_half * v * 2) >> 1);
  return SigProcWrapAdd32(b, 32768);
}

}  // namespace

int32_t SigProcSqrt(int32_t value) {
  if (value == 0)
    return 0;
  // INT32_MIN has no positive counterpart, so it is replaced by the nearest one.
  int32_t a = value == INT32_MIN ? INT32_MAX : (value < 0 ? -value : value);
  const int16_t sh = SigProcNormW32(a);
  a = SigProcWrapShl32(a, sh);
  // Rounds to the upper 16 bits; the limit keeps the addition from overflowing.
  a = a < 0x7FFF8000 ? a + 32768 : 0x7FFFFFFF;
  const int16_t x_norm = static_cast<int16_t>(a >> 16);
  const int16_t nshift = static_cast<int16_t>(sh / 2);
  const int32_t normalised = SigProcWrapShl32(x_norm, 16);
  const int32_t b = SqrtSeries(normalised < 0 ? SigProcWrapNeg32(normalised) : normalised);
  int32_t r;
  if ((sh & 1) == 0) {
    // An even shift leaves a factor 1/√2 (23170 in Q15) to apply.
    const int16_t t16 = static_cast<int16_t>(b >> 16);
    r = static_cast<int32_t>(static_cast<uint32_t>(SigProcWrapAdd32(46340 * t16, 32768)) &
                             0x7FFF0000u) >> 15;
  } else {
    r = b >> 16;
  }
  // Normalising by sh scaled the root by 2^(sh/2): 100 has sh 24, so nshift is 12.
  return (r & 0xFFFF) >> nshift;
}

int32_t SigProcSqrtFloor(int32_t value) {
  int32_t root = 0;
  for (int n = 15; n >= 0; --n) {
    // root holds twice the root found so far, so trial is what adding 2^n to that root adds to its
    // square. For 99, bit 3 takes 64 and leaves 35, bits 2 and 1 (80, 36) fail, and bit 0 takes
    // 17, giving 9. A negative value passes no trial and yields 0.
    const int32_t trial = SigProcWrapShl32(SigProcWrapAdd32(root, 1 << n), n);
    if (value >= trial) {
      value -= trial;
      root |= 2 << n;
    }
  }
  return root >> 1;
}

}  // namespace webrtc
