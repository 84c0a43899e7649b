#ifndef UA_VIDEO_PROCESS_VIDEO_WATERMARK_H_
#define UA_VIDEO_PROCESS_VIDEO_WATERMARK_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "ua/video_process/effect_config.h"

// Writable I420 planes of a frame the effects change in place.
struct I420Planes {
  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int32_t strides[3] = {0, 0, 0};
  int32_t width = 0;
  int32_t height = 0;
};

// The watermark drawer of one effect: decodes the PNG image, places it by
// its configuration and blends it into I420 frames.
class VideoWaterMarkImp {
 public:
  virtual ~VideoWaterMarkImp() = default;
  // 0 when the image was decoded; another value on failure.
  virtual int DecodePNG(const std::string& path, float alpha) = 0;
  virtual int DecodePNG(const uint8_t* bytes, int length, float alpha) = 0;
  // Keeps a copy of the configuration for placement.
  virtual void SetConfig(const EffectConfig& config) = 0;
  // Draws the watermark (mirrored for the preview) into the frame; false
  // when it cannot.
  virtual bool ProcessFrame(bool preview, const I420Planes& frame) = 0;
};

// A new drawer: the PNG watermark.
std::unique_ptr<VideoWaterMarkImp> CreateVideoWaterMark();
// Tests: CreateVideoWaterMark calls `factory` until it is reset with null.
void SetVideoWaterMarkFactoryForTesting(std::function<std::unique_ptr<VideoWaterMarkImp>()> factory);

#endif  // UA_VIDEO_PROCESS_VIDEO_WATERMARK_H_
