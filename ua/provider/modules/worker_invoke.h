#ifndef UA_PROVIDER_MODULES_WORKER_INVOKE_H_
#define UA_PROVIDER_MODULES_WORKER_INVOKE_H_

#include <utility>

#include "webrtc/rtc_base/thread.h"

// Runs `task` on `worker` and waits for it; on the caller's thread when
// there is no worker (no peer connection factory yet: nothing else drives
// the capturers then).
template <typename Task>
void InvokeOnWorker(rtc::Thread* worker, const rtc::Location& location, Task&& task) {
  if (worker && !worker->IsCurrent()) {
    worker->Invoke<void>(location, std::forward<Task>(task));
    return;
  }
  task();
}

// The provider's worker thread, or null before the factory is made.
rtc::Thread* ProviderWorkerThread();

#endif  // UA_PROVIDER_MODULES_WORKER_INVOKE_H_
