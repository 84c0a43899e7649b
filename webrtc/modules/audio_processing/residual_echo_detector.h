#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_RESIDUAL_ECHO_DETECTOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_RESIDUAL_ECHO_DETECTOR_H_

#include <stddef.h>

#include <array>
#include <vector>

#include "webrtc/modules/audio_processing/echo_detector.h"
#include "webrtc/modules/audio_processing/residual_echo_statistics.h"

namespace webrtc {

// How likely the processed capture signal still holds echo of the render
// signal: the best normalised correlation of the two frame powers over
// delays of 0 to 6.49 s, damped by a reliability that grows over the first
// seconds. No lock of its own: the module calls it under its capture lock.
class ResidualEchoDetector final : public EchoDetector {
 public:
  static constexpr size_t kLookbackFrames = 650;
  static constexpr size_t kRenderQueueCapacity = 30;

  ResidualEchoDetector();
  ResidualEchoDetector(const ResidualEchoDetector&) = delete;
  ResidualEchoDetector& operator=(const ResidualEchoDetector&) = delete;

  // Forgets every render power and statistic; the log count stays.
  void Initialize() override;
  // The first channel's full-band samples of the frame.
  void PackRenderAudio(const AudioBuffer* audio, std::vector<float>* packed) override;
  void AnalyzeRenderAudio(const float* render, size_t size) override;
  // Ignored while no render power is queued.
  void AnalyzeCaptureAudio(const float* capture, size_t size) override;
  float echo_likelihood() const override { return echo_likelihood_; }
  float echo_likelihood_recent_max() const override { return recent_max_.maximum(); }

  // The delay in frames of the last likelihood, -1 before any.
  int best_delay_frames() const { return best_delay_; }

 private:
  void LogInternalState(float likelihood, int best_delay, float capture_power);

  bool first_capture_call_ = true;
  RenderPowerQueue<kRenderQueueCapacity> render_queue_;
  size_t frames_since_queue_empty_ = 0;
  std::array<float, kLookbackFrames> render_power_ = {};
  std::array<float, kLookbackFrames> render_power_mean_ = {};
  std::array<float, kLookbackFrames> render_power_std_ = {};
  std::array<DelayedCovariance, kLookbackFrames> covariances_;
  size_t insertion_index_ = 0;
  RunningMeanVariance render_statistics_;
  RunningMeanVariance capture_statistics_;
  float echo_likelihood_ = 0.f;
  float reliability_ = 0.f;
  DecayingMax recent_max_;
  int best_delay_ = -1;
  int log_counter_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_RESIDUAL_ECHO_DETECTOR_H_
