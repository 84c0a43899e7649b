/*
 * Runs twelve sparse filters per direction, each on one of three sample phases, and uses a cosine
 * table to spread their outputs over the bands or to gather the bands into their inputs. Analysis
 * and Synthesis have separate filters but share both scratch buffers, so calls on one object must
 * not overlap.
 */
#include "webrtc/modules/audio_processing/three_band_filter_bank.h"

#include <math.h>
#include <string.h>

#include "webrtc/rtc_base/checked_div_exact.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

// The low-pass prototype split into its twelve polyphase rows; rows 6..11
// are rows 5..0 reversed (the prototype is symmetric).
constexpr float kPrototype[12][4] = {
    {-0.00047749f, -0.00496888f, 0.16547118f, 0.00425496f},
    {-0.00173287f, -0.01585778f, 0.14989004f, 0.00994113f},
    {-0.00304815f, -0.02536082f, 0.12154542f, 0.01157993f},
    {-0.00383509f, -0.02982767f, 0.08543175f, 0.00983212f},
    {-0.00346946f, -0.02587886f, 0.04760441f, 0.00607594f},
    {-0.00154717f, -0.01136076f, 0.01387458f, 0.00186353f},
    {0.00186353f, 0.01387458f, -0.01136076f, -0.00154717f},
    {0.00607594f, 0.04760441f, -0.02587886f, -0.00346946f},
    {0.00983212f, 0.08543175f, -0.02982767f, -0.00383509f},
    {0.01157993f, 0.12154542f, -0.02536082f, -0.00304815f},
    {0.00994113f, 0.14989004f, -0.01585778f, -0.00173287f},
    {0.00425496f, 0.16547118f, -0.00496888f, -0.00047749f}};

}  // namespace

// The length must divide exactly by 3: 480 samples give scratch buffers of 160.
ThreeBandFilterBank::ThreeBandFilterBank(size_t length)
    : in_buffer_(rtc::CheckedDivExact(length, kNumBands)), out_buffer_(in_buffer_.size()) {
  for (size_t i = 0; i < kSparsity; ++i) {
    for (size_t j = 0; j < kNumBands; ++j) {
      // Row i * 3 + j lands at that same index in both filter vectors, which the later lookups by
      // r rely on. The offset i delays its taps: row 7 has i = 2, so its four taps sit at delays
      // 2, 6, 10 and 14.
      const float* row = kPrototype[i * kNumBands + j];
      analysis_filters_.emplace_back(new SparseFIRFilter(row, kNumCoefficients, kSparsity, i));
      synthesis_filters_.emplace_back(new SparseFIRFilter(row, kNumCoefficients, kSparsity, i));
    }
  }
  for (size_t r = 0; r < kNumFilters; ++r) {
    for (size_t b = 0; b < kNumBands; ++b) {
      // For example, r = 2 and b = 1 give 2 * cos(pi) = -2.
      modulation_[r][b] = 2.f * static_cast<float>(cos(2 * M_PI * r * (2 * b + 1) / kNumFilters));
    }
  }
}

void ThreeBandFilterBank::Analysis(const float* in, size_t length, float* const* out) {
  RTC_CHECK_EQ(in_buffer_.size(), rtc::CheckedDivExact(length, kNumBands));
  const size_t split = in_buffer_.size();
  // The bands are cleared first because all twelve filters add into them.
  for (size_t b = 0; b < kNumBands; ++b) memset(out[b], 0, split * sizeof(out[b][0]));
  for (size_t i = 0; i < kNumBands; ++i) {
    // Phases are taken in reverse: i = 0 picks samples 2, 5, 8 and so on, i = 2 picks 0, 3, 6.
    for (size_t k = 0; k < split; ++k) in_buffer_[k] = in[kNumBands * k + (kNumBands - 1 - i)];
    for (size_t j = 0; j < kSparsity; ++j) {
      const size_t r = j * kNumBands + i;
      // Each filter runs once per frame, so its state advances by exactly one frame.
      analysis_filters_[r]->Filter(in_buffer_.data(), split, out_buffer_.data());
      for (size_t b = 0; b < kNumBands; ++b) {
        for (size_t k = 0; k < split; ++k) out[b][k] += modulation_[r][b] * out_buffer_[k];
      }
    }
  }
}

void ThreeBandFilterBank::Synthesis(const float* const* in, size_t split_length, float* out) {
  RTC_CHECK_EQ(in_buffer_.size(), split_length);
  memset(out, 0, kNumBands * split_length * sizeof(out[0]));
  for (size_t i = 0; i < kNumBands; ++i) {
    for (size_t j = 0; j < kSparsity; ++j) {
      const size_t r = j * kNumBands + i;
      for (size_t k = 0; k < split_length; ++k) {
        float sum = 0.f;
        // This mixes the three bands into the input of filter r, with the same factors as in
        // Analysis.
        for (size_t b = 0; b < kNumBands; ++b) sum += modulation_[r][b] * in[b][k];
        in_buffer_[k] = sum;
      }
      synthesis_filters_[r]->Filter(in_buffer_.data(), split_length, out_buffer_.data());
      // Phase i fills every third sample, so k = 1 and i = 2 add to sample 5. The factor 3 makes
      // up for the gain lost by spreading the samples out.
      for (size_t k = 0; k < split_length; ++k) out[kNumBands * k + i] += kNumBands * out_buffer_[k];
    }
  }
}

}  // namespace webrtc
