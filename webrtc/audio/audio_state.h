#ifndef WEBRTC_AUDIO_AUDIO_STATE_H_
#define WEBRTC_AUDIO_AUDIO_STATE_H_

#include <memory>

#include "webrtc/audio/audio_transport_proxy.h"
#include "webrtc/call/audio_state.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voice_engine_observer.h"

namespace webrtc {

class AudioDynamicControlImpl;
class VoiceEngine;

namespace voe {
class ChannelProxy;
}  // namespace voe

namespace internal {

// One voice engine, the call's audio mixer and an audio processing module,
// shared by the calls of a media engine and their audio streams. It puts
// its AudioTransportProxy between the engine's audio device module and the
// engine, and keeps the typing-noise flag the engine reports.
class AudioState : public webrtc::AudioState, public VoiceEngineObserver {
 public:
  struct Config {
    VoiceEngine* voice_engine = nullptr;  // Borrowed; initialised.
    rtc::scoped_refptr<AudioMixer> audio_mixer;  // Required.
    // Optional: the engine's own module when empty.
    rtc::scoped_refptr<AudioProcessing> audio_processing;
    // The process-wide audio bitrate and redundancy control, reset when a
    // send stream stops; borrowed, may be null.
    AudioDynamicControlImpl* audio_dynamic_control = nullptr;
  };

  // The creator holds the first reference. Stops the process when the
  // engine refuses the state as its observer.
  static rtc::scoped_refptr<AudioState> Create(const Config& config);

  VoiceEngine* voice_engine() const { return config_.voice_engine; }
  VoEBase* voe_base() const { return voe_base_; }
  rtc::scoped_refptr<AudioMixer> GetMixer() const { return config_.audio_mixer; }
  // The configured module, else the engine's own.
  AudioProcessing* audio_processing() const;
  AudioDynamicControlImpl* audio_dynamic_control() const { return config_.audio_dynamic_control; }
  bool typing_noise_detected() const;
  AudioTransportProxy* audio_transport_proxy() { return &audio_transport_proxy_; }
  // The channel proxy of the engine's channel `channel_id`; virtual so that
  // tests can hand out scripted proxies.
  virtual std::unique_ptr<voe::ChannelProxy> GetChannelProxy(int channel_id);

  // webrtc::AudioState.
  std::unique_ptr<webrtc::AudioSendStream> CreateSendStream(
      const webrtc::AudioSendStream::Config& config, const CallStreamContext& context,
      const RtpStateRecord* suspended_state) override;
  std::unique_ptr<webrtc::AudioReceiveStream> CreateReceiveStream(
      const webrtc::AudioReceiveStream::Config& config, RtpReceiverController* receiver_controller,
      const CallStreamContext& context) override;

  // VoiceEngineObserver: 8107 sets the typing flag, 8116 clears it.
  void CallbackOnError(int channel, int error_code) override;

 protected:
  explicit AudioState(const Config& config);
  ~AudioState() override;

 private:
  static constexpr int kTypingNoiseDetected = 8107;
  static constexpr int kTypingNoiseGone = 8116;

  const Config config_;
  VoEBase* const voe_base_;
  mutable rtc::Mutex lock_;
  bool typing_noise_detected_ RTC_GUARDED_BY(lock_) = false;
  AudioTransportProxy audio_transport_proxy_;
};

}  // namespace internal
}  // namespace webrtc

#endif  // WEBRTC_AUDIO_AUDIO_STATE_H_
