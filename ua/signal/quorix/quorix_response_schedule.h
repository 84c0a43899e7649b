#ifndef UA_SIGNAL_QUORIX_QUORIX_RESPONSE_SCHEDULE_H_
#define UA_SIGNAL_QUORIX_QUORIX_RESPONSE_SCHEDULE_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ua/signal/quorix/quorix_signal_config.h"

// Where a client transaction of either stack stands in its response
// time-out schedule: one attempt per entry, sent again when an attempt's
// time runs out, timed out after the last.
class QuorixResponseSchedule {
 public:
  explicit QuorixResponseSchedule(std::vector<int64_t> timeouts_ms)
      : timeouts_ms_(std::move(timeouts_ms)) {}

  // The time-out of the current attempt; 10000 ms outside the schedule.
  int64_t CurrentTimeoutMs() const {
    return index_ < timeouts_ms_.size() ? timeouts_ms_[index_]
                                        : QuorixSignalConfig::kResponseTimeoutBeyondScheduleMs;
  }
  // Moves to the next attempt; false when the schedule has no attempt left.
  bool Advance() { return ++index_ < timeouts_ms_.size(); }
  // The current attempt, from 0.
  size_t index() const { return index_; }

 private:
  const std::vector<int64_t> timeouts_ms_;
  size_t index_ = 0;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_RESPONSE_SCHEDULE_H_
