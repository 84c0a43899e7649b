#ifndef UA_SIGNAL_QUORIX_QUORIX_SESSION_CORE_H_
#define UA_SIGNAL_QUORIX_QUORIX_SESSION_CORE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_session_calls.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

// What both signalling sessions do with the answers and pushes their stack
// reports (`Events` is the stack's transaction listener): answers of the
// calls go to the call, the answers of status, role and channel messages
// and every push go to the session listener, each only while the session is
// joined. A stack's session adds its requests, its states and what only its
// stack reports. Looper thread only.
template <typename Events>
class QuorixSessionCore : public QuorixSignalSession, public Events {
 public:
  QuorixSessionCore(const QuorixSessionCore&) = delete;
  QuorixSessionCore& operator=(const QuorixSessionCore&) = delete;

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
  explicit QuorixSessionCore(QuorixSignalSessionListener* callback)
      : _callback(callback),
        _looper(std::make_shared<Looper>("Looper")),
        _looperHandle(std::make_shared<LooperHandle>(LooperHandle{_looper.get()})) {}

  // Runs `work` on the looper thread as the task `name`.
  void Post(const char* name, std::function<void()> work) {
    Looper::Post(_looperHandle.get(), Looper::ClosureTask::Make(name, std::move(work)));
  }

  virtual bool IsJoined() const = 0;
  // True while the session is joined; otherwise logs, in the stack's own
  // words, that `handler` came in the wrong state.
  virtual bool Joined(const char* handler) = 0;
  // Each hands one request to the stack; false when the stack did not take it.
  virtual bool sendUpdateStatus(const StatusInfo& status, const std::string& invoke_id) = 0;
  virtual bool sendUpdateRole(int32_t role, const std::string& invoke_id) = 0;
  virtual bool sendUplinkChannelMessage(const std::string& content_type,
                                        const std::string& content,
                                        const std::string& invoke_id) = 0;
  virtual bool sendAck(const std::string& tid) = 0;
  virtual bool sendMessageRespond(const std::string& tid, const std::string& content_type,
                                  const std::string& content) = 0;

  QuorixSignalSessionListener* const _callback;
  QuorixSessionCalls calls_;
  std::shared_ptr<Looper> _looper;
  std::shared_ptr<LooperHandle> _looperHandle;

 private:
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
