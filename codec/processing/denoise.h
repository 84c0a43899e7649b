#ifndef CODEC_PROCESSING_DENOISE_H_
#define CODEC_PROCESSING_DENOISE_H_

// The pre-processing denoise kernels: a range-weighted 3x3 filter of 8 luma
// samples and a fixed 5x5 weighted average of 8 chroma samples, in place;
// all 8 results come from the plane as it is on entry.

#include <stdint.h>

namespace wels {

// (first of the 8 samples, row stride); luma reads rows -1..+1 at columns
// -1..8, chroma rows -2..+2 at columns -2..9
typedef void (*PDenoiseFunc)(uint8_t* sample, int32_t stride);

struct SDenoiseKernels {
  PDenoiseFunc pfDenoiseLuma8;
  PDenoiseFunc pfDenoiseChroma8;
};

// Portable forms, then the SSE2 forms under CPU_FEATURE_SSE2.
void WelsInitDenoiseFuncs(SDenoiseKernels* kernels, uint32_t cpu_features);

void WelsVpDenoiseLuma8_c(uint8_t* sample, int32_t stride);
void WelsVpDenoiseChroma8_c(uint8_t* sample, int32_t stride);
void WelsVpDenoiseLuma8_sse2(uint8_t* sample, int32_t stride);
void WelsVpDenoiseChroma8_sse2(uint8_t* sample, int32_t stride);

}  // namespace wels

#endif  // CODEC_PROCESSING_DENOISE_H_
