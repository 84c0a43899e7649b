/*
 * Keeps a frame's header and samples in step with its muted flag. While the flag is set the sample
 * array has no meaning, so it can stay uninitialized or stale: data() answers with shared zeros,
 * and mutable_data() wipes the array before handing it out.
 */
#include "webrtc/api/audio/audio_frame.h"

#include <string.h>

namespace webrtc {

AudioFrame::AudioFrame() {
  // The array is left as it is: a muted frame never reads it.
}

void AudioFrame::Reset() {
  ResetWithoutMuting();
  muted_ = true;
}

// Neither the flag nor the array is touched, so an unmuted frame keeps its old samples under a
// header that counts none.
void AudioFrame::ResetWithoutMuting() {
  id_ = -1;
  timestamp_ = 0;
  elapsed_time_ms_ = -1;
  ntp_time_ms_ = -1;
  samples_per_channel_ = 0;
  sample_rate_hz_ = 0;
  num_channels_ = 0;
  speech_type_ = kUndefined;
  vad_activity_ = kVadUnknown;
  tag_ = 0;
  capture_time_ms_ = -1;
  ssrc_ = 0;
  voiced_ = false;
}

void AudioFrame::UpdateFrame(uint32_t timestamp, const int16_t* data, size_t samples_per_channel,
                             int sample_rate_hz, SpeechType speech_type, VADActivity vad_activity,
                             size_t num_channels) {
  timestamp_ = timestamp;
  samples_per_channel_ = samples_per_channel;
  sample_rate_hz_ = sample_rate_hz;
  speech_type_ = speech_type;
  vad_activity_ = vad_activity;
  num_channels_ = num_channels;
  const size_t length = samples_per_channel * num_channels;
  // The header is already set when samples are refused. The limit is on the product: 1920 x 2 =
  // 3840 still fits, 3840 x 2 does not.
  if (data != nullptr && length <= kMaxDataSizeSamples) {
    memcpy(data_, data, sizeof(int16_t) * length);
    muted_ = false;
  } else {
    muted_ = true;
  }
}

void AudioFrame::CopyFrom(const AudioFrame& src) {
  // memcpy must not be given overlapping ranges.
  if (this == &src) return;
  id_ = src.id_;
  timestamp_ = src.timestamp_;
  elapsed_time_ms_ = src.elapsed_time_ms_;
  ntp_time_ms_ = src.ntp_time_ms_;
  samples_per_channel_ = src.samples_per_channel_;
  sample_rate_hz_ = src.sample_rate_hz_;
  num_channels_ = src.num_channels_;
  speech_type_ = src.speech_type_;
  vad_activity_ = src.vad_activity_;
  tag_ = src.tag_;
  capture_time_ms_ = src.capture_time_ms_;
  ssrc_ = src.ssrc_;
  voiced_ = src.voiced_;
  muted_ = src.muted_;
  if (!muted_) {
    const size_t length = samples_per_channel_ * num_channels_;
    // Copies just the samples in use; the cap is needed because the count fields are public and
    // may hold anything.
    memcpy(data_, src.data_, sizeof(int16_t) * (length <= kMaxDataSizeSamples ? length : kMaxDataSizeSamples));
  }
}

const int16_t* AudioFrame::data() const { return muted_ ? ZeroData() : data_; }

int16_t* AudioFrame::mutable_data() {
  if (muted_) {
    // Clears the full array, not just the counted samples, as the caller may raise the counts
    // afterwards.
    memset(data_, 0, kMaxDataSizeBytes);
    muted_ = false;
  }
  return data_;
}

const int16_t* AudioFrame::ZeroData() {
  static const int16_t kZeros[kMaxDataSizeSamples] = {0};
  return kZeros;
}

}  // namespace webrtc
