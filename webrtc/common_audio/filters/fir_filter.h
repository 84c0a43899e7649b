#ifndef WEBRTC_COMMON_AUDIO_FILTERS_FIR_FILTER_H_
#define WEBRTC_COMMON_AUDIO_FILTERS_FIR_FILTER_H_

#include <stddef.h>

#include <memory>

#include "webrtc/system_wrappers/include/aligned_malloc.h"

namespace webrtc {

// A dense FIR filter over float audio; its sums run in four lanes, so the
// coefficients are padded to a multiple of 4 with leading zeros.
class FirFilter {
 public:
  // None for null coefficients or a zero size.
  static std::unique_ptr<FirFilter> Create(const float* coefficients,
                                           size_t coefficients_length,
                                           size_t max_input_length);
  FirFilter(const FirFilter&) = delete;
  FirFilter& operator=(const FirFilter&) = delete;

  // Filters `length` (at most the maximum input length) samples.
  void Filter(const float* in, size_t length, float* out);

  size_t coefficients_length() const { return coefficients_length_; }
  // The stored coefficients: padding zeros, then the given ones reversed.
  const float* coefficients() const { return coefficients_.get(); }

 private:
  FirFilter(const float* coefficients, size_t coefficients_length, size_t max_input_length);

  const size_t coefficients_length_;
  const size_t state_length_;
  const size_t max_input_length_;
  std::unique_ptr<float[], AlignedFreeDeleter> coefficients_;
  std::unique_ptr<float[], AlignedFreeDeleter> state_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FILTERS_FIR_FILTER_H_
