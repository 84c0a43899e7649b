#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCMEDIAENGINE_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCMEDIAENGINE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/audio_encoder_factory.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/mediaengine.h"
#include "webrtc/media/engine/webrtcvideoengine.h"
#include "webrtc/media/engine/webrtcvoiceengine.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace cricket {

// The voice and video engines as one media engine; each operation goes to
// the engine of its media.
class WebRtcMediaEngine : public MediaEngineInterface {
 public:
  WebRtcMediaEngine(const rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>& adm,
                    const rtc::scoped_refptr<webrtc::AudioEncoderFactory>& audio_encoder_factory,
                    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& audio_decoder_factory,
                    const rtc::scoped_refptr<webrtc::AudioMixer>& audio_mixer,
                    const rtc::scoped_refptr<webrtc::AudioProcessing>& audio_processing);
  ~WebRtcMediaEngine() override = default;

  bool Init() override;
  webrtc::AudioState* GetAudioState() override { return voice_.GetAudioState().get(); }
  std::unique_ptr<VoiceMediaChannel> CreateChannel(webrtc::Call* call, const MediaConfig& config,
                                                   const AudioOptions& options) override;
  std::unique_ptr<VideoMediaChannel> CreateVideoChannel(webrtc::Call* call,
                                                        const MediaConfig& config,
                                                        const VideoOptions& options) override;
  std::vector<AudioCodec> audio_send_codecs() override { return voice_.send_codecs(); }
  std::vector<AudioCodec> audio_recv_codecs() override { return voice_.recv_codecs(); }
  RtpCapabilities GetAudioCapabilities() override { return voice_.GetCapabilities(); }
  std::vector<VideoCodec> video_codecs() override { return video_.codecs(); }
  RtpCapabilities GetVideoCapabilities() override { return video_.GetCapabilities(); }
  bool StartAecDump(rtc::PlatformFile file, int64_t max_size_bytes) override {
    return voice_.StartAecDump(file, max_size_bytes);
  }
  void StopAecDump() override { voice_.StopAecDump(); }
  void ResetRoutingMode() override { voice_.ResetRoutingMode(); }

  // The second half of the voice engine's Init on its own; true.
  bool InitCodecsAndOptions();
  int GetInputLevel() { return voice_.GetInputLevel(); }

  // The voice engine, for the parts of the service that feed it or read it
  // directly (external audio, device control); it lives as long as this.
  WebRtcVoiceEngine& voice() { return voice_; }
  WebRtcVideoEngine& video() { return video_; }

 private:
  WebRtcVoiceEngine voice_;
  WebRtcVideoEngine video_;
};

// A new media engine over the device module, the audio factories, the
// mixer and the processing module, and the external video codec factories
// (borrowed: the caller keeps them); its voice engine reads the process's
// server switches. Nothing is initialised here.
std::unique_ptr<WebRtcMediaEngine> CreateWebRtcMediaEngine(
    const rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>& adm,
    const rtc::scoped_refptr<webrtc::AudioEncoderFactory>& audio_encoder_factory,
    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& audio_decoder_factory,
    WebRtcVideoEncoderFactory* video_encoder_factory,
    WebRtcVideoDecoderFactory* video_decoder_factory,
    rtc::scoped_refptr<webrtc::AudioMixer> audio_mixer,
    rtc::scoped_refptr<webrtc::AudioProcessing> audio_processing);

// False, with a line, on an id outside 1..14 or an id given twice.
bool ValidateRtpExtensions(const std::vector<webrtc::RtpExtension>& extensions);
// The supported extensions, encrypted first, each group by URI; |filter|
// (the send side) drops repeats and keeps one bandwidth-estimation
// extension, the highest in priority.
std::vector<webrtc::RtpExtension> FilterRtpExtensions(
    const std::vector<webrtc::RtpExtension>& extensions,
    const std::function<bool(const std::string&)>& supported, bool filter);
// The bitrate limits a codec's x-google bitrate parameters ask for.
webrtc::Call::Config::BitrateConfig GetBitrateConfigForCodec(const Codec& codec);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCMEDIAENGINE_H_
