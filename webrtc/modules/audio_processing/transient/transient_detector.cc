/*
 * Scores each chunk by how far its wavelet leaf values stray from the moments of the values just
 * before them. Detect sums these deviations over the leaves, applies the reference weight, maps
 * the score to 0..1 and returns the highest of the last three. Moments, hold and reference energy
 * carry over between calls, so chunks must arrive in order.
 */
#include "webrtc/modules/audio_processing/transient/transient_detector.h"

#include <float.h>
#include <math.h>

#include <algorithm>

#include "webrtc/modules/audio_processing/transient/wavelet_filters.h"

namespace webrtc {
namespace {

constexpr int kLevels = 3;
constexpr float kDetectThreshold = 16.f;
constexpr int kTransientLengthMs = 30;
constexpr float kReferenceRatioThreshold = 0.2f;
constexpr float kReferenceNonLinearity = 20.f;
constexpr float kReferenceMemory = 0.99f;

// Rounded down to a multiple of 8, so that the eight leaves get whole lengths.
size_t ChunkSamples(int rate) { return static_cast<size_t>(rate / 100) / 8 * 8; }

}  // namespace

TransientDetector::TransientDetector(int sample_rate_hz)
    : chunk_samples_(ChunkSamples(sample_rate_hz)),
      tree_(chunk_samples_, kDaubechies8HighPass, kDaubechies8LowPass, kDaubechies8Taps, kLevels),
      leaf_length_(chunk_samples_ / kLeaves),
      first_moments_(new float[leaf_length_]),
      second_moments_(new float[leaf_length_]) {
  // At 16000 Hz this is 480 samples, or 60 values per leaf: three chunks of 20.
  const size_t window = static_cast<size_t>(sample_rate_hz * kTransientLengthMs / 1000) / 8 * 8;
  for (auto& moments : moments_) moments.reset(new SlidingMoments(window / kLeaves));
}

float TransientDetector::Detect(const float* data, size_t length, const float* reference,
                                size_t reference_length) {
  // A refused chunk leaves the moments, the hold and the start-up count as they were.
  if (tree_.Update(data, length) != 0) return -1.f;
  float result = 0.f;
  for (int i = 0; i < kLeaves; ++i) {
    const float* leaf = tree_.NodeAt(kLevels, i)->data();
    moments_[i]->Calculate(leaf, leaf_length_, first_moments_.get(), second_moments_.get());
    // Each value against the moments of the values before it.
    float deviation = leaf[0] - last_first_moment_[i];
    // FLT_MIN keeps silence at 0 rather than 0 / 0.
    result += deviation * deviation / (last_second_moment_[i] + FLT_MIN);
    for (size_t j = 1; j < leaf_length_; ++j) {
      deviation = leaf[j] - first_moments_[j - 1];
      result += deviation * deviation / (second_moments_[j - 1] + FLT_MIN);
    }
    // The first value of the next chunk is measured against these.
    last_first_moment_[i] = first_moments_[leaf_length_ - 1];
    last_second_moment_[i] = second_moments_[leaf_length_ - 1];
  }
  result /= leaf_length_;
  result *= ReferenceWeight(reference, reference_length);
  // The first three chunks report 0 while the moment windows fill up; the moments are already
  // updated by then.
  if (startup_chunks_left_ > 0) {
    --startup_chunks_left_;
    result = 0.f;
  }
  if (result >= kDetectThreshold) {
    result = 1.f;
  } else {
    // A raised cosine, squared: 0 gives 0, 8 gives 0.25, and values near 16 approach 1.
    const float c = (cosf(result * static_cast<float>(M_PI) / kDetectThreshold +
                          static_cast<float>(M_PI)) + 1.f) / 2.f;
    result = c * c;
  }
  previous_results_[0] = previous_results_[1];
  previous_results_[1] = previous_results_[2];
  previous_results_[2] = result;
  return std::max(previous_results_[0], std::max(previous_results_[1], previous_results_[2]));
}

float TransientDetector::ReferenceWeight(const float* reference, size_t length) {
  float energy = 0.f;
  if (reference) {
    for (size_t i = 1; i < length; ++i) energy += reference[i] * reference[i];
  }
  // Without reference energy the weight is neutral and the running energy stays as it is.
  if (energy == 0.f) {
    uses_reference_ = false;
    return 1.f;
  }
  // A sigmoid of this chunk's energy over the running energy: ratio 0.2 gives 0.5, ratio 1 almost
  // 1, ratio 0.01 about 0.02. The running energy is updated only afterwards, so a rise is compared
  // with the past.
  const float weight = 1.f / (1.f + expf(kReferenceNonLinearity *
                                         (kReferenceRatioThreshold - energy / reference_energy_)));
  reference_energy_ = kReferenceMemory * reference_energy_ + (1.f - kReferenceMemory) * energy;
  uses_reference_ = true;
  return weight;
}

}  // namespace webrtc
