#ifndef CODEC_PROCESSING_DENOISER_H_
#define CODEC_PROCESSING_DENOISER_H_

// Method 2: smooths noise in place, an edge-preserving range-weighted 3x3
// filter on luma and a fixed 5x5 weighted average on chroma. Groups of eight
// samples go through the kernels, each from the plane as it stands when the
// group is reached; the luma samples after the last group take a plain 3x3
// smoothing, the chroma ones stay.

#include <stdint.h>

#include "codec/processing/denoise.h"
#include "codec/processing/strategy.h"

namespace WelsVP {

class CDenoiser : public IStrategy {
 public:
  explicit CDenoiser(uint32_t cpu_features);

  int32_t Process(int32_t, VpPicture* src, VpPicture*) override;

 private:
  void DenoiseLuma(uint8_t* plane, int32_t width, int32_t height, int32_t stride);
  void DenoiseChroma(uint8_t* plane, int32_t width, int32_t height, int32_t stride);

  int16_t border_ = 1;
  int16_t plane_mask_ = 7;
  wels::SDenoiseKernels kernels_;
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_DENOISER_H_
