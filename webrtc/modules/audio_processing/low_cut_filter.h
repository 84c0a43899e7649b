#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_LOW_CUT_FILTER_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_LOW_CUT_FILTER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_processing/capture_stage.h"

namespace webrtc {

// The high-pass filter bank: one fixed-point biquad per channel over the
// 16-bit lowest band, removing DC and rumble. Its state starts at zero.
class LowCutFilter final : public CaptureStage {
 public:
  LowCutFilter() = default;
  LowCutFilter(const LowCutFilter&) = delete;
  LowCutFilter& operator=(const LowCutFilter&) = delete;

  void Initialize(size_t num_channels, int sample_rate_hz) override;
  void Process(AudioBuffer* audio) override;

  // Filters one channel's samples in place.
  void FilterChannel(size_t channel, int16_t* samples, size_t length);

 private:
  struct ChannelState {
    const int16_t* coefficients;  // b0, b1, b2 in Q12; a1, a2 in Q14
    int16_t x1 = 0, x2 = 0;
    int16_t y1_hi = 0, y1_lo = 0, y2_hi = 0, y2_lo = 0;
  };

  std::vector<ChannelState> channels_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_LOW_CUT_FILTER_H_
