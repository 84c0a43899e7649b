#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_ENERGY_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_ENERGY_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The right shift per square that keeps a sum of `times` squares of the
// vector within 31 bits.
int16_t SigProcScalingSquare(const int16_t* vector, size_t length, size_t times);
// Wrapping sum of (x[i]·x[i]) >> s with s = SigProcScalingSquare(vector,
// length, length); writes s to *scale.
int32_t SigProcEnergy(const int16_t* vector, size_t length, int* scale);
// Sum of (a[i]·b[i]) >> scaling kept in 64 bits, clamped to the int32 range.
int32_t SigProcDotProductWithScale(const int16_t* a, const int16_t* b, size_t length,
                                   int scaling);

// Portable forms of the dispatched correlation and decimation (see
// sig_proc_init.h).
void SigProcCrossCorrelationC(int32_t* out, const int16_t* seq1, const int16_t* seq2,
                              size_t dim_seq, size_t dim_corr, int right_shifts, int step);
// Its SSE2 form, bit-exact with the portable one.
void SigProcCrossCorrelationSse2(int32_t* out, const int16_t* seq1, const int16_t* seq2,
                                 size_t dim_seq, size_t dim_corr, int right_shifts, int step);
int SigProcDownsampleFastC(const int16_t* in, size_t in_length, int16_t* out, size_t out_length,
                           const int16_t* coefficients, size_t coefficients_length, int factor,
                           size_t delay);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_ENERGY_H_
