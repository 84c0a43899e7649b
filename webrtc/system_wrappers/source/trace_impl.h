#ifndef WEBRTC_SYSTEM_WRAPPERS_SOURCE_TRACE_IMPL_H_
#define WEBRTC_SYSTEM_WRAPPERS_SOURCE_TRACE_IMPL_H_

#include <stdint.h>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {

// The process-wide trace instance behind webrtc::Trace.
class TraceImpl {
 public:
  static constexpr int kLineBufferSize = 1024;

  enum CountOperation {
    kRelease = 0,
    kAddRef = 1,
    kAddRefNoCreate = 2,
  };

  // Adjusts the reference count and returns the instance (null once
  // released, or for kAddRefNoCreate when none exists or `level` is filtered).
  static TraceImpl* StaticInstance(CountOperation operation, TraceLevel level = kTraceAll);

  TraceImpl(const TraceImpl&) = delete;
  TraceImpl& operator=(const TraceImpl&) = delete;

  void SetTraceCallbackImpl(TraceCallback* callback);
  // Builds the line for `text` (may be null) and hands it to the callback.
  void AddImpl(TraceLevel level, TraceModule module, int32_t id, const char* text);

 private:
  TraceImpl();
  ~TraceImpl() = default;

  // Each writes its header field at `out` and returns its length, or -1 when
  // the line must be dropped.
  static int AddLevel(char* out, TraceLevel level);
  int AddTime(char* out, TraceLevel level);
  static int AddModuleAndId(char* out, TraceModule module, int32_t id);
  static int AddThreadId(char* out);

  rtc::CriticalSection callback_lock_;
  TraceCallback* callback_ = nullptr;

  rtc::CriticalSection time_lock_;
  uint32_t previous_api_tick_;
  uint32_t previous_tick_;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_SOURCE_TRACE_IMPL_H_
