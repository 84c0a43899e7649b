#include "webrtc/modules/audio_processing/aec/echo_presence.h"

#include <math.h>

#include <algorithm>

namespace webrtc {
namespace {

// Each block weighs 1/64 of the averages (256 ms at 16 kHz, 512 ms at
// 8 kHz); until 64 blocks are seen, they are plain means of what was seen
// (nothing before the start is taken for silence).
constexpr int kAveragedBlocks = 64;
// Below this summed per-bin variance (log2 units squared) a side is steady
// or silent: it shows nothing of the other side's timing.
constexpr float kSteadyVariance = 0.5f;
// Correlations between these two map to weights 0..1: independent talkers
// stay below the first, an echo (reverberant, with noise) lies above the second.
constexpr float kNoEchoCorrelation = 0.3f;
constexpr float kEchoCorrelation = 0.6f;
// An echo path returns no bin louder than twice the far end's magnitude
// there, held over a reverberation: the far magnitude falls by this factor
// per block (60 dB in 65 blocks, 260 ms at 16 kHz).
constexpr float kLargestEchoGain = 2.0f;
constexpr float kFarHoldDecay = 0.9f;

}  // namespace

void EchoPresence::Reset() {
  for (float* average : {far_mean_, near_mean_, far_square_, near_square_, product_, far_held_})
    std::fill(average, average + kMobileAecBins, 0.0f);
  std::fill(near_talker_, near_talker_ + kMobileAecBins, false);
  blocks_ = 0;
  correlation_ = 0;
  weight_q14_ = 0;
}

void EchoPresence::Update(const uint16_t* far, int far_q, const uint16_t* near, int near_q) {
  if (blocks_ < kAveragedBlocks) ++blocks_;
  const float smoothing = 1.0f / blocks_;
  float covariance = 0, far_variance = 0, near_variance = 0;
  for (int i = 0; i < kMobileAecBins; ++i) {
    const float far_magnitude = ldexpf(static_cast<float>(far[i]), -far_q);
    const float near_magnitude = ldexpf(static_cast<float>(near[i]), -near_q);
    far_held_[i] = std::max(far_magnitude, far_held_[i] * kFarHoldDecay);
    near_talker_[i] = near_magnitude > kLargestEchoGain * far_held_[i] + 1.0f;
    const float x = log2f(1.0f + far_magnitude);
    const float y = log2f(1.0f + near_magnitude);
    far_mean_[i] += smoothing * (x - far_mean_[i]);
    near_mean_[i] += smoothing * (y - near_mean_[i]);
    far_square_[i] += smoothing * (x * x - far_square_[i]);
    near_square_[i] += smoothing * (y * y - near_square_[i]);
    product_[i] += smoothing * (x * y - product_[i]);
    covariance += product_[i] - far_mean_[i] * near_mean_[i];
    far_variance += far_square_[i] - far_mean_[i] * far_mean_[i];
    near_variance += near_square_[i] - near_mean_[i] * near_mean_[i];
  }
  // A steady far end tells nothing: the last figure stands.
  if (far_variance < kSteadyVariance) return;
  correlation_ = near_variance < kSteadyVariance
                     ? 0.0f
                     : covariance / sqrtf(far_variance * near_variance);
  const float share = (correlation_ - kNoEchoCorrelation) / (kEchoCorrelation - kNoEchoCorrelation);
  weight_q14_ = static_cast<int16_t>(lrintf(16384 * std::min(1.0f, std::max(0.0f, share))));
}

}  // namespace webrtc
