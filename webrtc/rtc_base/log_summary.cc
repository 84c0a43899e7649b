/*
 * Decides under one mutex whether an event gets a log line or is just counted.
 */
#include "webrtc/rtc_base/log_summary.h"

#include "webrtc/rtc_base/timeutils.h"

namespace rtc {

bool LogSummary::Due(uint64_t* passed_over) {
  const int64_t now_ms = TimeMillis();
  MutexLock lock(&mutex_);
  ++total_;
  // logged_ lets the first event through whatever the clock reads.
  if (logged_ && now_ms - last_line_ms_ < interval_ms_) {
    ++passed_over_;
    return false;
  }
  *passed_over = passed_over_;
  passed_over_ = 0;
  logged_ = true;
  last_line_ms_ = now_ms;
  return true;
}

uint64_t LogSummary::total() const {
  MutexLock lock(&mutex_);
  return total_;
}

}  // namespace rtc
