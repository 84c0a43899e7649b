#ifndef UA_PROVIDER_MODULES_PEER_CONNECTION_FACTORY_H_
#define UA_PROVIDER_MODULES_PEER_CONNECTION_FACTORY_H_

#include <memory>

#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/media/engine/webrtcvideoencoderfactory.h"
#include "webrtc/media/engine/webrtcvoiceengine.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace rtc {
class Thread;
}  // namespace rtc

// The process-wide peer connection factory as the provider holds it: the
// three threads of the media stack and the factory of peer connections,
// streams and tracks (null only where a test makes the factory without one:
// PC clients then fail to initialise with a log line).
class ProviderPeerConnectionFactory : public rtc::RefCountInterface {
 public:
  ProviderPeerConnectionFactory(
      rtc::Thread* network_thread,
      rtc::Thread* worker_thread,
      rtc::Thread* signaling_thread,
      rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> media_factory,
      cricket::WebRtcVoiceEngine* voice_engine = nullptr)
      : network_thread_(network_thread),
        worker_thread_(worker_thread),
        signaling_thread_(signaling_thread),
        media_factory_(std::move(media_factory)),
        voice_engine_(voice_engine) {}

  rtc::Thread* network_thread() const { return network_thread_; }
  rtc::Thread* worker_thread() const { return worker_thread_; }
  rtc::Thread* signaling_thread() const { return signaling_thread_; }
  webrtc::PeerConnectionFactoryInterface* media_factory() const {
    return media_factory_.get();
  }
  // The media engine's voice engine (owned by the media factory, used on the
  // WorkerThread), or null without one. Its voe() is the voice engine core.
  cricket::WebRtcVoiceEngine* voice_engine() const { return voice_engine_; }

 protected:
  ~ProviderPeerConnectionFactory() override = default;

 private:
  rtc::Thread* const network_thread_;
  rtc::Thread* const worker_thread_;
  rtc::Thread* const signaling_thread_;
  const rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> media_factory_;
  cricket::WebRtcVoiceEngine* const voice_engine_;
};

// The factory over the three threads and the audio device module, or null
// when it cannot be built. Its audio encoders and decoders come from
// `encoder_factory` and `decoder_factory` (the built-in ones when null).
rtc::scoped_refptr<ProviderPeerConnectionFactory>
CreateProviderPeerConnectionFactory(rtc::Thread* network_thread,
                                    rtc::Thread* worker_thread,
                                    rtc::Thread* signaling_thread,
                                    webrtc::AudioDeviceModuleImpl* audio_device_module,
                                    rtc::scoped_refptr<webrtc::AudioEncoderFactory> encoder_factory = nullptr,
                                    rtc::scoped_refptr<webrtc::AudioDecoderFactory> decoder_factory = nullptr,
                                    std::unique_ptr<cricket::WebRtcVideoEncoderFactory> video_encoder_factory = nullptr,
                                    std::unique_ptr<cricket::WebRtcVideoDecoderFactory> video_decoder_factory = nullptr);

#endif  // UA_PROVIDER_MODULES_PEER_CONNECTION_FACTORY_H_
