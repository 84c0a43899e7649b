#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_

#include <memory>

#include "webrtc/modules/audio_coding/codecs/forwarding/forwarding_audio_encoder.h"
#include "webrtc/rtc_base/buffer.h"

namespace webrtc {

// RFC 2198 redundancy by repetition: each packet carries the speech
// encoder's new payload followed by a copy of the previous non-empty one,
// reported newest first as the redundant sub-blocks.
class AudioEncoderCopyRed final : public ForwardingAudioEncoder {
 public:
  struct Config {
    int payload_type = 0;
    std::unique_ptr<AudioEncoder> speech_encoder;
  };

  explicit AudioEncoderCopyRed(Config&& config);
  ~AudioEncoderCopyRed() override;

  // Resets the speech encoder and forgets the previous payload.
  void Reset() override;

 protected:
  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                              size_t audio_samples, rtc::Buffer* encoded) override;

 private:
  const int red_payload_type_;
  rtc::Buffer secondary_encoded_;
  AudioEncodedInfoLeaf secondary_info_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_RED_AUDIO_ENCODER_COPY_RED_H_
