#ifndef WEBRTC_MODULES_VIDEO_CODING_FRAME_DELAY_CALCULATOR_H_
#define WEBRTC_MODULES_VIDEO_CODING_FRAME_DELAY_CALCULATOR_H_

#include <stdint.h>

namespace webrtc {

// How much later a frame arrived than its RTP timestamp distance to the
// previous frame predicts. No lock: its owner guards it.
class VCMFrameDelayCalculator {
 public:
  VCMFrameDelayCalculator() = default;
  VCMFrameDelayCalculator(const VCMFrameDelayCalculator&) = delete;
  VCMFrameDelayCalculator& operator=(const VCMFrameDelayCalculator&) = delete;

  // The delay in ms of the frame with `timestamp` (90 kHz) that arrived at
  // `wall_clock_ms`; 0 for the first frame. False, with delay 0 and nothing
  // remembered, for a frame older than the previous one.
  bool CalcFrameDelay(uint32_t timestamp, int64_t* delay_ms, int64_t wall_clock_ms);

 private:
  uint32_t prev_timestamp_ = 0;
  int64_t prev_wall_clock_ms_ = 0;  // 0: no previous frame.
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_FRAME_DELAY_CALCULATOR_H_
