#ifndef WEBRTC_MEDIA_ENGINE_INTERNALDECODERFACTORY_H_
#define WEBRTC_MEDIA_ENGINE_INTERNALDECODERFACTORY_H_

#include "webrtc/media/engine/webrtcvideodecoderfactory.h"

namespace cricket {

// The system's own decoders: H.264 while the codec is available, and a
// NullVideoDecoder (with an error line) for every other type, so that a
// decoder always comes back.
class InternalDecoderFactory : public WebRtcVideoDecoderFactory {
 public:
  InternalDecoderFactory();
  // `h264_supported` in place of asking the codec, for callers that know.
  explicit InternalDecoderFactory(bool h264_supported) : h264_supported_(h264_supported) {}

  // Never null.
  webrtc::VideoDecoder* CreateVideoDecoder(webrtc::VideoCodecType type) override;
  void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) override;

 private:
  const bool h264_supported_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_INTERNALDECODERFACTORY_H_
