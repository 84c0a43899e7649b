/*
 * Declares the G.711 decoders: a shared base holds the channel count and a decode function, and
 * one small final class per law picks that function. Callers create a law's class and use it
 * through the AudioDecoder interface.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_AUDIO_DECODER_PCM_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_AUDIO_DECODER_PCM_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder.h"

namespace webrtc {

// A G.711 decoder at 8 kHz over the law's decode function.
class AudioDecoderG711 : public AudioDecoder {
 public:
  using DecodeFunction = size_t (*)(const uint8_t*, size_t, int16_t*, int16_t*);

  std::vector<EncodedAudioFrameResult> ParsePayload(rtc::Buffer&& payload,
                                                    uint32_t timestamp) override;
  void Reset() override;
  // Looks only at the length, never at the bytes, and ignores an incomplete last sample group.
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  int SampleRateHz() const override;
  size_t Channels() const override;

 protected:
  // Protected, so a decoder is made through a law's class. num_channels must be at least 1, since
  // it is used as a divisor.
  AudioDecoderG711(size_t num_channels, DecodeFunction decode);
  int DecodeInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                     int16_t* decoded, SpeechType* speech_type) override;

 private:
  const size_t num_channels_;
  // Takes the coded bytes, their count, the output and a type slot, where 2 marks comfort noise,
  // and returns the number of samples written.
  const DecodeFunction decode_;
};

class AudioDecoderPcmU final : public AudioDecoderG711 {
 public:
  explicit AudioDecoderPcmU(size_t num_channels);
};

class AudioDecoderPcmA final : public AudioDecoderG711 {
 public:
  explicit AudioDecoderPcmA(size_t num_channels);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_G711_AUDIO_DECODER_PCM_H_
