/*
 * Estimates residual echo by correlating the power of each capture frame with the powers of the
 * last 650 render frames. Render calls only queue one power each; a capture call takes one power
 * from that queue and does all the statistics. The popped power enters a ring beside the mean and
 * deviation of that moment, and one covariance per delay is updated from the ring. The highest
 * correlation, scaled by the reliability, becomes the likelihood.
 */
#include "webrtc/modules/audio_processing/residual_echo_detector.h"

#include <algorithm>

#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/counts_histogram.h"

namespace webrtc {
namespace {

constexpr size_t kRecentMaxWindowFrames = 1000;
constexpr float kReliabilityStep = 0.001f;
constexpr float kLikelihoodCap = 1.f;
// A likelihood this far above the cap means the statistics went wrong.
constexpr float kSuspiciousLikelihood = 1.1f;
constexpr int kMaxLogLines = 5;

// Mean square of the frame. Without the empty check 0/0 would give NaN, which the running means
// would then carry until they are cleared.
float FramePower(const float* samples, size_t size) {
  if (size == 0) return 0.f;
  float sum = 0.f;
  for (size_t i = 0; i < size; ++i) sum += samples[i] * samples[i];
  return sum / size;
}

}  // namespace

ResidualEchoDetector::ResidualEchoDetector() : recent_max_(kRecentMaxWindowFrames) {}

// frames_since_queue_empty_ needs no reset here: the next render call finds the queue empty and
// zeroes it.
void ResidualEchoDetector::Initialize() {
  render_queue_.Clear();
  render_power_.fill(0.f);
  render_power_mean_.fill(0.f);
  render_power_std_.fill(0.f);
  render_statistics_.Clear();
  capture_statistics_.Clear();
  recent_max_.Clear();
  for (DelayedCovariance& covariance : covariances_) covariance.Clear();
  echo_likelihood_ = 0.f;
  reliability_ = 0.f;
  insertion_index_ = 0;
  best_delay_ = -1;
}

void ResidualEchoDetector::PackRenderAudio(const AudioBuffer* audio, std::vector<float>* packed) {
  const float* first_channel = audio->channels_const_f()[0];
  packed->assign(first_channel, first_channel + audio->num_frames());
}

void ResidualEchoDetector::AnalyzeRenderAudio(const float* render, size_t size) {
  // The counter holds the pushes since the queue was last found empty, not its length. If a
  // backlog of even one power persists, the 31st call finds the counter at 30 and drops one power,
  // so a standing lag shrinks step by step.
  if (render_queue_.empty()) {
    frames_since_queue_empty_ = 0;
  } else if (frames_since_queue_empty_ >= kRenderQueueCapacity) {
    // The capture side is late or drifting: the oldest power goes.
    float dropped;
    render_queue_.Pop(&dropped);
    frames_since_queue_empty_ = 0;
  }
  ++frames_since_queue_empty_;
  render_queue_.Push(FramePower(render, size));
}

void ResidualEchoDetector::AnalyzeCaptureAudio(const float* capture, size_t size) {
  if (first_capture_call_) {
    // Render powers queued before capture started belong to no capture frame.
    render_queue_.Clear();
    first_capture_call_ = false;
  }
  float render_power;
  if (!render_queue_.Pop(&render_power)) return;

  render_statistics_.Update(render_power);
  // Mean and deviation are stored with the power so that a later frame, reading this slot at some
  // delay, uses the statistics of that time and not the current ones.
  render_power_[insertion_index_] = render_power;
  render_power_mean_[insertion_index_] = render_statistics_.mean();
  render_power_std_[insertion_index_] = render_statistics_.std_deviation();

  const float capture_power = FramePower(capture, size);
  capture_statistics_.Update(capture_power);
  const float capture_mean = capture_statistics_.mean();
  const float capture_std = capture_statistics_.std_deviation();

  float likelihood = 0.f;
  int best_delay = -1;
  // Walks back from the newest slot: with insertion_index_ 3, delays 0 to 3 read slots 3 to 0 and
  // delay 4 reads slot 649. Slots not yet filled hold zeros and give a correlation of 0, which the
  // strict comparison rejects; on a tie the shorter delay wins.
  size_t read_index = insertion_index_;
  for (size_t delay = 0; delay < kLookbackFrames; ++delay) {
    DelayedCovariance& covariance = covariances_[delay];
    covariance.Update(capture_power, capture_mean, capture_std, render_power_[read_index],
                      render_power_mean_[read_index], render_power_std_[read_index]);
    if (covariance.normalized_correlation() > likelihood) {
      likelihood = covariance.normalized_correlation();
      best_delay = static_cast<int>(delay);
    }
    read_index = read_index == 0 ? kLookbackFrames - 1 : read_index - 1;
  }
  // Tests the raw correlation, before reliability and cap could hide the excess. It must run
  // before insertion_index_ advances, because LogInternalState counts back from the slot just
  // written.
  if (likelihood > kSuspiciousLikelihood && best_delay >= 0 && log_counter_ < kMaxLogLines) {
    LogInternalState(likelihood, best_delay, capture_power);
    ++log_counter_;
  }

  // From 0 this gives 1 - 0.999^n after n frames: about 0.10 after 100 and 0.63 after 1000.
  reliability_ = (1.f - kReliabilityStep) * reliability_ + kReliabilityStep;
  echo_likelihood_ = std::min(kLikelihoodCap, likelihood * reliability_);
  best_delay_ = best_delay;
  static CountsHistogram likelihood_histogram("WebRTC.Audio.ResidualEchoDetector.EchoLikelihood",
                                              0, 100, 100);
  likelihood_histogram.Add(static_cast<int>(echo_likelihood_ * 100));
  recent_max_.Update(echo_likelihood_);
  insertion_index_ = insertion_index_ + 1 == kLookbackFrames ? 0 : insertion_index_ + 1;
}

void ResidualEchoDetector::LogInternalState(float likelihood, int best_delay,
                                            float capture_power) {
  // Adding kLookbackFrames first keeps the unsigned difference from wrapping: index 5 and delay 20
  // give (650 + 5 - 20) % 650 = 635. best_delay must not be negative, which the caller checks.
  const size_t render_index =
      (kLookbackFrames + insertion_index_ - static_cast<size_t>(best_delay)) % kLookbackFrames;
  RTC_LOG(LS_ERROR) << "AnalyzeCaptureAudio" << ": " << "Echo detector internal state: {"
                << "Echo likelihood: " << likelihood << ", Best Delay: " << best_delay
                << ", Covariance: " << covariances_[best_delay].covariance()
                << ", Last capture power: " << capture_power
                << ", Capture mean: " << capture_statistics_.mean()
                << ", Capture_standard deviation: " << capture_statistics_.std_deviation()
                << ", Last render power: " << render_power_[render_index]
                << ", Render mean: " << render_power_mean_[render_index]
                << ", Render standard deviation: " << render_power_std_[render_index]
                << ", Reliability: " << reliability_ << "}";
}

}  // namespace webrtc
