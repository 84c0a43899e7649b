#ifndef WEBRTC_MEDIA_ENGINE_SCRIPTED_INTERNAL_CODECS_FOR_TEST_H_
#define WEBRTC_MEDIA_ENGINE_SCRIPTED_INTERNAL_CODECS_FOR_TEST_H_

#include <vector>

#include "webrtc/media/engine/internalencoderfactory.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/media/engine/webrtcvideoencoderfactory.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"

namespace cricket {

// Stand-ins for the system's own codecs in the fallback wrappers: the
// internal codec list, counting fake codecs named "InternalEncoder" and
// "InternalDecoder" for H.264 and nothing for other codecs. The test keeps
// a pointer to the factory it hands over and reads the codec it made.
class ScriptedInternalEncoderFactory : public WebRtcVideoEncoderFactory {
 public:
  class Encoder : public webrtc::FakeVideoEncoder {
   public:
    using FakeVideoEncoder::FakeVideoEncoder;
    const char* ImplementationName() const override { return "InternalEncoder"; }
  };

  webrtc::VideoEncoder* CreateVideoEncoder(const VideoCodec& codec) override {
    if (webrtc::VideoCodecTypeFromName(codec.name) != webrtc::kVideoCodecH264) return nullptr;
    made = new Encoder(&counts);
    made->init_result = init_result;
    return made;
  }
  const std::vector<VideoCodec>& supported_codecs() const override {
    return codecs_.supported_codecs();
  }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override { delete encoder; }

  int32_t init_result = 0;
  webrtc::FakeCodecCounts counts;
  // The last encoder made; valid while counts.deletions < the number made.
  Encoder* made = nullptr;

 private:
  const InternalEncoderFactory codecs_{true};
};

class ScriptedInternalDecoderFactory : public WebRtcVideoDecoderFactory {
 public:
  class Decoder : public webrtc::FakeVideoDecoder {
   public:
    using FakeVideoDecoder::FakeVideoDecoder;
    const char* ImplementationName() const override { return "InternalDecoder"; }
  };

  webrtc::VideoDecoder* CreateVideoDecoder(webrtc::VideoCodecType type) override {
    if (type != webrtc::kVideoCodecH264) return nullptr;
    made = new Decoder(&counts);
    made->init_result = init_result;
    return made;
  }
  void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) override { delete decoder; }

  int32_t init_result = 0;
  webrtc::FakeCodecCounts counts;
  Decoder* made = nullptr;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_SCRIPTED_INTERNAL_CODECS_FOR_TEST_H_
