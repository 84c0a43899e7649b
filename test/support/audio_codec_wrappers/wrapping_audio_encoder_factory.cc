/*
 * Hands out built-in audio encoders inside a wrapper chosen by the subclass's Wrap; questions
 * about formats are answered by the built-in factory alone, so wrapping changes nothing in what is
 * offered.
 */
#include "test/support/audio_codec_wrappers/wrapping_audio_encoder_factory.h"

#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"

namespace kiv_test {

WrappingAudioEncoderFactory::WrappingAudioEncoderFactory()
    : builtin_(webrtc::CreateAudioEncoderFactory()) {}

std::vector<webrtc::AudioCodecSpec> WrappingAudioEncoderFactory::GetSupportedEncoders() {
  return builtin_->GetSupportedEncoders();
}

std::optional<webrtc::AudioCodecCaps> WrappingAudioEncoderFactory::QueryAudioEncoder(
    const webrtc::AudioSdpFormat& format) {
  return builtin_->QueryAudioEncoder(format);
}

std::unique_ptr<webrtc::AudioEncoder> WrappingAudioEncoderFactory::MakeAudioEncoder(
    int payload_type, const webrtc::AudioSdpFormat& format) {
  std::unique_ptr<webrtc::AudioEncoder> encoder = builtin_->MakeAudioEncoder(payload_type, format);
  // An unsupported format returns null here, before Wrap, which may rely on a real encoder.
  if (!encoder) return nullptr;
  return Wrap(std::move(encoder));
}

}  // namespace kiv_test
