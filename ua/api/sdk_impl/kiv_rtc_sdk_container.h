#ifndef UA_API_SDK_IMPL_KIV_RTC_SDK_CONTAINER_H_
#define UA_API_SDK_IMPL_KIV_RTC_SDK_CONTAINER_H_

#include <memory>

#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/base/looper.h"

class Proxy;

// The SDK core's thread and outward voice: the looper "KivRTCSDKLooper"
// (running from construction on), the handle the core posts through, and the
// event Proxy that re-posts every event to the looper for the real listener.
class KivRTCSdkContainer {
 public:
  // Starts the looper. `listener` is not owned and may be null.
  explicit KivRTCSdkContainer(SDKEventListener* listener);
  // Tells the real listener OnSDKDestroyed (its last call), then stops the
  // looper without waiting: it deletes itself once the running task returns,
  // dropping what is still queued. Meant to run on the looper thread.
  virtual ~KivRTCSdkContainer();
  KivRTCSdkContainer(const KivRTCSdkContainer&) = delete;
  KivRTCSdkContainer& operator=(const KivRTCSdkContainer&) = delete;

 protected:
  // Owned until the destructor stops it; it then deletes itself on its own
  // thread.
  std::unique_ptr<Looper> looper;
  std::unique_ptr<LooperHandle> handle;
  std::unique_ptr<Proxy> proxy;
  SDKEventListener* listener;
};

#endif  // UA_API_SDK_IMPL_KIV_RTC_SDK_CONTAINER_H_
