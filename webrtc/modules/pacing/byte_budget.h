#ifndef WEBRTC_MODULES_PACING_BYTE_BUDGET_H_
#define WEBRTC_MODULES_PACING_BYTE_BUDGET_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The bytes a target rate allows, over a 500 ms window: time adds bytes at
// the rate, sending uses them. An unused positive remainder is not carried
// into the next increase; a debt (down to one window's worth) is.
class ByteBudget {
 public:
  static constexpr int kWindowMs = 500;

  explicit ByteBudget(int target_rate_kbps) { set_target_rate_kbps(target_rate_kbps); }

  void set_target_rate_kbps(int target_rate_kbps);
  int target_rate_kbps() const { return target_rate_kbps_; }
  void IncreaseBudget(int64_t delta_time_ms);
  void UseBudget(size_t bytes);
  // The bytes that may still be sent, never negative.
  size_t bytes_remaining() const { return bytes_remaining_ > 0 ? static_cast<size_t>(bytes_remaining_) : 0; }

 private:
  int target_rate_kbps_ = 0;
  int64_t max_bytes_in_budget_ = 0;
  int64_t bytes_remaining_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_PACING_BYTE_BUDGET_H_
