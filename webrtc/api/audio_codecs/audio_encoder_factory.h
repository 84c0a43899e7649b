#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_FACTORY_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_FACTORY_H_

#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/audio_codecs/audio_codec_spec.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/rtc_base/refcount.h"

namespace webrtc {

// Makes encoders for SDP formats and tells their capabilities.
class AudioEncoderFactory : public rtc::RefCountInterface {
 public:
  virtual std::vector<AudioCodecSpec> GetSupportedEncoders() = 0;
  virtual std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat& format) = 0;
  // Null when the format is not supported.
  virtual std::unique_ptr<AudioEncoder> MakeAudioEncoder(int payload_type,
                                                         const AudioSdpFormat& format) = 0;

 protected:
  ~AudioEncoderFactory() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_ENCODER_FACTORY_H_
