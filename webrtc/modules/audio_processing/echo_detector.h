#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_DETECTOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_DETECTOR_H_

#include <stddef.h>

#include <vector>

namespace webrtc {

class AudioBuffer;

// The residual echo detector slot: render audio through its queue, capture
// channel 0 per frame, and the likelihood it reports.
class EchoDetector {
 public:
  virtual ~EchoDetector() = default;

  virtual void Initialize() = 0;
  virtual void PackRenderAudio(const AudioBuffer* audio, std::vector<float>* packed) = 0;
  virtual void AnalyzeRenderAudio(const float* render, size_t size) = 0;
  virtual void AnalyzeCaptureAudio(const float* capture, size_t size) = 0;
  virtual float echo_likelihood() const = 0;
  virtual float echo_likelihood_recent_max() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_DETECTOR_H_
