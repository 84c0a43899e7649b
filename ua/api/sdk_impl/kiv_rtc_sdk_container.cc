#include "ua/api/sdk_impl/kiv_rtc_sdk_container.h"

#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/sdk_looper.h"

KivRTCSdkContainer::KivRTCSdkContainer(SDKEventListener* listener)
    : looper(std::make_unique<SdkLooper>()),
      handle(std::make_unique<LooperHandle>(LooperHandle{looper.get()})),
      proxy(std::make_unique<Proxy>(looper.get(), listener)),
      listener(listener) {
  looper->Start();
}

KivRTCSdkContainer::~KivRTCSdkContainer() {
  SDK_LOG(LS_INFO) << "~KivRTCSdkContainer" << "+++";
  // Nothing reaches the listener after this call, whatever is still queued.
  proxy->DetachListener();
  if (listener) listener->OnSDKDestroyed();
  // Stopped without waiting, the looper deletes itself once the running
  // task (this destruction) has returned.
  looper.release()->Stop(false);
  SDK_LOG(LS_INFO) << "~KivRTCSdkContainer" << "---";
}
