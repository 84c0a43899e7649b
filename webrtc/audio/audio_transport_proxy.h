#ifndef WEBRTC_AUDIO_AUDIO_TRANSPORT_PROXY_H_
#define WEBRTC_AUDIO_AUDIO_TRANSPORT_PROXY_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"
#include "webrtc/modules/audio_device/include/audio_transport.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class AudioProcessing;

// Sits between the audio device module and the voice engine: captured
// blocks reach the engine only while recording is on (or earback is), the
// echo canceller starts over on the first block after recording comes back
// on, and the playout side can be fed from the call's mixer. The record
// flag is switched from the provider's thread while the capture thread
// reads it, so both flags are atomics (a change takes effect on the next
// block).
class AudioTransportProxy : public AudioTransport {
 public:
  // `voe_audio_transport` and `audio_processing` are borrowed and outlive
  // the proxy; the mixer is shared.
  AudioTransportProxy(AudioTransport* voe_audio_transport, AudioProcessing* audio_processing,
                      rtc::scoped_refptr<AudioMixer> mixer);
  AudioTransportProxy(const AudioTransportProxy&) = delete;
  AudioTransportProxy& operator=(const AudioTransportProxy&) = delete;

  // AudioTransport. A dropped block answers 0 and leaves `new_mic_level`.
  int32_t RecordedDataIsAvailable(const void* audio_samples, size_t samples_per_channel,
                                  size_t bytes_per_sample, size_t num_channels,
                                  uint32_t samples_per_sec, uint32_t total_delay_ms,
                                  int32_t clock_drift, uint32_t current_mic_level, bool key_pressed,
                                  uint32_t& new_mic_level) override;
  AudioFrame* GetPublishAudioFrame() override;
  AudioFrame* GetCaptureTapAudioFrame() override;
  void SetExternalPcmRecording(bool enable) override;
  void PushCaptureData(int voe_channel, const void* audio_data, int bits_per_sample,
                       int sample_rate, size_t number_of_channels,
                       size_t number_of_frames) override;
  int32_t NeedMorePlayData(size_t samples_per_channel, size_t bytes_per_sample, size_t num_channels,
                           uint32_t samples_per_sec, void* audio_samples, size_t& samples_written,
                           int64_t* elapsed_time_ms, int64_t* ntp_time_ms) override;

  // 10 ms of the mixer's output at `sample_rate` for `number_of_channels`
  // into `audio_data` (sample_rate / 100 × channels samples; a muted mix is
  // zeros). Playout thread only.
  void PullPlayoutPcm(int sample_rate, size_t number_of_channels, int16_t* audio_data,
                      int64_t* elapsed_time_ms, int64_t* ntp_time_ms);

  void EnableRecordedData(bool enable);
  void EnablePlayoutData(bool enable);

 private:
  AudioTransport* const voe_audio_transport_;
  AudioProcessing* const audio_processing_;
  const rtc::scoped_refptr<AudioMixer> mixer_;

  AudioFrame mixed_frame_;            // Playout thread.
  ChannelPushResampler resampler_;    // Playout thread.
  bool last_record_state_ = true;     // Capture thread.
  std::atomic<bool> record_enabled_{true};
  std::atomic<bool> playout_enabled_{true};
};

}  // namespace webrtc

#endif  // WEBRTC_AUDIO_AUDIO_TRANSPORT_PROXY_H_
