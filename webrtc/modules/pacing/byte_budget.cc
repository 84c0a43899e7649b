#include "webrtc/modules/pacing/byte_budget.h"

#include <algorithm>

namespace webrtc {

void ByteBudget::set_target_rate_kbps(int target_rate_kbps) {
  target_rate_kbps_ = target_rate_kbps;
  max_bytes_in_budget_ = static_cast<int64_t>(target_rate_kbps) * kWindowMs / 8;
  bytes_remaining_ = std::min(std::max(-max_bytes_in_budget_, bytes_remaining_), max_bytes_in_budget_);
}

void ByteBudget::IncreaseBudget(int64_t delta_time_ms) {
  int64_t bytes = delta_time_ms * target_rate_kbps_ / 8;
  if (bytes_remaining_ < 0) {
    bytes_remaining_ = std::min(bytes_remaining_ + bytes, max_bytes_in_budget_);
  } else {
    bytes_remaining_ = std::min(bytes, max_bytes_in_budget_);
  }
}

void ByteBudget::UseBudget(size_t bytes) {
  bytes_remaining_ = std::max(bytes_remaining_ - static_cast<int64_t>(bytes), -max_bytes_in_budget_);
}

}  // namespace webrtc
