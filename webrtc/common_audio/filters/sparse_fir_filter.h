#ifndef WEBRTC_COMMON_AUDIO_FILTERS_SPARSE_FIR_FILTER_H_
#define WEBRTC_COMMON_AUDIO_FILTERS_SPARSE_FIR_FILTER_H_

#include <stddef.h>

#include <vector>

namespace webrtc {

// A FIR filter whose only non-zero taps are h[offset + k x sparsity] = c[k].
class SparseFIRFilter {
 public:
  // At least one coefficient and a sparsity of at least 1.
  SparseFIRFilter(const float* nonzero_coeffs, size_t num_nonzero_coeffs, size_t sparsity,
                  size_t offset);
  SparseFIRFilter(const SparseFIRFilter&) = delete;
  SparseFIRFilter& operator=(const SparseFIRFilter&) = delete;

  // Filters `length` samples, continuing from the previous call's input.
  void Filter(const float* in, size_t length, float* out);

  size_t state_length() const { return state_.size(); }

 private:
  const size_t sparsity_;
  const size_t offset_;
  std::vector<float> state_;
  const std::vector<float> nonzero_coeffs_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FILTERS_SPARSE_FIR_FILTER_H_
