/*
 * Turns payloads of raw 16-bit samples into frames and then into PCM. ParsePayload has a payload
 * cut into 10 ms units, and DecodeInternal converts bytes to samples. No state is carried from one
 * payload to the next, so Reset has nothing to do.
 */
#include "webrtc/modules/audio_coding/codecs/pcm16b/audio_decoder_pcm16b.h"

#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/legacy/legacy_encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/pcm16b/pcm16b.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

AudioDecoderPcm16B::AudioDecoderPcm16B(int sample_rate_hz, size_t num_channels)
    : sample_rate_hz_(sample_rate_hz), num_channels_(num_channels) {
  // Payloads split in 10 ms units, so 44100 Hz is as good as 48000 Hz.
  RTC_CHECK_EQ(sample_rate_hz_ % 100, 0);
}

std::vector<EncodedAudioFrameResult> AudioDecoderPcm16B::ParsePayload(rtc::Buffer&& payload,
                                                                    uint32_t timestamp) {
  const uint32_t samples_per_10ms = static_cast<uint32_t>(sample_rate_hz_ / 100);
  // For 10 ms of 48 kHz stereo the sizes are 480 * 2 * 2 = 1920 bytes and 480 timestamp units; the
  // timestamp step leaves the channels out.
  return LegacyEncodedAudioFrame::SplitBySamples(
      this, std::move(payload), timestamp, samples_per_10ms * 2 * num_channels_, samples_per_10ms);
}

void AudioDecoderPcm16B::Reset() {}

int AudioDecoderPcm16B::PacketDuration(const uint8_t*, size_t encoded_len) const {
  return static_cast<int>(encoded_len / (2 * num_channels_));
}

int AudioDecoderPcm16B::SampleRateHz() const {
  return sample_rate_hz_;
}

size_t AudioDecoderPcm16B::Channels() const {
  return num_channels_;
}

int AudioDecoderPcm16B::DecodeInternal(const uint8_t* encoded, size_t encoded_len, int,
                                       int16_t* decoded, SpeechType* speech_type) {
  *speech_type = kSpeech;
  // Whole sample groups only: a trailing partial one would write past the
  // room PacketDuration asked for.
  const size_t group = 2 * num_channels_;
  // For stereo the group is 4 bytes, so 1923 bytes are cut to 1920, matching the 480 samples per
  // channel that PacketDuration reports.
  return static_cast<int>(WebRtcPcm16b_Decode(encoded, encoded_len - encoded_len % group, decoded));
}

}  // namespace webrtc
