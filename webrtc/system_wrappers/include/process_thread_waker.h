#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_PROCESS_THREAD_WAKER_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_PROCESS_THREAD_WAKER_H_

#include <atomic>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/system_wrappers/include/process_thread.h"

namespace webrtc {

// The process thread that serves a module whose passes wait for new work:
// the work wakes the thread, and the passes wait only while a thread is
// attached to wake them (without one, a simulation's loop or an owner that
// calls the module by hand, they keep their periodic passes). The module
// hands it what its ProcessThreadAttached is told.
class ProcessThreadWaker {
 public:
  ProcessThreadWaker() = default;
  ProcessThreadWaker(const ProcessThreadWaker&) = delete;
  ProcessThreadWaker& operator=(const ProcessThreadWaker&) = delete;

  // `process_thread` now serves `module` (the one registered on it); null
  // detaches. Waits for a wake-up in progress.
  void Attach(ProcessThread* process_thread, Module* module) RTC_LOCKS_EXCLUDED(mutex_);
  // Has the attached thread run the module on its next pass; nothing when
  // detached. Any thread, with any lock held.
  void Wake() RTC_LOCKS_EXCLUDED(mutex_);
  // Whether a thread is attached. Takes no lock: the passes ask it, under
  // the process thread's lock.
  bool attached() const { return attached_.load(); }

 private:
  // Held while the thread is woken, so that it cannot be detached meanwhile.
  rtc::Mutex mutex_;
  ProcessThread* process_thread_ RTC_GUARDED_BY(mutex_) = nullptr;
  Module* module_ RTC_GUARDED_BY(mutex_) = nullptr;
  std::atomic<bool> attached_{false};
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_PROCESS_THREAD_WAKER_H_
