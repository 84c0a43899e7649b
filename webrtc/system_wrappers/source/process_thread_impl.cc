/*
 * Runs registered modules and posted tasks on one thread. Each Process pass applies pending
 * wake-ups, calls the modules that are due, runs the queued tasks and then waits on wake_up_ until
 * the earliest module is due or something signals. lock_ guards modules_, queue_ and stop_ against
 * the running thread, while woken_ has wake_up_mutex_ of its own. Where both are held, lock_ is
 * taken first.
 */
#include "webrtc/system_wrappers/source/process_thread_impl.h"

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

// Differs from 0, which marks a module whose first call is not scheduled yet.
constexpr int64_t kCallProcessImmediately = -1;
// The thread wakes at least once a minute.
constexpr int64_t kMaxWaitMs = 60000;

int64_t NextCallbackTime(Module* module, int64_t time_now) {
  int64_t interval = module->TimeUntilNextProcess();
  if (interval < 0)
    interval = 0;  // An overdue module is called at once.
  return time_now + interval;
}

}  // namespace

std::unique_ptr<ProcessThread> ProcessThread::Create(const char* thread_name) {
  return std::unique_ptr<ProcessThread>(new ProcessThreadImpl(thread_name));
}

ProcessThreadImpl::ProcessThreadImpl(const char* thread_name)
    : wake_up_(EventWrapper::Create()), thread_name_(thread_name), clock_watch_(wake_up_.get()) {
  rtc::AddTimeAdvancedListener(&clock_watch_);
}

ProcessThreadImpl::~ProcessThreadImpl() {
  // Owners stop the thread first; one still running is stopped here rather
  // than left running on a destroyed object.
  Stop();
  rtc::RemoveTimeAdvancedListener(&clock_watch_);
}

void ProcessThreadImpl::Start() {
  if (thread_)
    return;
  // Modules learn of the thread before it can call them.
  for (ModuleCallback& m : modules_)
    m.module->ProcessThreadAttached(this);
  thread_.reset(new rtc::PlatformThread(&ProcessThreadImpl::Run, this, thread_name_));
  thread_->Start();
}

void ProcessThreadImpl::Stop() {
  if (!thread_)
    return;
  {
    rtc::CritScope lock(&lock_);
    stop_ = true;
  }
  wake_up_->Set();
  thread_->Stop();
  // Cleared so that a later Start does not end on its first pass.
  stop_ = false;
  thread_.reset();
  for (ModuleCallback& m : modules_)
    m.module->ProcessThreadAttached(nullptr);
}

// Does not take lock_, so a caller need not wait for a running pass. A module already listed is
// not added again.
void ProcessThreadImpl::WakeUp(Module* module) {
  {
    rtc::MutexLock lock(&wake_up_mutex_);
    if (std::find(woken_.begin(), woken_.end(), module) == woken_.end())
      woken_.push_back(module);
  }
  wake_up_->Set();
}

// The caller holds lock_, since this changes modules_.
void ProcessThreadImpl::TakeWakeUps() {
  rtc::MutexLock lock(&wake_up_mutex_);
  for (Module* module : woken_) {
    for (ModuleCallback& m : modules_) {
      if (m.module == module)
        m.next_callback = kCallProcessImmediately;
    }
  }
  woken_.clear();
}

void ProcessThreadImpl::PostTask(std::unique_ptr<rtc::QueuedTask> task) {
  {
    rtc::CritScope lock(&lock_);
    queue_.push(std::move(task));
  }
  wake_up_->Set();
}

void ProcessThreadImpl::RegisterModule(Module* module, const rtc::Location& /*from*/) {
  RTC_DCHECK(module);
  if (thread_)
    module->ProcessThreadAttached(this);
  {
    rtc::CritScope lock(&lock_);
    modules_.push_back({module, 0});
  }
  // The loop works out its wait again with the new module.
  wake_up_->Set();
}

void ProcessThreadImpl::DeRegisterModule(Module* module) {
  RTC_DCHECK(module);
  {
    rtc::CritScope lock(&lock_);
    modules_.remove_if([module](const ModuleCallback& m) { return m.module == module; });
  }
  {
    // A module registered later at the same address is not woken for it.
    rtc::MutexLock lock(&wake_up_mutex_);
    woken_.erase(std::remove(woken_.begin(), woken_.end(), module), woken_.end());
  }
  // Detached last, once the loop can no longer find the module.
  module->ProcessThreadAttached(nullptr);
}

bool ProcessThreadImpl::Run(void* object) {
  return static_cast<ProcessThreadImpl*>(object)->Process();
}

bool ProcessThreadImpl::Process() {
  const int64_t now = rtc::TimeMillis();
  int64_t next_checkpoint = now + kMaxWaitMs;
  {
    rtc::CritScope lock(&lock_);
    if (stop_)
      return false;
    TakeWakeUps();
    for (ModuleCallback& m : modules_) {
      if (m.next_callback == 0)
        m.next_callback = NextCallbackTime(m.module, now);
      if (m.next_callback <= now || m.next_callback == kCallProcessImmediately) {
        m.module->Process();
        // The clock is read again because Process may have taken time, and the interval counts
        // from its end.
        m.next_callback = NextCallbackTime(m.module, rtc::TimeMillis());
      }
      if (m.next_callback < next_checkpoint)
        next_checkpoint = m.next_callback;
    }
    while (!queue_.empty()) {
      std::unique_ptr<rtc::QueuedTask> task = std::move(queue_.front());
      queue_.pop();
      // The lock is released so that other threads can post while the task runs; what they add is
      // run by this same loop.
      lock_.Leave();
      // A task answering false has taken over its own lifetime.
      if (!task->Run())
        task.release();
      task.reset();
      lock_.Enter();
    }
  }
  // Work done in this pass shortens the wait: with a checkpoint at 1030 and the clock now at 1012,
  // it waits 18 ms. A Set made in the meantime ends the wait at once.
  const int64_t time_to_wait = next_checkpoint - rtc::TimeMillis();
  if (time_to_wait > 0)
    wake_up_->Wait(static_cast<unsigned long>(time_to_wait));  // NOLINT
  return true;
}

}  // namespace webrtc
