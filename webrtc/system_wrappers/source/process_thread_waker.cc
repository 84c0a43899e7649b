/*
 * Passes wake-ups on to the attached process thread; both methods hold one lock, so a detach
 * returns only after a wake-up in progress has finished.
 */
#include "webrtc/system_wrappers/include/process_thread_waker.h"

namespace webrtc {

void ProcessThreadWaker::Attach(ProcessThread* process_thread, Module* module) {
  rtc::MutexLock lock(&mutex_);
  process_thread_ = process_thread;
  module_ = process_thread != nullptr ? module : nullptr;
  attached_.store(process_thread != nullptr);
}

void ProcessThreadWaker::Wake() {
  rtc::MutexLock lock(&mutex_);
  if (process_thread_ != nullptr) process_thread_->WakeUp(module_);
}

}  // namespace webrtc
