#ifndef WEBRTC_VOICE_ENGINE_VOE_BASE_IMPL_H_
#define WEBRTC_VOICE_ENGINE_VOE_BASE_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <set>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_device/include/audio_device_observer.h"
#include "webrtc/modules/audio_device/include/audio_transport.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/voice_engine/engine_facet.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/voice_shared_data.h"

namespace webrtc {

// The engine's base interface over its shared data, and the audio device
// module's data interface (capture in, playout out) and error observer.
// Channel and device changes hold the API lock; the capture and playout
// calls run on the device's threads without it.
class VoEBaseImpl : public VoEBase,
                    public AudioTransport,
                    public AudioDeviceObserver,
                    private EngineFacet {
 public:
  explicit VoEBaseImpl(VoiceEngineImpl* engine);
  ~VoEBaseImpl() override;
  VoEBaseImpl(const VoEBaseImpl&) = delete;
  VoEBaseImpl& operator=(const VoEBaseImpl&) = delete;

  int Release() override;
  int RegisterVoiceEngineObserver(VoiceEngineObserver& observer) override;
  int DeRegisterVoiceEngineObserver() override;
  int Init(AudioDeviceModuleImpl* external_adm, AudioProcessing* audio_processing,
           const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory) override;
  int Init2(int playout_device, int recording_device, AudioDeviceModuleImpl* external_adm,
            AudioProcessing* audio_processing,
            const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory) override;
  AudioProcessing* audio_processing() override { return owned_audio_processing_.get(); }
  AudioDeviceModuleImpl* audio_device_module() override { return shared_->audio_device(); }
  TransmitMixer* transmit_mixer() override { return shared_->transmit_mixer(); }
  OutputMixer* output_mixer() override { return shared_->output_mixer(); }
  int Terminate() override;
  int CreateChannel() override;
  int CreateChannel(const ChannelConfig& config) override;
  int DeleteChannel(int channel) override;
  int StartReceive(int channel) override;
  int StopReceive(int channel) override;
  int StartPlayout(int channel) override;
  int StartBackgroundPlayout(int channel) override;
  bool IsPlaying(int channel) override;
  int StopPlayout(int channel) override;
  int StartSend(int channel) override;
  int StartSendWithEncoding(int channel, bool encode) override;
  int StopSend(int channel) override;
  bool IsSending(int channel) override;
  int GetVersion(char version[1024]) override;
  int LastError() override;
  void ReinitAec() override;
  AudioTransport* audio_transport() override { return this; }
  int AssociateSendChannel(int channel, int accociate_send_channel) override;

  // AudioTransport: the new microphone level for the device, 0 when unchanged.
  int32_t RecordedDataIsAvailable(const void* audio_samples, size_t samples_per_channel,
                                  size_t bytes_per_sample, size_t num_channels,
                                  uint32_t samples_per_sec, uint32_t total_delay_ms,
                                  int32_t clock_drift, uint32_t current_mic_level,
                                  bool key_pressed, uint32_t& new_mic_level) override;
  AudioFrame* GetPublishAudioFrame() override;
  AudioFrame* GetCaptureTapAudioFrame() override;
  void SetExternalPcmRecording(bool enable) override;
  int32_t NeedMorePlayData(size_t samples_per_channel, size_t bytes_per_sample,
                           size_t num_channels, uint32_t samples_per_sec, void* audio_samples,
                           size_t& samples_written, int64_t* elapsed_time_ms,
                           int64_t* ntp_time_ms) override;
  void PushCaptureData(int voe_channel, const void* audio_data, int bits_per_sample,
                       int sample_rate, size_t number_of_channels,
                       size_t number_of_frames) override;
  // The mixed playout without echo-canceller reference processing.
  void PullPlayoutPcm(int bits_per_sample, int sample_rate, size_t number_of_channels,
                      size_t number_of_frames, void* audio_data, int64_t* elapsed_time_ms,
                      int64_t* ntp_time_ms);

  // AudioDeviceObserver.
  void OnErrorIsReported(ErrorCode error) override;
  void OnWarningIsReported(WarningCode warning) override;

  // Destroys the channels, stops the devices and drops the modules.
  int32_t TerminateInternal();

 private:
  int InitInternal(int playout_device, int recording_device, AudioDeviceModuleImpl* external_adm,
                   AudioProcessing* audio_processing,
                   const rtc::scoped_refptr<AudioDecoderFactory>& decoder_factory,
                   const rtc::Location& location);
  int ConfigureAudioProcessing(AudioProcessing* audio_processing);
  int StartPlayoutDevice();
  // Whether a playing channel needs the playout device: one that plays for
  // itself, or one playing in the background while some channel sends.
  bool PlayoutDeviceNeeded() RTC_EXCLUSIVE_LOCKS_REQUIRED(shared_->crit_sec());
  // Stops the playout device unless PlayoutDeviceNeeded; 0 or -1 with the
  // error set.
  int StopPlayoutDeviceUnlessNeeded() RTC_EXCLUSIVE_LOCKS_REQUIRED(shared_->crit_sec());
  int StartRecordingDevice();
  void GetPlayoutData(int sample_rate, size_t number_of_channels, size_t number_of_frames,
                      bool feed_data_to_apm, void* audio_data, int64_t* elapsed_time_ms,
                      int64_t* ntp_time_ms);

  rtc::CriticalSection callback_lock_;
  VoiceEngineObserver* voice_engine_observer_ RTC_GUARDED_BY(callback_lock_) = nullptr;
  rtc::scoped_refptr<AudioDecoderFactory> decoder_factory_;
  rtc::scoped_refptr<AudioProcessing> owned_audio_processing_;
  AudioFrame audio_frame_;  // Playout thread.
  std::atomic<bool> push_refusal_logged_{false};
  // The channels that play in the background (StartBackgroundPlayout), by id.
  std::set<int> background_playout_channels_ RTC_GUARDED_BY(shared_->crit_sec());
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOE_BASE_IMPL_H_
