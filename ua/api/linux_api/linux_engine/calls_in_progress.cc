#include "ua/api/linux_api/linux_engine/calls_in_progress.h"

CallsInProgress::Scope::Scope(CallsInProgress* calls) : calls_(calls) {
  rtc::MutexLock lock(&calls_->mutex_);
  ++calls_->depth_[std::this_thread::get_id()];
}

CallsInProgress::Scope::~Scope() {
  rtc::MutexLock lock(&calls_->mutex_);
  auto entry = calls_->depth_.find(std::this_thread::get_id());
  if (--entry->second == 0) calls_->depth_.erase(entry);
  // Told under the lock: the waiter may free the object as soon as it
  // can take the lock again.
  calls_->call_left_.notify_all();
}

void CallsInProgress::WaitForOtherThreads() {
  rtc::MutexLock lock(&mutex_);
  while (!OnlyCurrentThreadInside()) call_left_.wait(mutex_);
}

bool CallsInProgress::OnlyCurrentThreadInside() const {
  const std::thread::id self = std::this_thread::get_id();
  for (const auto& [thread, depth] : depth_) {
    if (thread != self) return false;
  }
  return true;
}
