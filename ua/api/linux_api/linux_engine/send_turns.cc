#include "ua/api/linux_api/linux_engine/send_turns.h"

SendTurns::Turn::~Turn() {
  if (turns_ == nullptr) return;
  turns_->WaitFor(number_);
  turns_->End(number_);
}

void SendTurns::Turn::Wait() { turns_->WaitFor(number_); }

SendTurns::Turn SendTurns::Take() {
  rtc::MutexLock lock(&mutex_);
  return Turn(this, next_++);
}

void SendTurns::WaitFor(uint64_t number) {
  rtc::MutexLock lock(&mutex_);
  while (current_ != number) turn_ended_.wait(mutex_);
}

void SendTurns::End(uint64_t number) {
  // Told under the lock: once a waiter can take the lock again, this turn
  // touches nothing of the object, which may then go.
  rtc::MutexLock lock(&mutex_);
  current_ = number + 1;
  turn_ended_.notify_all();
}
