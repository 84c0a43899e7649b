/*
 * Puts one signalling session, WebSocket or HTTP, behind a single interface: requests go down to
 * the session, and its callbacks come back through a relay to the listener. While the session is a
 * WebSocket one, most requests are first recorded in pending_ under their kind and invoke id, and
 * the relay removes them when the matching result arrives. An allocation request on a WebSocket
 * session replaces it with an HTTP one, and recorded work still unanswered is then reported as not
 * sent. session_mutex_ guards session_, pending_mutex_ guards pending_, and acks take their own
 * way through ack_target_.
 */
#include "ua/signal/quorix/quorix_signal_facade.h"

#include <utility>

#include "webrtc/rtc_base/logging.h"

// Passes every callback on to the facade's listener; the answers to tracked
// work first clear it from the facade's table. Runs on the sessions' threads.
class QuorixSignalFacade::ListenerRelay : public QuorixSignalSessionListener {
 public:
  // Owns neither pointer. The facade and the listener must both outlive the session that calls
  // this relay.
  ListenerRelay(QuorixSignalFacade* facade, QuorixSignalSessionListener* listener)
      : facade_(facade), listener_(listener) {}

  void onGslbResult(int32_t code, const QuorixServerList& servers,
                    const std::string& sys_invoke_id) override {
    // Nothing to clear: gslbAuth is not tracked, because it runs on an HTTP session by the time it
    // is forwarded.
    listener_->onGslbResult(code, servers, sys_invoke_id);
  }
  void onLiveGslbResult(int32_t code, const QuorixServerList& servers,
                        const std::string& sys_invoke_id,
                        const std::vector<std::string>& pull_streams) override {
    listener_->onLiveGslbResult(code, servers, sys_invoke_id, pull_streams);
  }
  void onStsUpdateResult(int32_t code, const std::shared_ptr<VeskStsInfo>& vesk,
                         const std::shared_ptr<BrixStsInfo>& brix,
                         const std::string& sys_invoke_id) override {
    // Cleared before the listener hears of it. The other way round, a switch during the callback
    // would report answered work as not sent, and a new request made from the callback under the
    // same invoke id would lose its entry.
    facade_->Answered(QuorixWorkKind::kStsUpdate, sys_invoke_id);
    listener_->onStsUpdateResult(code, vesk, brix, sys_invoke_id);
  }
  void onJoinResult(int32_t code, const std::string& sys_invoke_id,
                    const std::string& transaction_id) override {
    // join is not tracked either, unlike joinDirect below.
    listener_->onJoinResult(code, sys_invoke_id, transaction_id);
  }
  void onJoinDirectResult(int32_t code, const QuorixServerList& servers,
                          const std::string& sys_invoke_id,
                          const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kJoinDirect, sys_invoke_id);
    listener_->onJoinDirectResult(code, servers, sys_invoke_id, transaction_id);
  }
  void onUpdateStatusResult(int32_t code,
                            const std::string& sys_invoke_id) override {
    facade_->Answered(QuorixWorkKind::kUpdateStatus, sys_invoke_id);
    listener_->onUpdateStatusResult(code, sys_invoke_id);
  }
  void onUpdateRoleResult(int32_t code,
                          const std::string& sys_invoke_id) override {
    facade_->Answered(QuorixWorkKind::kUpdateRole, sys_invoke_id);
    listener_->onUpdateRoleResult(code, sys_invoke_id);
  }
  void onPublishResult(int32_t code, const std::string& sdp,
                       const std::string& sys_invoke_id,
                       const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kPublish, sys_invoke_id);
    listener_->onPublishResult(code, sdp, sys_invoke_id, transaction_id);
  }
  void onRepublishResult(int32_t code, const std::string& sys_invoke_id,
                         const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kRepublish, sys_invoke_id);
    listener_->onRepublishResult(code, sys_invoke_id, transaction_id);
  }
  void onUnpublishResult(int32_t code, const std::string& sys_invoke_id,
                         const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kUnpublish, sys_invoke_id);
    listener_->onUnpublishResult(code, sys_invoke_id, transaction_id);
  }
  void onSubscribeResult(int32_t code, const std::string& local_sub_call_id,
                         const std::string& sys_invoke_id,
                         const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kSubscribe, sys_invoke_id);
    listener_->onSubscribeResult(code, local_sub_call_id, sys_invoke_id,
                                 transaction_id);
  }
  void onResubscribeResult(int32_t code, const std::string& local_sub_call_id,
                           const std::string& sys_invoke_id,
                           const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kResubscribe, sys_invoke_id);
    listener_->onResubscribeResult(code, local_sub_call_id, sys_invoke_id,
                                   transaction_id);
  }
  void onUnsubscribeResult(int32_t code, const std::string& local_sub_call_id,
                           const std::string& sys_invoke_id,
                           const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kUnsubscribe, sys_invoke_id);
    listener_->onUnsubscribeResult(code, local_sub_call_id, sys_invoke_id,
                                   transaction_id);
  }
  void onAnswerResult(int32_t code, const std::string& local_sub_call_id,
                      const std::string& sys_invoke_id,
                      const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kAnswer, sys_invoke_id);
    listener_->onAnswerResult(code, local_sub_call_id, sys_invoke_id,
                              transaction_id);
  }
  void onLeaveResult(int32_t code, const std::string& sys_invoke_id,
                     const std::string& transaction_id) override {
    facade_->Answered(QuorixWorkKind::kLeave, sys_invoke_id);
    listener_->onLeaveResult(code, sys_invoke_id, transaction_id);
  }
  void onUplinkChannelMessageResult(int32_t code,
                                    const std::string& content_type,
                                    const std::string& content,
                                    const std::string& sys_invoke_id) override {
    // The kind is part of the key, so a message and, say, a leave may carry the same invoke id
    // without clearing each other. The kind given here must be the one the request method passes
    // to Track, or the entry stays until a switch reports it.
    facade_->Answered(QuorixWorkKind::kUplinkMessage, sys_invoke_id);
    listener_->onUplinkChannelMessageResult(code, content_type, content,
                                            sys_invoke_id);
  }
  void onPeerPublish(
      const std::string& tid,
      const std::shared_ptr<std::vector<PublisherInfo>>& publishers) override {
    // Events from the server, from here to the media status report, carry a tid and no invoke id.
    // They answer no tracked request, so they leave the table alone.
    listener_->onPeerPublish(tid, publishers);
  }
  void onPeerUnpublish(
      const std::string& tid,
      const std::shared_ptr<std::vector<PublisherInfo>>& publishers) override {
    listener_->onPeerUnpublish(tid, publishers);
  }
  void onOffer(const std::string& tid, const std::string& local_sub_call_id,
               const std::string& sdp) override {
    listener_->onOffer(tid, local_sub_call_id, sdp);
  }
  void onBye(const std::string& tid, int32_t code,
             const std::string& description) override {
    listener_->onBye(tid, code, description);
  }
  void onMessage(const std::string& tid, const std::string& content_type,
                 const std::string& content) override {
    listener_->onMessage(tid, content_type, content);
  }
  void onPeerJoin(const std::string& tid,
                  const std::shared_ptr<std::vector<PeerInfo>>& peers,
                  int32_t sessions) override {
    listener_->onPeerJoin(tid, peers, sessions);
  }
  void onPeerLeave(const std::string& tid,
                   const std::shared_ptr<std::vector<PeerInfo>>& peers) override {
    listener_->onPeerLeave(tid, peers);
  }
  void onPeerSubscribe(
      const std::string& tid,
      const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers) override {
    listener_->onPeerSubscribe(tid, subscribers);
  }
  void onPeerUnsubscribe(
      const std::string& tid,
      const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers) override {
    listener_->onPeerUnsubscribe(tid, subscribers);
  }
  void onPeerStatus(
      const std::string& tid,
      const std::shared_ptr<std::vector<PeerStatusInfo>>& statuses) override {
    listener_->onPeerStatus(tid, statuses);
  }
  void onMediaStatusReport(
      const std::string& tid,
      const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses,
      bool need_ack) override {
    listener_->onMediaStatusReport(tid, statuses, need_ack);
  }
  void onTrickleResult(int32_t code, const std::string& call_id,
                       const std::string& sys_invoke_id,
                       const std::string& transaction_id) override {
    // Keyed by the invoke id, not by the call id that comes before it in the argument list.
    facade_->Answered(QuorixWorkKind::kTrickle, sys_invoke_id);
    listener_->onTrickleResult(code, call_id, sys_invoke_id, transaction_id);
  }
  // An error does not touch the table: work still open stays recorded until its own result comes
  // or a switch reports it.
  void onError(int32_t code) override { listener_->onError(code); }
  void onConnectionStatusChange(int32_t status, int32_t reason) override {
    listener_->onConnectionStatusChange(status, reason);
  }

 private:
  // Both pointers are fixed for the relay's life, so the session threads read them without a lock.
  QuorixSignalFacade* const facade_;
  QuorixSignalSessionListener* const listener_;
};

std::unique_ptr<QuorixSignalFacade> QuorixSignalFacade::Create(
    int32_t session_type, QuorixSignalSessionListener* listener,
    const QuorixSignalConfig& config, const QuorixClientTexts& client_texts) {
  return std::make_unique<QuorixSignalFacade>(session_type, listener, config,
                                              client_texts);
}

// The relay gets a pointer to a facade still under construction, which is fine as long as it only
// stores it. It must exist before the session, because the session is created with it as its
// listener.
QuorixSignalFacade::QuorixSignalFacade(int32_t session_type,
                                       QuorixSignalSessionListener* listener,
                                       const QuorixSignalConfig& config,
                                       const QuorixClientTexts& client_texts)
    : session_type_(session_type),
      listener_(listener),
      config_(config),
      client_texts_(client_texts),
      relay_(std::make_unique<ListenerRelay>(this, listener)) {
  // Every type other than kWebSocketSessionType gives an HTTP session.
  session_ = CreateQuorixSession(session_type_ == kWebSocketSessionType
                                     ? QuorixSessionKind::kWebSocket
                                     : QuorixSessionKind::kHttp,
                                 relay_.get(), config_, client_texts_);
  // The slot is filled once the session exists; an ack that comes earlier finds it empty and is
  // only logged.
  ack_target_.Set(session_.get());
}

QuorixSignalFacade::~QuorixSignalFacade() {
  // Destroyed outside the lock: the session's looper may still call ack
  // while its thread ends, and finds no session once the slot is cleared.
  ack_target_.Clear();
  // Declared outside the block so that the session outlives the lock. Its end waits for its
  // thread, and a callback on that thread that needs session_mutex_ would otherwise wait for the
  // lock while this thread waits for it.
  std::unique_ptr<QuorixSignalSession> session;
  {
    rtc::MutexLock lock(&session_mutex_);
    session = std::move(session_);
  }
  // Done here and not left to the member destructors: callbacks from the ending session can still
  // reach the relay and Answered, which need relay_, pending_ and its mutex alive. Work still in
  // the table is not reported, unlike in a switch.
  session.reset();
}

// The lock covers reading the pointer, not using it. The result stays valid only while no switch
// or destruction runs, so requests must not be made at the same time as either.
QuorixSignalSession* QuorixSignalFacade::session() const {
  rtc::MutexLock lock(&session_mutex_);
  return session_.get();
}

// Must be called before the request is forwarded. The answer may arrive on the session's thread
// before the forwarding call returns; tracked only afterwards, the entry would miss its answer and
// be reported as not sent at the next switch.
void QuorixSignalFacade::Track(QuorixUnansweredWork work) {
  // The HTTP session is not replaced during the facade's life, so its work needs no record.
  if (session_type_ != kWebSocketSessionType)
    return;
  rtc::MutexLock lock(&pending_mutex_);
  WorkKey key(work.kind, work.invoke_id);
  // A second request of the same kind and invoke id overwrites the first: two leaves under "a"
  // make one entry, and the first answer clears it.
  pending_[std::move(key)] = std::move(work);
}

void QuorixSignalFacade::Answered(QuorixWorkKind kind,
                                  const std::string& invoke_id) {
  // Erasing a key that is not there does nothing, so results from the HTTP session and repeated
  // results pass through without harm.
  rtc::MutexLock lock(&pending_mutex_);
  pending_.erase(WorkKey(kind, invoke_id));
}

// The WebSocket session is replaced for good. The HTTP session is made and put
// in place first, so that an ack arriving from the ending WebSocket looper
// always finds a live session (and never one being destroyed); the WebSocket
// session is then destroyed outside the lock, which waits for its thread.
// Work it had taken and not answered is lost with it: each item is reported
// to the listener as not sent instead of vanishing, except the join-direct,
// which the allocation that switches replaces.
void QuorixSignalFacade::SwitchToHttp() {
  // Built with the same relay, so the listener gets the callbacks of both sessions in the same
  // way. If creation throws, the WebSocket session is still in place.
  std::unique_ptr<QuorixSignalSession> http = CreateQuorixSession(
      QuorixSessionKind::kHttp, relay_.get(), config_, client_texts_);
  std::unique_ptr<QuorixSignalSession> websocket;
  {
    rtc::MutexLock lock(&session_mutex_);
    // The pointer and the ack slot change under one lock, so whoever takes it sees both on the
    // same session. The old session is only moved out here, into a variable that outlives the
    // block.
    websocket = std::move(session_);
    session_ = std::move(http);
    ack_target_.Set(session_.get());
  }
  // From here on Track records nothing and gslbAuth does not switch again.
  session_type_ = kHttpSessionType;
  // Acks that reached the WebSocket session before the slot changed return
  // before it goes.
  ack_target_.WaitForCalls();
  // Until its thread has ended, the old session may still deliver results, and these still clear
  // their entries.
  websocket.reset();

  // Collected only after the old session is gone, so work answered at the last moment is not
  // reported a second time as not sent.
  std::map<WorkKey, QuorixUnansweredWork> dropped;
  {
    rtc::MutexLock lock(&pending_mutex_);
    // Taken out as a whole so that the reports below run without the lock: a listener may react
    // with a call that comes back to pending_.
    dropped.swap(pending_);
  }
  RTC_LOG(LS_INFO) << "signal session switched to http, unanswered websocket "
                      "work: "
                   << dropped.size();
  // Goes in the order of the map's keys, not in the order the requests were made. With a publish
  // and a join-direct open, the log says 2 and names both, while the listener gets one report, for
  // the publish.
  for (const auto& entry : dropped) {
    const QuorixUnansweredWork& work = entry.second;
    RTC_LOG(LS_WARNING) << QuorixWorkName(work.kind)
                        << " dropped with the websocket session, invoke_id:"
                        << work.invoke_id;
    // The allocation that makes the switch is that join's HTTP road: a
    // failure reported for the abandoned join-direct would end the new road
    // and answer the application's join with it.
    if (work.kind == QuorixWorkKind::kJoinDirect) continue;
    // Goes straight to the listener and not through the relay, since the table is already empty.
    // It runs on the thread that called gslbAuth, not on a session's thread.
    ReportQuorixWorkNotSent(listener_, work);
  }
}

void QuorixSignalFacade::gslbAuth(const AuthInfo& auth,
                                  const std::string& invoke_id) {
  // The switch is complete, with its not-sent reports delivered, before the allocation is handed
  // to the new session. A listener must therefore expect those reports while its own call to
  // gslbAuth is still running.
  if (session_type_ == kWebSocketSessionType)
    SwitchToHttp();
  session()->gslbAuth(auth, invoke_id);
}

void QuorixSignalFacade::stsUpdate(const AuthInfo& auth,
                                   const std::string& invoke_id,
                                   const QuorixStsFlags& flags) {
  // The three texts after the invoke id are the call id, the content type and the content. They
  // are filled for the kinds whose result callback carries them, so that a not-sent report can
  // repeat them.
  Track({QuorixWorkKind::kStsUpdate, invoke_id, "", "", ""});
  session()->stsUpdate(auth, invoke_id, flags);
}

void QuorixSignalFacade::join(const QuorixJoinConfig& config,
                              const std::string& invoke_id) {
  // Passed on without a record, so a switch reports nothing for a join that is still open.
  session()->join(config, invoke_id);
}

void QuorixSignalFacade::joinDirect(const JoinDirectInfo& info,
                                    const std::string& invoke_id) {
  // Recorded although a switch does not report it to the listener: it still counts in the switch's
  // log, and its own answer clears it as usual.
  Track({QuorixWorkKind::kJoinDirect, invoke_id, "", "", ""});
  session()->joinDirect(info, invoke_id);
}

void QuorixSignalFacade::publish(const std::string& sdp,
                                 const std::vector<PublishStreamInfo>& streams,
                                 const std::string& local_pub_call_id,
                                 const std::string& invoke_id) {
  Track({QuorixWorkKind::kPublish, invoke_id, "", "", ""});
  // The session gets this copy, which ends with the method; it must not keep a reference to it for
  // work it does later.
  const std::vector<PublishStreamInfo> copy = streams;
  session()->publish(sdp, copy, local_pub_call_id, invoke_id);
}

void QuorixSignalFacade::republish(const std::vector<PublishStreamInfo>& streams,
                                   const std::string& invoke_id) {
  Track({QuorixWorkKind::kRepublish, invoke_id, "", "", ""});
  const std::vector<PublishStreamInfo> copy = streams;
  session()->republish(copy, invoke_id);
}

void QuorixSignalFacade::unpublish(const std::string& invoke_id) {
  Track({QuorixWorkKind::kUnpublish, invoke_id, "", "", ""});
  session()->unpublish(invoke_id);
}

void QuorixSignalFacade::subscribe(
    const std::vector<SubscribeStreamInfo>& streams,
    const std::string& local_sub_call_id, const std::string& remote_pub_call_id,
    const std::string& invoke_id) {
  // The local call id is kept because onSubscribeResult names the subscription by it; the remote
  // one appears in no result.
  Track({QuorixWorkKind::kSubscribe, invoke_id, local_sub_call_id, "", ""});
  const std::vector<SubscribeStreamInfo> copy = streams;
  session()->subscribe(copy, local_sub_call_id, remote_pub_call_id, invoke_id);
}

void QuorixSignalFacade::resubscribe(
    const std::vector<SubscribeStreamInfo>& streams,
    const std::string& local_sub_call_id, const std::string& invoke_id) {
  Track({QuorixWorkKind::kResubscribe, invoke_id, local_sub_call_id, "", ""});
  const std::vector<SubscribeStreamInfo> copy = streams;
  session()->resubscribe(copy, local_sub_call_id, invoke_id);
}

void QuorixSignalFacade::unsubscribe(const std::string& local_sub_call_id,
                                     const std::string& invoke_id) {
  Track({QuorixWorkKind::kUnsubscribe, invoke_id, local_sub_call_id, "", ""});
  session()->unsubscribe(local_sub_call_id, invoke_id);
}

void QuorixSignalFacade::answer(const std::string& sdp,
                                const std::string& local_sub_call_id,
                                const std::string& remote_pub_call_id,
                                const std::string& invoke_id) {
  Track({QuorixWorkKind::kAnswer, invoke_id, local_sub_call_id, "", ""});
  session()->answer(sdp, local_sub_call_id, remote_pub_call_id, invoke_id);
}

void QuorixSignalFacade::leave(const std::string& invoke_id) {
  // A leave still open at a switch is reported as not sent like other work; it is not repeated on
  // the HTTP session.
  Track({QuorixWorkKind::kLeave, invoke_id, "", "", ""});
  session()->leave(invoke_id);
}

void QuorixSignalFacade::updatestatus(const QuorixUserStatus& status,
                                      const std::string& invoke_id) {
  Track({QuorixWorkKind::kUpdateStatus, invoke_id, "", "", ""});
  session()->updatestatus(status, invoke_id);
}

void QuorixSignalFacade::updaterole(int32_t client_role,
                                    const std::string& invoke_id) {
  Track({QuorixWorkKind::kUpdateRole, invoke_id, "", "", ""});
  session()->updaterole(client_role, invoke_id);
}

void QuorixSignalFacade::uplinkChannelMessage(const std::string& content_type,
                                              const std::string& content,
                                              const std::string& invoke_id) {
  // The message text is stored whole, since the result callback returns the type and the content
  // to the listener along with the code. The memory is held until the answer or a switch.
  Track({QuorixWorkKind::kUplinkMessage, invoke_id, "", content_type, content});
  session()->uplinkChannelMessage(content_type, content, invoke_id);
}

void QuorixSignalFacade::trickle(bool completed, const std::string& candidate,
                                 const std::string& call_id,
                                 const std::string& remote_pub_call_id,
                                 const std::string& invoke_id) {
  // Candidates sent under one invoke id share one entry. With three open under "a", the first
  // result clears it, and a switch after that reports none of them.
  Track({QuorixWorkKind::kTrickle, invoke_id, call_id, "", ""});
  session()->trickle(completed, candidate, call_id, remote_pub_call_id,
                     invoke_id);
}

// Comes from the session's looper thread, while the caller's thread may
// switch or end the session: the slot keeps the session alive for the call
// without a lock held across it.
void QuorixSignalFacade::ack(const std::string& tid) {
  // The call returns false when the slot is empty. The ack is then lost with a warning, which is
  // all that can be done once its session is gone. The captured tid is a reference, so the
  // function has to run before Call returns.
  if (!ack_target_.Call([&](QuorixSignalSession* session) { session->ack(tid); }))
    RTC_LOG(LS_WARNING) << "ack after the session closed, tid=" << tid;
}

void QuorixSignalFacade::messageRespond(const std::string& tid,
                                        const std::string& content_type,
                                        const std::string& content) {
  // There is no result callback for this response, so there is nothing to track. It uses session()
  // and so has to stay on the side of the requests, unlike ack.
  session()->messageRespond(tid, content_type, content);
}

QuorixConnectInfo QuorixSignalFacade::GetConnectInfo() {
  // Asks the session in place at the moment: after a switch, the values are those of the HTTP
  // session and the ones of the WebSocket session are gone.
  return session()->GetConnectInfo();
}
