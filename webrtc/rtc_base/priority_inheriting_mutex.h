#ifndef WEBRTC_RTC_BASE_PRIORITY_INHERITING_MUTEX_H_
#define WEBRTC_RTC_BASE_PRIORITY_INHERITING_MUTEX_H_

#include <pthread.h>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace rtc {

// A plain mutex for state that a real-time thread (an audio device pump,
// SCHED_FIFO) shares with ordinary threads: while the real-time thread waits
// for it, the kernel runs the holder at the waiter's priority, so a holder
// preempted by ordinary load inside its short section does not keep the
// real-time thread waiting for the scheduler (priority inversion).
class RTC_LOCKABLE PriorityInheritingMutex {
 public:
  PriorityInheritingMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    RTC_CHECK_EQ(0, pthread_mutex_init(&mutex_, &attributes));
    pthread_mutexattr_destroy(&attributes);
  }
  ~PriorityInheritingMutex() { pthread_mutex_destroy(&mutex_); }
  PriorityInheritingMutex(const PriorityInheritingMutex&) = delete;
  PriorityInheritingMutex& operator=(const PriorityInheritingMutex&) = delete;

  // Blocks until the calling thread holds the mutex; it must not hold it yet.
  void Lock() RTC_EXCLUSIVE_LOCK_FUNCTION() { pthread_mutex_lock(&mutex_); }
  // The calling thread must hold the mutex.
  void Unlock() RTC_UNLOCK_FUNCTION() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
};

// Holds a PriorityInheritingMutex for the lifetime of the scope.
class RTC_SCOPED_LOCKABLE PriorityInheritingMutexLock {
 public:
  explicit PriorityInheritingMutexLock(PriorityInheritingMutex* mutex)
      RTC_EXCLUSIVE_LOCK_FUNCTION(mutex)
      : mutex_(mutex) {
    mutex_->Lock();
  }
  PriorityInheritingMutexLock(const PriorityInheritingMutexLock&) = delete;
  PriorityInheritingMutexLock& operator=(const PriorityInheritingMutexLock&) = delete;
  ~PriorityInheritingMutexLock() RTC_UNLOCK_FUNCTION() { mutex_->Unlock(); }

 private:
  PriorityInheritingMutex* const mutex_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_PRIORITY_INHERITING_MUTEX_H_
