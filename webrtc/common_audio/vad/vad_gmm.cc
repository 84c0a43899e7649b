#include "webrtc/common_audio/sig_proc_division.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/common_audio/vad/vad_internal.h"

namespace webrtc {

namespace {

constexpr int32_t kCompVar = 22005;     // beyond this exp(-z) is taken as 0
constexpr int16_t kLog2Exp = 5909;      // log2(e) in Q12

}  // namespace

int32_t VadGaussianProbability(int16_t x, int16_t mean, int16_t std, int16_t* delta) {
  // 1/std in Q10, rounded, and 1/std² in Q14.
  const int16_t inv_std = SigProcLow16(SigProcDiv32By16(131072 + (std >> 1), std));
  const int16_t t = static_cast<int16_t>(inv_std >> 2);
  const int16_t inv_std2 = SigProcLow16((t * t) >> 2);
  const int16_t d = SigProcLow16(x * 8 - mean);  // Q7
  *delta = SigProcLow16((inv_std2 * d) >> 10);   // Q11
  const int32_t z = (*delta * d) >> 9;           // (x - mean)²/(2·std²) in Q10
  int32_t probability = 0;
  if (z < kCompVar) {
    const int16_t g = SigProcLow16((kLog2Exp * z) >> 12);
    probability = (1024 + ((-g) & 1023)) >> ((g + 1023) >> 10);  // 2^(-g/1024) in Q10
  }
  return SigProcWrapMul32(inv_std, probability);
}

}  // namespace webrtc
