/*
 * Puts an observer between a channel and the built-in audio decoders. Packets are decoded either
 * directly through Decode and DecodeRedundant or later, as frames from ParsePayload, and
 * concealment adds a third road; each ends in OnDecoded when samples were written. The remaining
 * calls go straight through, so the wrapper reports the rate, channels and durations of the
 * decoder it holds. The factory gets its decoders from the built-in one and leaves the choice of
 * wrapper to its subclass.
 */
#include "test/support/audio_codec_wrappers/wrapping_audio_decoder_factory.h"

#include <limits>

#include "webrtc/api/audio_codecs/encoded_audio_frame.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"

namespace kiv_test {

// A frame of the wrapped decoder's parser, shown to its observer once decoded.
class ObservedAudioDecoder::ObservedFrame : public webrtc::EncodedAudioFrame {
 public:
  // Owns the inner frame but only borrows the decoder, so a frame must not be decoded after its
  // ObservedAudioDecoder is gone.
  ObservedFrame(std::unique_ptr<webrtc::EncodedAudioFrame> frame, ObservedAudioDecoder* owner)
      : frame_(std::move(frame)), owner_(owner) {}
  size_t Duration() const override { return frame_->Duration(); }
  std::optional<DecodeResult> Decode(int16_t* decoded) const override {
    std::optional<DecodeResult> result = frame_->Decode(decoded);
    // An empty result or zero samples is not shown. The count covers all channels: 20 ms of 48 kHz
    // stereo is 1920.
    if (result && result->num_decoded_samples > 0)
      owner_->OnDecoded(decoded, result->num_decoded_samples);
    return result;
  }

 private:
  const std::unique_ptr<webrtc::EncodedAudioFrame> frame_;
  ObservedAudioDecoder* const owner_;
};

ObservedAudioDecoder::ObservedAudioDecoder(std::unique_ptr<webrtc::AudioDecoder> decoder)
    : decoder_(std::move(decoder)) {}

ObservedAudioDecoder::~ObservedAudioDecoder() = default;

std::vector<webrtc::EncodedAudioFrameResult> ObservedAudioDecoder::ParsePayload(rtc::Buffer&& payload,
                                                                                uint32_t timestamp) {
  std::vector<webrtc::EncodedAudioFrameResult> results =
      decoder_->ParsePayload(std::move(payload), timestamp);
  // An inner frame decodes without passing through this object's Decode, so each is replaced by a
  // frame that reports here. Only the frame is swapped; the timestamp and priority of the result
  // stay.
  for (webrtc::EncodedAudioFrameResult& result : results)
    result.frame = std::make_unique<ObservedFrame>(std::move(result.frame), this);
  return results;
}

bool ObservedAudioDecoder::HasDecodePlc() const { return decoder_->HasDecodePlc(); }

size_t ObservedAudioDecoder::DecodePlc(size_t num_frames, int16_t* decoded) {
  const size_t samples = decoder_->DecodePlc(num_frames, decoded);
  if (samples > 0) OnDecoded(decoded, samples);
  return samples;
}

void ObservedAudioDecoder::Reset() { decoder_->Reset(); }

int ObservedAudioDecoder::IncomingPacket(const uint8_t* payload, size_t payload_len,
                                         uint16_t rtp_sequence_number, uint32_t rtp_timestamp,
                                         uint32_t arrival_timestamp) {
  return decoder_->IncomingPacket(payload, payload_len, rtp_sequence_number, rtp_timestamp,
                                  arrival_timestamp);
}

int ObservedAudioDecoder::ErrorCode() { return decoder_->ErrorCode(); }

// The base class's Decode compares this duration, times Channels and two bytes a sample, with the
// caller's room before it calls DecodeInternal. Without the forwarding the base would answer with
// a negative value and skip that check.
int ObservedAudioDecoder::PacketDuration(const uint8_t* encoded, size_t encoded_len) const {
  return decoder_->PacketDuration(encoded, encoded_len);
}

int ObservedAudioDecoder::PacketDurationRedundant(const uint8_t* encoded, size_t encoded_len) const {
  return decoder_->PacketDurationRedundant(encoded, encoded_len);
}

bool ObservedAudioDecoder::PacketHasFec(const uint8_t* encoded, size_t encoded_len) const {
  return decoder_->PacketHasFec(encoded, encoded_len);
}

int ObservedAudioDecoder::SampleRateHz() const { return decoder_->SampleRateHz(); }

size_t ObservedAudioDecoder::Channels() const { return decoder_->Channels(); }

// Decode and DecodeRedundant have checked the room against the wrapped
// decoder's durations already.
int ObservedAudioDecoder::DecodeInternal(const uint8_t* encoded, size_t encoded_len,
                                         int sample_rate_hz, int16_t* decoded,
                                         SpeechType* speech_type) {
  // DecodeInternal is protected in the base, so the inner decoder is entered through its public
  // Decode, whose own room check the maximum size lets pass.
  const int samples = decoder_->Decode(encoded, encoded_len, sample_rate_hz,
                                       std::numeric_limits<size_t>::max(), decoded, speech_type);
  // A negative error code is returned as it came and never turned into a size.
  if (samples > 0) OnDecoded(decoded, static_cast<size_t>(samples));
  return samples;
}

// The base's version would decode the payload as an ordinary packet, so redundant data needs this
// override to reach the inner decoder as such.
int ObservedAudioDecoder::DecodeRedundantInternal(const uint8_t* encoded, size_t encoded_len,
                                                  int sample_rate_hz, int16_t* decoded,
                                                  SpeechType* speech_type) {
  const int samples = decoder_->DecodeRedundant(encoded, encoded_len, sample_rate_hz,
                                                std::numeric_limits<size_t>::max(), decoded,
                                                speech_type);
  if (samples > 0) OnDecoded(decoded, static_cast<size_t>(samples));
  return samples;
}

WrappingAudioDecoderFactory::WrappingAudioDecoderFactory()
    : builtin_(webrtc::CreateAudioDecoderFactory()) {}

std::vector<webrtc::AudioCodecSpec> WrappingAudioDecoderFactory::GetSupportedDecoders() {
  return builtin_->GetSupportedDecoders();
}

bool WrappingAudioDecoderFactory::IsSupportedDecoder(const webrtc::AudioSdpFormat& format) {
  return builtin_->IsSupportedDecoder(format);
}

std::unique_ptr<webrtc::AudioDecoder> WrappingAudioDecoderFactory::MakeAudioDecoder(
    const webrtc::AudioSdpFormat& format) {
  std::unique_ptr<webrtc::AudioDecoder> decoder = builtin_->MakeAudioDecoder(format);
  // Wrap is promised a decoder that is not null, so an unsupported format ends here.
  if (!decoder) return nullptr;
  return Wrap(std::move(decoder));
}

}  // namespace kiv_test
