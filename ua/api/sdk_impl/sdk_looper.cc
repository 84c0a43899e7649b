#include "ua/api/sdk_impl/sdk_looper.h"

#include <utility>

SdkLooper::SdkLooper() : Looper("KivRTCSDKLooper") {}

void SdkLooper::OnThreadExit() { delete this; }

bool PostNamedTask(const LooperHandle* handle, const std::string& name,
                   std::function<void()> body) {
  return Looper::Post(handle, std::make_shared<Looper::ClosureTask>(name, std::move(body)));
}

bool PostNamedTaskDelayed(const LooperHandle* handle, const std::string& name,
                          std::function<void()> body, uint32_t delay_ms, int64_t* id) {
  auto task = std::make_shared<Looper::ClosureTask>(name, std::move(body));
  task->id = Looper::NextTaskId(handle);
  bool posted = task->id != -1 && Looper::PostDelayed(handle, task, delay_ms);
  if (id) *id = posted ? task->id : -1;
  return posted;
}
