#ifndef UA_API_SDK_IMPL_NETWORK_WARNING_FORWARDER_H_
#define UA_API_SDK_IMPL_NETWORK_WARNING_FORWARDER_H_

#include <string>

#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"

// Hands the network quality's disconnect warnings (259 to 262) to the SDK's
// event listener, which delivers them on "KivRTCSDKLooper" like every event.
class NetworkWarningForwarder final : public NetworkQuality::WarningListener {
 public:
  explicit NetworkWarningForwarder(SDKEventListener* listener) : listener_(listener) {}
  NetworkWarningForwarder(const NetworkWarningForwarder&) = delete;
  NetworkWarningForwarder& operator=(const NetworkWarningForwarder&) = delete;

  void OnWarning(int32_t code, const std::string& /*text*/) override {
    if (listener_ != nullptr) listener_->OnWarning(code, 0);
  }

 private:
  SDKEventListener* const listener_;
};

#endif  // UA_API_SDK_IMPL_NETWORK_WARNING_FORWARDER_H_
