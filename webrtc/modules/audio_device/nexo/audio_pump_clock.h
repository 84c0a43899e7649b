#ifndef WEBRTC_MODULES_AUDIO_DEVICE_NEXO_AUDIO_PUMP_CLOCK_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_NEXO_AUDIO_PUMP_CLOCK_H_

#include <stdint.h>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

// The bookkeeping of one pump of the virtual device: how many 10 ms blocks
// a pass at a given time must produce so that the audio produced keeps up
// with the clock. A pass at least 10 ms after the previous one produces one
// block and, when production lags, up to three more; a long stall is made up
// over several passes. Production time (base + 10 x index) counts within
// windows of 1000 ms.
class AudioPumpClock {
 public:
  // name prefixes the log lines ("PlayThreadProcess", "RecThreadProcess").
  explicit AudioPumpClock(const char* name) : name_(name) {}
  AudioPumpClock(const AudioPumpClock&) = delete;
  AudioPumpClock& operator=(const AudioPumpClock&) = delete;

  // The next pass starts the bookkeeping again at its time.
  void Restart() { restart_ = true; }

  // One pass at now_ms: calls produce_block once per block due.
  template <typename ProduceBlock>
  void Pass(int64_t now_ms, ProduceBlock&& produce_block) {
    StartPass(now_ms);
    if (last_pass_ms_ != 0 && now_ms - last_pass_ms_ < kBlockMs) return;
    produce_block();
    const int64_t lag_ms = now_ms - base_ms_ - kBlockMs * index_;
    ++index_;
    const int extra_blocks = lag_ms > kMaxLagMs ? kMaxExtraBlocks : static_cast<int>(lag_ms / kBlockMs);
    for (int left = extra_blocks; left > 0; --left) {
      RTC_LOG(LS_VERBOSE) << name_ << ": add left=" << lag_ms << ",times=" << left
                          << ",index=" << index_;
      produce_block();
      ++index_;
    }
    last_pass_ms_ = now_ms;
  }

  // Milliseconds of audio produced, on the clock's scale.
  int64_t production_time_ms() const { return base_ms_ + kBlockMs * index_; }
  int64_t window_start_ms() const { return window_start_ms_; }

 private:
  static constexpr int64_t kBlockMs = 10;
  static constexpr int64_t kWindowMs = 1000;
  // Beyond this lag a pass adds the most blocks it may.
  static constexpr int64_t kMaxLagMs = 29;
  static constexpr int kMaxExtraBlocks = 3;

  // Restart and window roll.
  void StartPass(int64_t now_ms);

  const char* const name_;
  bool restart_ = true;
  int index_ = 0;
  int64_t window_start_ms_ = 0;
  int64_t base_ms_ = 0;
  // 0 until the first pass has produced.
  int64_t last_pass_ms_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_NEXO_AUDIO_PUMP_CLOCK_H_
