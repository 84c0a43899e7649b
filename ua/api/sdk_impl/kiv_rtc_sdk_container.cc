#include "ua/api/sdk_impl/kiv_rtc_sdk_container.h"

#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "webrtc/rtc_base/logging.h"

KivRTCSdkContainer::KivRTCSdkContainer(SDKEventListener* listener)
    : looper(new SdkLooper()),
      handle(new LooperHandle{looper}),
      proxy(new Proxy(looper, listener)),
      listener(listener) {
  looper->Start();
}

KivRTCSdkContainer::~KivRTCSdkContainer() {
  RTC_LOG(LS_INFO) << "~KivRTCSdkContainer" << "+++";
  // Nothing reaches the listener after this call, whatever is still queued.
  proxy->DetachListener();
  if (listener) listener->OnSDKDestroyed();
  Looper* stopping = looper;
  looper = nullptr;
  stopping->Stop(false);
  RTC_LOG(LS_INFO) << "~KivRTCSdkContainer" << "---";
  delete proxy;
  delete handle;
}
