#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_H_

#include <stddef.h>

#include <vector>

namespace webrtc {

class AudioBuffer;

// The noise suppression slot: analysis before the echo stages, processing after.
class NoiseSuppression {
 public:
  virtual ~NoiseSuppression() = default;

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  // Levels 0..4 choose the suppression policy; any other level means 1.
  virtual int SetLevel(int level) = 0;
  // On: the cores work on 20 ms blocks, the output one frame later.
  virtual int SetExtended(bool extended) = 0;
  // The level as last given.
  virtual int Level() const = 0;
  // How long the processed audio comes back late, in ms.
  virtual int delay_ms() const { return 0; }
  // The mean prior speech probability of the channels (0 without any).
  virtual float SpeechProbability() const = 0;
  // The mean noise spectrum of the channels, always 257 entries.
  virtual std::vector<float> NoiseEstimate() = 0;

  virtual void Initialize(size_t num_proc_channels, int sample_rate_hz) = 0;
  virtual void AnalyzeCaptureAudio(AudioBuffer* audio) = 0;
  virtual void ProcessCaptureAudio(AudioBuffer* audio) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_H_
