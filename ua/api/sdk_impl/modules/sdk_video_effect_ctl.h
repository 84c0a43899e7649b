#ifndef UA_API_SDK_IMPL_MODULES_SDK_VIDEO_EFFECT_CTL_H_
#define UA_API_SDK_IMPL_MODULES_SDK_VIDEO_EFFECT_CTL_H_

#include <stdint.h>

#include <string>

// Placement of a watermark as the SDK takes it.
struct SdkWatermarkConfig {
  bool visible_in_preview = false;
  float portrait_x = 0, portrait_y = 0, portrait_w = 0, portrait_h = 0;
  float landscape_x = 0, landscape_y = 0, landscape_w = 0, landscape_h = 0;
  float alpha = 1.0f;
  bool normalized = false;
};

// The SDK's beauty and watermark operations as records of the video
// process container's controls (source type 1 is the screen stream, any
// other the camera stream). The caller holds the SDK core's API mutex.
namespace sdk_video_effect_ctl {

// 0; -1 when beauty is switched off while none is on; or the effect's answer.
int SetBeautyEffect(bool enabled, float whitening, float smoothness);
// A watermark from the PNG file at `url` or, with an empty `url`, from the
// `length` PNG bytes at `image` (copied: they are the caller's only during
// the call). 0, -1 for a rejected rectangle, or the image's load error.
int AddVideoWatermark(int source_type, const std::string& url, const uint8_t* image, int length,
                      const SdkWatermarkConfig& config);
// 0.
int ClearVideoWatermark(int source_type);

}  // namespace sdk_video_effect_ctl

#endif  // UA_API_SDK_IMPL_MODULES_SDK_VIDEO_EFFECT_CTL_H_
