#ifndef UA_PROVIDER_MODULES_WORKER_INVOKE_H_
#define UA_PROVIDER_MODULES_WORKER_INVOKE_H_

#include <utility>

#include "webrtc/rtc_base/thread.h"

// The provider's worker thread, or null before the factory is made and
// after the provider stopped.
rtc::Thread* ProviderWorkerThread();

// Runs `task` on `worker` and waits for it. A null `worker` means the
// provider's worker, looked up now: objects that outlive the provider (the
// device manager's sinks hold sources) never keep a pointer to a thread that
// is gone. With no worker at all (no peer connection factory: nothing else
// drives the capturers then) the task runs on the caller's thread.
template <typename Task>
void InvokeOnWorker(rtc::Thread* worker, const rtc::Location& location, Task&& task) {
  rtc::Thread* thread = worker ? worker : ProviderWorkerThread();
  if (thread && !thread->IsCurrent()) {
    thread->Invoke<void>(location, std::forward<Task>(task));
    return;
  }
  task();
}

#endif  // UA_PROVIDER_MODULES_WORKER_INVOKE_H_
