#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOENGINE_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOENGINE_H_

#include <memory>
#include <vector>

#include "webrtc/media/base/mediachannel.h"
#include "webrtc/media/base/mediaengine.h"
#include "webrtc/media/engine/simulcast_encoder_factory_wrapper.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/media/engine/webrtcvideoencoderfactory.h"

namespace webrtc {
class Call;
}

namespace cricket {

// The video half of the media engine: the codecs and header extensions
// the system offers for video, and the external codec factories the
// channels use. The factories are set once, before any channel exists,
// and outlive every channel; the engine takes no lock.
class WebRtcVideoEngine {
 public:
  WebRtcVideoEngine();
  virtual ~WebRtcVideoEngine();
  WebRtcVideoEngine(const WebRtcVideoEngine&) = delete;
  WebRtcVideoEngine& operator=(const WebRtcVideoEngine&) = delete;

  // Borrowed; null clears. A factory offering VP8 is seen through a
  // SimulcastEncoderFactoryWrapper the engine owns.
  virtual void SetExternalEncoderFactory(WebRtcVideoEncoderFactory* factory);
  void SetExternalDecoderFactory(WebRtcVideoDecoderFactory* factory) { decoder_factory_ = factory; }

  void Init();
  // A channel over `call` (borrowed, outlives it).
  std::unique_ptr<VideoMediaChannel> CreateChannel(webrtc::Call* call, const MediaConfig& config,
                                                   const VideoOptions& options);
  // The internal codecs, then the external encoder factory's, with payload
  // types, feedback and rtx companions; built anew on each call.
  std::vector<VideoCodec> codecs() const;
  // The video header extensions, in the order they are offered.
  RtpCapabilities GetCapabilities() const;

  bool initialized() const { return initialized_; }
  WebRtcVideoEncoderFactory* external_encoder_factory() const { return encoder_factory_; }
  WebRtcVideoDecoderFactory* external_decoder_factory() const { return decoder_factory_; }

 private:
  bool initialized_ = false;
  WebRtcVideoDecoderFactory* decoder_factory_ = nullptr;
  // The factory as set, or the wrapper around it.
  WebRtcVideoEncoderFactory* encoder_factory_ = nullptr;
  // The factory last set, to recognise it when it is set again.
  WebRtcVideoEncoderFactory* set_encoder_factory_ = nullptr;
  std::unique_ptr<SimulcastEncoderFactoryWrapper> simulcast_factory_;
};

// The codec list the engine offers with `external_factory` (may be null).
std::vector<VideoCodec> GetSupportedVideoCodecs(WebRtcVideoEncoderFactory* external_factory);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCVIDEOENGINE_H_
