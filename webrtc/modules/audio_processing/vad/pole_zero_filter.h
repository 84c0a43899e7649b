#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_POLE_ZERO_FILTER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_POLE_ZERO_FILTER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

namespace webrtc {

// A direct-form IIR filter of 16-bit input in single precision, its state
// kept across calls.
class PoleZeroFilter {
 public:
  static constexpr size_t kMaxOrder = 24;

  // None for an order above 24, missing coefficients or a zero leading
  // denominator coefficient; both sets are normalised by that coefficient.
  static std::unique_ptr<PoleZeroFilter> Create(const float* numerator, size_t numerator_order,
                                                const float* denominator,
                                                size_t denominator_order);
  // 0, or -1 for missing buffers.
  int Filter(const int16_t* in, size_t count, float* out);

 private:
  PoleZeroFilter(const float* numerator, size_t numerator_order, const float* denominator,
                 size_t denominator_order);

  const size_t numerator_order_;
  const size_t denominator_order_;
  float numerator_[kMaxOrder + 1];
  float denominator_[kMaxOrder + 1];
  float past_input_[kMaxOrder] = {};   // newest first
  float past_output_[kMaxOrder] = {};  // newest first
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_POLE_ZERO_FILTER_H_
