#ifndef WEBRTC_COMMON_AUDIO_RESAMPLER_RESAMPLE_STAGES_H_
#define WEBRTC_COMMON_AUDIO_RESAMPLER_RESAMPLE_STAGES_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The stages the fixed-ratio converters are chained from. Domains: S int16
// samples; P int32 in Q0; H int32 values v·32768 + 16384 (Q15 plus a half, so
// that a later >> 15 rounds). Lengths are input lengths.

// Half-band all-pass stages (state of 8 or 16 int32).
void SigProcDownBy2ShortToInt(const int16_t* in, size_t length, int32_t* out, int32_t* state);
// in (H) is overwritten; output saturated.
void SigProcDownBy2IntToShort(int32_t* in, size_t length, int16_t* out, int32_t* state);
void SigProcUpBy2ShortToInt(const int16_t* in, size_t length, int32_t* out, int32_t* state);
void SigProcUpBy2IntToShort(const int32_t* in, size_t length, int16_t* out, int32_t* state);
void SigProcLowpassBy2ShortToInt(const int16_t* in, size_t length, int32_t* out, int32_t* state);
void SigProcLowpassBy2IntToInt(const int32_t* in, size_t length, int32_t* out, int32_t* state);

// Fractional stages over `blocks` blocks, P in and H out: 3 -> 2, 4 -> 3,
// 11 -> 8 and 16 -> 11 values per block.
void SigProcResample48To32(const int32_t* in, int32_t* out, size_t blocks);
void SigProcResample32To24(const int32_t* in, int32_t* out, size_t blocks);
void SigProcResample44To32(const int32_t* in, int32_t* out, size_t blocks);
void SigProcResample32To22IntToInt(const int32_t* in, int32_t* out, size_t blocks);
// The 16 -> 11 stage with saturated int16 outputs (out[0] = Sat16(in[3]) and
// the pairs of SigProcDotProdIntToShort).
void SigProcResample32To22IntToShort(const int32_t* in, int16_t* out, size_t blocks);

// The saturated 16 -> 11 output pair: out = Sat16((16384 + sum) >> 15) of the
// sums over j < 9 of coefficients[j]·in1[j] and coefficients[j]·in2[-j].
void SigProcDotProdIntToShort(const int32_t* in1, const int32_t* in2,
                              const int16_t* coefficients, int16_t* out1, int16_t* out2);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RESAMPLER_RESAMPLE_STAGES_H_
