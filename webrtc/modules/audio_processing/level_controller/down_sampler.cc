/*
 * Turns a 10 ms frame into 80 samples at 8 kHz: a low-pass filter runs first, then every sixth,
 * fourth or second sample is kept.
 */
#include "webrtc/modules/audio_processing/level_controller/down_sampler.h"

#include <string.h>

#include "webrtc/rtc_base/checked_div_exact.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

constexpr size_t kOutputLength = 80;
constexpr size_t kMaxInputLength = 480;

// Each set has unit gain at 0 Hz: here the b values sum to 0.0904, as does 1 - 1.532 + 0.6224.
constexpr BiquadFilter::Coefficients kLowPass48kHz = {{0.0226f, 0.0452f, 0.0226f},
                                                      {-1.532f, 0.6224f}};
constexpr BiquadFilter::Coefficients kLowPass32kHz = {{0.0462f, 0.0924f, 0.0462f},
                                                      {-1.3066f, 0.4915f}};
constexpr BiquadFilter::Coefficients kLowPass16kHz = {{0.1455f, 0.2911f, 0.1455f},
                                                      {-0.6698f, 0.252f}};

}  // namespace

DownSampler::DownSampler() { low_pass_.set_coefficients(kLowPass48kHz); }

void DownSampler::Initialize(int sample_rate_hz) {
  // The rate must be a whole multiple of 8000; 48000 gives 6.
  down_sampling_factor_ = rtc::CheckedDivExact(sample_rate_hz, 8000);
  sample_rate_hz_ = sample_rate_hz;
  switch (sample_rate_hz) {
    case 48000: low_pass_.set_coefficients(kLowPass48kHz); break;
    case 32000: low_pass_.set_coefficients(kLowPass32kHz); break;
    case 16000: low_pass_.set_coefficients(kLowPass16kHz); break;
    default: break;  // 8 kHz: no filtering
  }
}

void DownSampler::DownSample(const float* input, size_t length, float* output) {
  if (sample_rate_hz_ == 8000) {
    memcpy(output, input, length * sizeof(float));
    return;
  }
  RTC_DCHECK_LE(length, kMaxInputLength);
  float filtered[kMaxInputLength];
  // Filters every sample, even those dropped below, because the filter's state depends on them
  // all.
  low_pass_.Process(input, length, filtered);
  // Needs 80 times the factor in input samples: at 48 kHz the last index is 79 * 6 = 474 of 480.
  for (size_t k = 0; k < kOutputLength; ++k) output[k] = filtered[k * down_sampling_factor_];
}

}  // namespace webrtc
