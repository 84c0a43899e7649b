#ifndef CODEC_PROCESSING_ADAPTIVE_QUANTIZATION_H_
#define CODEC_PROCESSING_ADAPTIVE_QUANTIZATION_H_

// Method 8: per-macroblock quantisation weights from method 6's statistics:
// a texture weight from each macroblock's luma variance against the
// picture's geometric mean and, when the statistics carry intra costs, a
// QP offset that grows with how much cheaper inter prediction is.

#include <stdint.h>

#include "codec/processing/strategy.h"
#include "codec/processing/vp_params.h"

namespace WelsVP {

class CAdaptiveQuantization : public IStrategy {
 public:
  explicit CAdaptiveQuantization(uint32_t cpu_features);

  // Uses the source's width and height only; kVpInvalidParam before a Set.
  int32_t Process(int32_t method, VpPicture* src, VpPicture* ref) override;
  // Copies the whole AqSetup in.
  int32_t Set(int32_t method, void* param) override;
  // Writes the average weight only.
  int32_t Get(int32_t method, void* param) override;

 private:
  void TextureWeights(VaaCalcInfo* info, int32_t mbs);
  void QpOffsets(VaaCalcInfo* info, int32_t mb_width, int32_t mb_height);

  AqSetup setup_ = {};
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_ADAPTIVE_QUANTIZATION_H_
