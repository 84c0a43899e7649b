/*
 * Provides integer divisions with a fixed result for a zero denominator, and a fractional division
 * that multiplies by a refined reciprocal.
 */
#include "webrtc/common_audio/sig_proc_division.h"

#include "webrtc/common_audio/sig_proc_inline.h"

namespace webrtc {

uint32_t SigProcDivU32ByU16(uint32_t num, uint16_t den) {
  return den == 0 ? 0xFFFFFFFFu : num / den;
}

int32_t SigProcDiv32By16(int32_t num, int16_t den) {
  if (den == 0)
    return 0x7FFFFFFF;
  // In 64 bits: INT32_MIN / -1 does not fit 32 bits and wraps as it would.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(num) / den));
}

// Keeps only the low bits without saturating: 70000 / 1 gives 4464.
int16_t SigProcDiv32By16Res16(int32_t num, int16_t den) {
  if (den == 0)
    return 0x7FFF;
  return SigProcLow16(static_cast<int32_t>(static_cast<int64_t>(num) / den));
}

namespace {

// A 32-bit value as hi = v >> 16 and low = (v - hi·65536) >> 1.
void Split(int32_t v, int16_t* hi, int16_t* low) {
  *hi = static_cast<int16_t>(v >> 16);
  *low = static_cast<int16_t>(SigProcWrapSub32(v, SigProcWrapShl32(*hi, 16)) >> 1);
}

}  // namespace

int32_t SigProcDiv32HiLow(int32_t num, int16_t den_hi, int16_t den_low) {
  // A first reciprocal in Q14: den_hi 0x4000, which is 0.5, gives 32767, just under 2.
  const int16_t approx = SigProcLow16(SigProcDiv32By16(0x1FFFFFFF, den_hi));
  int32_t t = SigProcWrapAdd32(den_hi * approx, (den_low * approx) >> 15);
  // One Newton step, approx · (2 - den · approx), with 0x7FFFFFFF as 2 in Q30; r is then the
  // reciprocal in Q29.
  t = SigProcWrapSub32(0x7FFFFFFF, SigProcWrapShl32(t, 1));
  int16_t t_hi, t_low;
  Split(t, &t_hi, &t_low);
  const int32_t r = SigProcWrapShl32(SigProcWrapAdd32(t_hi * approx, (t_low * approx) >> 15), 1);
  int16_t r_hi, r_low;
  Split(r, &r_hi, &r_low);
  int16_t n_hi, n_low;
  Split(num, &n_hi, &n_low);
  // Multiplies num by the reciprocal in halves, leaving out the tiny low-by-low product. The sum
  // is in Q28, so the final shift by 3 gives Q31.
  int32_t q = SigProcWrapAdd32(n_hi * r_hi, (n_hi * r_low) >> 15);
  q = SigProcWrapAdd32(q, (n_low * r_hi) >> 15);
  return SigProcWrapShl32(q, 3);
}

}  // namespace webrtc
