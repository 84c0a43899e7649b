#ifndef UA_API_SDK_IMPL_PROVIDER_MESSAGE_LISTENER_IMPL_H_
#define UA_API_SDK_IMPL_PROVIDER_MESSAGE_LISTENER_IMPL_H_

#include <string>

#include "ua/provider/modules/provider_message_listener.h"

class KivSDKInterfaceImpl;

// Copies each channel message report into a named task on the SDK looper,
// whose body hands it to the SDK event listener; the invoke id of an uplink
// answer is not passed on.
class ProviderMessageListenerImpl : public ProviderMessageListener {
 public:
  // `sdk` (not owned) supplies the looper and the event listener.
  explicit ProviderMessageListenerImpl(KivSDKInterfaceImpl* sdk);

  void OnMessage(const std::string& tid, const std::string& content_type,
                 const std::string& content) override;
  void OnUplinkChannelMessage(const std::string& invoke_id, int code,
                              const std::string& content_type,
                              const std::string& content) override;

 private:
  KivSDKInterfaceImpl* const sdk_;
};

#endif  // UA_API_SDK_IMPL_PROVIDER_MESSAGE_LISTENER_IMPL_H_
