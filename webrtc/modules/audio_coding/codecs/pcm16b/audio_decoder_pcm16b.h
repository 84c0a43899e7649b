/*
 * Declares a decoder for raw PCM payloads whose rate and channel count are fixed at construction
 * and shape the size and duration arithmetic afterwards.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_AUDIO_DECODER_PCM16B_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_AUDIO_DECODER_PCM16B_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder.h"

namespace webrtc {

// Big-endian 16-bit linear samples at any rate that is a multiple of 100 Hz.
class AudioDecoderPcm16B final : public AudioDecoder {
 public:
  // A rate that doesn't divide by 100 fails a check and ends the process. num_channels must be at
  // least 1, as PacketDuration divides by it.
  AudioDecoderPcm16B(int sample_rate_hz, size_t num_channels);

  std::vector<EncodedAudioFrameResult> ParsePayload(rtc::Buffer&& payload,
                                                    uint32_t timestamp) override;
  void Reset() override;
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  int SampleRateHz() const override;
  size_t Channels() const override;

 protected:
  int DecodeInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                     int16_t* decoded, SpeechType* speech_type) override;

 private:
  const int sample_rate_hz_;
  const size_t num_channels_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_PCM16B_AUDIO_DECODER_PCM16B_H_
