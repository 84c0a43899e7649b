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
// Correlations between these two map to weights 0..1: independent talkers,
// and talkers at other frequencies than the far end's, stay below the
// first, an echo (reverberant, with noise) lies above the second.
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

void EchoPresence::Moments::Reset() { *this = Moments(); }

void EchoPresence::Moments::Add(int bin, float x, float y, float smoothing) {
  far_mean[bin] += smoothing * (x - far_mean[bin]);
  near_mean[bin] += smoothing * (y - near_mean[bin]);
  far_square[bin] += smoothing * (x * x - far_square[bin]);
  near_square[bin] += smoothing * (y * y - near_square[bin]);
  product[bin] += smoothing * (x * y - product[bin]);
  covariance += product[bin] - far_mean[bin] * near_mean[bin];
  far_variance += std::max(0.0f, far_square[bin] - far_mean[bin] * far_mean[bin]);
  near_variance += std::max(0.0f, near_square[bin] - near_mean[bin] * near_mean[bin]);
}

void EchoPresence::Reset() {
  log_.Reset();
  linear_.Reset();
  std::fill(far_held_, far_held_ + kMobileAecBins, 0.0f);
  std::fill(far_loudest_, far_loudest_ + kMobileAecBins, 0.0f);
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
  for (Moments* moments : {&log_, &linear_})
    moments->covariance = moments->far_variance = moments->near_variance = 0;
  for (int i = 0; i < kMobileAecBins; ++i) {
    const float far_magnitude = ldexpf(static_cast<float>(far[i]), -far_q);
    const float near_magnitude = ldexpf(static_cast<float>(near[i]), -near_q);
    far_held_[i] = std::max(far_magnitude, far_held_[i] * kAlignedHoldDecay);
    far_loudest_[i] = std::max(ldexpf(static_cast<float>(newest_far[i]), -newest_far_q),
                               far_loudest_[i] * kLoudestHoldDecay);
    near_talker_[i] = near_magnitude > kLargestEchoGain * far_loudest_[i] + 1.0f;
    log_.Add(i, log2f(1.0f + far_held_[i]), log2f(1.0f + near_magnitude), smoothing);
    linear_.Add(i, far_held_[i], near_magnitude, smoothing);
  }
  // A steady far end tells nothing: the last figure stands.
  if (log_.far_variance < kSteadyVariance) return;
  correlation_ =
      log_.near_variance < kSteadyVariance || linear_.far_variance <= 0.0f ||
              linear_.near_variance <= 0.0f
          ? 0.0f
          : std::min(log_.covariance / sqrtf(log_.far_variance * log_.near_variance),
                     linear_.covariance / sqrtf(linear_.far_variance * linear_.near_variance));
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
