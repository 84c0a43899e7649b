/*
 * Declares a factory whose work is done by static methods, so it can be used with or without an
 * instance.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_BUILTIN_BUILTIN_AUDIO_ENCODER_FACTORY_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_BUILTIN_BUILTIN_AUDIO_ENCODER_FACTORY_H_

#include <memory>
#include <optional>
#include <vector>

#include "webrtc/api/audio_codecs/audio_encoder_factory.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The encoders of iLBC, Opus, L16, PCMA and PCMU; the Opus formats offered
// follow the process-wide format switches.
class BuiltinAudioEncoderFactory : public AudioEncoderFactory {
 public:
  // Returned by value, since the list depends on the switches at the time of the call.
  static std::vector<AudioCodecSpec> SupportedEncoders();
  // Has no value if the codec name is unknown or the codec refuses the format.
  static std::optional<AudioCodecCaps> EncoderCaps(const AudioSdpFormat& format);
  // Returns null in those same cases, so callers must test the result.
  static std::unique_ptr<AudioEncoder> CreateEncoder(int payload_type, const AudioSdpFormat& format);

  // The overrides only forward, which keeps both ways of calling in agreement.
  std::vector<AudioCodecSpec> GetSupportedEncoders() override { return SupportedEncoders(); }
  std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat& format) override {
    return EncoderCaps(format);
  }
  std::unique_ptr<AudioEncoder> MakeAudioEncoder(int payload_type,
                                                 const AudioSdpFormat& format) override {
    return CreateEncoder(payload_type, format);
  }
};

rtc::scoped_refptr<AudioEncoderFactory> CreateAudioEncoderFactory();

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_BUILTIN_BUILTIN_AUDIO_ENCODER_FACTORY_H_
