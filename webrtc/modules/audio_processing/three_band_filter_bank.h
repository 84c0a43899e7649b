#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_THREE_BAND_FILTER_BANK_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_THREE_BAND_FILTER_BANK_H_

#include <stddef.h>

#include <memory>
#include <vector>

#include "webrtc/common_audio/filters/sparse_fir_filter.h"

namespace webrtc {

// Splits a frame into three equal bands (0-8, 8-16, 16-24 kHz at 48 kHz) with
// a cosine-modulated polyphase bank, and merges them back. Filter state
// carries across frames, so consecutive frames filter as one stream.
class ThreeBandFilterBank {
 public:
  static constexpr size_t kNumBands = 3;

  // length: samples per full-band frame, a multiple of 3.
  explicit ThreeBandFilterBank(size_t length);
  ThreeBandFilterBank(const ThreeBandFilterBank&) = delete;
  ThreeBandFilterBank& operator=(const ThreeBandFilterBank&) = delete;

  // Writes length / 3 samples into each of out[0..2].
  void Analysis(const float* in, size_t length, float* const* out);
  // Merges split_length samples of each band into 3 x split_length samples.
  void Synthesis(const float* const* in, size_t split_length, float* out);

 private:
  static constexpr size_t kSparsity = 4;
  static constexpr size_t kNumCoefficients = 4;
  static constexpr size_t kNumFilters = kSparsity * kNumBands;

  std::vector<float> in_buffer_;
  std::vector<float> out_buffer_;
  std::vector<std::unique_ptr<SparseFIRFilter>> analysis_filters_;
  std::vector<std::unique_ptr<SparseFIRFilter>> synthesis_filters_;
  float modulation_[kNumFilters][kNumBands];
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_THREE_BAND_FILTER_BANK_H_
