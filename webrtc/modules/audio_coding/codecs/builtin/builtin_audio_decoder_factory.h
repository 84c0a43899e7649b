#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_BUILTIN_BUILTIN_AUDIO_DECODER_FACTORY_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_BUILTIN_BUILTIN_AUDIO_DECODER_FACTORY_H_

#include <memory>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The decoders of PCMU, PCMA, iLBC, L16 and Opus.
class BuiltinAudioDecoderFactory : public AudioDecoderFactory {
 public:
  // The seven formats offered for decoding, each one it can make.
  static const std::vector<AudioCodecSpec>& SupportedDecoders();
  static bool SupportsDecoder(const AudioSdpFormat& format);
  static std::unique_ptr<AudioDecoder> CreateDecoder(const AudioSdpFormat& format);

  std::vector<AudioCodecSpec> GetSupportedDecoders() override { return SupportedDecoders(); }
  bool IsSupportedDecoder(const AudioSdpFormat& format) override { return SupportsDecoder(format); }
  std::unique_ptr<AudioDecoder> MakeAudioDecoder(const AudioSdpFormat& format) override {
    return CreateDecoder(format);
  }
};

rtc::scoped_refptr<AudioDecoderFactory> CreateAudioDecoderFactory();

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_BUILTIN_BUILTIN_AUDIO_DECODER_FACTORY_H_
