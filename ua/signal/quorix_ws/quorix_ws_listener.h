#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_LISTENER_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_LISTENER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_ws_request.h"
#include "webrtc/rtc_base/logging.h"

class QuorixWsSignalStack;

// The signalling side of one subscription over the WebSocket. States: 0
// "init", 1 "listen sent", 2 "offer recv", 3 "answer sent", 4 "answer ok",
// 5 "unlisten sent", 6 "unlistened" (final). Looper thread only.
class QuorixWsListener {
 public:
  enum State : int32_t {
    kListenerInit = 0,
    kListenerListenSent,
    kListenerOfferRecv,
    kListenerAnswerSent,
    kListenerAnswerOk,
    kListenerUnlistenSent,
    kListenerUnlistened,
  };
  static const char* StateName(int32_t state);

  QuorixWsListener(const std::string& call_id, const std::string& callee,
                   QuorixSignalSessionListener* callback, QuorixWsSignalStack* stack);
  QuorixWsListener(const QuorixWsListener&) = delete;
  QuorixWsListener& operator=(const QuorixWsListener&) = delete;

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
  void onRecvOffer(const std::string& tid, const std::string& sdp);
  void onAnswerResponse(int32_t code, const std::string& invoke_id,
                        const std::string& transaction_id);
  void onTrickleResponse(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id);
  void onUnlistenResponse(int32_t code, const std::string& invoke_id,
                          const std::string& transaction_id);
  void onTimeout(int32_t type, const std::string& invoke_id, const std::string& transaction_id);

  int32_t state() const { return _state; }
  const std::string& callId() const { return _callId; }

 private:
  QuorixWsRequest Request() const;
  // "<text>, callId:[<id>], state: <name>".
  void Log(rtc::LoggingSeverity severity, const std::string& text) const;

  std::string _callId;
  std::string _callee;
  int32_t _state = kListenerInit;
  int32_t _prevState = kListenerInit;
  QuorixSignalSessionListener* _callback;
  QuorixWsSignalStack* _stack;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_LISTENER_H_
