#ifndef WEBRTC_MEDIA_ENGINE_SIMULCAST_ENCODER_FACTORY_WRAPPER_H_
#define WEBRTC_MEDIA_ENGINE_SIMULCAST_ENCODER_FACTORY_WRAPPER_H_

#include <vector>

#include "webrtc/media/engine/webrtcvideoencoderfactory.h"

namespace cricket {

// The engine's view of an external factory that offers VP8. Every codec,
// VP8 too, is made as one encoder by the external factory; the wrapper
// remembers which encoders those are so that each goes back to it.
class SimulcastEncoderFactoryWrapper : public WebRtcVideoEncoderFactory {
 public:
  // `factory` is borrowed and outlives the wrapper.
  explicit SimulcastEncoderFactoryWrapper(WebRtcVideoEncoderFactory* factory)
      : factory_(factory) {}
  // Encoders still listed are left alone.
  ~SimulcastEncoderFactoryWrapper() override = default;
  SimulcastEncoderFactoryWrapper(const SimulcastEncoderFactoryWrapper&) = delete;
  SimulcastEncoderFactoryWrapper& operator=(const SimulcastEncoderFactoryWrapper&) = delete;

  webrtc::VideoEncoder* CreateVideoEncoder(const VideoCodec& codec) override;
  const std::vector<VideoCodec>& supported_codecs() const override {
    return factory_->supported_codecs();
  }
  bool EncoderTypeHasInternalSource(webrtc::VideoCodecType type) const override {
    return factory_->EncoderTypeHasInternalSource(type);
  }
  // An encoder the external factory made goes back to it; any other is
  // deleted.
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override;

 private:
  WebRtcVideoEncoderFactory* const factory_;
  std::vector<webrtc::VideoEncoder*> created_encoders_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_SIMULCAST_ENCODER_FACTORY_WRAPPER_H_
