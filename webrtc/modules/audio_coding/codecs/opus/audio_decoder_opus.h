#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DECODER_OPUS_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DECODER_OPUS_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

namespace webrtc {

// The Opus decoder at the rate given at creation (8000, 16000 or 48000 Hz);
// each decoded frame reports the pitch libopus returned for it.
class AudioDecoderOpusImpl final : public AudioDecoder {
 public:
  AudioDecoderOpusImpl(size_t num_channels, int sample_rate_hz);
  ~AudioDecoderOpusImpl() override;
  AudioDecoderOpusImpl(const AudioDecoderOpusImpl&) = delete;
  AudioDecoderOpusImpl& operator=(const AudioDecoderOpusImpl&) = delete;

  // The FEC copy (priority 1, before the packet's time) when there is one,
  // then the packet itself.
  std::vector<EncodedAudioFrameResult> ParsePayload(rtc::Buffer&& payload,
                                                    uint32_t timestamp) override;
  void Reset() override;
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  int PacketDurationRedundant(const uint8_t* encoded, size_t encoded_len) const override;
  bool PacketHasFec(const uint8_t* encoded, size_t encoded_len) const override;
  int SampleRateHz() const override;
  size_t Channels() const override;

  // The pitch of the last normal decode.
  int last_pitch() const { return last_pitch_; }

 protected:
  int DecodeInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                     int16_t* decoded, SpeechType* speech_type) override;
  int DecodeRedundantInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                              int16_t* decoded, SpeechType* speech_type) override;

 private:
  int last_pitch_ = 0;
  OpusDecInst* dec_state_ = nullptr;
  const size_t channels_;
  const int sample_rate_hz_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_DECODER_OPUS_H_
