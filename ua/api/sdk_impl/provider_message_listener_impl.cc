/*
 * Carries provider messages over to the SDK looper. Each callback copies its strings into a named
 * task and returns without waiting, and the task calls the event proxy with them.
 */
#include "ua/api/sdk_impl/provider_message_listener_impl.h"

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "webrtc/rtc_base/logging.h"

ProviderMessageListenerImpl::ProviderMessageListenerImpl(KivSDKInterfaceImpl* sdk) : sdk_(sdk) {
  RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "ProviderMessageListener")
      << "ProviderMessageListener---sdkListener=" << sdk;
}

void ProviderMessageListenerImpl::OnMessage(const std::string& tid,
                                            const std::string& content_type,
                                            const std::string& content) {
  // The task captures this local pointer instead of `this`, so it never touches the listener when
  // it runs. The pointer does not own the SDK object, which must therefore still exist at that
  // time.
  KivSDKInterfaceImpl* sdk = sdk_;
  PostNamedTask(sdk->looper_handle(), "ProviderMessageListener::OnMessage",
                [sdk, tid, content_type, content] {
                  sdk->event_proxy()->OnMessage(tid, content_type, content);
                });
}

void ProviderMessageListenerImpl::OnUplinkChannelMessage(const std::string&, int code,
                                                         const std::string& content_type,
                                                         const std::string& content) {
  KivSDKInterfaceImpl* sdk = sdk_;
  PostNamedTask(sdk->looper_handle(), "ProviderMessageListener::OnUplinkChannelMessage",
                [sdk, code, content_type, content] {
                  // The proxy is fetched when the task runs, not when the message arrives.
                  sdk->event_proxy()->OnUplinkChannelMessage(code, content_type, content);
                });
}
