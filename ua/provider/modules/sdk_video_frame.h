#ifndef UA_PROVIDER_MODULES_SDK_VIDEO_FRAME_H_
#define UA_PROVIDER_MODULES_SDK_VIDEO_FRAME_H_

#include <stdint.h>

// The frame record exchanged with the SDK's video sinks and frame observers.
struct SdkVideoFrame {
  enum Type : int32_t { kI420 = 1, kPassThrough = 16, kPassThroughWithTuple = 17 };

  const uint8_t* data = nullptr;  // pass-through payload or Y plane; null for decoded buffers
  uint64_t data_length = 0;
  int32_t source_strides[3] = {0, 0, 0};
  int32_t reserved = 0;
  int32_t type = kI420;
  const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int32_t strides[3] = {0, 0, 0};
  int32_t width = 0;
  int32_t height = 0;  // negative: a bottom-up captured picture
  int64_t timestamp_ms = 0;
  int32_t rotation = 0;  // 0, 90, 180, 270
};

#endif  // UA_PROVIDER_MODULES_SDK_VIDEO_FRAME_H_
