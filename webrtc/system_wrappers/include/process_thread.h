#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_PROCESS_THREAD_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_PROCESS_THREAD_H_

#include <memory>

#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

// A named thread that calls its registered modules at the intervals they ask
// for and runs the tasks posted to it.
class ProcessThread {
 public:
  // `thread_name` must outlive the thread object.
  static std::unique_ptr<ProcessThread> Create(const char* thread_name);

  virtual ~ProcessThread() = default;

  // Attaches the modules and starts the thread; nothing when running.
  virtual void Start() = 0;
  // Lets the pass in progress finish, ends the thread and detaches the
  // modules; nothing when stopped. The thread can be started again.
  virtual void Stop() = 0;
  // Makes `module` run on the next pass whatever its interval. Any thread,
  // with any lock held: it never waits for a pass.
  virtual void WakeUp(Module* module) = 0;
  // Runs the task on the thread; tasks posted while stopped wait for Start.
  // Any thread.
  virtual void PostTask(std::unique_ptr<rtc::QueuedTask> task) = 0;
  // Owner's thread only, never from module code.
  virtual void RegisterModule(Module* module, const rtc::Location& from) = 0;
  virtual void DeRegisterModule(Module* module) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_PROCESS_THREAD_H_
