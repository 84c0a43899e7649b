#ifndef UA_API_SDK_IMPL_SDK_INVOKE_CONTEXTS_H_
#define UA_API_SDK_IMPL_SDK_INVOKE_CONTEXTS_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The SDK core's operations in flight (a join, a live pull, a role change),
// by invoke id, from their request until their result takes them. Any thread.
class SdkInvokeContexts {
 public:
  // A join or live pull in flight: creation time (0 from JoinRoom) and text
  // (the display name, or "cdn_live"); a role request keeps its role.
  struct Context {
    int64_t created_ms = 0;
    std::string text;
    int32_t role = 0;
  };

  SdkInvokeContexts() = default;
  SdkInvokeContexts(const SdkInvokeContexts&) = delete;
  SdkInvokeContexts& operator=(const SdkInvokeContexts&) = delete;

  // Records `context` under `invoke_id` (replacing one recorded there).
  void Add(const std::string& invoke_id, std::shared_ptr<Context> context);
  // The context of `invoke_id`, left in place; null when none.
  std::shared_ptr<Context> Find(const std::string& invoke_id) const;
  // The context of `invoke_id`, removed; null when none.
  std::shared_ptr<Context> Take(const std::string& invoke_id);

 private:
  mutable rtc::Mutex mutex_;
  std::map<std::string, std::shared_ptr<Context>> contexts_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_SDK_INVOKE_CONTEXTS_H_
