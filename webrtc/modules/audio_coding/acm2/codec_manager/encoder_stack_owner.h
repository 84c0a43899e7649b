#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_ENCODER_STACK_OWNER_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_ENCODER_STACK_OWNER_H_

#include <functional>
#include <memory>

#include "webrtc/api/audio_codecs/audio_encoder.h"

namespace webrtc {

// What holds the encoder stack the codec manager builds (the audio coding
// module): it lets an editor replace, take or rebuild its stack.
class EncoderStackOwner {
 public:
  using Editor = std::function<void(std::unique_ptr<AudioEncoder>*)>;
  virtual ~EncoderStackOwner() = default;
  virtual void EditEncoderStack(const Editor& editor) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_ENCODER_STACK_OWNER_H_
