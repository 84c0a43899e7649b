// The session's callbacks: each logs, drops the call while stopping,
// acknowledges a push before anything else, and posts a task with copies of
// its arguments to the SignalingThread. They run on the session's threads and
// touch nothing but state_ and the session's ack.

#include "ua/provider/modules/signal_client.h"

#include "webrtc/rtc_base/logging.h"

namespace {

constexpr char kRefusal[] = ", we are stopping or leaving, return directly";

template <class T>
size_t SizeOf(const std::shared_ptr<std::vector<T>>& list) {
  return list ? list->size() : 0;
}

}  // namespace

#define SIGNAL_CLIENT_HERE(name) \
  rtc::Location(name, "ua/provider/modules/signal_client")

void SignalClient::PostTask(const rtc::Location& posted_from,
                            std::function<void()> task) {
  thread_proxy_->Post(posted_from, new FunctionTask(std::move(task)));
}

bool SignalClient::DroppedWhileStopping(const char* callback) const {
  if (!HasState(kSignalStopping))
    return false;
  RTC_LOG(LS_INFO) << callback << kRefusal;
  return true;
}

void SignalClient::onGslbResult(int32_t code,
                                const QuorixServerList& servers,
                                const std::string& sys_invoke_id) {
  RTC_LOG(LS_INFO) << "onGslbResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id;
  if (DroppedWhileStopping("onGslbResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onGslbResult"), [=] {
    GslbTask(code, sys_invoke_id, servers, nullptr);
  });
}

void SignalClient::onLiveGslbResult(
    int32_t code,
    const QuorixServerList& servers,
    const std::string& sys_invoke_id,
    const std::vector<std::string>& pull_streams) {
  RTC_LOG(LS_INFO) << "onLiveGslbResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id;
  if (DroppedWhileStopping("onLiveGslbResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onLiveGslbResult"), [=] {
    GslbTask(code, sys_invoke_id, servers, &pull_streams);
  });
}

void SignalClient::onStsUpdateResult(int32_t code,
                                     const std::shared_ptr<VeskStsInfo>& vesk,
                                     const std::shared_ptr<BrixStsInfo>& brix,
                                     const std::string& sys_invoke_id) {
  RTC_LOG(LS_INFO) << "onStsUpdate, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id;
  if (DroppedWhileStopping("onStsUpdateResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onStsUpdateResult"),
           [=] { StsUpdateTask(code, sys_invoke_id, vesk, brix); });
}

void SignalClient::onJoinResult(int32_t code,
                                const std::string& sys_invoke_id,
                                const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onJoinResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id
                   << ", transaction_id:" << transaction_id;
  if (DroppedWhileStopping("onJoinResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onJoinResult"),
           [=] { JoinTask(code, sys_invoke_id, transaction_id); });
}

void SignalClient::onJoinDirectResult(int32_t code,
                                      const QuorixServerList& servers,
                                      const std::string& sys_invoke_id,
                                      const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onJoinDirectResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id
                   << ", transaction_id:" << transaction_id;
  if (DroppedWhileStopping("onJoinDirectResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onJoinDirectResult"), [=] {
    JoinDirectTask(code, sys_invoke_id, transaction_id, servers);
  });
}

void SignalClient::onUpdateStatusResult(int32_t code,
                                        const std::string& sys_invoke_id) {
  RTC_LOG(LS_INFO) << "onUpdateStatusResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id;
  if (DroppedWhileStopping("onUpdateStatusResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onUpdateStatusResult"),
           [=] { StatusOrRoleTask(false, code, sys_invoke_id); });
}

void SignalClient::onUpdateRoleResult(int32_t code,
                                      const std::string& sys_invoke_id) {
  RTC_LOG(LS_INFO) << "onUpdateRoleResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id;
  if (DroppedWhileStopping("onUpdateRoleResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onUpdateRoleResult"),
           [=] { StatusOrRoleTask(true, code, sys_invoke_id); });
}

void SignalClient::onPublishResult(int32_t code,
                                   const std::string& sdp,
                                   const std::string& sys_invoke_id,
                                   const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onPublishResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id
                   << ", transaction_id:" << transaction_id;
  if (DroppedWhileStopping("onPublishResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onPublishResult"),
           [=] { PublishTask(code, sdp, sys_invoke_id, transaction_id); });
}

void SignalClient::onRepublishResult(int32_t code,
                                     const std::string& sys_invoke_id,
                                     const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onRepublishResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id
                   << ", transaction_id:" << transaction_id;
  if (DroppedWhileStopping("onRepublishResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onRepublishResult"),
           [=] { RepublishTask(code, sys_invoke_id, transaction_id); });
}

void SignalClient::onUnpublishResult(int32_t code,
                                     const std::string& sys_invoke_id,
                                     const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onUnpublishResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id
                   << ", transaction_id:" << transaction_id;
  if (DroppedWhileStopping("onUnpublishResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onUnpublishResult"),
           [=] { UnpublishTask(code, sys_invoke_id, transaction_id); });
}

#define SUBSCRIBE_SIDE_CALLBACK(callback, task)                              \
  void SignalClient::callback(int32_t code,                                  \
                              const std::string& local_sub_call_id,          \
                              const std::string& sys_invoke_id,              \
                              const std::string& transaction_id) {           \
    RTC_LOG(LS_INFO) << #callback ", code:" << code                          \
                     << ", local_sub_call_id:" << local_sub_call_id          \
                     << ", sys_invoke_id:" << sys_invoke_id                  \
                     << ", transaction_id:" << transaction_id;               \
    if (DroppedWhileStopping(#callback))                                     \
      return;                                                                \
    PostTask(SIGNAL_CLIENT_HERE(#callback), [=] {                            \
      task(code, local_sub_call_id, sys_invoke_id, transaction_id);          \
    });                                                                      \
  }

SUBSCRIBE_SIDE_CALLBACK(onSubscribeResult, SubscribeTask)
SUBSCRIBE_SIDE_CALLBACK(onResubscribeResult, ResubscribeTask)
SUBSCRIBE_SIDE_CALLBACK(onUnsubscribeResult, UnsubscribeTask)
SUBSCRIBE_SIDE_CALLBACK(onAnswerResult, AnswerTask)

void SignalClient::onLeaveResult(int32_t code,
                                 const std::string& sys_invoke_id,
                                 const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onLeaveResult, code:" << code
                   << ", sys_invoke_id:" << sys_invoke_id
                   << ", transaction_id:" << transaction_id;
  if (DroppedWhileStopping("onLeaveResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onLeaveResult"),
           [=] { LeaveTask(code, sys_invoke_id, transaction_id); });
}

void SignalClient::onUplinkChannelMessageResult(
    int32_t code,
    const std::string& content_type,
    const std::string& content,
    const std::string& sys_invoke_id) {
  RTC_LOG(LS_INFO) << "onUplinkChannelMessageResult, code:" << code
                   << ", content_type:" << content_type
                   << ", content:" << content
                   << ", sys_invoke_id:" << sys_invoke_id;
  if (DroppedWhileStopping("onUplinkChannelMessageResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onUplinkChannelMessageResult"), [=] {
    UplinkMessageTask(code, content_type, content, sys_invoke_id);
  });
}

void SignalClient::onPeerPublish(
    const std::string& tid,
    const std::shared_ptr<std::vector<PublisherInfo>>& publishers) {
  RTC_LOG(LS_INFO) << "onPeerPublish, publishers size:" << SizeOf(publishers);
  if (DroppedWhileStopping("onPeerPublish"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onPeerPublish"),
           [=] { PeerPublishTask(publishers); });
}

void SignalClient::onPeerUnpublish(
    const std::string& tid,
    const std::shared_ptr<std::vector<PublisherInfo>>& publishers) {
  RTC_LOG(LS_INFO) << "onPeerUnpublish, publishers size:"
                   << SizeOf(publishers);
  if (DroppedWhileStopping("onPeerUnpublish"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onPeerUnpublish"),
           [=] { PeerUnpublishTask(publishers); });
}

void SignalClient::onOffer(const std::string& tid,
                           const std::string& local_sub_call_id,
                           const std::string& sdp) {
  RTC_LOG(LS_INFO) << "onOffer, local_sub_call_id:" << local_sub_call_id;
  if (DroppedWhileStopping("onOffer"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onOffer"),
           [=] { OfferTask(local_sub_call_id, sdp); });
}

void SignalClient::onBye(const std::string& tid,
                         int32_t code,
                         const std::string& description) {
  RTC_LOG(LS_INFO) << "onBye, code:" << code
                   << ", description:" << description;
  if (DroppedWhileStopping("onBye"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onBye"), [=] {
    if (DroppedWhileLeaving())
      return;
    listener_->OnByeMessage(code);
  });
}

void SignalClient::onMessage(const std::string& tid,
                             const std::string& content_type,
                             const std::string& content) {
  RTC_LOG(LS_INFO) << "onMessage, tid:" << tid
                   << ", contentType:" << content_type
                   << ", content:" << content;
  if (DroppedWhileStopping("onMessage"))
    return;
  // Not acknowledged here: the application answers it through MessageAck.
  PostTask(SIGNAL_CLIENT_HERE("onMessage"),
           [=] { MessageTask(tid, content_type, content); });
}

void SignalClient::onPeerJoin(const std::string& tid,
                              const std::shared_ptr<std::vector<PeerInfo>>& peers,
                              int32_t sessions) {
  RTC_LOG(LS_INFO) << "onPeerJoin, peers size:" << SizeOf(peers);
  if (DroppedWhileStopping("onPeerJoin"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onPeerJoin"),
           [=] { PeerJoinTask(peers, sessions); });
}

void SignalClient::onPeerLeave(
    const std::string& tid,
    const std::shared_ptr<std::vector<PeerInfo>>& peers) {
  RTC_LOG(LS_INFO) << "onPeerLeave, peers size:" << SizeOf(peers);
  if (DroppedWhileStopping("onPeerLeave"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onPeerLeave"), [=] { PeerLeaveTask(peers); });
}

void SignalClient::onPeerSubscribe(
    const std::string& tid,
    const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers) {
  RTC_LOG(LS_INFO) << "onPeerSubscribe, subscribers size:"
                   << SizeOf(subscribers);
  if (DroppedWhileStopping("onPeerSubscribe"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onPeerSubscribe"),
           [=] { PeerSubscribeTask(subscribers, true); });
}

void SignalClient::onPeerUnsubscribe(
    const std::string& tid,
    const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers) {
  RTC_LOG(LS_INFO) << "onPeerUnsubscribe, subscribers size:"
                   << SizeOf(subscribers);
  if (DroppedWhileStopping("onPeerUnsubscribe"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onPeerUnsubscribe"),
           [=] { PeerSubscribeTask(subscribers, false); });
}

void SignalClient::onPeerStatus(
    const std::string& tid,
    const std::shared_ptr<std::vector<PeerStatusInfo>>& statuses) {
  RTC_LOG(LS_INFO) << "onPeerStatus, status_infos size:" << SizeOf(statuses);
  if (DroppedWhileStopping("onPeerStatus"))
    return;
  session_->ack(tid);
  PostTask(SIGNAL_CLIENT_HERE("onPeerStatus"),
           [=] { PeerStatusTask(statuses); });
}

void SignalClient::onMediaStatusReport(
    const std::string& tid,
    const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses,
    bool need_ack) {
  if (HasState(kSignalStopping | kSignalLeaving)) {
    RTC_LOG(LS_INFO) << "onMediaStatusReport" << kRefusal;
    return;
  }
  if (need_ack)
    session_->ack(tid);
  auto copies = std::make_shared<std::vector<std::shared_ptr<MediaStatusInfo>>>();
  for (const auto& status : statuses) {
    if (status)
      copies->push_back(std::make_shared<MediaStatusInfo>(*status));
  }
  PostTask(SIGNAL_CLIENT_HERE("onMediaStatusReport"),
           [=] { listener_->OnMediaStatusNotification(*copies); });
}

void SignalClient::onTrickleResult(int32_t code,
                                   const std::string& call_id,
                                   const std::string& sys_invoke_id,
                                   const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onTrickleResult, code:" << code
                   << ", call_id:" << call_id
                   << ", invoke_id:" << sys_invoke_id
                   << ", transaction_id:" << transaction_id;
  if (DroppedWhileStopping("onTrickleResult"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onTrickleResult"),
           [=] { TrickleResultTask(code, sys_invoke_id); });
}

void SignalClient::onError(int32_t code) {
  RTC_LOG(LS_INFO) << "media event, code" << code;
  if (DroppedWhileStopping("onError"))
    return;
  PostTask(SIGNAL_CLIENT_HERE("onError"), [=] {
    if (DroppedWhileLeaving())
      return;
    listener_->OnMediaEvent(code);
  });
}

void SignalClient::onConnectionStatusChange(int32_t status, int32_t reason) {
  PostTask(SIGNAL_CLIENT_HERE("onConnectionStatusChange"),
           [=] { listener_->OnConnectionStatusChange(status, reason); });
}
