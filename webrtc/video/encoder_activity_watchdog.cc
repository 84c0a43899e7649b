#include "webrtc/video/encoder_activity_watchdog.h"

#include <memory>

namespace webrtc {

EncoderActivityWatchdog* EncoderActivityWatchdog::Start(Owner* owner, WeakReference owner_ref) {
  EncoderActivityWatchdog* watchdog = new EncoderActivityWatchdog(owner, owner_ref);
  rtc::TaskQueue::Current()->PostDelayedTask(std::unique_ptr<rtc::QueuedTask>(watchdog), kPeriodMs);
  return watchdog;
}

bool EncoderActivityWatchdog::Run() {
  if (!owner_ref_.IsValid()) return true;
  const bool active = activity_.exchange(0, std::memory_order_acquire) != 0;
  if (!active && !timed_out_) {
    timed_out_ = true;
    owner_->SignalEncoderTimedOut();
  } else if (active && timed_out_) {
    timed_out_ = false;
    owner_->SignalEncoderActive();
  }
  // The signals may have stopped it.
  if (!owner_ref_.IsValid()) return true;
  rtc::TaskQueue::Current()->PostDelayedTask(std::unique_ptr<rtc::QueuedTask>(this), kPeriodMs);
  // Reposted: the queue must not delete it.
  return false;
}

}  // namespace webrtc
