#ifndef UA_SIGNAL_QUORIX_QUORIX_LISTENER_H_
#define UA_SIGNAL_QUORIX_QUORIX_LISTENER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_http_body_codec.h"
#include "ua/signal/quorix/quorix_listener_call.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_signal_stack.h"

// One subscription over HTTP: each request of the shared listener state
// machine becomes a query and a JSON body handed to the stack.
class QuorixListener : public QuorixListenerCall {
 public:
  QuorixListener(const std::string& app_id, const std::string& session_id,
                 const std::string& call_id, const std::string& callee, const std::string& token,
                 const std::string& server_host, const std::string& server_address,
                 QuorixTextListPtr servers, QuorixSignalSessionListener* callback,
                 QuorixSignalStack* stack, std::shared_ptr<QuorixHttpBodyCodec> body_codec);

 private:
  bool innerListen(const std::vector<SubscribeStreamInfo>& streams,
                   const std::string& invoke_id) override;
  bool innerRelisten(const std::vector<SubscribeStreamInfo>& streams,
                     const std::string& invoke_id) override;
  bool innerUnlisten(const std::string& invoke_id) override;
  bool innerSendAnswer(const std::string& sdp, const std::string& invoke_id) override;
  bool innerSendTrickle(bool completed, const std::string& candidate,
                        const std::string& invoke_id) override;

  std::string Query(bool with_callee) const;
  bool Send(int32_t type, bool with_callee, const std::string& body, const std::string& invoke_id);

  const std::string app_id_;
  const std::string session_id_;
  const std::string token_;
  const std::string server_host_;
  const std::string server_address_;
  const QuorixTextListPtr servers_;
  QuorixSignalStack* const stack_;
  const std::shared_ptr<QuorixHttpBodyCodec> body_codec_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_LISTENER_H_
