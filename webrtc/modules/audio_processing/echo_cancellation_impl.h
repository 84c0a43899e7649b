#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_IMPL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/audio_processing/aec/aec_instance.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// The echo cancellation submodule: one canceller instance per pair of
// (output channel, reverse channel), fed the lowest band of the render audio
// through the module's queue and run in place on the lowest band of every
// capture channel. Guarded by the module's locks, the render lock first
// wherever both are held; setters hold the capture lock alone and release it
// before configuring the cancellers.
class EchoCancellationImpl final : public EchoCancellation {
 public:
  EchoCancellationImpl(rtc::CriticalSection* render_lock, rtc::CriticalSection* capture_lock);
  ~EchoCancellationImpl() override;
  EchoCancellationImpl(const EchoCancellationImpl&) = delete;
  EchoCancellationImpl& operator=(const EchoCancellationImpl&) = delete;

  int Enable(bool enable) override;
  bool is_enabled() const override;
  int EnableDriftCompensation(bool enable) override;
  bool IsDriftCompensationEnabled() const override;
  void SetStreamDriftSamples(int drift) override;
  int StreamDriftSamples() const override;
  int SetSuppressionLevel(int level) override;
  int SetAecDelay(int delay_ms) override;
  int GetSuppressionLevel() const override;
  int EnableMetrics(bool enable) override;
  bool AreMetricsEnabled() const override;
  int GetMetrics(Metrics* metrics) override;
  int EnableDelayLogging(bool enable) override;
  bool IsDelayLoggingEnabled() const override;
  int GetDelayMetrics(int* median_ms, int* std_ms) override;
  int GetDelayMetrics(int* median_ms, int* std_ms, float* fraction_poor_delays) override;
  AecCore* GetCore() const override;

  void Initialize(int sample_rate_hz, size_t num_reverse_channels, size_t num_output_channels,
                  size_t num_proc_channels) override;
  void SetExtraOptions(const OptionConfig& options) override;
  int ProcessCaptureAudio(AudioBuffer* audio, int stream_delay_ms) override;
  void PackRenderAudio(const AudioBuffer* audio, size_t num_output_channels,
                       size_t num_reverse_channels, std::vector<float>* packed) override;
  void ProcessRenderAudio(const float* packed, size_t size) override;
  bool stream_has_echo() const override;
  int system_delay_samples() const override;

  bool IsExtendedFilterEnabled() const override;
  bool IsDelayAgnosticEnabled() const override;
  std::string ExperimentText() const override;
  size_t canceller_count() const { return cancellers_.size(); }
  // The module's code for an instance's code.
  static int MapError(int instance_error);

 private:
  struct StreamProperties {
    int sample_rate_hz;
    size_t num_reverse_channels;
    size_t num_output_channels;
    size_t num_proc_channels;
  };
  int Configure();

  rtc::CriticalSection* const render_lock_;
  rtc::CriticalSection* const capture_lock_;
  bool enabled_ = false;
  bool drift_compensation_enabled_ = false;
  bool metrics_enabled_ = false;
  int suppression_level_ = kModerateSuppression;
  int stream_drift_samples_ = 0;
  bool was_stream_drift_set_ = false;
  bool stream_has_echo_ = false;
  bool delay_logging_enabled_ = false;
  bool extended_filter_enabled_ = false;
  bool delay_agnostic_enabled_ = false;
  bool refined_adaptive_filter_enabled_ = false;
  std::vector<std::unique_ptr<AecInstance>> cancellers_;
  std::unique_ptr<StreamProperties> stream_properties_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_ECHO_CANCELLATION_IMPL_H_
