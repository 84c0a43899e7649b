#ifndef UA_PROVIDER_MODULES_PROVIDER_FLAG_H_
#define UA_PROVIDER_MODULES_PROVIDER_FLAG_H_

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The process-wide flag that tells work on other threads whether a media
// provider exists, and the mutex that guards it.

void SetProviderFlag(bool exists);

// Holds the flag's mutex for its scope.
class RTC_SCOPED_LOCKABLE ProviderFlagLock {
 public:
  ProviderFlagLock() RTC_EXCLUSIVE_LOCK_FUNCTION(mutex_);
  ~ProviderFlagLock() RTC_UNLOCK_FUNCTION();
  ProviderFlagLock(const ProviderFlagLock&) = delete;
  ProviderFlagLock& operator=(const ProviderFlagLock&) = delete;

  bool flag() const RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

 private:
  friend void SetProviderFlag(bool exists);

  static rtc::Mutex mutex_;
  static bool provider_flag_static_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_PROVIDER_MODULES_PROVIDER_FLAG_H_
