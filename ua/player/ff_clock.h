#ifndef UA_PLAYER_FF_CLOCK_H_
#define UA_PLAYER_FF_CLOCK_H_

#include <atomic>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// A playback clock: a time that runs on from where it was last set, at its
// speed, and has no time (NaN) once its packet queue moved to a newer serial.
// Each operation reads or writes the clock as a whole under its lock.
class Clock {
 public:
  // Follows `queue_serial`, or its own serial when null.
  explicit Clock(const std::atomic<int>* queue_serial = nullptr);
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  // Seconds, or NaN.
  double Get();
  void Set(double pts, int serial);
  void SetSpeed(double speed);
  // Takes `slave`'s time when this clock has none or is over 10 s apart.
  void SyncTo(Clock* slave);
  // Sets the clock at its current time, then pauses or resumes it.
  void SetAtCurrentTime();
  void SetPaused(bool paused);

  int serial();
  double speed();

 private:
  double GetLocked(double now) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void SetLocked(double pts, int serial, double now) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  std::atomic<int> own_serial_{0};
  const std::atomic<int>* const queue_serial_;
  rtc::Mutex mutex_;
  double pts_ RTC_GUARDED_BY(mutex_) = 0;
  double pts_drift_ RTC_GUARDED_BY(mutex_) = 0;
  double last_updated_ RTC_GUARDED_BY(mutex_) = 0;
  double speed_ RTC_GUARDED_BY(mutex_) = 1.0;
  int serial_ RTC_GUARDED_BY(mutex_) = -1;
  bool paused_ RTC_GUARDED_BY(mutex_) = false;
};

// Seconds of FFmpeg's relative clock.
double ClockNow();

#endif  // UA_PLAYER_FF_CLOCK_H_
