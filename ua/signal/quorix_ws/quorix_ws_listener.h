#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_LISTENER_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_LISTENER_H_

#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_listener_call.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_ws_request.h"

class QuorixWsSignalStack;

// One subscription over the WebSocket: each request of the shared listener
// state machine becomes a request record handed to the stack.
class QuorixWsListener : public QuorixListenerCall {
 public:
  QuorixWsListener(const std::string& call_id, const std::string& callee,
                   QuorixSignalSessionListener* callback, QuorixWsSignalStack* stack);

 private:
  bool innerListen(const std::vector<SubscribeStreamInfo>& streams,
                   const std::string& invoke_id) override;
  bool innerRelisten(const std::vector<SubscribeStreamInfo>& streams,
                     const std::string& invoke_id) override;
  bool innerUnlisten(const std::string& invoke_id) override;
  bool innerSendAnswer(const std::string& sdp, const std::string& invoke_id) override;
  bool innerSendTrickle(bool completed, const std::string& candidate,
                        const std::string& invoke_id) override;

  // A record with the call id and the callee.
  QuorixWsRequest Request() const;

  QuorixWsSignalStack* const stack_;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_LISTENER_H_
