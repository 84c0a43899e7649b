#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_AUDIO_DECODER_ILBC_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_AUDIO_DECODER_ILBC_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"

namespace webrtc {

// iLBC at 8 kHz mono for the jitter buffer: payloads of 20 ms frames (38
// bytes) or 30 ms frames (50 bytes) are cut into their frames; the codec's
// mode follows the frames it is given. Losses are concealed by the jitter
// buffer, the codec only restarting its enhancer after one.
class AudioDecoderIlbcImpl final : public AudioDecoder {
 public:
  // Stops the process when the codec instance cannot be made; starts in
  // the 30 ms mode.
  AudioDecoderIlbcImpl();
  ~AudioDecoderIlbcImpl() override;

  AudioDecoderIlbcImpl(const AudioDecoderIlbcImpl&) = delete;
  AudioDecoderIlbcImpl& operator=(const AudioDecoderIlbcImpl&) = delete;

  // One frame per 38 or 50 bytes, 160 or 240 timestamps apart; none (and a
  // warning) for 950 bytes or more or a size of neither frame.
  std::vector<EncodedAudioFrameResult> ParsePayload(rtc::Buffer&& payload,
                                                    uint32_t timestamp) override;
  bool HasDecodePlc() const override;
  // Writes nothing and returns 0: the jitter buffer conceals.
  size_t DecodePlc(size_t num_frames, int16_t* decoded) override;
  // Back to the 30 ms mode, the whole state as at creation.
  void Reset() override;
  // The samples a decode of the payload writes: 160 per 38-byte or 240 per
  // 50-byte frame for one to three frames; -2 for any other length, which
  // the decode refuses without writing. Decode refuses an output with less
  // room, and the jitter buffer bounds the frames it decodes at once by
  // these durations: frames of an unknown one (a peer's packets one
  // timestamp apart) would be decoded past the end of its buffer.
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  int SampleRateHz() const override;
  size_t Channels() const override;

 protected:
  int DecodeInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                     int16_t* decoded, SpeechType* speech_type) override;

 private:
  IlbcDecoderInstance* decoder_ = nullptr;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_AUDIO_DECODER_ILBC_H_
