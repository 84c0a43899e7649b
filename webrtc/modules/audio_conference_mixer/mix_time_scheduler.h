#ifndef WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_MIX_TIME_SCHEDULER_H_
#define WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_MIX_TIME_SCHEDULER_H_

#include <stdint.h>

#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// Keeps a mixer's cadence on a fixed period without drift: the period mark
// advances by whole periods, and periods that passed unserved are owed and
// worked off one cycle at a time. Time is rtc::TimeNanos.
class MixTimeScheduler {
 public:
  explicit MixTimeScheduler(int64_t period_ms);
  MixTimeScheduler(const MixTimeScheduler&) = delete;
  MixTimeScheduler& operator=(const MixTimeScheduler&) = delete;

  // Counts one cycle; 0.
  int32_t UpdateScheduler();
  // 0 and the milliseconds until the next cycle is due (0 while periods are owed).
  int32_t TimeToNextUpdate(int64_t* update_time_ms) const;

  int32_t missed_periods() const;

 private:
  rtc::CriticalSection lock_;
  bool started_ RTC_GUARDED_BY(lock_) = false;
  int64_t last_period_mark_ns_ RTC_GUARDED_BY(lock_) = 0;
  const int64_t period_ms_;
  const int64_t period_ns_;
  int32_t missed_periods_ RTC_GUARDED_BY(lock_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_MIX_TIME_SCHEDULER_H_
