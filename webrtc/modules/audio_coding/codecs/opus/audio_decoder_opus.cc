/*
 * Splits Opus packets into frames and decodes them through one shared libopus state. ParsePayload
 * wraps a packet, and its FEC copy if present, in OpusFrame objects; their Decode goes through the
 * AudioDecoder base class to DecodeInternal or DecodeRedundantInternal. Since the state is shared
 * and carries over between calls, frames should be decoded in time order, and the decoder must
 * outlive them.
 */
#include "webrtc/modules/audio_coding/codecs/opus/audio_decoder_opus.h"

#include <memory>

#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

namespace {

// Type 2 is what the Opus wrapper reports for comfort noise; other values count as speech.
AudioDecoder::SpeechType ToSpeechType(int16_t audio_type) {
  return audio_type == 2 ? AudioDecoder::kComfortNoise : AudioDecoder::kSpeech;
}

// One Opus packet, or its FEC copy of the frame before it.
class OpusFrame final : public EncodedAudioFrame {
 public:
  OpusFrame(AudioDecoderOpusImpl* decoder, rtc::Buffer&& payload, bool is_primary)
      : decoder_(decoder), payload_(std::move(payload)), is_primary_(is_primary) {}

  size_t Duration() const override {
    const int duration =
        is_primary_ ? decoder_->PacketDuration(payload_.data(), payload_.size())
                    : decoder_->PacketDurationRedundant(payload_.data(), payload_.size());
    // An error becomes zero length, so Decode then offers no room.
    return duration < 0 ? 0 : static_cast<size_t>(duration);
  }

  std::optional<DecodeResult> Decode(int16_t* decoded) const override {
    AudioDecoder::SpeechType speech_type = AudioDecoder::kSpeech;
    const size_t room_bytes = Duration() * decoder_->Channels() * sizeof(int16_t);
    const int ret =
        is_primary_ ? decoder_->Decode(payload_.data(), payload_.size(), decoder_->SampleRateHz(),
                                       room_bytes, decoded, &speech_type)
                    : decoder_->DecodeRedundant(payload_.data(), payload_.size(),
                                                decoder_->SampleRateHz(), room_bytes, decoded,
                                                &speech_type);
    if (ret < 0)
      return std::nullopt;
    // The pitch is read back from the decoder right after the call. An FEC decode sets none, so
    // its result repeats the pitch of the last normal decode.
    return DecodeResult{static_cast<size_t>(ret), speech_type, decoder_->last_pitch()};
  }

 private:
  AudioDecoderOpusImpl* const decoder_;
  const rtc::Buffer payload_;
  const bool is_primary_;
};

}  // namespace

AudioDecoderOpusImpl::AudioDecoderOpusImpl(size_t num_channels, int sample_rate_hz)
    : channels_(num_channels), sample_rate_hz_(sample_rate_hz) {
  RTC_CHECK(num_channels == 1 || num_channels == 2);
  // A failed creation aborts, so the other methods can rely on dec_state_ being set.
  RTC_CHECK_EQ(0, WebRtcOpus_DecoderCreate(&dec_state_, channels_, sample_rate_hz_));
  WebRtcOpus_DecoderInit(dec_state_);
}

AudioDecoderOpusImpl::~AudioDecoderOpusImpl() {
  WebRtcOpus_DecoderFree(dec_state_);
}

std::vector<EncodedAudioFrameResult> AudioDecoderOpusImpl::ParsePayload(rtc::Buffer&& payload,
                                                                        uint32_t timestamp) {
  std::vector<EncodedAudioFrameResult> results;
  if (PacketHasFec(payload.data(), payload.size())) {
    const int duration = PacketDurationRedundant(payload.data(), payload.size());
    RTC_DCHECK_GE(duration, 0);
    // The FEC frame needs its own copy, because the payload itself is moved into the primary frame
    // below.
    rtc::Buffer copy(payload.data(), payload.size());
    // The FEC data describes the audio before this packet: timestamp 5000 and duration 960 give
    // 4040. Unsigned arithmetic keeps this right when the RTP timestamp wraps.
    results.emplace_back(timestamp - static_cast<uint32_t>(duration), 1,
                         std::make_unique<OpusFrame>(this, std::move(copy), false));
  }
  results.emplace_back(timestamp, 0, std::make_unique<OpusFrame>(this, std::move(payload), true));
  return results;
}

void AudioDecoderOpusImpl::Reset() {
  // Only the library state is restarted; last_pitch_ keeps its value.
  WebRtcOpus_DecoderInit(dec_state_);
}

int AudioDecoderOpusImpl::PacketDuration(const uint8_t* encoded, size_t encoded_len) const {
  return WebRtcOpus_DurationEst(dec_state_, encoded, encoded_len, sample_rate_hz_);
}

int AudioDecoderOpusImpl::PacketDurationRedundant(const uint8_t* encoded,
                                                  size_t encoded_len) const {
  // Without FEC, DecodeRedundantInternal decodes the packet normally, so the duration has to be
  // the normal one too.
  if (!PacketHasFec(encoded, encoded_len))
    return PacketDuration(encoded, encoded_len);
  return WebRtcOpus_FecDurationEst(encoded, encoded_len, sample_rate_hz_);
}

bool AudioDecoderOpusImpl::PacketHasFec(const uint8_t* encoded, size_t encoded_len) const {
  // Anything but 1 counts as no FEC.
  return WebRtcOpus_PacketHasFec(encoded, encoded_len) == 1;
}

int AudioDecoderOpusImpl::SampleRateHz() const {
  return sample_rate_hz_;
}

size_t AudioDecoderOpusImpl::Channels() const {
  return channels_;
}

int AudioDecoderOpusImpl::DecodeInternal(const uint8_t* encoded, size_t encoded_len, int,
                                         int16_t* decoded, SpeechType* speech_type) {
  int16_t audio_type = 1;
  int pitch = 0;
  int ret = WebRtcOpus_Decode(dec_state_, encoded, encoded_len, decoded, &audio_type, &pitch);
  // Stored before the result is looked at, so a failed decode replaces the old pitch as well.
  last_pitch_ = pitch;
  // The library counts samples per channel, while callers expect the total: 960 in stereo becomes
  // 1920. Errors and zero pass through unchanged.
  if (ret > 0)
    ret *= static_cast<int>(channels_);
  *speech_type = ToSpeechType(audio_type);
  return ret;
}

int AudioDecoderOpusImpl::DecodeRedundantInternal(const uint8_t* encoded, size_t encoded_len,
                                                  int sample_rate_hz, int16_t* decoded,
                                                  SpeechType* speech_type) {
  // This fallback is a normal decode and therefore updates last_pitch_.
  if (!PacketHasFec(encoded, encoded_len))
    return DecodeInternal(encoded, encoded_len, sample_rate_hz, decoded, speech_type);
  int16_t audio_type = 1;
  int ret = WebRtcOpus_DecodeFec(dec_state_, encoded, encoded_len, decoded, &audio_type);
  if (ret > 0)
    ret *= static_cast<int>(channels_);
  *speech_type = ToSpeechType(audio_type);
  return ret;
}

}  // namespace webrtc
