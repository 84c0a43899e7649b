/*
 * Estimates the delay between near and far end by counting differing bits between a near-end
 * spectrum and each stored far-end one. Process smooths these counts per delay, takes the lowest
 * as candidate and gathers evidence for it in a histogram. The candidate replaces the reported
 * delay only after it passes validation; otherwise the old delay stays. The far history is only
 * read here, so its owner must add the current far spectrum before calling Process.
 */
#include "webrtc/modules/audio_processing/aec/binary_delay_matcher.h"

#include <algorithm>

#include "webrtc/modules/audio_processing/aec/binary_spectrum.h"

namespace webrtc {
namespace {

// Bit counts are in Q9 (value x 512).
constexpr int32_t kInitialSmoothedBitCount = 20 << 9;
constexpr int32_t kLargestBitCount = 32 << 9;
// In bits, this offset is 2, the lower limit below is 17 (17 * 512 = 8704) and the minimum spread
// is 5.5.
constexpr int32_t kProbabilityOffset = 1024;
constexpr int32_t kProbabilityLowerLimit = 8704;
constexpr int32_t kProbabilityMinSpread = 2816;
constexpr int kShiftsAtZeroFarBits = 13;
constexpr int kShiftsLinearSlope = 3;
constexpr float kHistogramMax = 3000.f;
constexpr float kLastHistogramMax = 250.f;
constexpr float kMinHistogramThreshold = 1.5f;
constexpr int kMinRequiredHits = 10;
constexpr int kMaxHitsWhenPossiblyNonCausal = 10;
constexpr int kMaxHitsWhenPossiblyCausal = 1000;
// Applied to Q9 bit counts, this maps the full 32 bits (16384) to 1.0.
constexpr float kQ14Scaling = 1.f / (1 << 14);
constexpr float kFractionSlope = 0.05f;
constexpr float kMinFractionWhenPossiblyCausal = 0.5f;
constexpr float kMinFractionWhenPossiblyNonCausal = 0.25f;

}  // namespace

BinaryDelayMatcher::BinaryDelayMatcher(const BinaryFarHistory* far, int max_lookahead)
    : far_(far),
      history_size_(far->history_size()),
      near_history_(max_lookahead + 1),
      lookahead_(max_lookahead),
      bit_counts_(history_size_),
      smoothed_bit_counts_(history_size_ + 1),
      histogram_(history_size_ + 1) {
  Init();
}

void BinaryDelayMatcher::Init() {
  std::fill(bit_counts_.begin(), bit_counts_.end(), 0);
  std::fill(near_history_.begin(), near_history_.end(), 0u);
  std::fill(smoothed_bit_counts_.begin(), smoothed_bit_counts_.end(), kInitialSmoothedBitCount);
  std::fill(histogram_.begin(), histogram_.end(), 0.f);
  minimum_probability_ = kLargestBitCount;
  last_delay_probability_ = kLargestBitCount;
  last_delay_ = -2;
  last_candidate_ = -2;
  // Points at the extra last entry until a delay is accepted. Process never updates that entry, so
  // it stands for 20 differing bits and an empty histogram.
  compare_delay_ = history_size_;
  candidate_hits_ = 0;
  last_delay_histogram_ = 0.f;
}

// With a look-ahead of 10, a shift of 3 gives 7 and returns 3, while a shift of 12 stops at 0 and
// returns 10. The result can thus differ from the shift asked for.
int BinaryDelayMatcher::SoftReset(int shift) {
  const int max_lookahead = static_cast<int>(near_history_.size()) - 1;
  const int previous = lookahead_;
  lookahead_ = std::max(0, std::min(max_lookahead, lookahead_ - shift));
  return previous - lookahead_;
}

int BinaryDelayMatcher::set_lookahead(int lookahead) {
  if (lookahead < 0 || lookahead >= static_cast<int>(near_history_.size())) return -1;
  lookahead_ = lookahead;
  return lookahead;
}

float BinaryDelayMatcher::LastDelayQuality() const {
  if (robust_validation_) return histogram_[compare_delay_] / kHistogramMax;
  // A last count of 17 bits gives (16384 - 8704) / 16384, about 0.47. The count creeps up in
  // Process and can pass 32 bits, hence the clamp at 0.
  const float quality = (kLargestBitCount - last_delay_probability_) * kQ14Scaling;
  return std::max(0.f, quality);
}

int BinaryDelayMatcher::Process(uint32_t near_spectrum) {
  if (near_history_.size() > 1) {
    // The near end is delayed by the look-ahead.
    std::copy_backward(near_history_.begin(), near_history_.end() - 1, near_history_.end());
    near_history_[0] = near_spectrum;
    near_spectrum = near_history_[lookahead_];
  }

  for (int d = 0; d < history_size_; ++d) {
    bit_counts_[d] = __builtin_popcount(near_spectrum ^ far_->spectrum(d));
    const int far_bits = far_->bit_count(d);
    // An empty far spectrum says nothing about the delay, so its smoothed count is left alone.
    if (far_bits > 0) {
      // More far bits mean faster smoothing: 1 bit gives shift 13, 16 bits give 10 and 32 bits
      // give 7.
      const int shift = kShiftsAtZeroFarBits - ((kShiftsLinearSlope * far_bits) >> 4);
      smoothed_bit_counts_[d] +=
          ShiftTowardZero((bit_counts_[d] << 9) - smoothed_bit_counts_[d], shift);
    }
  }

  int candidate = 0;
  int32_t best = smoothed_bit_counts_[0];
  int32_t worst = smoothed_bit_counts_[0];
  for (int d = 1; d < history_size_; ++d) {
    // The strict comparison lets the smallest delay win a tie.
    if (smoothed_bit_counts_[d] < best) {
      best = smoothed_bit_counts_[d];
      candidate = d;
    }
    worst = std::max(worst, smoothed_bit_counts_[d]);
  }
  const int32_t valley = worst - best;

  if (minimum_probability_ > kProbabilityLowerLimit && valley > kProbabilityMinSpread) {
    // The threshold lies 2 bits above the best count but not below 17 bits: a best of 16 gives 18,
    // a best of 14 gives 17. It only ever falls until Init.
    const int32_t threshold = std::max(best + kProbabilityOffset, kProbabilityLowerLimit);
    if (threshold < minimum_probability_) minimum_probability_ = threshold;
  }
  // Raises the bar by 1/512 bit per call, so an old match slowly becomes easier to replace.
  ++last_delay_probability_;
  bool valid = valley > kProbabilityOffset &&
               (best < minimum_probability_ || best < last_delay_probability_);

  bool non_stationary_far = false;
  for (int d = 0; d < history_size_ && !non_stationary_far; ++d) {
    non_stationary_far = far_->bit_count(d) > 0;
  }
  if (non_stationary_far) {
    if (candidate != last_candidate_) {
      candidate_hits_ = 0;
      last_candidate_ = candidate;
    }
    ++candidate_hits_;
    const float valley_scaled = valley * kQ14Scaling;
    histogram_[candidate] = std::min(histogram_[candidate] + valley_scaled, kHistogramMax);
    // A candidate below the last delay needs 10 calls in a row before the old delay's histogram
    // fades at the full rate; any other needs 1000.
    const int slow_change_hits =
        candidate < last_delay_ ? kMaxHitsWhenPossiblyNonCausal : kMaxHitsWhenPossiblyCausal;
    float decrease = valley_scaled;
    if (candidate_hits_ < slow_change_hits) {
      // Until then the old delay loses only as much as it matches worse than the best, so a
      // near-equal match hardly fades.
      decrease = (smoothed_bit_counts_[compare_delay_] - best) * kQ14Scaling;
    }
    for (int i = 0; i < history_size_; ++i) {
      if (i >= candidate - 2 && i <= candidate + 1) continue;
      const bool in_last_set = i >= last_delay_ - 2 && i <= last_delay_ + 1 && i != candidate;
      histogram_[i] = std::max(0.f, histogram_[i] - (in_last_set ? decrease : valley_scaled));
    }
  }

  if (robust_validation_) valid = RobustlyValid(candidate, valid);

  if (valid && non_stationary_far) {
    if (candidate != last_delay_) {
      last_delay_histogram_ = std::min(histogram_[candidate], kLastHistogramMax);
      // Lowers the delay being left to the new one's level, so that its old evidence doesn't
      // outweigh the new choice.
      if (histogram_[candidate] < histogram_[compare_delay_]) {
        histogram_[compare_delay_] = histogram_[candidate];
      }
    }
    last_delay_ = candidate;
    last_delay_probability_ = std::min(last_delay_probability_, best);
    compare_delay_ = candidate;
  }
  return last_delay_;
}

bool BinaryDelayMatcher::RobustlyValid(int candidate, bool valid) const {
  const int difference = candidate - last_delay_;
  float fraction = 1.f;
  if (difference > allowed_offset_) {
    // With an allowed offset of 0, a candidate 4 blocks later needs 0.8 of the old histogram
    // value, and from 10 blocks on 0.5.
    fraction = std::max(1.f - kFractionSlope * (difference - allowed_offset_),
                        kMinFractionWhenPossiblyCausal);
  } else if (difference < 0) {
    // A candidate 3 blocks earlier needs 0.25 + 0.15 = 0.4, and from 15 blocks on the full value.
    fraction = std::min(kMinFractionWhenPossiblyNonCausal - kFractionSlope * difference, 1.f);
  }
  const float threshold = std::max(histogram_[compare_delay_] * fraction, kMinHistogramThreshold);
  const bool histogram_valid = histogram_[candidate] >= threshold && candidate_hits_ > kMinRequiredHits;
  // The first delay needs just one of the two tests. Later both must pass, or the histogram must
  // also exceed its value at the last change, which is capped at 250.
  return (last_delay_ < 0 && (valid || histogram_valid)) || (valid && histogram_valid) ||
         (histogram_valid && histogram_[candidate] > last_delay_histogram_);
}

}  // namespace webrtc
