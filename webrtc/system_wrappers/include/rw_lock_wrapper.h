#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RW_LOCK_WRAPPER_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RW_LOCK_WRAPPER_H_

#include "webrtc/rtc_base/thread_annotations.h"

// The analysis's shared-lock attributes, used only here.
#define RTC_RW_SHARED_LOCK_FUNCTION(...) \
  RTC_THREAD_ANNOTATION_ATTRIBUTE__(shared_lock_function(__VA_ARGS__))

namespace webrtc {

// Reader/writer lock: many shared holders or one exclusive holder.
class RTC_LOCKABLE RWLockWrapper {
 public:
  // A new lock owned by the caller, or null when it cannot be initialised.
  static RWLockWrapper* CreateRWLock();
  virtual ~RWLockWrapper() = default;

  virtual void AcquireLockExclusive() RTC_EXCLUSIVE_LOCK_FUNCTION() = 0;
  virtual void ReleaseLockExclusive() RTC_UNLOCK_FUNCTION() = 0;
  virtual void AcquireLockShared() RTC_RW_SHARED_LOCK_FUNCTION() = 0;
  virtual void ReleaseLockShared() RTC_UNLOCK_FUNCTION() = 0;
};

// Holds the lock shared (ReadLockScoped) or exclusive (WriteLockScoped).
class RTC_SCOPED_LOCKABLE ReadLockScoped {
 public:
  explicit ReadLockScoped(RWLockWrapper& lock) RTC_RW_SHARED_LOCK_FUNCTION(lock) : lock_(lock) {
    lock_.AcquireLockShared();
  }
  ~ReadLockScoped() RTC_UNLOCK_FUNCTION() { lock_.ReleaseLockShared(); }
  ReadLockScoped(const ReadLockScoped&) = delete;
  ReadLockScoped& operator=(const ReadLockScoped&) = delete;

 private:
  RWLockWrapper& lock_;
};

class RTC_SCOPED_LOCKABLE WriteLockScoped {
 public:
  explicit WriteLockScoped(RWLockWrapper& lock) RTC_EXCLUSIVE_LOCK_FUNCTION(lock) : lock_(lock) {
    lock_.AcquireLockExclusive();
  }
  ~WriteLockScoped() RTC_UNLOCK_FUNCTION() { lock_.ReleaseLockExclusive(); }
  WriteLockScoped(const WriteLockScoped&) = delete;
  WriteLockScoped& operator=(const WriteLockScoped&) = delete;

 private:
  RWLockWrapper& lock_;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_RW_LOCK_WRAPPER_H_
