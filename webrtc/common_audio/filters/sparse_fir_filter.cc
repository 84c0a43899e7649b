/*
 * Convolves each block with the sparse taps, reading the current block where it reaches back far
 * enough and state_ for anything earlier. state_ holds the newest past inputs, oldest first and
 * zero at the start, so cutting a stream into different blocks gives the same output. Filter
 * refreshes it last, from in, so out must not overlap in.
 */
#include "webrtc/common_audio/filters/sparse_fir_filter.h"

#include <string.h>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

size_t CheckedStateLength(size_t num_nonzero_coeffs, size_t sparsity, size_t offset) {
  RTC_CHECK_GE(num_nonzero_coeffs, 1);
  RTC_CHECK_GE(sparsity, 1);
  // The furthest tap sets the history: 2 coefficients, sparsity 3 and offset 1 need 3 * 1 + 1 = 4
  // past samples.
  return sparsity * (num_nonzero_coeffs - 1) + offset;
}

}  // namespace

SparseFIRFilter::SparseFIRFilter(const float* nonzero_coeffs, size_t num_nonzero_coeffs,
                                 size_t sparsity, size_t offset)
    : sparsity_(sparsity),
      offset_(offset),
      state_(CheckedStateLength(num_nonzero_coeffs, sparsity, offset), 0.f),
      nonzero_coeffs_(nonzero_coeffs, nonzero_coeffs + num_nonzero_coeffs) {}

void SparseFIRFilter::Filter(const float* in, size_t length, float* out) {
  const size_t count = nonzero_coeffs_.size();
  for (size_t i = 0; i < length; ++i) {
    out[i] = 0.f;
    size_t k = 0;
    for (; i >= k * sparsity_ + offset_ && k < count; ++k)
      out[i] += in[i - k * sparsity_ - offset_] * nonzero_coeffs_[k];
    for (; k < count; ++k)
      out[i] += state_[i + (count - k - 1) * sparsity_] * nonzero_coeffs_[k];
  }
  const size_t state_length = state_.size();
  if (state_length == 0)
    return;
  if (length >= state_length) {
    memcpy(state_.data(), &in[length - state_length], state_length * sizeof(float));
  } else {
    // The part of the history still needed moves to the front before the new block fills the end;
    // the ranges can overlap, hence memmove.
    memmove(state_.data(), &state_[length], (state_length - length) * sizeof(float));
    memcpy(&state_[state_length - length], in, length * sizeof(float));
  }
}

}  // namespace webrtc
