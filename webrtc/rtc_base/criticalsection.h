#ifndef WEBRTC_RTC_BASE_CRITICALSECTION_H_
#define WEBRTC_RTC_BASE_CRITICALSECTION_H_

#include <pthread.h>

#include <cstdint>

#include "webrtc/rtc_base/thread_annotations.h"

namespace rtc {

// Recursive lock: the owning thread may enter again; every Enter needs a
// matching Leave.
class RTC_LOCKABLE CriticalSection {
 public:
  CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  // The lock must not be held.
  ~CriticalSection();

  void Enter() const RTC_EXCLUSIVE_LOCK_FUNCTION();
  void Leave() const RTC_UNLOCK_FUNCTION();

 private:
  mutable pthread_mutex_t mutex_;
};

// Holds a CriticalSection for the lifetime of the scope.
class RTC_SCOPED_LOCKABLE CritScope {
 public:
  explicit CritScope(const CriticalSection* cs) RTC_EXCLUSIVE_LOCK_FUNCTION(cs);
  CritScope(const CritScope&) = delete;
  CritScope& operator=(const CritScope&) = delete;
  ~CritScope() RTC_UNLOCK_FUNCTION();

 private:
  const CriticalSection* const cs_;
};

// Process-wide spin lock over a caller-owned cell (0 free, 1 held), for
// one-time set-up where no lock object can be constructed first.
class GlobalLockScope {
 public:
  explicit GlobalLockScope(volatile int32_t* lock);
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  ~GlobalLockScope();

 private:
  volatile int32_t* const lock_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_CRITICALSECTION_H_
