/*
 * Keeps a locked map from invoke id to call id, filled when a request is made, read when its
 * result arrives and emptied entry by entry through Remove.
 */
#include "ua/api/sdk_impl/modules/Invoke_callid_context.h"

#include "webrtc/rtc_base/logging.h"

#define CONTEXT_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "SDKAPI")

int InvokeCallIDContext::Add(const std::string& invoke_id, const std::string& call_id) {
  CONTEXT_LOG(LS_INFO) << "InvokeCallIDContext::Add---invoke_id=" << invoke_id;
  rtc::MutexLock lock(&mutex_);
  // emplace does not overwrite, unlike operator[], so a repeated invoke id changes nothing and
  // still gets 0.
  call_ids_.emplace(invoke_id, call_id);
  return 0;
}

std::string InvokeCallIDContext::FindCallID(const std::string& invoke_id) {
  rtc::MutexLock lock(&mutex_);
  auto it = call_ids_.find(invoke_id);
  if (it == call_ids_.end()) {
    CONTEXT_LOG(LS_ERROR) << "KivRTCSDKInterface::OnSubscribeResult---find invoke id fail.";
    return std::string();
  }
  // The string is copied out before the lock is released, so a Remove on another thread cannot
  // invalidate it.
  return it->second;
}

int InvokeCallIDContext::Remove(const std::string& invoke_id) {
  rtc::MutexLock lock(&mutex_);
  auto it = call_ids_.find(invoke_id);
  if (it == call_ids_.end()) {
    CONTEXT_LOG(LS_ERROR) << "InvokeCallIDContext::Remove---find invoke_id fail.invoke_id="
                          << invoke_id;
    return -1;
  }
  CONTEXT_LOG(LS_INFO) << "InvokeCallIDContext::Remove---find invoke_id=" << invoke_id;
  call_ids_.erase(it);
  return 0;
}
