#ifndef UA_VIDEO_PROCESS_EFFECT_CONFIG_H_
#define UA_VIDEO_PROCESS_EFFECT_CONFIG_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "ua/video_process/raw_video_frame.h"

class VideoTextureObserver;
class VideoExternalFilter;

// One effect configuration of a stream: a beauty filter, a watermark or an
// external filter. Controls and effects each keep their own copies.
struct EffectConfig {
  static constexpr int32_t kUnsetKind = -1;  // a record still being filled
  static constexpr int32_t kBeauty = 0;
  static constexpr int32_t kWatermark = 1;
  static constexpr int32_t kExternalFilter = 2;

  bool dirty = true;  // changed since last applied to the frame processors
  int32_t kind = kUnsetKind;
  VideoStreamKey key;
  bool enabled = false;

  // Watermark.
  bool flipped = false;  // the local preview is mirrored
  bool visible_in_preview = false;
  std::string url;  // a PNG file; empty when the image comes as bytes
  // The PNG bytes, owned: the caller's buffer lasts only for its call while
  // the record is applied again to sources bound later.
  std::vector<uint8_t> image_data;
  float alpha = 1.0f;
  bool normalized = false;  // rectangles are fractions of the frame
  float scale = 1.0f;       // frame size / target size, kept by the source
  float p_x = 0, p_y = 0, p_w = 0, p_h = 0;  // portrait rectangle
  float l_x = 0, l_y = 0, l_w = 0, l_h = 0;  // landscape rectangle

  // Beauty.
  bool texture_enabled = false;
  bool texture_update = false;  // the record changes the texture part
  float whitening = 0, smoothness = 0, smooth_ratio = 0;
  VideoTextureObserver* texture_observer = nullptr;  // not owned

  // External filter.
  VideoExternalFilter* filter = nullptr;  // not owned
};

#endif  // UA_VIDEO_PROCESS_EFFECT_CONFIG_H_
