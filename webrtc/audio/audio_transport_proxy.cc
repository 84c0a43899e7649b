/*
 * Gates captured audio on its way from the device to the engine and offers a playout path fed by
 * the mixer. The capture path compares the record flag with the value seen on the previous block,
 * which is how it notices that recording came back and restarts the echo canceller. The taps,
 * pushed capture data and the engine's own playout are forwarded unchanged. PullPlayoutPcm
 * bypasses the engine: it mixes, resamples to the asked rate and falls back to silence.
 */
#include "webrtc/audio/audio_transport_proxy.h"

#include <algorithm>
#include <utility>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

AudioTransportProxy::AudioTransportProxy(AudioTransport* voe_audio_transport,
                                         AudioProcessing* audio_processing,
                                         rtc::scoped_refptr<AudioMixer> mixer)
    : voe_audio_transport_(voe_audio_transport),
      audio_processing_(audio_processing),
      mixer_(std::move(mixer)) {
  // The transport and the mixer are used without a null check later on. The processing module may
  // be null, which only turns the echo canceller restart off.
  RTC_DCHECK(voe_audio_transport_);
  RTC_DCHECK(mixer_);
}

int32_t AudioTransportProxy::RecordedDataIsAvailable(
    const void* audio_samples, size_t samples_per_channel, size_t bytes_per_sample,
    size_t num_channels, uint32_t samples_per_sec, uint32_t total_delay_ms, int32_t clock_drift,
    uint32_t current_mic_level, bool key_pressed, uint32_t& new_mic_level) {
  // Read once, so that the whole block is handled under one value even if the flag is switched
  // meanwhile. Relaxed order is enough, as no other data is handed over through the flag.
  const bool record_enabled = record_enabled_.load(std::memory_order_relaxed);
  // Blocks seen as on, off, on restart the canceller at the third. The remembered state starts as
  // true, so the first block of a session does not.
  if (record_enabled != last_record_state_) {
    last_record_state_ = record_enabled;
    if (record_enabled && audio_processing_) {
      OptionConfig options;
      AecReinitOption* reinit = new AecReinitOption();
      reinit->enabled = true;
      options.Set(reinit);
      // Runs on the capture thread before the block is forwarded, so the restart request is in
      // place ahead of the first block that the engine gets.
      audio_processing_->ResetStatistics();
      audio_processing_->SetExtraOptions(options);
      RTC_LOG(LS_INFO) << "[audio]: reinit aec, the audio data recording is enabled.";
    }
  }
  // Must stay below the state tracking. If a dropped block returned earlier, the off state would
  // not be remembered and the next switch to on would go unnoticed.
  if (!record_enabled && !KivGlobalConfig::GetEarback()) return 0;
  return voe_audio_transport_->RecordedDataIsAvailable(
      audio_samples, samples_per_channel, bytes_per_sample, num_channels, samples_per_sec,
      total_delay_ms, clock_drift, current_mic_level, key_pressed, new_mic_level);
}

AudioFrame* AudioTransportProxy::GetPublishAudioFrame() {
  return voe_audio_transport_->GetPublishAudioFrame();
}

AudioFrame* AudioTransportProxy::GetCaptureTapAudioFrame() {
  return voe_audio_transport_->GetCaptureTapAudioFrame();
}

void AudioTransportProxy::SetExternalPcmRecording(bool enable) {
  voe_audio_transport_->SetExternalPcmRecording(enable);
}

void AudioTransportProxy::PushCaptureData(int voe_channel, const void* audio_data,
                                          int bits_per_sample, int sample_rate,
                                          size_t number_of_channels, size_t number_of_frames) {
  voe_audio_transport_->PushCaptureData(voe_channel, audio_data, bits_per_sample, sample_rate,
                                        number_of_channels, number_of_frames);
}

int32_t AudioTransportProxy::NeedMorePlayData(size_t samples_per_channel, size_t bytes_per_sample,
                                              size_t num_channels, uint32_t samples_per_sec,
                                              void* audio_samples, size_t& samples_written,
                                              int64_t* elapsed_time_ms, int64_t* ntp_time_ms) {
  return voe_audio_transport_->NeedMorePlayData(samples_per_channel, bytes_per_sample,
                                                num_channels, samples_per_sec, audio_samples,
                                                samples_written, elapsed_time_ms, ntp_time_ms);
}

void AudioTransportProxy::PullPlayoutPcm(int sample_rate, size_t number_of_channels,
                                         int16_t* audio_data, int64_t* elapsed_time_ms,
                                         int64_t* ntp_time_ms) {
  mixer_->Mix(number_of_channels, &mixed_frame_);
  *elapsed_time_ms = mixed_frame_.elapsed_time_ms_;
  *ntp_time_ms = mixed_frame_.ntp_time_ms_;
  // 10 ms of interleaved samples: 16000 Hz with 2 channels gives 160 × 2 = 320.
  const size_t wanted = static_cast<size_t>(sample_rate / 100) * number_of_channels;
  // The order matters: the channel count and the 10 ms length are checked before the resampler
  // sees the frame. 480 samples at 48000 Hz pass, since 480 × 100 = 48000; 480 samples at 44100 Hz
  // do not and play as silence. The two times are already set by then, so silence still carries
  // the mix's times.
  if (mixed_frame_.num_channels_ != number_of_channels ||
      mixed_frame_.samples_per_channel_ * 100 != static_cast<size_t>(mixed_frame_.sample_rate_hz_) ||
      resampler_.InitializeIfNeeded(mixed_frame_.sample_rate_hz_, sample_rate,
                                    number_of_channels) != 0 ||
      resampler_.Resample(mixed_frame_.data(),
                          mixed_frame_.samples_per_channel_ * mixed_frame_.num_channels_,
                          audio_data, wanted) < 0) {
    // A mix the resampler cannot take plays as silence rather than stale
    // data (the resampler stops the process on a length it does not expect).
    std::fill(audio_data, audio_data + wanted, 0);
  }
}

void AudioTransportProxy::EnableRecordedData(bool enable) {
  // exchange() returns the old value, so a repeated call logs nothing; the global setting below is
  // written on every call.
  if (record_enabled_.exchange(enable) != enable)
    RTC_LOG(LS_INFO) << "AudioTransport changed record, enable=" << (enable ? 1 : 0);
  KivGlobalConfig::SetAudioRecordEnabled(enable);
}

void AudioTransportProxy::EnablePlayoutData(bool enable) {
  if (playout_enabled_.exchange(enable) != enable)
    RTC_LOG(LS_INFO) << "AudioTransport changed playout, enable=" << (enable ? 1 : 0);
}

}  // namespace webrtc
