#ifndef UA_PROVIDER_MODULES_PROVIDER_VIDEO_SOURCE_H_
#define UA_PROVIDER_MODULES_PROVIDER_VIDEO_SOURCE_H_

#include <stdint.h>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/videosourceinterface.h"

// What a published video track asks of its source: the size, two words the
// source carries without reading them (the track's frame rate and bitrate
// on a new stream) and the scale mode.
struct ProviderSinkWants {
  int32_t width = 0;
  int32_t height = 0;
  int32_t max_framerate = 0;
  int32_t max_bitrate_bps = 0;
  int32_t scale_mode = 0;
};

// An application's local video source as the provider publishes it.
class ProviderVideoSource : public rtc::VideoSourceInterface<webrtc::VideoFrame> {
 public:
  // Screen content: published with the detailed content hint.
  virtual bool IsScreencast() const = 0;

 protected:
  ~ProviderVideoSource() override = default;
};

#endif  // UA_PROVIDER_MODULES_PROVIDER_VIDEO_SOURCE_H_
