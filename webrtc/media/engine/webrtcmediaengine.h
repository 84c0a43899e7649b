#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCMEDIAENGINE_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCMEDIAENGINE_H_

#include <memory>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/audio_encoder_factory.h"
#include "webrtc/media/base/mediaengine.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

// The parts a media engine is built from. The voice and video engines are
// not available yet: these are the names the peer connection factory hands
// on, and nothing makes them but tests (the audio processing module is
// made by AudioProcessing::Create, the mixer is the audio mixer module's).

namespace webrtc {

class AudioDeviceModule : public rtc::RefCountInterface {
 protected:
  ~AudioDeviceModule() override = default;
};

}  // namespace webrtc

namespace cricket {

class WebRtcVideoEncoderFactory {
 public:
  virtual ~WebRtcVideoEncoderFactory() = default;
};

class WebRtcVideoDecoderFactory {
 public:
  virtual ~WebRtcVideoDecoderFactory() = default;
};

// The voice engine over the device module, the audio factories, the mixer
// and the processing module, and the video engine with the external codec
// factories (borrowed: the caller keeps them). Null, with a log line, while
// the media engine is not available.
std::unique_ptr<MediaEngineInterface> CreateWebRtcMediaEngine(
    webrtc::AudioDeviceModule* adm,
    const rtc::scoped_refptr<webrtc::AudioEncoderFactory>& audio_encoder_factory,
    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& audio_decoder_factory,
    WebRtcVideoEncoderFactory* video_encoder_factory,
    WebRtcVideoDecoderFactory* video_decoder_factory,
    rtc::scoped_refptr<webrtc::AudioMixer> audio_mixer,
    rtc::scoped_refptr<webrtc::AudioProcessing> audio_processing);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCMEDIAENGINE_H_
