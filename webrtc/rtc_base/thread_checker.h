#ifndef WEBRTC_RTC_BASE_THREAD_CHECKER_H_
#define WEBRTC_RTC_BASE_THREAD_CHECKER_H_

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/platform_thread_types.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace rtc {

// Binds state to one thread: the first thread that asks becomes the owner.
// Members used only there are declared `T x_ RTC_GUARDED_BY(checker_);` and
// every function that touches them starts with RTC_DCHECK_RUN_ON(&checker_),
// so that clang's -Wthread-safety checks the binding and debug builds check
// the thread.
class RTC_LOCKABLE ThreadChecker {
 public:
  ThreadChecker() = default;
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  // True on the owning thread; the first caller becomes the owner.
  bool IsCurrent() const;
  // The next caller of IsCurrent becomes the owner.
  void Detach();

 private:
  mutable Mutex mutex_;
  mutable bool attached_ RTC_GUARDED_BY(mutex_) = false;
  mutable PlatformThreadRef owner_ RTC_GUARDED_BY(mutex_){};
};

namespace internal {

// Tells the analysis that the scope runs on the checker's thread.
class RTC_SCOPED_LOCKABLE ThreadCheckerScope {
 public:
  explicit ThreadCheckerScope(const ThreadChecker* checker) RTC_EXCLUSIVE_LOCK_FUNCTION(checker) {
    static_cast<void>(checker);
  }
  ThreadCheckerScope(const ThreadCheckerScope&) = delete;
  ThreadCheckerScope& operator=(const ThreadCheckerScope&) = delete;
  ~ThreadCheckerScope() RTC_UNLOCK_FUNCTION() {}
};

}  // namespace internal
}  // namespace rtc

#define RTC_DCHECK_RUN_ON(x)                                  \
  rtc::internal::ThreadCheckerScope thread_checker_scope_(x); \
  RTC_DCHECK((x)->IsCurrent())

#endif  // WEBRTC_RTC_BASE_THREAD_CHECKER_H_
