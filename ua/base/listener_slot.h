#ifndef UA_BASE_LISTENER_SLOT_H_
#define UA_BASE_LISTENER_SLOT_H_

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <vector>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// One listener (or observer), called with no lock held: a listener may call
// back into the object that calls it, and a thread that sets or clears the
// listener never waits for a lock that a listener call holds.
// A call is counted from before it starts until it has returned, so that
// Clear and WaitForCalls can wait for calls that are already running.
template <typename Listener>
class ListenerSlot {
 public:
  ListenerSlot() = default;
  ListenerSlot(const ListenerSlot&) = delete;
  ListenerSlot& operator=(const ListenerSlot&) = delete;

  // Later calls reach `listener`.
  void Set(Listener* listener) RTC_LOCKS_EXCLUDED(mutex_) {
    rtc::MutexLock lock(&mutex_);
    listener_ = listener;
  }

  // Once this returns, no call reaches the old listener but the one that the
  // calling thread itself may be making (a listener may clear its own slot).
  void Clear() RTC_LOCKS_EXCLUDED(mutex_) {
    rtc::MutexLock lock(&mutex_);
    listener_ = nullptr;
    WaitForOtherThreadsLocked();
  }

  // Returns once every call that other threads had started has returned:
  // what the caller changed before is seen by every later call.
  void WaitForCalls() RTC_LOCKS_EXCLUDED(mutex_) {
    rtc::MutexLock lock(&mutex_);
    WaitForOtherThreadsLocked();
  }

  // Runs `call(listener)` with no lock held; false when no listener is set.
  template <typename Function>
  bool Call(Function&& call) RTC_LOCKS_EXCLUDED(mutex_) {
    Listener* listener;
    const std::thread::id caller = std::this_thread::get_id();
    {
      rtc::MutexLock lock(&mutex_);
      if (listener_ == nullptr) return false;
      listener = listener_;
      callers_.push_back(caller);
    }
    call(listener);
    {
      rtc::MutexLock lock(&mutex_);
      callers_.erase(std::find(callers_.begin(), callers_.end(), caller));
    }
    call_ended_.notify_all();
    return true;
  }

 private:
  void WaitForOtherThreadsLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
    const std::thread::id self = std::this_thread::get_id();
    while (std::any_of(callers_.begin(), callers_.end(),
                       [self](std::thread::id caller) { return caller != self; })) {
      call_ended_.wait(mutex_);
    }
  }

  rtc::Mutex mutex_;
  std::condition_variable_any call_ended_;
  Listener* listener_ RTC_GUARDED_BY(mutex_) = nullptr;
  // The threads inside a call, one entry per call.
  std::vector<std::thread::id> callers_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_BASE_LISTENER_SLOT_H_
