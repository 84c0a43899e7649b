#ifndef UA_PROVIDER_MODULES_PROVIDER_MESSAGE_LISTENER_H_
#define UA_PROVIDER_MODULES_PROVIDER_MESSAGE_LISTENER_H_

#include <string>

// The SDK core's receiver of downlink channel messages and of the answers to
// its uplink messages; called on the SignalingThread, copies and returns.
class ProviderMessageListener {
 public:
  virtual ~ProviderMessageListener() = default;

  virtual void OnMessage(const std::string& tid,
                         const std::string& content_type,
                         const std::string& content) = 0;
  virtual void OnUplinkChannelMessage(const std::string& invoke_id,
                                      int code,
                                      const std::string& content_type,
                                      const std::string& content) = 0;
};

#endif  // UA_PROVIDER_MODULES_PROVIDER_MESSAGE_LISTENER_H_
