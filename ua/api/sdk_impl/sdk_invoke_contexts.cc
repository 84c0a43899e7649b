#include "ua/api/sdk_impl/sdk_invoke_contexts.h"

#include <utility>

void SdkInvokeContexts::Add(const std::string& invoke_id, std::shared_ptr<Context> context) {
  rtc::MutexLock hold(&mutex_);
  contexts_[invoke_id] = std::move(context);
}

std::shared_ptr<SdkInvokeContexts::Context> SdkInvokeContexts::Find(
    const std::string& invoke_id) const {
  rtc::MutexLock hold(&mutex_);
  auto it = contexts_.find(invoke_id);
  return it == contexts_.end() ? nullptr : it->second;
}

std::shared_ptr<SdkInvokeContexts::Context> SdkInvokeContexts::Take(
    const std::string& invoke_id) {
  rtc::MutexLock hold(&mutex_);
  auto it = contexts_.find(invoke_id);
  if (it == contexts_.end()) return nullptr;
  std::shared_ptr<Context> context = std::move(it->second);
  contexts_.erase(it);
  return context;
}
