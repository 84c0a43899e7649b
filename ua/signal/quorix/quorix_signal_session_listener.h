/*
 * Forms the seam between a signalling session and its owner: a set of pure virtual callbacks with
 * no state of their own. Results of requests lead with a code and carry the invoke id, many of
 * them also a transaction id; pushes lead with the tid that the owner hands back to the session's
 * ack or messageRespond. Two callbacks, for errors and for the connection state, carry no id
 * because they concern the whole session. A push may arrive between a request and its result, so
 * an owner matches by id and not by order of arrival.
 */
#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_LISTENER_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_LISTENER_H_

// What a signalling session reports: the answers to its requests (by the
// request's invoke id) and the server's pushes (by the push's tid). Sessions
// call it on their own looper thread; an implementation returns at once and
// never calls back into the session before it has returned, except for ack.
// Codes are 0 for success.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"

using QuorixServerList = std::shared_ptr<std::vector<std::string>>;

// The session is given a plain pointer, so the owner must keep the implementation alive until the
// session is destroyed.
class QuorixSignalSessionListener {
 public:
  virtual ~QuorixSignalSessionListener() = default;

  // The list is behind a shared pointer that can be null, so test it before reading.
  virtual void onGslbResult(int32_t code, const QuorixServerList& servers,
                            const std::string& sys_invoke_id) = 0;
  virtual void onLiveGslbResult(int32_t code, const QuorixServerList& servers,
                                const std::string& sys_invoke_id,
                                const std::vector<std::string>& pull_streams) = 0;
  virtual void onStsUpdateResult(int32_t code,
                                 const std::shared_ptr<VeskStsInfo>& vesk,
                                 const std::shared_ptr<BrixStsInfo>& brix,
                                 const std::string& sys_invoke_id) = 0;
  // Reports the join's outcome once; the earlier acknowledgement, which the session's own handler
  // sees as is_ack, has no place here.
  virtual void onJoinResult(int32_t code, const std::string& sys_invoke_id,
                            const std::string& transaction_id) = 0;
  virtual void onJoinDirectResult(int32_t code, const QuorixServerList& servers,
                                  const std::string& sys_invoke_id,
                                  const std::string& transaction_id) = 0;
  // Without a transaction id, the invoke id is the one key to the request.
  virtual void onUpdateStatusResult(int32_t code,
                                    const std::string& sys_invoke_id) = 0;
  virtual void onUpdateRoleResult(int32_t code,
                                  const std::string& sys_invoke_id) = 0;
  // sdp is the server's answer to the published offer.
  virtual void onPublishResult(int32_t code, const std::string& sdp,
                               const std::string& sys_invoke_id,
                               const std::string& transaction_id) = 0;
  virtual void onRepublishResult(int32_t code, const std::string& sys_invoke_id,
                                 const std::string& transaction_id) = 0;
  virtual void onUnpublishResult(int32_t code, const std::string& sys_invoke_id,
                                 const std::string& transaction_id) = 0;
  // Covers the request alone. The media description comes separately through onOffer with the same
  // local_sub_call_id: subscribing as sub-b gives both a result and an offer for sub-b.
  virtual void onSubscribeResult(int32_t code,
                                 const std::string& local_sub_call_id,
                                 const std::string& sys_invoke_id,
                                 const std::string& transaction_id) = 0;
  virtual void onResubscribeResult(int32_t code,
                                   const std::string& local_sub_call_id,
                                   const std::string& sys_invoke_id,
                                   const std::string& transaction_id) = 0;
  virtual void onUnsubscribeResult(int32_t code,
                                   const std::string& local_sub_call_id,
                                   const std::string& sys_invoke_id,
                                   const std::string& transaction_id) = 0;
  virtual void onAnswerResult(int32_t code,
                              const std::string& local_sub_call_id,
                              const std::string& sys_invoke_id,
                              const std::string& transaction_id) = 0;
  // In the HTTP session a leave completes at once, so code 0 says nothing about the server's view.
  virtual void onLeaveResult(int32_t code, const std::string& sys_invoke_id,
                             const std::string& transaction_id) = 0;
  virtual void onUplinkChannelMessageResult(
      int32_t code, const std::string& content_type,
      const std::string& content, const std::string& sys_invoke_id) = 0;
  virtual void onPeerPublish(
      const std::string& tid,
      const std::shared_ptr<std::vector<PublisherInfo>>& publishers) = 0;
  virtual void onPeerUnpublish(
      const std::string& tid,
      const std::shared_ptr<std::vector<PublisherInfo>>& publishers) = 0;
  virtual void onOffer(const std::string& tid,
                       const std::string& local_sub_call_id,
                       const std::string& sdp) = 0;
  // Does not end the session: after a bye it is still joined and accepts requests until the owner
  // calls leave.
  virtual void onBye(const std::string& tid, int32_t code,
                     const std::string& description) = 0;
  // Answered through messageRespond with this tid, which lets the reply carry content of its own.
  virtual void onMessage(const std::string& tid, const std::string& content_type,
                         const std::string& content) = 0;
  virtual void onPeerJoin(const std::string& tid,
                          const std::shared_ptr<std::vector<PeerInfo>>& peers,
                          int32_t sessions) = 0;
  virtual void onPeerLeave(const std::string& tid,
                           const std::shared_ptr<std::vector<PeerInfo>>& peers) = 0;
  virtual void onPeerSubscribe(
      const std::string& tid,
      const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers) = 0;
  virtual void onPeerUnsubscribe(
      const std::string& tid,
      const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers) = 0;
  virtual void onPeerStatus(
      const std::string& tid,
      const std::shared_ptr<std::vector<PeerStatusInfo>>& statuses) = 0;
  virtual void onMediaStatusReport(
      const std::string& tid,
      const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses,
      bool need_ack) = 0;
  // Serves publish and subscribe calls alike, so call_id may be pub-a or sub-b.
  virtual void onTrickleResult(int32_t code, const std::string& call_id,
                               const std::string& sys_invoke_id,
                               const std::string& transaction_id) = 0;
  virtual void onError(int32_t code) = 0;
  // QuorixSignalStack raises this with (3, 3) on a change to connected and (4, 2) on a change to
  // disconnected.
  virtual void onConnectionStatusChange(int32_t status, int32_t reason) = 0;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_LISTENER_H_
