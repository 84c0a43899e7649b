#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_CAPTURE_STAGE_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_CAPTURE_STAGE_H_

#include <stddef.h>

namespace webrtc {

class AudioBuffer;

// A capture stage the module switches itself (level controller, high-pass
// filter bank): set up for a format, then one call per frame.
class CaptureStage {
 public:
  virtual ~CaptureStage() = default;

  virtual void Initialize(size_t num_proc_channels, int sample_rate_hz) = 0;
  virtual void Process(AudioBuffer* audio) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_CAPTURE_STAGE_H_
