/*
 * Builds the media engine, hands it to a new WebRTC peer connection factory and wraps the result
 * for the provider. Pointers into the engine and the video codec factories are taken before
 * ownership moves, so the order of the steps matters. On failure the caller gets null and nothing
 * of what was built is kept.
 */
#include "ua/provider/modules/peer_connection_factory.h"

#include <utility>

#include "webrtc/call/process_call_services.h"
#include "webrtc/logging/rtc_event_log/rtc_event_log.h"
#include "webrtc/media/engine/webrtcmediaengine.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

rtc::scoped_refptr<ProviderPeerConnectionFactory>
CreateProviderPeerConnectionFactory(rtc::Thread* network_thread,
                                    rtc::Thread* worker_thread,
                                    rtc::Thread* signaling_thread,
                                    webrtc::AudioDeviceModuleImpl* audio_device_module,
                                    rtc::scoped_refptr<webrtc::AudioEncoderFactory> encoder_factory,
                                    rtc::scoped_refptr<webrtc::AudioDecoderFactory> decoder_factory,
                                    std::unique_ptr<cricket::WebRtcVideoEncoderFactory> video_encoder_factory,
                                    std::unique_ptr<cricket::WebRtcVideoDecoderFactory> video_decoder_factory) {
  // The media engine over the device module the provider's device control
  // made and the application's video codec factories (null: the system's
  // own codecs), which the factory below keeps. The voice engine stays
  // reachable through the provider's factory.
  if (!encoder_factory) encoder_factory = webrtc::CreateAudioEncoderFactory();
  // Both defaults are filled in before the engine is made, because the engine and the peer
  // connection factory are given the same two objects.
  if (!decoder_factory) decoder_factory = webrtc::CreateAudioDecoderFactory();
  // The engine borrows the video factories through get(); their ownership moves only in the call
  // below. Moving them earlier would leave null pointers here, and the engine would be built
  // without the application's codecs.
  std::unique_ptr<cricket::WebRtcMediaEngine> media_engine = cricket::CreateWebRtcMediaEngine(
      audio_device_module, encoder_factory, decoder_factory, video_encoder_factory.get(),
      video_decoder_factory.get(), nullptr, webrtc::AudioProcessing::Create());
  // Taken while media_engine still owns the engine. Moving the unique_ptr later does not move the
  // object, so the pointer stays valid for as long as the media factory keeps the engine.
  cricket::WebRtcVoiceEngine* voice_engine = &media_engine->voice();
  voice_engine->SetAudioDynamicControl(webrtc::ProcessAudioDynamicControl());
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> media_factory =
      webrtc::CreateModularPeerConnectionFactory(
          network_thread, worker_thread, signaling_thread, audio_device_module,
          std::move(encoder_factory), std::move(decoder_factory), std::move(video_encoder_factory),
          std::move(video_decoder_factory), nullptr,
          std::move(media_engine), webrtc::CreateCallFactory(webrtc::ProcessCallFactoryServices()),
          webrtc::CreateRtcEventLogFactory());
  // Without a media factory nothing keeps the engine alive, so voice_engine must not be handed
  // out; returning here ensures that.
  if (!media_factory) {
    RTC_LOG(LS_ERROR) << "peer connection factory: the media factory does not initialise";
    return nullptr;
  }
  return new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
      network_thread, worker_thread, signaling_thread, std::move(media_factory), voice_engine);
}
