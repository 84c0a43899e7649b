#ifndef CODEC_PROCESSING_SCROLL_DETECTION_H_
#define CODEC_PROCESSING_SCROLL_DETECTION_H_

// Method 12: finds a purely vertical scroll of a screen picture against its
// reference by matching whole luma row segments, within the caller's mask
// or over nine default regions.

#include <stdint.h>

#include "codec/processing/strategy.h"
#include "codec/processing/vp_params.h"

namespace WelsVP {

class CScrollDetection : public IStrategy {
 public:
  explicit CScrollDetection(uint32_t cpu_features);

  // kVpInvalidParam without both Y planes, for pictures of different sizes
  // or strides; else the report's outputs are set.
  int32_t Process(int32_t method, VpPicture* src, VpPicture* ref) override;
  // Copy the whole ScrollReport in or out.
  int32_t Set(int32_t method, void* param) override;
  int32_t Get(int32_t method, void* param) override;

 private:
  struct Region {
    int32_t left, top, width, height;
  };
  void SearchMask(const VpPicture& cur, const VpPicture& ref);
  void SearchDefault(const VpPicture& cur, const VpPicture& ref);
  void SearchRegion(const VpPicture& cur, const VpPicture& ref, const Region& region);

  ScrollReport report_ = {};
};

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_SCROLL_DETECTION_H_
