#ifndef WEBRTC_MEDIA_ENGINE_INTERNALENCODERFACTORY_H_
#define WEBRTC_MEDIA_ENGINE_INTERNALENCODERFACTORY_H_

#include <vector>

#include "webrtc/media/engine/webrtcvideoencoderfactory.h"

namespace cricket {

// The system's own video codecs: H.264 in one profile when the codec is
// available, and the redundancy and FEC formats (with flexfec-03 only
// under "WebRTC-FlexFEC-03-Advertised"). Only H.264 has an encoder. The
// list is fixed when the factory is made; payload types are left 0.
class InternalEncoderFactory : public WebRtcVideoEncoderFactory {
 public:
  InternalEncoderFactory();
  // `h264_supported` in place of asking the codec, for callers that know.
  explicit InternalEncoderFactory(bool h264_supported);

  // A new H.264 encoder for "H264" (any case); null for any other name.
  webrtc::VideoEncoder* CreateVideoEncoder(const VideoCodec& codec) override;
  const std::vector<VideoCodec>& supported_codecs() const override { return supported_codecs_; }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override;

 private:
  std::vector<VideoCodec> supported_codecs_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_INTERNALENCODERFACTORY_H_
