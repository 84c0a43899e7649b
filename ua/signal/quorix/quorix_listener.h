#ifndef UA_SIGNAL_QUORIX_QUORIX_LISTENER_H_
#define UA_SIGNAL_QUORIX_QUORIX_LISTENER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_http_body_codec.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_signal_stack.h"

enum QuorixListenerState : int32_t {
  kListenerInit = 0,
  kListenerListenSent,
  kListenerOfferRecv,
  kListenerAnswerSent,
  kListenerAnswerOk,
  kListenerUnlistenSent,
  kListenerUnlistened,
};

// "init", "listen sent", "offer recv", "answer sent", "answer ok",
// "unlisten sent", "unlistened".
const char* QuorixListenerStateName(int32_t state);

// The signalling side of one subscription to a remote publication (the
// callee): subscribe, the server's offer, the answer, candidates,
// resubscribe and unsubscribe. "unlistened" is final. Used on the session's
// looper thread only.
class QuorixListener {
 public:
  QuorixListener(const std::string& app_id, const std::string& session_id,
                 const std::string& call_id, const std::string& callee, const std::string& token,
                 const std::string& server_host, const std::string& server_address,
                 QuorixTextListPtr servers, QuorixSignalSessionListener* callback,
                 QuorixSignalStack* stack, std::shared_ptr<QuorixHttpBodyCodec> body_codec);
  QuorixListener(const QuorixListener&) = delete;
  QuorixListener& operator=(const QuorixListener&) = delete;

  void listen(const std::vector<SubscribeStreamInfo>& streams, const std::string& invoke_id);
  void relisten(const std::vector<SubscribeStreamInfo>& streams, const std::string& invoke_id);
  void unlisten(const std::string& invoke_id);
  void sendAnswer(const std::string& sdp, const std::string& callee,
                  const std::string& invoke_id);
  void sendTrickle(bool completed, const std::string& candidate, const std::string& callee,
                   const std::string& invoke_id);

  void onListenResponse(int32_t code, const std::string& invoke_id,
                        const std::string& transaction_id);
  void onRelistenResponse(int32_t code, const std::string& invoke_id,
                          const std::string& transaction_id);
  void onAnswerResponse(int32_t code, const std::string& invoke_id,
                        const std::string& transaction_id);
  void onTrickleResponse(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id);
  void onUnlistenResponse(int32_t code, const std::string& invoke_id,
                          const std::string& transaction_id);
  void onRecvOffer(const std::string& tid, const std::string& sdp);
  void onTimeout(int32_t type, const std::string& invoke_id, const std::string& transaction_id);

  int32_t state() const { return state_; }
  const std::string& callId() const { return call_id_; }

 private:
  std::string Query(bool with_callee) const;
  bool Send(int32_t type, bool with_callee, const std::string& body,
            const std::string& invoke_id);
  // ", callId:[<id>], state: <name>" (or without the comma for unsubscribe lines).
  std::string Describe(bool comma = true) const;

  const std::string app_id_;
  const std::string session_id_;
  const std::string call_id_;
  const std::string callee_;
  const std::string token_;
  const std::string server_host_;
  const std::string server_address_;
  const QuorixTextListPtr servers_;
  int32_t state_ = kListenerInit;
  int32_t prev_state_ = kListenerInit;
  QuorixSignalSessionListener* const callback_;
  QuorixSignalStack* const stack_;
  const std::shared_ptr<QuorixHttpBodyCodec> body_codec_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_LISTENER_H_
