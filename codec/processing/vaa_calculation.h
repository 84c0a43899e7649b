#ifndef CODEC_PROCESSING_VAA_CALCULATION_H_
#define CODEC_PROCESSING_VAA_CALCULATION_H_

// Method 6: the block statistics of a luma picture against its reference
// into the caller's VaaCalcInfo: 8x8 SADs and the frame SAD always, and as
// switched on, macroblock sums, square sums and SSDs, 8x8 difference sums
// and largest differences, and intra costs. The intra costs read one row
// above and one column left of the picture (the encoder's margins).

#include <stdint.h>

#include "codec/processing/block_kernels.h"
#include "codec/processing/strategy.h"
#include "codec/processing/vaa.h"
#include "codec/processing/vp_params.h"

namespace WelsVP {

class CVAACalculation : public IStrategy {
 public:
  explicit CVAACalculation(uint32_t cpu_features);

  // kVpInvalidParam without both Y planes of one stride, or before a Set.
  int32_t Process(int32_t method, VpPicture* src, VpPicture* ref) override;
  // Keeps a VaaSetup's switches and record; kVpInvalidParam for a null
  // record or VaaCalcInfo.
  int32_t Set(int32_t method, void* param) override;

 private:
  void IntraCost16x16(const uint8_t* cur, int32_t stride, int32_t mb_width, int32_t mb_height);
  void IntraCost8x8(const uint8_t* cur, int32_t stride, int32_t mb_width, int32_t mb_height);

  wels::SVaaKernels vaa_;
  SBlockKernels blocks_;
  VaaSetup setup_ = {};
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_VAA_CALCULATION_H_
