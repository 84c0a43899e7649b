/*
 * Compares the arrival gap of two frames with their RTP timestamp gap, unwrapping the 32-bit
 * timestamp and keeping only the last accepted frame as state.
 */
#include "webrtc/modules/video_coding/frame_delay_calculator.h"

namespace webrtc {

bool VCMFrameDelayCalculator::CalcFrameDelay(uint32_t timestamp, int64_t* delay_ms,
                                             int64_t wall_clock_ms) {
  if (prev_wall_clock_ms_ == 0) {
    prev_timestamp_ = timestamp;
    prev_wall_clock_ms_ = wall_clock_ms;
    *delay_ms = 0;
    return true;
  }
  int wraps = 0;
  // A smaller value that is ahead modulo 2^32 has wrapped: from 4294966296 to 2000 is 3000 ticks,
  // or 33 ms, so frames arriving 40 ms apart give a delay of 7.
  if (timestamp < prev_timestamp_ && static_cast<int32_t>(timestamp - prev_timestamp_) > 0)
    wraps = 1;
  else if (timestamp >= prev_timestamp_ && static_cast<int32_t>(prev_timestamp_ - timestamp) > 0)
    wraps = -1;
  if (wraps < 0 || (wraps == 0 && timestamp < prev_timestamp_)) {
    *delay_ms = 0;
    return false;
  }
  const int64_t ticks =
      static_cast<int64_t>(timestamp) + (static_cast<int64_t>(wraps) << 32) - prev_timestamp_;
  const int64_t timestamp_diff_ms = static_cast<int64_t>(ticks / 90.0 + 0.5);
  *delay_ms = wall_clock_ms - prev_wall_clock_ms_ - timestamp_diff_ms;
  prev_timestamp_ = timestamp;
  prev_wall_clock_ms_ = wall_clock_ms;
  return true;
}

}  // namespace webrtc
