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
// An echo made sure of (a net 250 blocks of clear correlation, 1 s at
// 16 kHz) keeps the whole suppression until as many blocks of no
// correlation at all have drained its hold of 1000 (4 s): the alignment
// the correlation is taken at may be wrong for seconds after the echo
// path's delay changes, while the echo goes on.
constexpr int kConfidenceFull = 1000;
constexpr int kConfidenceRise = 4;
// The aligned far end's magnitudes are held over a reverberation for the
// correlation: they fall by this factor per block (60 dB in 65 blocks,
// 260 ms at 16 kHz).
constexpr float kAlignedHoldDecay = 0.9f;
// An echo path returns no bin louder than twice the loudest the far end was
// there within the delays an echo can have (whatever the alignment found):
// the newest far magnitudes are held, falling 4.4 dB in 100 blocks (the far
// history, 400 ms at 16 kHz).
constexpr float kLargestEchoGain = 2.0f;
constexpr float kLoudestHoldDecay = 0.995f;

}  // namespace

void EchoPresence::Reset() {
  for (float* average : {far_mean_, near_mean_, far_square_, near_square_, product_, far_held_,
                         far_loudest_})
    std::fill(average, average + kMobileAecBins, 0.0f);
  std::fill(near_talker_, near_talker_ + kMobileAecBins, false);
  blocks_ = 0;
  confidence_ = 0;
  echo_made_sure_ = false;
  correlation_ = 0;
  weight_q14_ = 0;
}

void EchoPresence::Update(const uint16_t* newest_far, int newest_far_q, const uint16_t* far,
                          int far_q, const uint16_t* near, int near_q) {
  if (blocks_ < kAveragedBlocks) ++blocks_;
  const float smoothing = 1.0f / blocks_;
  float covariance = 0, far_variance = 0, near_variance = 0;
  for (int i = 0; i < kMobileAecBins; ++i) {
    const float far_magnitude = ldexpf(static_cast<float>(far[i]), -far_q);
    const float near_magnitude = ldexpf(static_cast<float>(near[i]), -near_q);
    far_held_[i] = std::max(far_magnitude, far_held_[i] * kAlignedHoldDecay);
    far_loudest_[i] = std::max(ldexpf(static_cast<float>(newest_far[i]), -newest_far_q),
                               far_loudest_[i] * kLoudestHoldDecay);
    near_talker_[i] = near_magnitude > kLargestEchoGain * far_loudest_[i] + 1.0f;
    const float x = log2f(1.0f + far_held_[i]);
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
  if (correlation_ >= kEchoCorrelation) {
    confidence_ = std::min(kConfidenceFull, confidence_ + kConfidenceRise);
    if (confidence_ == kConfidenceFull) echo_made_sure_ = true;
  } else if (correlation_ < kNoEchoCorrelation && confidence_ > 0 && --confidence_ == 0) {
    echo_made_sure_ = false;
  }
  const float share = (correlation_ - kNoEchoCorrelation) / (kEchoCorrelation - kNoEchoCorrelation);
  weight_q14_ = echo_made_sure_ ? 16384
                                : static_cast<int16_t>(lrintf(
                                      16384 * std::min(1.0f, std::max(0.0f, share))));
}

}  // namespace webrtc
