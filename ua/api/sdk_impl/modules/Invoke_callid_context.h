#ifndef UA_API_SDK_IMPL_MODULES_INVOKE_CALLID_CONTEXT_H_
#define UA_API_SDK_IMPL_MODULES_INVOKE_CALLID_CONTEXT_H_

#include <map>
#include <string>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Remembers for which remote call id a subscribe, resubscribe or unsubscribe
// was made, keyed by the request's invoke id, so that its result (which
// carries only the invoke id) can be reported under the call id. Thread-safe;
// every operation holds the context's own lock and calls nothing under it.
class InvokeCallIDContext {
 public:
  InvokeCallIDContext() = default;
  InvokeCallIDContext(const InvokeCallIDContext&) = delete;
  InvokeCallIDContext& operator=(const InvokeCallIDContext&) = delete;

  // Records the pair; an invoke id already present keeps its first call id. Always 0.
  int Add(const std::string& invoke_id, const std::string& call_id);
  // The call id of the invoke id, or "" (with an error line) when unknown.
  std::string FindCallID(const std::string& invoke_id);
  // 0 when the entry was removed, -1 when there was none.
  int Remove(const std::string& invoke_id);

 private:
  rtc::Mutex mutex_;
  std::map<std::string, std::string> call_ids_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_MODULES_INVOKE_CALLID_CONTEXT_H_
