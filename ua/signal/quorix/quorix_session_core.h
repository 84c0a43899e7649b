#ifndef UA_SIGNAL_QUORIX_QUORIX_SESSION_CORE_H_
#define UA_SIGNAL_QUORIX_QUORIX_SESSION_CORE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_connect_info_holder.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_session_calls.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

// The states of a signalling session. The WebSocket session, which has no
// allocation, never enters the two allocation states.
enum QuorixSessionState : int32_t {
  kSessionIdle = 0,
  kSessionGslbSent,
  kSessionGslbReceived,
  kSessionJoining,
  kSessionJoined,
  kSessionLeaving,
};

// The log texts in which the two stacks word the same work differently;
// each stack's session hands its own to the core.
struct QuorixSessionTexts {
  // The first line of a subscribe, resubscribe, unsubscribe and answer, up
  // to the invoke id that follows.
  const char* listen;
  const char* relisten;
  const char* unlisten;
  const char* answer;
  // What follows the invoke id in the unsubscribe line, up to the call id.
  const char* unlisten_call_id;
  // The warning of an answer refused in a wrong state.
  const char* answer_wrong_state;
  // The errors of a resubscribe, unsubscribe and answer naming a local call
  // id without subscription, up to the call id.
  const char* relisten_missing;
  const char* unlisten_missing;
  const char* answer_missing;
  // Whether "wrong state" warnings end with the state number (and start
  // with the handler's name where there is one).
  bool wrong_state_tells_state;
  // Whether the subscribe answer's line carries the code and the call id.
  bool listen_result_details;
};

// What both signalling sessions do alike (`Events` is the stack's
// transaction listener): the state, the publish, subscribe, candidate,
// status, role, channel-message and push-answer requests, and the answers
// and pushes their stack reports: answers of the calls go to the call, the
// answers of status, role and channel messages and every push go to the
// session listener, each only while the session is joined. A stack's
// session adds how it joins and leaves, its own requests and what only its
// stack reports, and makes its own calls. Operations post to the looper
// thread; everything else runs there.
template <typename Events>
class QuorixSessionCore : public QuorixSignalSession, public Events {
 public:
  QuorixSessionCore(const QuorixSessionCore&) = delete;
  QuorixSessionCore& operator=(const QuorixSessionCore&) = delete;

  // For tests: the state, read on the looper thread.
  int32_t state() const { return _state; }

  // QuorixSignalSession: the calls.
  void publish(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
               const std::string& call_id, const std::string& invoke_id) override {
    Post("publish", [=] { publishWorkFunc(sdp, streams, call_id, invoke_id); });
  }
  void republish(const std::vector<PublishStreamInfo>& streams,
                 const std::string& invoke_id) override {
    Post("republish", [=] { republishWorkFunc(streams, invoke_id); });
  }
  void unpublish(const std::string& invoke_id) override {
    Post("unpublish", [=] { unpublishWorkFunc(invoke_id); });
  }
  void subscribe(const std::vector<SubscribeStreamInfo>& streams, const std::string& call_id,
                 const std::string& remote_call_id, const std::string& invoke_id) override {
    Post("subscribe(listen)",
         [=] { listenWorkFunc(streams, call_id, remote_call_id, invoke_id); });
  }
  void resubscribe(const std::vector<SubscribeStreamInfo>& streams, const std::string& call_id,
                   const std::string& invoke_id) override {
    Post("resubscribe(relisten)", [=] { relistenWorkFunc(streams, call_id, invoke_id); });
  }
  void unsubscribe(const std::string& call_id, const std::string& invoke_id) override {
    Post("unsubscribe(unlisten)", [=] { unlistenWorkFunc(call_id, invoke_id); });
  }
  void answer(const std::string& sdp, const std::string& call_id,
              const std::string& remote_call_id, const std::string& invoke_id) override {
    Post("answer", [=] { answerWorkFunc(sdp, call_id, remote_call_id, invoke_id); });
  }
  void trickle(bool completed, const std::string& candidate, const std::string& call_id,
               const std::string& remote_call_id, const std::string& invoke_id) override {
    Post("trickle",
         [=] { trickleWorkFunc(completed, candidate, call_id, remote_call_id, invoke_id); });
  }
  QuorixConnectInfo GetConnectInfo() override { return _connectInfo.Get(); }

  // QuorixSignalSession: requests both stacks make alike once joined.
  void updatestatus(const StatusInfo& status, const std::string& invoke_id) override {
    Post("updatestatus", [=] { updatestatusWorkFunc(status, invoke_id); });
  }
  void updaterole(int32_t role, const std::string& invoke_id) override {
    Post("updaterole", [=] { updateroleWorkFunc(role, invoke_id); });
  }
  void uplinkChannelMessage(const std::string& content_type, const std::string& content,
                            const std::string& invoke_id) override {
    Post("uplinkChannelMessage",
         [=] { uplinkChannelMessageWorkFunc(content_type, content, invoke_id); });
  }
  void ack(const std::string& tid) override {
    Post("ack", [=] { ackWorkFunc(tid); });
  }
  void messageRespond(const std::string& tid, const std::string& content_type,
                      const std::string& content) override {
    Post("ack(messageRespond)", [=] { messageRespondWorkFunc(tid, content_type, content); });
  }

  // Events: answers, pushes and reports both stacks have.
  void SetConnectInfo(const QuorixConnectInfo& info) override { _connectInfo.Set(info); }
  void onDestroyResult(int32_t code, const std::string& invoke_id,
                       const std::string& transaction_id) override {
    RTC_LOG(LS_INFO) << "onDestroyResult-" << invoke_id;
    if (_state != kSessionLeaving) {
      WarnWrongState(nullptr);
      return;
    }
    if (code != 0) RTC_LOG(LS_ERROR) << "leave failed";
    StopSessionUpkeep();
    reset();
    _callback->onLeaveResult(0, invoke_id, transaction_id);
  }
  void onListenerResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                        const std::string& transaction_id) override {
    if (texts_.listen_result_details) {
      RTC_LOG(LS_INFO) << "onListenerResult-" << invoke_id << ",code=" << code
                       << ",localSubCallId=" << call_id;
    } else {
      RTC_LOG(LS_INFO) << "onListenerResult-" << invoke_id;
    }
    if (!Joined("onListenerResult")) return;
    calls_.ToListener(call_id, [&](QuorixListenerCall& listener) {
      listener.onListenResponse(code, invoke_id, transaction_id);
    });
  }
  void onPublishResult(int32_t code, bool is_ack, const std::string& sdp,
                       const std::string& invoke_id, const std::string& transaction_id) override {
    RTC_LOG(LS_INFO) << "onPublishResult-" << invoke_id;
    if (!Joined("onPublishResult")) return;
    calls_.ToPublisher([&](QuorixPublisherCall& publisher) {
      publisher.onAnswerSdp(code, is_ack, sdp, invoke_id, transaction_id);
    });
  }
  void onRePublishResult(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id) override {
    RTC_LOG(LS_INFO) << "onRePublishResult-" << invoke_id;
    if (!Joined("onRePublishResult")) return;
    calls_.ToPublisher([&](QuorixPublisherCall& publisher) {
      publisher.onRepublishResponse(code, invoke_id, transaction_id);
    });
  }
  void onUnpublishResult(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id) override {
    RTC_LOG(LS_INFO) << "onUnpublishResult-" << invoke_id;
    if (!Joined("onUnpublishResult")) return;
    calls_.ToPublisher([&](QuorixPublisherCall& publisher) {
      publisher.onUnpublishResponse(code, invoke_id, transaction_id);
    });
  }
  void onReListenerResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                          const std::string& transaction_id) override {
    RTC_LOG(LS_INFO) << "onReListenerResult-" << invoke_id;
    if (!Joined("onReListenerResult")) return;
    calls_.ToListener(call_id, [&](QuorixListenerCall& listener) {
      listener.onRelistenResponse(code, invoke_id, transaction_id);
    });
  }
  void onAnswerResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                      const std::string& transaction_id) override {
    RTC_LOG(LS_INFO) << "onAnswerResult-" << invoke_id;
    if (!Joined("onAnswerResult")) return;
    calls_.ToListener(call_id, [&](QuorixListenerCall& listener) {
      listener.onAnswerResponse(code, invoke_id, transaction_id);
    });
  }
  void onUnsubscribleResult(int32_t code, const std::string& call_id,
                            const std::string& invoke_id,
                            const std::string& transaction_id) override {
    RTC_LOG(LS_INFO) << "onUnsubscribleResult-" << invoke_id;
    if (!Joined("onUnsubscribleResult")) return;
    calls_.ToListener(call_id, [&](QuorixListenerCall& listener) {
      listener.onUnlistenResponse(code, invoke_id, transaction_id);
    });
  }
  void onTrickleResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                       const std::string& transaction_id) override {
    RTC_LOG(LS_INFO) << "onTrickleResult-" << invoke_id;
    if (!Joined("onTrickleResult")) return;
    calls_.OnTrickleAnswer(code, call_id, invoke_id, transaction_id);
  }
  void onUplinkChannelMessageResult(int32_t code, const std::string& content_type,
                                    const std::string& content,
                                    const std::string& invoke_id) override {
    RTC_LOG(LS_INFO) << "onUplinkChannelMessageResult-" << invoke_id;
    if (!Joined("onUplinkChannelMessageResult")) return;
    if (code != 0) RTC_LOG(LS_ERROR) << "UplinkChannelMessage fail";
    _callback->onUplinkChannelMessageResult(code, content_type, content, invoke_id);
  }
  void onUpdateStatusResult(int32_t code, const std::string& invoke_id) override {
    RTC_LOG(LS_INFO) << "onUpdateStatusResult-" << invoke_id;
    if (!Joined("onUpdateStatusResult")) return;
    if (code != 0) RTC_LOG(LS_ERROR) << "onUpdateStatusResult fail";
    _callback->onUpdateStatusResult(code, invoke_id);
  }
  void onUpdateRoleResult(int32_t code, const std::string& invoke_id) override {
    RTC_LOG(LS_INFO) << "onUpdateRoleResult-" << invoke_id;
    if (!Joined("onUpdateRoleResult")) return;
    if (code != 0) RTC_LOG(LS_ERROR) << "onUpdateRoleResult fail";
    _callback->onUpdateRoleResult(code, invoke_id);
  }
  void onUasTransactionTimeout(int32_t type) override {
    if (type >= kQuorixUasPublishers && type <= kQuorixUasStatusNotify) {
      _callback->onError(kQuorixPushTimeoutBase + type);
    } else {
      RTC_LOG(LS_ERROR) << "recv undefined uas transaction timeout";
    }
  }

  // Pushes.
  void onNotifyPublish(const std::string& tid,
                       const std::shared_ptr<std::vector<PublisherInfo>>& list) override {
    if (PushJoined("onNotifyPublish")) _callback->onPeerPublish(tid, list);
  }
  void onNotifyUnpublish(const std::string& tid,
                         const std::shared_ptr<std::vector<PublisherInfo>>& list) override {
    if (PushJoined("onNotifyUnpublish")) _callback->onPeerUnpublish(tid, list);
  }
  void onNotifyOffer(const std::string& tid, const std::string& call_id,
                     const std::string& sdp) override {
    if (!PushJoined("onNotifyOffer")) return;
    calls_.ToListener(call_id, [&](QuorixListenerCall& listener) { listener.onRecvOffer(tid, sdp); });
  }
  void onNotifyBye(const std::string& tid, int32_t code, const std::string& description) override {
    if (PushJoined("onNotifyBye")) _callback->onBye(tid, code, description);
  }
  void onNotifyMessage(const std::string& tid, const std::string& content_type,
                       const std::string& content) override {
    if (PushJoined("onNotifyMessage")) _callback->onMessage(tid, content_type, content);
  }
  void onNotifyJoin(const std::string& tid, const std::shared_ptr<std::vector<PeerInfo>>& list,
                    int32_t sessions) override {
    if (PushJoined("onNotifyJoin")) _callback->onPeerJoin(tid, list, sessions);
  }
  void onNotifyLeave(const std::string& tid,
                     const std::shared_ptr<std::vector<PeerInfo>>& list) override {
    if (PushJoined("onNotifyLeave")) _callback->onPeerLeave(tid, list);
  }
  void onNotifySubscribe(const std::string& tid,
                         const std::shared_ptr<std::vector<SubscriberInfo>>& list) override {
    if (PushJoined("onNotifySubscribe")) _callback->onPeerSubscribe(tid, list);
  }
  void onNotifyUnsubscribe(const std::string& tid,
                           const std::shared_ptr<std::vector<SubscriberInfo>>& list) override {
    if (PushJoined("onNotifyUnsubscribe")) _callback->onPeerUnsubscribe(tid, list);
  }
  void onNotifyStatus(const std::string& tid,
                      const std::shared_ptr<std::vector<PeerStatusInfo>>& list) override {
    if (PushJoined("onNotifyStatus")) _callback->onPeerStatus(tid, list);
  }

 protected:
  // Makes the session's "Looper" thread; the session starts it when it is
  // whole and stops it first when it is destroyed.
  QuorixSessionCore(QuorixSignalSessionListener* callback, const QuorixSessionTexts& texts)
      : texts_(texts),
        _callback(callback),
        _looper(std::make_shared<Looper>("Looper")),
        _looperHandle(std::make_shared<LooperHandle>(LooperHandle{_looper.get()})) {}

  // Starts the looper once the session is whole (its stack made and reset).
  void StartLooper() {
    RTC_LOG(LS_INFO) << "_callback " << static_cast<const void*>(_callback);
    _looper->Start();
    RTC_LOG(LS_INFO) << "signal thread start";
  }
  // The first step of a session's destruction: queued operations never run.
  void StopLooper() {
    _looper->Stop(true);
    RTC_LOG(LS_INFO) << "signal thread stop";
  }

  // Runs `work` on the looper thread as the task `name`.
  void Post(const char* name, std::function<void()> work) {
    Looper::Post(_looperHandle.get(), Looper::ClosureTask::Make(name, std::move(work)));
  }

  bool IsJoined() const { return _state == kSessionJoined; }
  // True while the session is joined; otherwise warns that `handler` came in
  // the wrong state.
  bool Joined(const char* handler) {
    if (_state == kSessionJoined) return true;
    WarnWrongState(handler);
    return false;
  }
  void WarnWrongState(const char* handler) {
    if (!texts_.wrong_state_tells_state) {
      RTC_LOG(LS_WARNING) << "wrong state";
    } else if (handler) {
      RTC_LOG(LS_WARNING) << handler << " wrong state" << _state;
    } else {
      RTC_LOG(LS_WARNING) << "wrong state" << _state;
    }
  }

  // A request of the session itself (no call's) that timed out: the leave,
  // status, role and channel-message requests are answered here, in the
  // state that sent them; any other goes to the call that owns it.
  void OnSessionRequestTimeout(const std::string& call_id, int32_t type,
                               const std::string& content_type, const std::string& content,
                               const std::string& invoke_id,
                               const std::string& transaction_id) {
    if (call_id.empty()) {
      switch (type) {
        case kQuorixUacLeave:
          if (_state != kSessionLeaving) break;
          StopSessionUpkeep();
          _callback->onLeaveResult(kQuorixLeaveTimeout, invoke_id, transaction_id);
          reset();
          return;
        case kQuorixUacUplinkMessage:
          if (_state != kSessionJoined) break;
          _callback->onUplinkChannelMessageResult(kQuorixUpdateTimeout, content_type, content,
                                                  invoke_id);
          return;
        case kQuorixUacStatusUpdate:
          if (_state != kSessionJoined) break;
          _callback->onUpdateStatusResult(kQuorixUpdateTimeout, invoke_id);
          return;
        case kQuorixUacRoleUpdate:
          if (_state != kSessionJoined) break;
          _callback->onUpdateRoleResult(kQuorixUpdateTimeout, invoke_id);
          return;
        default:
          break;
      }
    }
    calls_.OnCallTimeout(call_id, type, invoke_id, transaction_id);
  }

  // The stack's own calls, made on the first publish and the first
  // subscribe of a local call id.
  virtual std::shared_ptr<QuorixPublisherCall> MakePublisher(const std::string& call_id) = 0;
  virtual std::shared_ptr<QuorixListenerCall> MakeListener(const std::string& call_id,
                                                           const std::string& remote_call_id) = 0;
  // Stops what keeps a joined session in touch with its server (the long
  // poll, the heartbeat).
  virtual void StopSessionUpkeep() = 0;
  // Back to idle: the stack reset, the members and the calls cleared.
  virtual void reset() = 0;
  // Each hands one request to the stack; false when the stack did not take it.
  virtual bool sendUpdateStatus(const StatusInfo& status, const std::string& invoke_id) = 0;
  virtual bool sendUpdateRole(int32_t role, const std::string& invoke_id) = 0;
  virtual bool sendUplinkChannelMessage(const std::string& content_type,
                                        const std::string& content,
                                        const std::string& invoke_id) = 0;
  virtual bool sendAck(const std::string& tid) = 0;
  virtual bool sendMessageRespond(const std::string& tid, const std::string& content_type,
                                  const std::string& content) = 0;

  const QuorixSessionTexts texts_;
  QuorixSignalSessionListener* const _callback;
  int32_t _state = kSessionIdle;
  QuorixSessionCalls calls_;
  QuorixConnectInfoHolder _connectInfo;
  std::shared_ptr<Looper> _looper;
  std::shared_ptr<LooperHandle> _looperHandle;

 private:
  void publishWorkFunc(const std::string& sdp, const std::vector<PublishStreamInfo>& streams,
                       const std::string& call_id, const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << "publish-" << invoke_id;
    const bool has_call_id = !calls_.publishCallId().empty();
    const bool has_publisher = calls_.publisher() != nullptr;
    // A later publish goes to the existing publication whatever its call
    // id; a call id without a publication or the reverse is refused.
    if (_state != kSessionJoined || has_call_id != has_publisher) {
      RTC_LOG(LS_WARNING) << "wrong state";
      _callback->onPublishResult(kQuorixPublishRefused, "", invoke_id, "");
      return;
    }
    if (!has_publisher) calls_.AddPublisher(call_id, [&] { return MakePublisher(call_id); });
    calls_.publisher()->sendOffer(sdp, streams, invoke_id);
  }
  void republishWorkFunc(const std::vector<PublishStreamInfo>& streams,
                         const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << "republish-" << invoke_id;
    if (_state != kSessionJoined || calls_.publishCallId().empty() || !calls_.publisher()) {
      RTC_LOG(LS_WARNING) << "wrong state";
      _callback->onRepublishResult(kQuorixRepublishRefused, invoke_id, "");
      return;
    }
    calls_.publisher()->sendRepublish(streams, invoke_id);
  }
  void unpublishWorkFunc(const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << "unpublish-" << invoke_id;
    if (_state != kSessionJoined || !calls_.publisher()) {
      RTC_LOG(LS_WARNING) << "wrong state";
      _callback->onUnpublishResult(kQuorixUnpublishRefused, invoke_id, "");
      return;
    }
    calls_.publisher()->sendUnpublish(invoke_id);
  }
  void listenWorkFunc(const std::vector<SubscribeStreamInfo>& streams, const std::string& call_id,
                      const std::string& remote_call_id, const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << texts_.listen << invoke_id << ", local subscribe callId " << call_id
                     << ", remote publish callId " << remote_call_id;
    if (_state != kSessionJoined) {
      RTC_LOG(LS_ERROR) << "wrong state";
      _callback->onSubscribeResult(kQuorixSubscribeRefused, call_id, invoke_id, "");
      return;
    }
    // A subscription that exists keeps its remote call id.
    calls_.FindOrAddListener(call_id, [&] { return MakeListener(call_id, remote_call_id); })
        ->listen(streams, invoke_id);
  }
  void relistenWorkFunc(const std::vector<SubscribeStreamInfo>& streams,
                        const std::string& call_id, const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << texts_.relisten << invoke_id << ", local subscribe callId " << call_id;
    std::shared_ptr<QuorixListenerCall> listener = calls_.FindListener(call_id);
    if (_state != kSessionJoined || !listener) {
      if (_state != kSessionJoined) {
        RTC_LOG(LS_ERROR) << "wrong state";
      } else {
        RTC_LOG(LS_ERROR) << texts_.relisten_missing << call_id;
      }
      _callback->onResubscribeResult(kQuorixResubscribeRefused, call_id, invoke_id, "");
      return;
    }
    listener->relisten(streams, invoke_id);
  }
  void unlistenWorkFunc(const std::string& call_id, const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << texts_.unlisten << invoke_id << texts_.unlisten_call_id << call_id;
    std::shared_ptr<QuorixListenerCall> listener = calls_.FindListener(call_id);
    if (_state != kSessionJoined || !listener) {
      if (_state != kSessionJoined) {
        RTC_LOG(LS_WARNING) << "wrong state";
      } else {
        RTC_LOG(LS_ERROR) << texts_.unlisten_missing << call_id;
      }
      _callback->onUnsubscribeResult(kQuorixUnsubscribeRefused, call_id, invoke_id, "");
      return;
    }
    listener->unlisten(invoke_id);
  }
  void answerWorkFunc(const std::string& sdp, const std::string& call_id,
                      const std::string& remote_call_id, const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << texts_.answer << invoke_id << ", local subscribe callId " << call_id
                     << ", remote publish callId " << remote_call_id;
    std::shared_ptr<QuorixListenerCall> listener = calls_.FindListener(call_id);
    if (_state != kSessionJoined || !listener) {
      if (_state != kSessionJoined) {
        RTC_LOG(LS_WARNING) << texts_.answer_wrong_state;
      } else {
        RTC_LOG(LS_ERROR) << texts_.answer_missing << call_id;
      }
      _callback->onAnswerResult(kQuorixAnswerRefused, call_id, invoke_id, "");
      return;
    }
    listener->sendAnswer(sdp, remote_call_id, invoke_id);
  }
  void trickleWorkFunc(bool completed, const std::string& candidate, const std::string& call_id,
                       const std::string& remote_call_id, const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << "trickle-" << invoke_id;
    if (_state != kSessionJoined) {
      RTC_LOG(LS_WARNING) << "wrong state";
    } else if (calls_.SendTrickle(completed, candidate, call_id, remote_call_id, invoke_id)) {
      return;
    }
    _callback->onTrickleResult(kQuorixTrickleRefused, call_id, invoke_id, "");
  }

  void updatestatusWorkFunc(const StatusInfo& status, const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << "updatestatusWorkFunc-" << invoke_id;
    if (!IsJoined()) {
      RTC_LOG(LS_ERROR) << "wrong state";
      _callback->onUpdateStatusResult(kQuorixStatusRefused, invoke_id);
      return;
    }
    if (!sendUpdateStatus(status, invoke_id)) {
      RTC_LOG(LS_ERROR) << "sendUpdateStatus fail.";
      _callback->onUpdateStatusResult(kQuorixStatusRefused, invoke_id);
    }
  }
  void updateroleWorkFunc(int32_t role, const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << "updateroleWorkFunc-" << invoke_id;
    if (!IsJoined()) {
      RTC_LOG(LS_ERROR) << "wrong state";
      _callback->onUpdateRoleResult(kQuorixStatusRefused, invoke_id);
      return;
    }
    if (!sendUpdateRole(role, invoke_id)) {
      RTC_LOG(LS_ERROR) << "sendUpdateRole fail.";
      _callback->onUpdateRoleResult(kQuorixStatusRefused, invoke_id);
    }
  }
  void uplinkChannelMessageWorkFunc(const std::string& content_type, const std::string& content,
                                    const std::string& invoke_id) {
    RTC_LOG(LS_INFO) << "uplinkChannelMessageWorkFunc-" << invoke_id;
    if (!IsJoined()) {
      RTC_LOG(LS_ERROR) << "wrong state";
      _callback->onUplinkChannelMessageResult(kQuorixMessageRefused, content_type, content,
                                              invoke_id);
      return;
    }
    if (!sendUplinkChannelMessage(content_type, content, invoke_id)) {
      _callback->onUplinkChannelMessageResult(kQuorixMessageNotSent, content_type, content,
                                              invoke_id);
    }
  }
  void ackWorkFunc(const std::string& tid) {
    RTC_LOG(LS_INFO) << "ack, tid=" << tid;
    if (!IsJoined()) {
      RTC_LOG(LS_ERROR) << "wrong state, tid=" << tid;
      return;
    }
    if (!sendAck(tid)) RTC_LOG(LS_ERROR) << "send ack err, tid=" << tid;
  }
  void messageRespondWorkFunc(const std::string& tid, const std::string& content_type,
                              const std::string& content) {
    RTC_LOG(LS_INFO) << "messageRespond, tid=" << tid;
    if (!IsJoined()) {
      RTC_LOG(LS_ERROR) << "wrong state, tid=" << tid;
      return;
    }
    if (!sendMessageRespond(tid, content_type, content)) {
      RTC_LOG(LS_ERROR) << "send messageRespond err, tid=" << tid;
    }
  }
  bool PushJoined(const char* handler) {
    RTC_LOG(LS_INFO) << handler;
    return Joined(handler);
  }
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SESSION_CORE_H_
