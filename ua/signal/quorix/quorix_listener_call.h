#ifndef UA_SIGNAL_QUORIX_QUORIX_LISTENER_CALL_H_
#define UA_SIGNAL_QUORIX_QUORIX_LISTENER_CALL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"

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

// The state machine of one subscription to a remote publication (the
// callee) that both stacks' listeners share: subscribe, the server's offer,
// the answer, candidates, resubscribe and unsubscribe, every outcome
// reported to the session listener. "unlistened" is final. A stack's
// listener only sends the requests. Used on the session's looper thread
// only.
class QuorixListenerCall {
 public:
  QuorixListenerCall(const QuorixListenerCall&) = delete;
  QuorixListenerCall& operator=(const QuorixListenerCall&) = delete;
  virtual ~QuorixListenerCall() = default;

  void listen(const std::vector<SubscribeStreamInfo>& streams, const std::string& invoke_id);
  void relisten(const std::vector<SubscribeStreamInfo>& streams, const std::string& invoke_id);
  void unlisten(const std::string& invoke_id);
  void sendAnswer(const std::string& sdp, const std::string& callee, const std::string& invoke_id);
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
  const std::string& callee() const { return callee_; }

 protected:
  QuorixListenerCall(const std::string& call_id, const std::string& callee,
                     QuorixSignalSessionListener* callback);

  // Each logs and sends one request of the call, in the state the request
  // is sent in; false when the stack did not take it.
  virtual bool innerListen(const std::vector<SubscribeStreamInfo>& streams,
                           const std::string& invoke_id) = 0;
  virtual bool innerRelisten(const std::vector<SubscribeStreamInfo>& streams,
                             const std::string& invoke_id) = 0;
  virtual bool innerUnlisten(const std::string& invoke_id) = 0;
  virtual bool innerSendAnswer(const std::string& sdp, const std::string& invoke_id) = 0;
  virtual bool innerSendTrickle(bool completed, const std::string& candidate,
                                const std::string& invoke_id) = 0;

  // ", callId:[<id>], state: <name>" (or without the comma for unsubscribe lines).
  std::string Describe(bool comma = true) const;

 private:
  const std::string call_id_;
  const std::string callee_;
  int32_t state_ = kListenerInit;
  int32_t prev_state_ = kListenerInit;
  QuorixSignalSessionListener* const callback_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_LISTENER_CALL_H_
