#ifndef UA_PROVIDER_MODULES_SYNC_EVENT_H_
#define UA_PROVIDER_MODULES_SYNC_EVENT_H_

#include <memory>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

// A shared auto-reset event, not set initially.
class SyncEvent : public rtc::RefCountInterface {
 public:
  SyncEvent();
  SyncEvent(const SyncEvent&) = delete;
  SyncEvent& operator=(const SyncEvent&) = delete;

  void Set();
  // Waits up to |timeout_ms|; true when the event was set (and consumes it).
  bool Wait(unsigned long timeout_ms);  // NOLINT

 protected:
  ~SyncEvent() override;

 private:
  std::unique_ptr<webrtc::EventWrapper> event_;
};

#endif  // UA_PROVIDER_MODULES_SYNC_EVENT_H_
