/*
 * Tracks when the next mixing cycle is due: UpdateScheduler() counts a cycle and
 * TimeToNextUpdate() turns the same state into a wait.
 */
#include "webrtc/modules/audio_conference_mixer/mix_time_scheduler.h"

#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

MixTimeScheduler::MixTimeScheduler(int64_t period_ms)
    : period_ms_(period_ms), period_ns_(period_ms * 1000000) {}

int32_t MixTimeScheduler::UpdateScheduler() {
  rtc::CritScope lock(&lock_);
  const int64_t now = rtc::TimeNanos();
  // The first call only sets the mark.
  if (!started_) {
    started_ = true;
    last_period_mark_ns_ = now;
    return 0;
  }
  // An owed cycle leaves the mark alone, which has already moved past its period.
  if (missed_periods_ > 0) {
    --missed_periods_;
    return 0;
  }
  // With a 10 ms period and 35 ms passed, this gives 3: the mark moves 30 ms and 2 cycles are
  // owed.
  int64_t periods = ((now - last_period_mark_ns_) / 1000000) / period_ms_;
  if (periods < 1) periods = 1;
  last_period_mark_ns_ += periods * period_ns_;
  missed_periods_ += static_cast<int32_t>(periods - 1);
  return 0;
}

int32_t MixTimeScheduler::TimeToNextUpdate(int64_t* update_time_ms) const {
  rtc::CritScope lock(&lock_);
  if (missed_periods_ > 0) {
    *update_time_ms = 0;
    return 0;
  }
  const int64_t since_mark_ms = (rtc::TimeNanos() - last_period_mark_ns_) / 1000000;
  *update_time_ms = period_ms_ - since_mark_ms;
  if (*update_time_ms < 0) *update_time_ms = 0;
  return 0;
}

int32_t MixTimeScheduler::missed_periods() const {
  rtc::CritScope lock(&lock_);
  return missed_periods_;
}

}  // namespace webrtc
