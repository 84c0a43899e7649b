#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_FILTERS_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_FILTERS_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Highest order the Levinson-Durbin recursion works on.
constexpr size_t kSigProcMaxLpcOrder = 20;

// r[lag] for lag 0..order, each product shifted right by an automatic scale
// before it is summed; writes the scale and returns order + 1 (order <= in_length).
size_t SigProcAutoCorrelation(const int16_t* in, size_t in_length, size_t order, int32_t* r,
                              int* scale);

// Q12 predictor a[0..order] (a[0] = 4096) and Q15 reflection coefficients
// k[0..order-1] from r[0..order]. Returns 1 when stable; 0 when a reflection
// coefficient exceeds ±32750 (k written up to there, a untouched). An order
// above kSigProcMaxLpcOrder is a checked failure.
int16_t SigProcLevinsonDurbin(const int32_t* r, int16_t* a, int16_t* k, size_t order);

// All-pole filter with Q12 coefficients and a high/low double-precision
// state (state_length = a_length - 1, oldest first); returns x_length.
size_t SigProcFilterAr(const int16_t* a, size_t a_length, const int16_t* x, size_t x_length,
                       int16_t* state, size_t state_length, int16_t* state_low,
                       size_t state_low_length, int16_t* out, int16_t* out_low,
                       size_t out_low_length);

// FIR filter with Q12 coefficients; reads in[-1], in[-2], .. from the caller.
void SigProcFilterMaQ12(const int16_t* in, int16_t* out, const int16_t* b, size_t b_length,
                        size_t length);

// All-pole filter with Q12 coefficients; reads out[-1], out[-2], .. from the
// caller. Saturates to -32768..32767.
void SigProcFilterArQ12(const int16_t* in, int16_t* out, const int16_t* a, size_t a_length,
                        size_t length);

// The Q14 rising half of a Hann window over size samples, 1..1024.
void SigProcHanningWindow(int16_t* v, size_t size);

// The 256-entry Q14 Hann table: round(16384·sin²(π·(i+1)/512)).
extern const int16_t kSigProcHanningTable[256];

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_FILTERS_H_
