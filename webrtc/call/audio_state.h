#ifndef WEBRTC_CALL_AUDIO_STATE_H_
#define WEBRTC_CALL_AUDIO_STATE_H_

#include "webrtc/rtc_base/refcount.h"

namespace webrtc {

// The voice engine's state shared by every call of a factory (its audio
// device, mixer and processing). The voice engine is not available yet, so
// nothing makes one and calls are configured without it.
class AudioState : public rtc::RefCountInterface {
 protected:
  ~AudioState() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_AUDIO_STATE_H_
