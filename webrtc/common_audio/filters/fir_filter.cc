/*
 * Convolves blocks of samples with coefficients stored in reverse, so each output is a forward dot
 * product over a sliding window. state_ holds the last state_length_ inputs followed by the new
 * block, and Filter() moves the newest inputs to the front for the next call.
 */
#include "webrtc/common_audio/filters/fir_filter.h"

#include <string.h>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr size_t kLanes = 4;
constexpr size_t kAlignment = 16;

}  // namespace

std::unique_ptr<FirFilter> FirFilter::Create(const float* coefficients,
                                             size_t coefficients_length,
                                             size_t max_input_length) {
  if (!coefficients || coefficients_length == 0 || max_input_length == 0)
    return nullptr;
  return std::unique_ptr<FirFilter>(
      new FirFilter(coefficients, coefficients_length, max_input_length));
}

FirFilter::FirFilter(const float* coefficients, size_t coefficients_length,
                     size_t max_input_length)
    : coefficients_length_((coefficients_length + kLanes - 1) / kLanes * kLanes),
      state_length_(coefficients_length_ - 1),
      max_input_length_(max_input_length),
      coefficients_(AlignedArray<float>(coefficients_length_, kAlignment)),
      state_(AlignedArray<float>(max_input_length + state_length_, kAlignment)) {
  // For 5 coefficients the padding is 3, so the last one lands at index 3 and the first at index
  // 7. The padding and the initial history are not written here: they rely on AlignedArray()
  // giving zeroed memory.
  const size_t padding = coefficients_length_ - coefficients_length;
  for (size_t i = 0; i < coefficients_length; ++i)
    coefficients_[padding + i] = coefficients[coefficients_length - 1 - i];
}

void FirFilter::Filter(const float* in, size_t length, float* out) {
  RTC_DCHECK_LE(length, max_input_length_);
  // Copying first lets out be the same buffer as in.
  memcpy(&state_[state_length_], in, length * sizeof(float));
  for (size_t i = 0; i < length; ++i) {
    // With 8 coefficients the window is state_[i] to state_[i + 7], and its last entry is in[i].
    const float* window = &state_[i];
    float lanes[kLanes] = {0, 0, 0, 0};
    for (size_t j = 0; j < coefficients_length_; j += kLanes) {
      for (size_t lane = 0; lane < kLanes; ++lane)
        lanes[lane] += window[j + lane] * coefficients_[j + lane];
    }
    // Float addition is not associative, so another order of summing can change the last bits.
    out[i] = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
  }
  // The ranges overlap when length is below state_length_, so memcpy would not do.
  memmove(&state_[0], &state_[length], state_length_ * sizeof(float));
}

}  // namespace webrtc
