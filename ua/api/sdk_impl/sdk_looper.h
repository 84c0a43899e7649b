#ifndef UA_API_SDK_IMPL_SDK_LOOPER_H_
#define UA_API_SDK_IMPL_SDK_LOOPER_H_

#include <functional>
#include <memory>
#include <string>

#include "ua/base/looper.h"

// The SDK's looper "KivRTCSDKLooper". Stopped without waiting, it deletes
// itself on its own thread once the running task has returned; queued tasks
// are then released unrun.
class SdkLooper : public Looper {
 public:
  SdkLooper();

 protected:
  void OnThreadExit() override;
};

// Posts `body` as the task `name`, due now (behind every task already due).
bool PostNamedTask(const LooperHandle* handle, const std::string& name,
                   std::function<void()> body);
// The same, due `delay_ms` later; `id` (when not null) receives the task's id
// for RemoveById, -1 when the post failed.
bool PostNamedTaskDelayed(const LooperHandle* handle, const std::string& name,
                          std::function<void()> body, uint32_t delay_ms,
                          int64_t* id = nullptr);

#endif  // UA_API_SDK_IMPL_SDK_LOOPER_H_
