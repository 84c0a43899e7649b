#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOENCODERFACTORY_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOENCODERFACTORY_H_

#include <vector>

#include "webrtc/api/video_codec_type.h"
#include "webrtc/media/base/codec.h"

namespace webrtc {
class VideoEncoder;
}

namespace cricket {

// Makes the encoders of the codecs it lists. An encoder it made goes back
// to it through DestroyVideoEncoder.
class WebRtcVideoEncoderFactory {
 public:
  virtual ~WebRtcVideoEncoderFactory() = default;
  // A new encoder for `codec`, or null when the factory has none.
  virtual webrtc::VideoEncoder* CreateVideoEncoder(const VideoCodec& codec) = 0;
  // In order of preference.
  virtual const std::vector<VideoCodec>& supported_codecs() const = 0;
  // Whether encoders of `type` take their frames from a source of their own.
  virtual bool EncoderTypeHasInternalSource(webrtc::VideoCodecType /*type*/) const {
    return false;
  }
  // Frees an encoder this factory made; null does nothing.
  virtual void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) = 0;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOENCODERFACTORY_H_
