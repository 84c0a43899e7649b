#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCVIDEODECODERFACTORY_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCVIDEODECODERFACTORY_H_

#include <string>

#include "webrtc/api/video_codec_type.h"

namespace webrtc {
class VideoDecoder;
}

namespace cricket {

// What a receive stream tells the factory about the decoder it asks for.
struct VideoDecoderParams {
  std::string receive_stream_id;
};

// Makes decoders by codec type. A decoder it made goes back to it through
// DestroyVideoDecoder.
class WebRtcVideoDecoderFactory {
 public:
  virtual ~WebRtcVideoDecoderFactory() = default;
  // A new decoder for `type`, or null when the factory has none.
  virtual webrtc::VideoDecoder* CreateVideoDecoder(webrtc::VideoCodecType type) = 0;
  virtual webrtc::VideoDecoder* CreateVideoDecoderWithParams(webrtc::VideoCodecType type,
                                                             const VideoDecoderParams& /*params*/) {
    return CreateVideoDecoder(type);
  }
  // Frees a decoder this factory made; null does nothing.
  virtual void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) = 0;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCVIDEODECODERFACTORY_H_
