#ifndef WEBRTC_SYSTEM_WRAPPERS_SOURCE_PROCESS_THREAD_IMPL_H_
#define WEBRTC_SYSTEM_WRAPPERS_SOURCE_PROCESS_THREAD_IMPL_H_

#include <stdint.h>

#include <list>
#include <memory>
#include <queue>
#include <vector>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/platform_thread.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"
#include "webrtc/system_wrappers/include/process_thread.h"

namespace webrtc {

class ProcessThreadImpl : public ProcessThread {
 public:
  explicit ProcessThreadImpl(const char* thread_name);
  ProcessThreadImpl(const ProcessThreadImpl&) = delete;
  ProcessThreadImpl& operator=(const ProcessThreadImpl&) = delete;
  // Queued tasks are deleted unrun.
  ~ProcessThreadImpl() override;

  void Start() override;
  void Stop() override;
  void WakeUp(Module* module) override;
  void PostTask(std::unique_ptr<rtc::QueuedTask> task) override;
  void RegisterModule(Module* module, const rtc::Location& from) override;
  void DeRegisterModule(Module* module) override;

 private:
  struct ModuleCallback {
    Module* module;
    // Monotonic ms of the next call; 0 = not yet known, -1 = at once.
    int64_t next_callback;
  };
  // Wakes the thread when a test clock moves, so that it re-reads the time.
  class ClockWatch : public rtc::TimeAdvancedListener {
   public:
    explicit ClockWatch(EventWrapper* wake_up) : wake_up_(wake_up) {}
    void OnTimeAdvanced() override { wake_up_->Set(); }

   private:
    EventWrapper* const wake_up_;
  };

  static bool Run(void* object);
  // One pass: calls the due modules, runs the queued tasks and waits until
  // the next deadline. False once stopped.
  bool Process();
  // Has the modules woken since the last pass called at once.
  void TakeWakeUps() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  // Held while the modules are called.
  rtc::CriticalSection lock_;
  // Guards the modules woken since the last pass, and nothing is taken under
  // it: a wake-up comes from any thread with any lock held, those that the
  // modules' passes take (under `lock_`) included, so it never waits for
  // `lock_`.
  rtc::Mutex wake_up_mutex_;
  std::vector<Module*> woken_ RTC_GUARDED_BY(wake_up_mutex_);
  const std::unique_ptr<EventWrapper> wake_up_;
  std::unique_ptr<rtc::PlatformThread> thread_;
  std::list<ModuleCallback> modules_;
  std::queue<std::unique_ptr<rtc::QueuedTask>> queue_;
  bool stop_ = false;
  const char* const thread_name_;
  ClockWatch clock_watch_;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_SOURCE_PROCESS_THREAD_IMPL_H_
