#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_FFT_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_FFT_H_

#include <stdint.h>

namespace webrtc {

// The fixed-point FFT of up to 1024 points over int16 data.

constexpr int kSigProcMaxFftOrder = 10;

// 32767·sin(2πk/1024) truncated toward zero.
extern const int16_t kSigProcSinTable1024[1024];

// A real transform of 2^order points.
struct SigProcRealFft {
  int order;
};

// A handle for order 0..10; none for any other order.
SigProcRealFft* SigProcRealFftCreate(int order);
// Releases a handle; none is accepted.
void SigProcRealFftFree(SigProcRealFft* self);
// out[0..n+1] = the (re, im) pairs of bins 0..n/2 of the DFT divided by n;
// returns 0.
int SigProcRealForwardFft(const SigProcRealFft* self, const int16_t* in, int16_t* out);
// out[0..n-1] = the inverse transform of the n+2 spectrum values divided by
// 2^scale; returns the scale.
int SigProcRealInverseFft(const SigProcRealFft* self, const int16_t* in, int16_t* out);

// In place over 2^stages interleaved (re, im) pairs in bit-reversed order:
// the DFT divided by n; 0, or -1 without change above 1024 points.
int SigProcComplexFft(int16_t* data, int stages);
// The inverse transform scaled per stage by the data; returns the total
// shift, or -1 without change above 10 stages.
int SigProcComplexIfft(int16_t* data, int stages);
// Swaps every pair m with pair bitrev(m) when bitrev(m) > m.
void SigProcComplexBitReverse(int16_t* data, int stages);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_FFT_H_
