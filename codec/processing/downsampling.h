#ifndef CODEC_PROCESSING_DOWNSAMPLING_H_
#define CODEC_PROCESSING_DOWNSAMPLING_H_

// Method 5: scales a 4:2:0 picture down to the destination record's size
// by an exact 2:1, 4:1 or 3:1 average where the sizes allow one, else
// bilinearly; pictures whose half fits 1920 x 1088 reach large ratios by
// repeated halving through two buffers first.
//
// A halving writes up to 15 samples past half the source width in each
// destination row (its width is rounded up to 32 or 16 source samples):
// destination planes must have that room in their stride.

#include <stdint.h>

#include "codec/processing/downsample.h"
#include "codec/processing/strategy.h"

namespace WelsVP {

class CDownsampling : public IStrategy {
 public:
  // A failed buffer allocation is not an error: every picture then takes
  // the direct path.
  explicit CDownsampling(uint32_t cpu_features);
  ~CDownsampling() override;

  // 0, or kVpInvalidParam for a record without all three planes.
  int32_t Process(int32_t method, VpPicture* src, VpPicture* dst) override;

  bool buffers_available() const { return buffers_available_; }

 private:
  struct Planes {
    uint8_t* plane[3];
    int32_t stride[3];
  };
  static Planes PlanesOf(const VpPicture& p);

  void ScaleDirect(const Planes& dst, int32_t dw, int32_t dh, const Planes& src, int32_t sw, int32_t sh);
  void ScaleBuffered(const Planes& dst, int32_t dw, int32_t dh, const Planes& src, int32_t sw, int32_t sh);
  // One 2:1 step of all three planes, w x h the source's luma size.
  void HalvePlanes(const Planes& dst, const Planes& src, int32_t w, int32_t h);
  void Halve(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride, int32_t w, int32_t h);
  void ScaleGeneral(const Planes& dst, int32_t dw, int32_t dh, const Planes& src, int32_t sw, int32_t sh);
  void FreeBuffers();

  wels::SDownsampleKernels kernels_;
  uint8_t* buffers_[2][3] = {};
  bool buffers_available_ = true;
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_DOWNSAMPLING_H_
