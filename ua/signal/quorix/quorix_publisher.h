#ifndef UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_H_
#define UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_http_body_codec.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_signal_stack.h"

enum QuorixPublisherState : int32_t {
  kPublisherInit = 0,
  kPublisherOfferSenting,
  kPublisherOfferSent,
  kPublisherAnswerRecv,
  kPublisherUnpublishSent,
};

// "init", "offer senting", "offer sent", "answer recv", "unpublish sent".
const char* QuorixPublisherStateName(int32_t state);

// The signalling side of the local publication: offer, republish,
// unpublish and candidates, as a small state machine whose every outcome
// goes to the session listener. Used on the session's looper thread only.
class QuorixPublisher {
 public:
  QuorixPublisher(const std::string& app_id, const std::string& session_id,
                  const std::string& call_id, const std::string& token,
                  const std::string& server_host, const std::string& server_address,
                  QuorixTextListPtr servers, QuorixSignalSessionListener* callback,
                  QuorixSignalStack* stack, std::shared_ptr<QuorixHttpBodyCodec> body_codec);
  QuorixPublisher(const QuorixPublisher&) = delete;
  QuorixPublisher& operator=(const QuorixPublisher&) = delete;

  void sendOffer(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
                 const std::string& invoke_id);
  void sendRepublish(const std::vector<PublishStreamInfo>& streams, const std::string& invoke_id);
  void sendUnpublish(const std::string& invoke_id);
  void sendTrickle(bool completed, const std::string& candidate, const std::string& invoke_id);

  void onAnswerSdp(int32_t code, bool is_ack, const std::string& sdp,
                   const std::string& invoke_id, const std::string& transaction_id);
  void onRepublishResponse(int32_t code, const std::string& invoke_id,
                           const std::string& transaction_id);
  void onUnpublishResponse(int32_t code, const std::string& invoke_id,
                           const std::string& transaction_id);
  void onTrickleResponse(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id);
  void onTimeout(int32_t type, const std::string& invoke_id, const std::string& transaction_id);

  int32_t state() const { return state_; }
  const std::string& callId() const { return call_id_; }

 private:
  std::string Query() const;
  bool Send(int32_t type, const std::string& body, const std::string& invoke_id);
  void LogState() const;

  const std::string app_id_;
  const std::string session_id_;
  const std::string call_id_;
  const std::string token_;
  const std::string server_host_;
  const std::string server_address_;
  const QuorixTextListPtr servers_;
  int32_t state_ = kPublisherInit;
  int32_t prev_state_ = kPublisherInit;
  QuorixSignalSessionListener* const callback_;
  QuorixSignalStack* const stack_;
  const std::shared_ptr<QuorixHttpBodyCodec> body_codec_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_PUBLISHER_H_
