#ifndef UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_EVENTS_H_
#define UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_EVENTS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"

// What the client and push transactions of either signalling stack report
// to their session; each stack's transaction listener adds its own. Every
// call is made on the session's looper thread. Codes are 0 for success; a
// push tid is the push's own transaction id.
class QuorixTransactionEvents {
 public:
  virtual ~QuorixTransactionEvents() = default;

  virtual void onStsUpdateResult(int32_t code, const std::shared_ptr<VeskStsInfo>& vesk,
                                 const std::shared_ptr<BrixStsInfo>& brix,
                                 const std::string& invoke_id) = 0;
  virtual void onJoinResult(int32_t code, bool is_ack, const std::string& invoke_id,
                            const std::string& transaction_id) = 0;
  virtual void onDestroyResult(int32_t code, const std::string& invoke_id,
                               const std::string& transaction_id) = 0;
  virtual void onPublishResult(int32_t code, bool is_ack, const std::string& sdp,
                               const std::string& invoke_id,
                               const std::string& transaction_id) = 0;
  virtual void onRePublishResult(int32_t code, const std::string& invoke_id,
                                 const std::string& transaction_id) = 0;
  virtual void onListenerResult(int32_t code, const std::string& call_id,
                                const std::string& invoke_id,
                                const std::string& transaction_id) = 0;
  virtual void onReListenerResult(int32_t code, const std::string& call_id,
                                  const std::string& invoke_id,
                                  const std::string& transaction_id) = 0;
  virtual void onAnswerResult(int32_t code, const std::string& call_id,
                              const std::string& invoke_id,
                              const std::string& transaction_id) = 0;
  virtual void onTrickleResult(int32_t code, const std::string& call_id,
                               const std::string& invoke_id,
                               const std::string& transaction_id) = 0;
  virtual void onUnpublishResult(int32_t code, const std::string& invoke_id,
                                 const std::string& transaction_id) = 0;
  virtual void onUnsubscribleResult(int32_t code, const std::string& call_id,
                                    const std::string& invoke_id,
                                    const std::string& transaction_id) = 0;
  virtual void onUplinkChannelMessageResult(int32_t code, const std::string& content_type,
                                            const std::string& content,
                                            const std::string& invoke_id) = 0;
  virtual void onUpdateStatusResult(int32_t code, const std::string& invoke_id) = 0;
  virtual void onUpdateRoleResult(int32_t code, const std::string& invoke_id) = 0;
  // The last retransmission of a request expired without an accepted reply.
  virtual void onUacTransactionTimeout(const std::string& call_id, int32_t type,
                                       const std::string& content_type,
                                       const std::string& content,
                                       const std::string& invoke_id,
                                       const std::string& transaction_id) = 0;
  // A push of `type` was not answered within its lifetime.
  virtual void onUasTransactionTimeout(int32_t type) = 0;
  virtual void onNotifyPublish(const std::string& tid,
                               const std::shared_ptr<std::vector<PublisherInfo>>& list) = 0;
  virtual void onNotifyUnpublish(const std::string& tid,
                                 const std::shared_ptr<std::vector<PublisherInfo>>& list) = 0;
  virtual void onNotifyOffer(const std::string& tid, const std::string& call_id,
                             const std::string& sdp) = 0;
  virtual void onNotifyBye(const std::string& tid, int32_t code,
                           const std::string& description) = 0;
  virtual void onNotifyMessage(const std::string& tid, const std::string& content_type,
                               const std::string& content) = 0;
  virtual void onNotifyJoin(const std::string& tid,
                            const std::shared_ptr<std::vector<PeerInfo>>& list,
                            int32_t sessions) = 0;
  virtual void onNotifyLeave(const std::string& tid,
                             const std::shared_ptr<std::vector<PeerInfo>>& list) = 0;
  virtual void onNotifySubscribe(const std::string& tid,
                                 const std::shared_ptr<std::vector<SubscriberInfo>>& list) = 0;
  virtual void onNotifyUnsubscribe(
      const std::string& tid, const std::shared_ptr<std::vector<SubscriberInfo>>& list) = 0;
  virtual void onNotifyStatus(const std::string& tid,
                              const std::shared_ptr<std::vector<PeerStatusInfo>>& list) = 0;
  virtual void onError(int32_t code) = 0;
  virtual void SetConnectInfo(const QuorixConnectInfo& info) = 0;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_EVENTS_H_
