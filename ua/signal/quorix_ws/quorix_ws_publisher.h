#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_PUBLISHER_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_PUBLISHER_H_

#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_publisher_call.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"

class QuorixWsSignalStack;

// The local publication over the WebSocket: each request of the shared
// publisher state machine becomes a request record handed to the stack.
class QuorixWsPublisher : public QuorixPublisherCall {
 public:
  QuorixWsPublisher(const std::string& call_id, QuorixSignalSessionListener* callback,
                    QuorixWsSignalStack* stack);

 private:
  bool innerSendOffer(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
                      const std::string& invoke_id) override;
  bool innerSendRepublish(const std::vector<PublishStreamInfo>& streams,
                          const std::string& invoke_id) override;
  bool innerSendUnpublish(const std::string& invoke_id) override;
  bool innerSendTrickle(bool completed, const std::string& candidate,
                        const std::string& invoke_id) override;

  QuorixWsSignalStack* const stack_;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_PUBLISHER_H_
