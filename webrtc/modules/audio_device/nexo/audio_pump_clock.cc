#include "webrtc/modules/audio_device/nexo/audio_pump_clock.h"

namespace webrtc {

void AudioPumpClock::StartPass(int64_t now_ms) {
  if (restart_) {
    index_ = 0;
    window_start_ms_ = now_ms;
    base_ms_ = now_ms;
    restart_ = false;
  }
  if (now_ms - window_start_ms_ >= kWindowMs) {
    // The production time stays as it is: what the window's blocks produced
    // moves into the base.
    base_ms_ += kBlockMs * index_;
    window_start_ms_ += kWindowMs;
    RTC_LOG(LS_VERBOSE) << name_ << ": 1000ms total print index=" << index_
                        << ",leftTime=" << now_ms - window_start_ms_ << ",currentTime=" << now_ms
                        << ",process_left=" << window_start_ms_ - base_ms_;
    index_ = 0;
  }
}

}  // namespace webrtc
