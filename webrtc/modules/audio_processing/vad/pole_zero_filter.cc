#include "webrtc/modules/audio_processing/vad/pole_zero_filter.h"

#include <string.h>

namespace webrtc {

std::unique_ptr<PoleZeroFilter> PoleZeroFilter::Create(const float* numerator,
                                                       size_t numerator_order,
                                                       const float* denominator,
                                                       size_t denominator_order) {
  if (numerator_order > kMaxOrder || denominator_order > kMaxOrder || !numerator ||
      !denominator || denominator[0] == 0) {
    return nullptr;
  }
  return std::unique_ptr<PoleZeroFilter>(
      new PoleZeroFilter(numerator, numerator_order, denominator, denominator_order));
}

PoleZeroFilter::PoleZeroFilter(const float* numerator, size_t numerator_order,
                               const float* denominator, size_t denominator_order)
    : numerator_order_(numerator_order), denominator_order_(denominator_order) {
  memcpy(numerator_, numerator, (numerator_order + 1) * sizeof(float));
  memcpy(denominator_, denominator, (denominator_order + 1) * sizeof(float));
  if (denominator_[0] != 1.f) {
    const float scale = denominator_[0];
    for (size_t k = 0; k <= numerator_order_; ++k) numerator_[k] /= scale;
    for (size_t k = 0; k <= denominator_order_; ++k) denominator_[k] /= scale;
  }
}

int PoleZeroFilter::Filter(const int16_t* in, size_t count, float* out) {
  if (!in || !out) return -1;
  for (size_t n = 0; n < count; ++n) {
    const float x = in[n];
    float y = numerator_[0] * x;
    for (size_t k = 1; k <= numerator_order_; ++k) y += numerator_[k] * past_input_[k - 1];
    for (size_t k = 1; k <= denominator_order_; ++k) y -= denominator_[k] * past_output_[k - 1];
    if (numerator_order_ > 0) {
      memmove(past_input_ + 1, past_input_, (numerator_order_ - 1) * sizeof(float));
      past_input_[0] = x;
    }
    if (denominator_order_ > 0) {
      memmove(past_output_ + 1, past_output_, (denominator_order_ - 1) * sizeof(float));
      past_output_[0] = y;
    }
    out[n] = y;
  }
  return 0;
}

}  // namespace webrtc
