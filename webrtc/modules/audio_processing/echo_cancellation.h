#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_H_

#include <stddef.h>

#include <string>
#include <vector>

namespace webrtc {

class AecCore;
class AudioBuffer;
class OptionConfig;

// The echo canceller slot of the audio processing module: the settings and
// metrics the voice engine uses, and what the module's capture and render
// roads ask of it.
class EchoCancellation {
 public:
  enum SuppressionLevel { kLowSuppression, kModerateSuppression, kHighSuppression };

  // A level in dB: instant, average, maximum, minimum.
  struct Statistic {
    int instant = 0;
    int average = 0;
    int maximum = 0;
    int minimum = 0;
  };
  struct Metrics {
    Statistic residual_echo_return_loss;
    Statistic echo_return_loss;
    Statistic echo_return_loss_enhancement;
    Statistic a_nlp;
    float divergent_filter_fraction = 0.f;
  };

  virtual ~EchoCancellation() = default;

  virtual int Enable(bool enable) = 0;
  virtual bool is_enabled() const = 0;
  virtual int EnableDriftCompensation(bool enable) = 0;
  virtual bool IsDriftCompensationEnabled() const = 0;
  virtual void SetStreamDriftSamples(int drift) = 0;
  virtual int StreamDriftSamples() const = 0;
  // 0..3; -6 for any other level.
  virtual int SetSuppressionLevel(int level) = 0;
  // Re-applies the configuration; the delay itself is not used.
  virtual int SetAecDelay(int delay_ms) = 0;
  virtual int GetSuppressionLevel() const = 0;
  virtual int EnableMetrics(bool enable) = 0;
  virtual bool AreMetricsEnabled() const = 0;
  // -5 for none, -12 unless enabled with metrics on.
  virtual int GetMetrics(Metrics* metrics) = 0;
  virtual int EnableDelayLogging(bool enable) = 0;
  virtual bool IsDelayLoggingEnabled() const = 0;
  // -5 for a missing median or std, -12 unless enabled with delay logging on.
  virtual int GetDelayMetrics(int* median_ms, int* std_ms) = 0;
  virtual int GetDelayMetrics(int* median_ms, int* std_ms, float* fraction_poor_delays) = 0;
  // The first canceller's core while enabled, else none.
  virtual AecCore* GetCore() const = 0;

  virtual void Initialize(int sample_rate_hz, size_t num_reverse_channels,
                          size_t num_output_channels, size_t num_proc_channels) = 0;
  virtual void SetExtraOptions(const OptionConfig& options) = 0;
  // 0, or a code that stops the capture frame.
  virtual int ProcessCaptureAudio(AudioBuffer* audio, int stream_delay_ms) = 0;
  // Packs the banded render audio into one queue item.
  virtual void PackRenderAudio(const AudioBuffer* audio, size_t num_output_channels,
                               size_t num_reverse_channels, std::vector<float>* packed) = 0;
  // One drained queue item (no samples and 0 for an empty one).
  virtual void ProcessRenderAudio(const float* packed, size_t size) = 0;
  // Whether the last capture frame held echo.
  virtual bool stream_has_echo() const = 0;
  virtual int system_delay_samples() const = 0;

  virtual bool IsExtendedFilterEnabled() const = 0;
  virtual bool IsDelayAgnosticEnabled() const = 0;
  // The experiments the canceller runs, each name followed by ';'.
  virtual std::string ExperimentText() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_H_
