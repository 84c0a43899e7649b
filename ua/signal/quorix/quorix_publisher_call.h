#ifndef UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_CALL_H_
#define UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_CALL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"

enum QuorixPublisherState : int32_t {
  kPublisherInit = 0,
  kPublisherOfferSenting,
  kPublisherOfferSent,
  kPublisherAnswerRecv,
  kPublisherUnpublishSent,
};

// "init", "offer senting", "offer sent", "answer recv", "unpublish sent".
const char* QuorixPublisherStateName(int32_t state);

// The state machine of the local publication that both stacks' publishers
// share: offer, republish, unpublish and candidates, every outcome reported
// to the session listener. A stack's publisher only sends the requests.
// Used on the session's looper thread only.
class QuorixPublisherCall {
 public:
  QuorixPublisherCall(const QuorixPublisherCall&) = delete;
  QuorixPublisherCall& operator=(const QuorixPublisherCall&) = delete;
  virtual ~QuorixPublisherCall() = default;

  void sendOffer(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
                 const std::string& invoke_id);
  void sendRepublish(const std::vector<PublishStreamInfo>& streams, const std::string& invoke_id);
  void sendUnpublish(const std::string& invoke_id);
  void sendTrickle(bool completed, const std::string& candidate, const std::string& invoke_id);

  void onAnswerSdp(int32_t code, bool is_ack, const std::string& sdp, const std::string& invoke_id,
                   const std::string& transaction_id);
  void onRepublishResponse(int32_t code, const std::string& invoke_id,
                           const std::string& transaction_id);
  void onUnpublishResponse(int32_t code, const std::string& invoke_id,
                           const std::string& transaction_id);
  void onTrickleResponse(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id);
  void onTimeout(int32_t type, const std::string& invoke_id, const std::string& transaction_id);

  int32_t state() const { return state_; }
  const std::string& callId() const { return call_id_; }

 protected:
  QuorixPublisherCall(const std::string& call_id, QuorixSignalSessionListener* callback);

  // Each sends one request of the call; false when the stack did not take it.
  virtual bool innerSendOffer(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
                              const std::string& invoke_id) = 0;
  virtual bool innerSendRepublish(const std::vector<PublishStreamInfo>& streams,
                                  const std::string& invoke_id) = 0;
  virtual bool innerSendUnpublish(const std::string& invoke_id) = 0;
  virtual bool innerSendTrickle(bool completed, const std::string& candidate,
                                const std::string& invoke_id) = 0;

 private:
  void LogState() const;

  const std::string call_id_;
  int32_t state_ = kPublisherInit;
  int32_t prev_state_ = kPublisherInit;
  QuorixSignalSessionListener* const callback_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_CALL_H_
