/*
 * Picks the owner lazily under one mutex: a query that finds none records its own thread, then
 * compares.
 */
#include "webrtc/rtc_base/thread_checker.h"

namespace rtc {

bool ThreadChecker::IsCurrent() const {
  const PlatformThreadRef current = CurrentThreadRef();
  MutexLock lock(&mutex_);
  if (!attached_) {
    attached_ = true;
    owner_ = current;
  }
  return IsThreadRefEqual(owner_, current);
}

void ThreadChecker::Detach() {
  MutexLock lock(&mutex_);
  attached_ = false;
}

}  // namespace rtc
