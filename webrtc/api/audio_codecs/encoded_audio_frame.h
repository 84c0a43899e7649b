#ifndef WEBRTC_API_AUDIO_CODECS_ENCODED_AUDIO_FRAME_H_
#define WEBRTC_API_AUDIO_CODECS_ENCODED_AUDIO_FRAME_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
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

// What a decoder's payload parser returns for each frame it finds: the
// frame's RTP timestamp, its priority (set by the decoder) and the frame.
// Moving it moves the frame.
struct EncodedAudioFrameResult {
  EncodedAudioFrameResult(uint32_t timestamp, int priority,
                          std::unique_ptr<EncodedAudioFrame> frame)
      : timestamp(timestamp), priority(priority), frame(std::move(frame)) {}
  EncodedAudioFrameResult(EncodedAudioFrameResult&&) = default;
  EncodedAudioFrameResult& operator=(EncodedAudioFrameResult&&) = default;

  uint32_t timestamp;
  int priority;
  std::unique_ptr<EncodedAudioFrame> frame;
};

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_ENCODED_AUDIO_FRAME_H_
