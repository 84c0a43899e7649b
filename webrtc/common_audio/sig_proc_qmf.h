#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_QMF_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_QMF_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Longest band the QMF pair splits into or merges from (a 640-sample frame).
constexpr size_t kSigProcMaxQmfBandLength = 320;

// Splits in_length (even, at most 640) samples into in_length/2 low-band and
// high-band samples. Each state holds 6 int32 values, zeroed by the caller.
void SigProcAnalysisQmf(const int16_t* in, size_t in_length, int16_t* low, int16_t* high,
                        int32_t* state_a, int32_t* state_b);

// Merges band_length (at most 320) samples of each band into 2·band_length.
void SigProcSynthesisQmf(const int16_t* low, const int16_t* high, size_t band_length,
                         int16_t* out, int32_t* state_a, int32_t* state_b);

// The three-section all-pass cascade (unsigned Q16 coefficients[3], state[6])
// of both; data is overwritten.
void SigProcAllPassQmf(int32_t* data, size_t length, int32_t* out, const uint16_t* coefficients,
                       int32_t* state);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_QMF_H_
