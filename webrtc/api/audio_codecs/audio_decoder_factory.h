#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_DECODER_FACTORY_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_DECODER_FACTORY_H_

#include <memory>
#include <vector>

#include "webrtc/api/audio_codecs/audio_codec_spec.h"
#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/rtc_base/refcount.h"

namespace webrtc {

// Makes decoders for SDP formats.
class AudioDecoderFactory : public rtc::RefCountInterface {
 public:
  virtual std::vector<AudioCodecSpec> GetSupportedDecoders() = 0;
  virtual bool IsSupportedDecoder(const AudioSdpFormat& format) = 0;
  // Null when the format is not supported.
  virtual std::unique_ptr<AudioDecoder> MakeAudioDecoder(const AudioSdpFormat& format) = 0;

 protected:
  ~AudioDecoderFactory() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_DECODER_FACTORY_H_
