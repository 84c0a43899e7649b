#ifndef UA_PROVIDER_MODULES_MESSAGE_CHANNEL_H_
#define UA_PROVIDER_MODULES_MESSAGE_CHANNEL_H_

#include <memory>
#include <string>

#include "webrtc/rtc_base/scoped_ref_ptr.h"

class ProviderMessageListener;
class SignalClient;

// The SDK core's door to application messages: both requests run on the
// SignalingThread while the caller waits; the answers and downlink messages
// reach the listener set here.
class MessageChannel {
 public:
  explicit MessageChannel(rtc::scoped_refptr<SignalClient> signal_client);
  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;
  virtual ~MessageChannel();

  // Also makes it the signal client's message listener.
  virtual void SetListener(std::shared_ptr<ProviderMessageListener> listener);
  virtual const std::shared_ptr<ProviderMessageListener>& GetListener() const;
  virtual void MessageAck(const std::string& tid,
                          const std::string& content_type,
                          const std::string& content);
  virtual void UplinkChannelMessage(const std::string& invoke_id,
                                    const std::string& content_type,
                                    const std::string& content);

 private:
  const rtc::scoped_refptr<SignalClient> signal_client_;
  std::shared_ptr<ProviderMessageListener> listener_;
};

#endif  // UA_PROVIDER_MODULES_MESSAGE_CHANNEL_H_
