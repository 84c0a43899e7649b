#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_SPLITTING_FILTER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_SPLITTING_FILTER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/common_audio/audio_converter/dual_channel_buffer.h"
#include "webrtc/modules/audio_processing/three_band_filter_bank.h"

namespace webrtc {

// Splits every channel into two bands (the 16-bit QMF pair, 32 kHz frames) or
// three bands (the float filter bank, 48 kHz frames) and merges them back.
class SplittingFilter {
 public:
  SplittingFilter(size_t num_channels, size_t num_bands, size_t num_frames);
  SplittingFilter(const SplittingFilter&) = delete;
  SplittingFilter& operator=(const SplittingFilter&) = delete;

  // The band buffer's band count selects the method.
  void Analysis(const DualChannelBuffer* data, DualChannelBuffer* bands);
  // Merges the channels that data carries.
  void Synthesis(const DualChannelBuffer* bands, DualChannelBuffer* data);

 private:
  struct TwoBandFilterState {
    int32_t analysis_state1[6] = {};
    int32_t analysis_state2[6] = {};
    int32_t synthesis_state1[6] = {};
    int32_t synthesis_state2[6] = {};
  };

  const size_t num_bands_;
  std::vector<TwoBandFilterState> two_bands_states_;
  std::vector<std::unique_ptr<ThreeBandFilterBank>> three_band_filter_banks_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_SPLITTING_FILTER_H_
