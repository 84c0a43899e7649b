/*
 * Implements the read/write lock on top of a pthread rwlock. The factory constructs the object and
 * then initialises it in a separate step, so that a failed initialisation reaches the caller as
 * null. A non-null result is ready for use and has to be deleted by the caller.
 */
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

#include <pthread.h>

namespace webrtc {
namespace {

class RWLockPosix : public RWLockWrapper {
 public:
  RWLockPosix() = default;
  ~RWLockPosix() override {
    // Destroying a pthread rwlock that was not initialised is undefined, hence the flag.
    if (initialized_)
      pthread_rwlock_destroy(&lock_);
  }

  bool Init() {
    initialized_ = pthread_rwlock_init(&lock_, nullptr) == 0;
    return initialized_;
  }

  void AcquireLockExclusive() override { pthread_rwlock_wrlock(&lock_); }
  void ReleaseLockExclusive() override { pthread_rwlock_unlock(&lock_); }
  void AcquireLockShared() override { pthread_rwlock_rdlock(&lock_); }
  void ReleaseLockShared() override { pthread_rwlock_unlock(&lock_); }

 private:
  pthread_rwlock_t lock_;
  bool initialized_ = false;
};

}  // namespace

RWLockWrapper* RWLockWrapper::CreateRWLock() {
  RWLockPosix* lock = new RWLockPosix();
  if (!lock->Init()) {
    delete lock;
    return nullptr;
  }
  return lock;
}

}  // namespace webrtc
