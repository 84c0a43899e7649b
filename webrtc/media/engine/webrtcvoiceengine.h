#ifndef WEBRTC_MEDIA_ENGINE_WEBRTCVOICEENGINE_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTCVOICEENGINE_H_

#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/audio_encoder_factory.h"
#include "webrtc/api/call_switches.h"
#include "webrtc/media/base/audiooptions.h"
#include "webrtc/media/base/codec.h"
#include "webrtc/media/base/mediaengine.h"
#include "webrtc/media/engine/apm_helpers.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/trace.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {
class AudioDynamicControlImpl;
class AudioState;
class TransmitMixer;
}  // namespace webrtc

namespace cricket {

class WebRtcVoiceMediaChannel;

// The voice engine core with its base interface, released together.
class VoiceEngineWrapper {
 public:
  // A new core (VoiceEngine::Create) and its base interface.
  VoiceEngineWrapper();
  // Takes over a core and a base interface that already holds a reference.
  VoiceEngineWrapper(webrtc::VoiceEngine* engine, webrtc::VoEBase* base);
  ~VoiceEngineWrapper();
  VoiceEngineWrapper(const VoiceEngineWrapper&) = delete;
  VoiceEngineWrapper& operator=(const VoiceEngineWrapper&) = delete;

  webrtc::VoiceEngine* engine() const { return engine_; }
  webrtc::VoEBase* base() const { return base_; }

 private:
  webrtc::VoiceEngine* engine_;
  webrtc::VoEBase* base_;
};

// The audio half of the media engine: the voice engine core over the audio
// device module and the processing module, the audio codec lists, the RTP
// header extensions audio may use, the process-wide audio options, and the
// voice media channels. Constructed anywhere; Init and everything after it
// run on the worker thread.
class WebRtcVoiceEngine : public webrtc::TraceCallback {
 public:
  // Only stores its arguments. A null |voe_wrapper|: Init makes the core.
  WebRtcVoiceEngine(const rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>& adm,
                    const rtc::scoped_refptr<webrtc::AudioEncoderFactory>& encoder_factory,
                    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& decoder_factory,
                    const rtc::scoped_refptr<webrtc::AudioMixer>& audio_mixer,
                    const rtc::scoped_refptr<webrtc::AudioProcessing>& audio_processing,
                    std::unique_ptr<VoiceEngineWrapper> voe_wrapper = nullptr);
  ~WebRtcVoiceEngine();
  WebRtcVoiceEngine(const WebRtcVoiceEngine&) = delete;
  WebRtcVoiceEngine& operator=(const WebRtcVoiceEngine&) = delete;

  // Codec lists, the core, default options, devices, audio state. False
  // (with a line) when the core does not initialise: no voice channel is
  // made then.
  bool Init();
  // The codec lists, the core's initialisation and the default options.
  bool InitCodecsAndOptions();
  // A new audio profile while calls go on, WorkerThread: the codec lists
  // are built anew from the process's settings, the core is initialised
  // again (it keeps its device and channels) and the default options are
  // applied over what the channels applied. False, with a line, when the
  // engine never initialised or cannot now.
  bool Reinitialize();
  bool initialized() const { return initialized_; }

  // The audio state Init makes over the core, the mixer (a new one when
  // none was given) and the processing module, shared by the calls of the
  // peer connections; null before a good Init.
  rtc::scoped_refptr<webrtc::AudioState> GetAudioState() const;
  // A new channel over |call|, or null (with a line) before a good Init.
  std::unique_ptr<VoiceMediaChannel> CreateChannel(webrtc::Call* call, const MediaConfig& config,
                                                   const AudioOptions& options);
  // The capture level 0..9.
  int GetInputLevel();
  // Copies of the lists, from any thread.
  std::vector<AudioCodec> send_codecs() const;
  std::vector<AudioCodec> recv_codecs() const;
  // The audio level, audio ranking level and, while audio bandwidth
  // adaptation is switched on, transport-wide-cc extensions.
  RtpCapabilities GetCapabilities() const;
  // This system has no echo-canceller dump writer: always false.
  bool StartAecDump(rtc::PlatformFile file, int64_t max_size_bytes);
  // Detaches whatever dump writer the audio processing module holds.
  void StopAecDump();
  // The mobile echo controller's configuration applied again; its result.
  int ResetRoutingMode();

  void RegisterChannel(WebRtcVoiceMediaChannel* channel);
  void UnregisterChannel(WebRtcVoiceMediaChannel* channel);

  // The software 3A choices over the echo, gain and noise switches, only
  // while 3A is both set by hand and forced.
  void Apply3AStates(AudioOptions* options) const;
  // Applies |options| to the processing module, the device module and the
  // channel configuration; always true.
  bool ApplyOptions(const AudioOptions& options);
  // The options the engine starts with.
  AudioOptions DefaultOptions() const;

  webrtc::AudioDeviceModuleImpl* adm() const { return adm_.get(); }
  webrtc::AudioProcessing* apm() const { return apm_.get(); }
  webrtc::TransmitMixer* transmit_mixer() const { return transmit_mixer_; }
  // The core's base interface (null before Init made it): the way other
  // parts of the service reach the voice engine channels and the audio
  // transport.
  webrtc::VoEBase* voe() const { return voe_wrapper_ ? voe_wrapper_->base() : nullptr; }
  webrtc::VoiceEngine* voice_engine() const {
    return voe_wrapper_ ? voe_wrapper_->engine() : nullptr;
  }
  const webrtc::ChannelConfig& channel_config() const { return channel_config_; }
  webrtc::AudioEncoderFactory* encoder_factory() const { return encoder_factory_.get(); }
  const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& decoder_factory() const {
    return decoder_factory_;
  }

  // The server switches the engine and its channels read (borrowed; unset
  // switches read 0; CreateWebRtcMediaEngine gives the process's). Set
  // before Init.
  void SetSwitches(const webrtc::CallSwitches& switches) { switches_ = switches; }
  // The audio bitrate and redundancy control the audio state's send streams
  // reset when they stop (borrowed, may stay null). Set before Init.
  void SetAudioDynamicControl(webrtc::AudioDynamicControlImpl* control) {
    audio_dynamic_control_ = control;
  }
  // Whether audio bandwidth adaptation is switched on.
  bool AudioBandwidthAdaptation() const {
    return webrtc::CallSwitches::Read(switches_.enable_audio_bw_adpt) != 0;
  }

  // Trace lines of the core into the log.
  void Print(webrtc::TraceLevel level, const char* message, int length) override;

 private:
  std::vector<AudioCodec> CollectCodecs(const std::vector<webrtc::AudioCodecSpec>& specs) const;
  void ApplyEchoOptions(AudioOptions* options);
  void ApplyGainOptions(AudioOptions* options);
  void ApplyNoiseOptions(AudioOptions* options);
  void ApplyProcessingConfig(const AudioOptions& options);
  int LastVoiceEngineError() const { return voe() ? voe()->LastError() : -1; }

  std::unique_ptr<rtc::TaskQueue> low_priority_worker_queue_;
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm_;
  rtc::scoped_refptr<webrtc::AudioEncoderFactory> encoder_factory_;
  rtc::scoped_refptr<webrtc::AudioDecoderFactory> decoder_factory_;
  rtc::scoped_refptr<webrtc::AudioMixer> audio_mixer_;
  rtc::scoped_refptr<webrtc::AudioProcessing> apm_;
  webrtc::TransmitMixer* transmit_mixer_ = nullptr;
  std::unique_ptr<VoiceEngineWrapper> voe_wrapper_;
  webrtc::AudioDynamicControlImpl* audio_dynamic_control_ = nullptr;
  rtc::scoped_refptr<webrtc::AudioState> audio_state_;
  mutable rtc::Mutex codecs_mutex_;
  std::vector<AudioCodec> send_codecs_ RTC_GUARDED_BY(codecs_mutex_);
  std::vector<AudioCodec> recv_codecs_ RTC_GUARDED_BY(codecs_mutex_);
  std::vector<WebRtcVoiceMediaChannel*> channels_;
  webrtc::ChannelConfig channel_config_;
  bool initialized_ = false;
  bool trace_installed_ = false;
  webrtc::CallSwitches switches_;

  // What ApplyOptions remembers across calls.
  webrtc::apm_helpers::AgcConfig default_agc_config_;
  std::optional<bool> extended_filter_aec_;
  std::optional<bool> delay_agnostic_aec_;
  std::optional<bool> experimental_ns_;
  std::optional<bool> intelligibility_enhancer_;
  std::optional<bool> level_control_;
  webrtc::AudioProcessing::Config apm_config_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTCVOICEENGINE_H_
