#ifndef UA_API_LINUX_API_LINUX_ENGINE_CALLS_IN_PROGRESS_H_
#define UA_API_LINUX_API_LINUX_ENGINE_CALLS_IN_PROGRESS_H_

#include <condition_variable>
#include <map>
#include <thread>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The engine calls under way, by thread. The answer to a request can reach
// the observer before the call that sent it has returned, and an
// application may release the engine from inside that observer call: the
// release first waits here until no other thread is still inside a call.
class CallsInProgress {
 public:
  class Scope {
   public:
    explicit Scope(CallsInProgress* calls);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CallsInProgress* const calls_;
  };

  CallsInProgress() = default;
  CallsInProgress(const CallsInProgress&) = delete;
  CallsInProgress& operator=(const CallsInProgress&) = delete;

  // Returns once every call of the other threads has left its scope; the
  // caller's own calls (a release made inside one) do not count.
  void WaitForOtherThreads();

 private:
  bool OnlyCurrentThreadInside() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  std::condition_variable_any call_left_;
  std::map<std::thread::id, int> depth_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_LINUX_API_LINUX_ENGINE_CALLS_IN_PROGRESS_H_
