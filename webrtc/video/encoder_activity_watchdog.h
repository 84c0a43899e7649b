#ifndef WEBRTC_VIDEO_ENCODER_ACTIVITY_WATCHDOG_H_
#define WEBRTC_VIDEO_ENCODER_ACTIVITY_WATCHDOG_H_

#include <stdint.h>

#include <atomic>

#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/video/weak_reference.h"

namespace webrtc {

// Runs every 4000 ms on the send stream's worker queue, which owns it, and
// tells the stream when a whole period passed without an encoded frame and
// when frames flow again after that. It ends at its first run after the
// stream's weak reference is gone or Stop.
class EncoderActivityWatchdog : public rtc::QueuedTask {
 public:
  static constexpr uint32_t kPeriodMs = 4000;

  // What the stream does on each signal, on the worker queue.
  class Owner {
   public:
    virtual void SignalEncoderTimedOut() = 0;
    virtual void SignalEncoderActive() = 0;

   protected:
    virtual ~Owner() = default;
  };

  // Posts a new watchdog on the current queue; the queue owns it. The
  // pointer stays usable until Stop.
  static EncoderActivityWatchdog* Start(Owner* owner, WeakReference owner_ref);

  // Any thread: a frame was encoded.
  void OnEncodedFrame() { activity_.store(1, std::memory_order_release); }
  // On the worker queue: no more signals; the queue deletes it at its next run.
  void Stop() { owner_ref_ = WeakReference(); }

 private:
  EncoderActivityWatchdog(Owner* owner, WeakReference owner_ref) : owner_(owner), owner_ref_(owner_ref) {}
  bool Run() override;

  Owner* const owner_;
  WeakReference owner_ref_;
  std::atomic<int> activity_{0};
  bool timed_out_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_ENCODER_ACTIVITY_WATCHDOG_H_
