#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_H_

#include <stddef.h>

#include <vector>

namespace webrtc {

class AudioBuffer;
class OptionConfig;

// The echo canceller slot of the audio processing module: its switch for
// callers, and what the module's capture and render roads ask of it.
class EchoCancellation {
 public:
  virtual ~EchoCancellation() = default;

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;

  virtual void Initialize(int sample_rate_hz, size_t num_reverse_channels,
                          size_t num_output_channels, size_t num_proc_channels) = 0;
  virtual void SetExtraOptions(const OptionConfig& options) = 0;
  virtual void EnableMetricsAndDelayLogging() = 0;
  // 0, or a code that stops the capture frame.
  virtual int ProcessCaptureAudio(AudioBuffer* audio, int stream_delay_ms) = 0;
  // Packs the banded render audio into one queue item.
  virtual void PackRenderAudio(const AudioBuffer* audio, size_t num_output_channels,
                               size_t num_reverse_channels, std::vector<float>* packed) = 0;
  // One drained queue item (no samples and 0 for an empty one).
  virtual void ProcessRenderAudio(const float* packed, size_t size) = 0;
  virtual bool stream_has_echo() const = 0;
  virtual int system_delay_samples() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_H_
