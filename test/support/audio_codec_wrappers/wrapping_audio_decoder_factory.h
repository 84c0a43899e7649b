#ifndef TEST_SUPPORT_AUDIO_CODEC_WRAPPERS_WRAPPING_AUDIO_DECODER_FACTORY_H_
#define TEST_SUPPORT_AUDIO_CODEC_WRAPPERS_WRAPPING_AUDIO_DECODER_FACTORY_H_

#include <memory>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace kiv_test {

// A decoder that forwards everything to the one it wraps and shows each
// block that decoder writes (decoded packets, the frames its payload parser
// found, its own concealment) to OnDecoded, on the decoding thread.
class ObservedAudioDecoder : public webrtc::AudioDecoder {
 public:
  explicit ObservedAudioDecoder(std::unique_ptr<webrtc::AudioDecoder> decoder);
  ~ObservedAudioDecoder() override;

  std::vector<webrtc::EncodedAudioFrameResult> ParsePayload(rtc::Buffer&& payload,
                                                            uint32_t timestamp) override;
  bool HasDecodePlc() const override;
  size_t DecodePlc(size_t num_frames, int16_t* decoded) override;
  void Reset() override;
  int IncomingPacket(const uint8_t* payload, size_t payload_len, uint16_t rtp_sequence_number,
                     uint32_t rtp_timestamp, uint32_t arrival_timestamp) override;
  int ErrorCode() override;
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  int PacketDurationRedundant(const uint8_t* encoded, size_t encoded_len) const override;
  bool PacketHasFec(const uint8_t* encoded, size_t encoded_len) const override;
  int SampleRateHz() const override;
  size_t Channels() const override;

 protected:
  // `samples` interleaved samples at the wrapped decoder's rate and channels.
  virtual void OnDecoded(const int16_t* decoded, size_t samples) = 0;

  int DecodeInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                     int16_t* decoded, SpeechType* speech_type) override;
  int DecodeRedundantInternal(const uint8_t* encoded, size_t encoded_len, int sample_rate_hz,
                              int16_t* decoded, SpeechType* speech_type) override;

 private:
  class ObservedFrame;

  const std::unique_ptr<webrtc::AudioDecoder> decoder_;
};

// The built-in decoder factory whose every decoder goes through Wrap.
class WrappingAudioDecoderFactory : public webrtc::AudioDecoderFactory {
 public:
  WrappingAudioDecoderFactory();
  std::vector<webrtc::AudioCodecSpec> GetSupportedDecoders() override;
  bool IsSupportedDecoder(const webrtc::AudioSdpFormat& format) override;
  std::unique_ptr<webrtc::AudioDecoder> MakeAudioDecoder(const webrtc::AudioSdpFormat& format) override;

 protected:
  // The decoder the channel gets in place of `decoder` (never null).
  virtual std::unique_ptr<webrtc::AudioDecoder> Wrap(std::unique_ptr<webrtc::AudioDecoder> decoder) = 0;

 private:
  const rtc::scoped_refptr<webrtc::AudioDecoderFactory> builtin_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_AUDIO_CODEC_WRAPPERS_WRAPPING_AUDIO_DECODER_FACTORY_H_
