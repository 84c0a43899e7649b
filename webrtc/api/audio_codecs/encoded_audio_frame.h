#ifndef WEBRTC_API_AUDIO_CODECS_ENCODED_AUDIO_FRAME_H_
#define WEBRTC_API_AUDIO_CODECS_ENCODED_AUDIO_FRAME_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "webrtc/api/audio_codecs/audio_decoder.h"

namespace webrtc {

// One frame a decoder's payload parser found, decoded on demand.
class EncodedAudioFrame {
 public:
  struct DecodeResult {
    size_t num_decoded_samples;
    AudioDecoder::SpeechType speech_type;
    // The pitch of the decoded frame (0 when unvoiced or unknown).
    int pitch;
  };

  virtual ~EncodedAudioFrame() = default;

  // Samples per channel the frame decodes to.
  virtual size_t Duration() const = 0;
  // Decodes into decoded (room for the frame's duration x channels);
  // nothing on failure.
  virtual std::optional<DecodeResult> Decode(int16_t* decoded) const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_ENCODED_AUDIO_FRAME_H_
