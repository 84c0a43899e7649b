#ifndef TEST_SUPPORT_AUDIO_CODEC_WRAPPERS_WRAPPING_AUDIO_ENCODER_FACTORY_H_
#define TEST_SUPPORT_AUDIO_CODEC_WRAPPERS_WRAPPING_AUDIO_ENCODER_FACTORY_H_

#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/audio_codecs/audio_encoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/forwarding/forwarding_audio_encoder.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace kiv_test {

// A speech encoder handed to its channel inside a wrapper: it hands out no
// contained encoder, and encodes what it is given unless a subclass looks
// at it first.
class WrappedSpeechEncoder : public webrtc::ForwardingAudioEncoder {
 public:
  explicit WrappedSpeechEncoder(std::unique_ptr<webrtc::AudioEncoder> encoder)
      : ForwardingAudioEncoder(std::move(encoder)) {}
  void Reset() override { speech_encoder()->Reset(); }
  std::vector<std::unique_ptr<webrtc::AudioEncoder>*> ReclaimContainedEncoders() override {
    return {};
  }

 protected:
  webrtc::AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio, size_t samples,
                                      rtc::Buffer* encoded) override {
    return speech_encoder()->Encode(rtp_timestamp, audio, samples, encoded);
  }
};

// The built-in encoder factory whose every encoder goes through Wrap.
class WrappingAudioEncoderFactory : public webrtc::AudioEncoderFactory {
 public:
  WrappingAudioEncoderFactory();
  std::vector<webrtc::AudioCodecSpec> GetSupportedEncoders() override;
  std::optional<webrtc::AudioCodecCaps> QueryAudioEncoder(const webrtc::AudioSdpFormat& format) override;
  std::unique_ptr<webrtc::AudioEncoder> MakeAudioEncoder(int payload_type,
                                                         const webrtc::AudioSdpFormat& format) override;

 protected:
  // The encoder the channel gets in place of `encoder` (never null).
  virtual std::unique_ptr<webrtc::AudioEncoder> Wrap(std::unique_ptr<webrtc::AudioEncoder> encoder) = 0;

 private:
  const rtc::scoped_refptr<webrtc::AudioEncoderFactory> builtin_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_AUDIO_CODEC_WRAPPERS_WRAPPING_AUDIO_ENCODER_FACTORY_H_
