#include "webrtc/media/engine/webrtcmediaengine.h"

#include "webrtc/rtc_base/logging.h"

namespace cricket {

std::unique_ptr<MediaEngineInterface> CreateWebRtcMediaEngine(
    webrtc::AudioDeviceModule* /* adm */,
    const rtc::scoped_refptr<webrtc::AudioEncoderFactory>& /* audio_encoder_factory */,
    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& /* audio_decoder_factory */,
    WebRtcVideoEncoderFactory* /* video_encoder_factory */,
    WebRtcVideoDecoderFactory* /* video_decoder_factory */,
    rtc::scoped_refptr<webrtc::AudioMixer> /* audio_mixer */,
    rtc::scoped_refptr<webrtc::AudioProcessing> /* audio_processing */) {
  RTC_LOG(LS_WARNING) << "CreateWebRtcMediaEngine: the media engine is not available yet; "
                         "channels will be refused.";
  return nullptr;
}

}  // namespace cricket
