#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_PUBLISHER_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_PUBLISHER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"

class QuorixWsSignalStack;

// The signalling side of the local publication over the WebSocket: offer,
// republish, unpublish and candidates, each a request record handed to the
// stack. States: 0 "init", 1 "offer senting", 2 "offer sent", 3 "answer
// recv", 4 "unpublish sent". Every outcome goes to the session listener.
// Looper thread only.
class QuorixWsPublisher {
 public:
  enum State : int32_t {
    kPublisherInit = 0,
    kPublisherOfferSenting,
    kPublisherOfferSent,
    kPublisherAnswerRecv,
    kPublisherUnpublishSent,
  };
  static const char* StateName(int32_t state);

  QuorixWsPublisher(const std::string& call_id, QuorixSignalSessionListener* callback,
                    QuorixWsSignalStack* stack);
  QuorixWsPublisher(const QuorixWsPublisher&) = delete;
  QuorixWsPublisher& operator=(const QuorixWsPublisher&) = delete;

  void sendOffer(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
                 const std::string& invoke_id);
  void sendRepublish(const std::vector<PublishStreamInfo>& streams, const std::string& invoke_id);
  void sendUnpublish(const std::string& invoke_id);
  void sendTrickle(bool completed, const std::string& candidate, const std::string& invoke_id);
  void onAnswerSdp(int32_t code, bool acknowledged, const std::string& sdp,
                   const std::string& invoke_id, const std::string& transaction_id);
  void onRepublishResponse(int32_t code, const std::string& invoke_id,
                           const std::string& transaction_id);
  void onUnpublishResponse(int32_t code, const std::string& invoke_id,
                           const std::string& transaction_id);
  void onTrickleResponse(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id);
  void onTimeout(int32_t type, const std::string& invoke_id, const std::string& transaction_id);

  int32_t state() const { return _state; }
  const std::string& callId() const { return _callId; }

 private:
  bool innerSendOffer(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
                      const std::string& invoke_id);
  bool innerSendRepublish(const std::vector<PublishStreamInfo>& streams,
                          const std::string& invoke_id);
  void LogState();

  std::string _callId;
  int32_t _state = kPublisherInit;
  int32_t _prevState = kPublisherInit;
  QuorixSignalSessionListener* _callback;
  QuorixWsSignalStack* _stack;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_PUBLISHER_H_
