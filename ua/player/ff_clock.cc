/*
 * Keeps a playback time as an anchor, the pts and the moment it was set, and works out the present
 * time from it on demand. Setters replace the anchor as a whole under the lock; a serial that
 * differs from the queue's makes the time NaN.
 */
#include "ua/player/ff_clock.h"

#include <cmath>

extern "C" {
#include <libavutil/time.h>
}

namespace {
constexpr double kNoSyncThreshold = 10.0;
}  // namespace

double ClockNow() { return av_gettime_relative() / 1000000.0; }

Clock::Clock(const std::atomic<int>* queue_serial)
    : queue_serial_(queue_serial ? queue_serial : &own_serial_) {
  rtc::MutexLock lock(&mutex_);
  SetLocked(NAN, -1, ClockNow());
}

double Clock::Get() {
  rtc::MutexLock lock(&mutex_);
  return GetLocked(ClockNow());
}

double Clock::GetLocked(double now) {
  if (*queue_serial_ != serial_)
    return NAN;
  if (paused_)
    return pts_;
  // Equals pts_ + (now - last_updated_) * speed_: pts 10 set at 100 with speed 2 reads -90 + 103 +
  // 3 = 16 at 103.
  return pts_drift_ + now - (now - last_updated_) * (1.0 - speed_);
}

void Clock::Set(double pts, int serial) {
  rtc::MutexLock lock(&mutex_);
  SetLocked(pts, serial, ClockNow());
}

void Clock::SetLocked(double pts, int serial, double now) {
  pts_ = pts;
  last_updated_ = now;
  pts_drift_ = pts - now;
  serial_ = serial;
}

void Clock::SetSpeed(double speed) {
  rtc::MutexLock lock(&mutex_);
  double now = ClockNow();
  // Re-anchors first, or the time already elapsed would be rescaled to the new speed.
  SetLocked(GetLocked(now), serial_, now);
  speed_ = speed;
}

void Clock::SyncTo(Clock* slave) {
  double slave_time;
  int slave_serial;
  {
    // The two locks are not held together, so clocks syncing to each other cannot deadlock.
    rtc::MutexLock lock(&slave->mutex_);
    slave_time = slave->GetLocked(ClockNow());
    slave_serial = slave->serial_;
  }
  rtc::MutexLock lock(&mutex_);
  double now = ClockNow();
  double time = GetLocked(now);
  if (!std::isnan(slave_time) &&
      (std::isnan(time) || std::fabs(time - slave_time) > kNoSyncThreshold))
    SetLocked(slave_time, slave_serial, now);
}

void Clock::SetAtCurrentTime() {
  rtc::MutexLock lock(&mutex_);
  double now = ClockNow();
  SetLocked(GetLocked(now), serial_, now);
}

void Clock::SetPaused(bool paused) {
  rtc::MutexLock lock(&mutex_);
  paused_ = paused;
}

int Clock::serial() {
  rtc::MutexLock lock(&mutex_);
  return serial_;
}

double Clock::speed() {
  rtc::MutexLock lock(&mutex_);
  return speed_;
}
