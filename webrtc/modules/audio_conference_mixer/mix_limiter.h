#ifndef WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_MIX_LIMITER_H_
#define WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_MIX_LIMITER_H_

#include <memory>

#include "webrtc/api/audio/audio_frame.h"

namespace webrtc {

// What the mixers ask of their limiter: an audio processing module whose
// gain control runs in fixed-digital mode with the limiter on, every other
// component off. Loud sums are compressed in place.
class MixLimiter {
 public:
  virtual ~MixLimiter() = default;
  // 0, or the audio processing module's error code.
  virtual int ProcessStream(AudioFrame* frame) = 0;
};

// The production limiter with the given target level (dBFS) and 0 dB
// compression gain; none when the module cannot be made or configured.
std::unique_ptr<MixLimiter> CreateFixedDigitalLimiter(int target_level_dbfs);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_MIX_LIMITER_H_
