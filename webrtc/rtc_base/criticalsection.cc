/*
 * Wraps a recursive pthread mutex and a spin lock on an integer cell, with scope classes that lock
 * in their constructor and unlock in their destructor.
 */
#include "webrtc/rtc_base/criticalsection.h"

#include <sched.h>

#include "webrtc/rtc_base/atomicops.h"
#include "webrtc/rtc_base/checks.h"

namespace rtc {

CriticalSection::CriticalSection() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // A default mutex may deadlock when its owner locks it again.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  RTC_CHECK_EQ(0, pthread_mutex_init(&mutex_, &attr));
  pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() {
  pthread_mutex_destroy(&mutex_);
}

void CriticalSection::Enter() const {
  pthread_mutex_lock(&mutex_);
}

void CriticalSection::Leave() const {
  pthread_mutex_unlock(&mutex_);
}

CritScope::CritScope(const CriticalSection* cs) : cs_(cs) {
  cs_->Enter();
}

CritScope::~CritScope() {
  cs_->Leave();
}

GlobalLockScope::GlobalLockScope(volatile int32_t* lock) : lock_(lock) {
  // Swaps 0 for 1; unlike CriticalSection, nesting on one cell spins forever.
  while (!AtomicOps::CompareAndSwapSucceeded(lock_, 1, 0))
    sched_yield();
}

GlobalLockScope::~GlobalLockScope() {
  AtomicOps::CompareAndSwapSucceeded(lock_, 0, 1);
}

}  // namespace rtc
