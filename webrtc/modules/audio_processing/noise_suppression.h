#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_H_

#include <stddef.h>

namespace webrtc {

class AudioBuffer;

// The noise suppression slot: analysis before the echo stages, processing after.
class NoiseSuppression {
 public:
  virtual ~NoiseSuppression() = default;

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;

  virtual void Initialize(size_t num_proc_channels, int sample_rate_hz) = 0;
  virtual void AnalyzeCaptureAudio(AudioBuffer* audio) = 0;
  virtual void ProcessCaptureAudio(AudioBuffer* audio) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_H_
