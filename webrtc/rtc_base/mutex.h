#ifndef WEBRTC_RTC_BASE_MUTEX_H_
#define WEBRTC_RTC_BASE_MUTEX_H_

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include "webrtc/rtc_base/thread_annotations.h"

namespace rtc {

// libstdc++'s std::mutex never destroys its pthread mutex, so ThreadSanitizer
// keeps a dead lock's order history and gives it to the next lock made at the
// same address (a stack frame reused by a later test): a false lock-order
// inversion. The owner of a std::mutex calls this from its destructor; outside
// ThreadSanitizer builds it does nothing.
inline void ForgetDestroyedMutex(std::mutex* mutex) {
#if defined(__SANITIZE_THREAD__)
  __tsan_mutex_destroy(mutex->native_handle(), 0);
#else
  (void)mutex;
#endif
}

// A plain (non-recursive) mutex that clang's -Wthread-safety understands:
// libstdc++'s std::mutex carries no annotations, so members guarded by one
// cannot be checked. Members are declared `T x_ RTC_GUARDED_BY(mutex_);`.
//
// The lower-case lock()/unlock() make it BasicLockable, so a
// std::condition_variable_any can wait on it while a MutexLock holds it.
// Test guarded members in a loop, not in a predicate lambda (the analysis
// does not know that the lambda runs with the mutex held):
//   MutexLock lock(&mutex_);
//   while (!done_)
//     changed_.wait(mutex_);
class RTC_LOCKABLE Mutex {
 public:
  Mutex() = default;
  ~Mutex() { ForgetDestroyedMutex(&mutex_); }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Blocks until the calling thread holds the mutex; it must not hold it yet.
  void Lock() RTC_EXCLUSIVE_LOCK_FUNCTION() { mutex_.lock(); }
  // Returns true when the calling thread now holds the mutex.
  bool TryLock() RTC_EXCLUSIVE_TRYLOCK_FUNCTION(true) { return mutex_.try_lock(); }
  // The calling thread must hold the mutex.
  void Unlock() RTC_UNLOCK_FUNCTION() { mutex_.unlock(); }

  void lock() RTC_EXCLUSIVE_LOCK_FUNCTION() { Lock(); }
  void unlock() RTC_UNLOCK_FUNCTION() { Unlock(); }

 private:
  std::mutex mutex_;
};

// Holds a Mutex for the lifetime of the scope.
class RTC_SCOPED_LOCKABLE MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) RTC_EXCLUSIVE_LOCK_FUNCTION(mutex) : mutex_(mutex) {
    mutex_->Lock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  ~MutexLock() RTC_UNLOCK_FUNCTION() { mutex_->Unlock(); }

 private:
  Mutex* const mutex_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_MUTEX_H_
