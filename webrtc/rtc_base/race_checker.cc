#include "webrtc/rtc_base/race_checker.h"

namespace rtc {

// The counter and the thread are read without a lock on purpose: the checker
// looks for the very overlap that a lock would hide. Atomic builtins keep the
// reads themselves well defined.
bool RaceChecker::Acquire() const {
  const PlatformThreadRef current_thread = CurrentThreadRef();
  if (__atomic_fetch_add(&access_count_, 1, __ATOMIC_SEQ_CST) == 0)
    __atomic_store_n(&accessing_thread_, current_thread, __ATOMIC_SEQ_CST);
  const PlatformThreadRef accessing_thread =
      __atomic_load_n(&accessing_thread_, __ATOMIC_SEQ_CST);
  return IsThreadRefEqual(accessing_thread, current_thread);
}

void RaceChecker::Release() const {
  __atomic_fetch_sub(&access_count_, 1, __ATOMIC_SEQ_CST);
}

namespace internal {

RaceCheckerScope::RaceCheckerScope(const RaceChecker* race_checker)
    : race_checker_(race_checker), race_check_ok_(race_checker->Acquire()) {}

RaceCheckerScope::~RaceCheckerScope() {
  race_checker_->Release();
}

}  // namespace internal
}  // namespace rtc
