#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_DECODER_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/rtc_base/buffer.h"

namespace webrtc {

// The per-frame record a payload parser returns (encoded_audio_frame.h).
struct EncodedAudioFrameResult;

// The interface of every audio decoder. Decode refuses an output buffer too
// small for the packet's duration before decoding; the other operations
// default to "not supported".
class AudioDecoder {
 public:
  enum SpeechType { kSpeech = 1, kComfortNoise = 2 };

  virtual ~AudioDecoder() = default;

  // The frames found in a payload, each with its timestamp.
  virtual std::vector<EncodedAudioFrameResult> ParsePayload(rtc::Buffer&& payload,
                                                            uint32_t timestamp) = 0;
  // Whether the decoder conceals lost packets itself (default false).
  virtual bool HasDecodePlc() const;
  // Samples of concealment written to decoded (default 0).
  virtual size_t DecodePlc(size_t num_frames, int16_t* decoded);
  virtual void Reset() = 0;
  // 0 (default), or an error of the decoder.
  virtual int IncomingPacket(const uint8_t* payload, size_t payload_len, uint16_t rtp_sequence_number,
                             uint32_t rtp_timestamp, uint32_t arrival_timestamp);
  virtual int ErrorCode();
  // Samples per channel the packet decodes to; -2 when the decoder cannot tell.
  virtual int PacketDuration(const uint8_t* encoded, size_t encoded_len) const;
  virtual int PacketDurationRedundant(const uint8_t* encoded, size_t encoded_len) const;
  // Whether the packet carries forward error correction (default false).
  virtual bool PacketHasFec(const uint8_t* encoded, size_t encoded_len) const;
  virtual int SampleRateHz() const = 0;
  virtual size_t Channels() const = 0;

  // Decodes into decoded; the number of samples written, or -1 when the
  // packet's known duration needs more than max_decoded_bytes.
  int Decode(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
             size_t max_decoded_bytes, int16_t* decoded, SpeechType* speech_type);
  // The same for the redundant (FEC) data of a packet.
  int DecodeRedundant(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                      size_t max_decoded_bytes, int16_t* decoded, SpeechType* speech_type);

 protected:
  virtual int DecodeInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                             int16_t* decoded, SpeechType* speech_type) = 0;
  // By default the same as DecodeInternal.
  virtual int DecodeRedundantInternal(const uint8_t* encoded, size_t encoded_len,
                                      int sample_rate_hz, int16_t* decoded,
                                      SpeechType* speech_type);
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_DECODER_H_
