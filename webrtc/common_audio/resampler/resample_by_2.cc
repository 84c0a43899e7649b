/*
 * Halves or doubles the rate of 16-bit audio with two parallel three-section all-pass chains.
 * Samples are scaled by 1024 for headroom below the point, filtered, then rounded and saturated
 * back to 16 bits.
 */
#include "webrtc/common_audio/resampler/resample_by_2.h"

#include "webrtc/common_audio/sig_proc_inline.h"

namespace webrtc {

namespace {

// All-pass coefficients, unsigned Q16.
const uint32_t kUpperChain[3] = {3284, 24441, 49528};
const uint32_t kLowerChain[3] = {12199, 37471, 60255};

// Three cascaded all-pass sections on s[0..3]; returns the new s[3].
int32_t AllPassChain(int32_t x, int32_t* s, const uint32_t* c) {
  // Each state word is overwritten only after its old value has been read for the last time, so
  // the statement order matters.
  const int32_t t1 = SigProcScaleDiff32(c[0], SigProcWrapSub32(x, s[1]), s[0]);
  s[0] = x;
  const int32_t t2 = SigProcScaleDiff32(c[1], SigProcWrapSub32(t1, s[2]), s[1]);
  s[1] = t1;
  s[3] = SigProcScaleDiff32(c[2], SigProcWrapSub32(t2, s[3]), s[2]);
  s[2] = t2;
  return s[3];
}

}  // namespace

void SigProcDownsampleBy2(const int16_t* in, size_t length, int16_t* out, int32_t* state) {
  for (size_t i = 0; i < length / 2; ++i) {
    const int32_t lower = AllPassChain(in[2 * i] * 1024, &state[0], kLowerChain);
    const int32_t upper = AllPassChain(in[2 * i + 1] * 1024, &state[4], kUpperChain);
    // The shift of 11 undoes the scaling and averages the branches: two branches at 1024000 give
    // 1000.
    out[i] = SigProcSat16(SigProcWrapAdd32(SigProcWrapAdd32(lower, upper), 1024) >> 11);
  }
}

void SigProcUpsampleBy2(const int16_t* in, size_t length, int16_t* out, int32_t* state) {
  for (size_t i = 0; i < length; ++i) {
    const int32_t x = in[i] * 1024;
    // The upper chain uses state[0..3] here but state[4..7] when downsampling, so the two
    // directions cannot share a state.
    const int32_t upper = AllPassChain(x, &state[0], kUpperChain);
    out[2 * i] = SigProcSat16(SigProcWrapAdd32(upper, 512) >> 10);
    const int32_t lower = AllPassChain(x, &state[4], kLowerChain);
    out[2 * i + 1] = SigProcSat16(SigProcWrapAdd32(lower, 512) >> 10);
  }
}

}  // namespace webrtc
