#ifndef UA_SIGNAL_QUORIX_QUORIX_STACK_TEST_SUPPORT_H_
#define UA_SIGNAL_QUORIX_QUORIX_STACK_TEST_SUPPORT_H_

// Test helpers (header only) for the stack, transactions and calls: a
// transport that records instead of sending, a transaction listener that
// records every call, and a running looper to run test steps on.

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_signal_transport.h"
#include "ua/signal/quorix/quorix_transaction_listener.h"
#include "webrtc/rtc_base/timeutils.h"

// Records every request; `accept` decides what the queueing calls return.
class RecordingTransport : public QuorixSignalTransport {
 public:
  struct Sent {
    std::string kind;  // "msg", "sync", "poll", "stoppoll", "cancel"
    std::string base_url;
    std::string pinned_address;
    std::string path_and_query;
    std::string body;
    std::string transaction_id;
    int64_t timeout_ms = 0;
    int64_t at_ms = 0;  // rtc::TimeMillis when queued
  };

  RecordingTransport() : QuorixSignalTransport(3600000, {5000, 10000, 15000}, {"", "", "", ""}) {}

  bool sendMessage(const std::string& base_url, const std::string& pinned_address,
                   const std::string& path_and_query, const std::string& body,
                   int64_t timeout_ms, const std::string& owner) override {
    Add({"msg", base_url, pinned_address, path_and_query, body, owner, timeout_ms});
    return accept;
  }
  bool sendSyncMessage(const std::string& base_url, const std::string& pinned_address,
                       const std::string& path_and_query, const std::string& body,
                       const std::string& transaction_id, int64_t timeout_ms) override {
    Add({"sync", base_url, pinned_address, path_and_query, body, transaction_id, timeout_ms});
    return accept;
  }
  bool startLongPolling(const std::string& base_url, const std::string& pinned_address,
                        const std::string& path_and_query, int64_t timeout_ms) override {
    Add({"poll", base_url, pinned_address, path_and_query, "", "", timeout_ms});
    return true;
  }
  void stopLongPolling() override { Add({"stoppoll", "", "", "", "", "", 0}); }
  void cancel(const std::string& owner) override { Add({"cancel", "", "", "", "", owner}); }

  // The requests of one kind, in order.
  std::vector<Sent> Of(const std::string& kind) const {
    std::vector<Sent> found;
    for (const Sent& s : sent_.All()) {
      if (s.kind == kind) found.push_back(s);
    }
    return found;
  }
  // Requests that go to the server (messages and sync messages).
  std::vector<Sent> Requests() const {
    std::vector<Sent> all;
    for (const Sent& s : sent_.All()) {
      if (s.kind == "msg" || s.kind == "sync") all.push_back(s);
    }
    return all;
  }

  bool accept = true;

 private:
  void Add(Sent sent) {
    sent.at_ms = rtc::TimeMillis();
    sent_.Add(std::move(sent));
  }
  kiv_test::Recorded<Sent> sent_;
};

// Records every call as a name, a code and texts.
class RecordingTransactionListener : public QuorixTransactionListener {
 public:
  struct Call {
    std::string name;
    int32_t code = 0;
    std::vector<std::string> texts;
  };

  std::vector<Call> calls() const { return calls_.All(); }
  void Clear() { calls_.Clear(); }

  // The last values handed over with the calls that carry records.
  std::shared_ptr<std::vector<PublisherInfo>> publishers;
  std::shared_ptr<std::vector<PeerInfo>> peers;
  std::shared_ptr<std::vector<SubscriberInfo>> subscribers;
  std::shared_ptr<std::vector<PeerStatusInfo>> statuses;
  std::vector<std::shared_ptr<MediaStatusInfo>> media;
  QuorixTextListPtr routers, servers, pull_streams;
  std::shared_ptr<VeskStsInfo> vesk;
  std::shared_ptr<BrixStsInfo> brix;

  void onGslbResult(int32_t code, const std::string& host, const std::string& address,
                    const QuorixTextListPtr& r, const QuorixTextListPtr& s,
                    const std::string& invoke_id) override {
    routers = r;
    servers = s;
    Add("onGslbResult", code, {host, address, invoke_id});
  }
  void onLiveGslbResult(int32_t code, const std::string& host, const std::string& address,
                        const QuorixTextListPtr& r, const QuorixTextListPtr& s,
                        const std::string& invoke_id, const QuorixTextListPtr& p) override {
    routers = r;
    servers = s;
    pull_streams = p;
    Add("onLiveGslbResult", code, {host, address, invoke_id});
  }
  void onStsUpdateResult(int32_t code, const std::shared_ptr<VeskStsInfo>& v,
                         const std::shared_ptr<BrixStsInfo>& b,
                         const std::string& invoke_id) override {
    vesk = v;
    brix = b;
    Add("onStsUpdateResult", code, {invoke_id});
  }
  void onJoinResult(int32_t code, bool is_ack, const std::string& invoke_id,
                    const std::string& tid) override {
    Add("onJoinResult", code, {is_ack ? "ack" : "final", invoke_id, tid});
  }
  void onDestroyResult(int32_t code, const std::string& invoke_id,
                       const std::string& tid) override {
    Add("onDestroyResult", code, {invoke_id, tid});
  }
  void onPublishResult(int32_t code, bool is_ack, const std::string& sdp,
                       const std::string& invoke_id, const std::string& tid) override {
    Add("onPublishResult", code, {is_ack ? "ack" : "final", sdp, invoke_id, tid});
  }
  void onRePublishResult(int32_t code, const std::string& invoke_id,
                         const std::string& tid) override {
    Add("onRePublishResult", code, {invoke_id, tid});
  }
  void onListenerResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                        const std::string& tid) override {
    Add("onListenerResult", code, {call_id, invoke_id, tid});
  }
  void onReListenerResult(int32_t code, const std::string& call_id,
                          const std::string& invoke_id, const std::string& tid) override {
    Add("onReListenerResult", code, {call_id, invoke_id, tid});
  }
  void onAnswerResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                      const std::string& tid) override {
    Add("onAnswerResult", code, {call_id, invoke_id, tid});
  }
  void onTrickleResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                       const std::string& tid) override {
    Add("onTrickleResult", code, {call_id, invoke_id, tid});
  }
  void onUnpublishResult(int32_t code, const std::string& invoke_id,
                         const std::string& tid) override {
    Add("onUnpublishResult", code, {invoke_id, tid});
  }
  void onUnsubscribleResult(int32_t code, const std::string& call_id,
                            const std::string& invoke_id, const std::string& tid) override {
    Add("onUnsubscribleResult", code, {call_id, invoke_id, tid});
  }
  void onUplinkChannelMessageResult(int32_t code, const std::string& content_type,
                                    const std::string& content,
                                    const std::string& invoke_id) override {
    Add("onUplinkChannelMessageResult", code, {content_type, content, invoke_id});
  }
  void onUpdateStatusResult(int32_t code, const std::string& invoke_id) override {
    Add("onUpdateStatusResult", code, {invoke_id});
  }
  void onUpdateRoleResult(int32_t code, const std::string& invoke_id) override {
    Add("onUpdateRoleResult", code, {invoke_id});
  }
  void onUacTransactionTimeout(const std::string& call_id, int32_t type,
                               const std::string& content_type, const std::string& content,
                               const std::string& invoke_id, const std::string& tid) override {
    Add("onUacTransactionTimeout", type, {call_id, content_type, content, invoke_id, tid});
  }
  void onUasTransactionTimeout(int32_t type) override { Add("onUasTransactionTimeout", type, {}); }
  void onNotifyPublish(const std::string& tid,
                       const std::shared_ptr<std::vector<PublisherInfo>>& list) override {
    publishers = list;
    Add("onNotifyPublish", 0, {tid});
  }
  void onNotifyUnpublish(const std::string& tid,
                         const std::shared_ptr<std::vector<PublisherInfo>>& list) override {
    publishers = list;
    Add("onNotifyUnpublish", 0, {tid});
  }
  void onNotifyOffer(const std::string& tid, const std::string& call_id,
                     const std::string& sdp) override {
    Add("onNotifyOffer", 0, {tid, call_id, sdp});
  }
  void onNotifyBye(const std::string& tid, int32_t code, const std::string& description) override {
    Add("onNotifyBye", code, {tid, description});
  }
  void onNotifyMessage(const std::string& tid, const std::string& content_type,
                       const std::string& content) override {
    Add("onNotifyMessage", 0, {tid, content_type, content});
  }
  void onNotifyJoin(const std::string& tid, const std::shared_ptr<std::vector<PeerInfo>>& list,
                    int32_t sessions) override {
    peers = list;
    Add("onNotifyJoin", sessions, {tid});
  }
  void onNotifyLeave(const std::string& tid,
                     const std::shared_ptr<std::vector<PeerInfo>>& list) override {
    peers = list;
    Add("onNotifyLeave", 0, {tid});
  }
  void onNotifySubscribe(const std::string& tid,
                         const std::shared_ptr<std::vector<SubscriberInfo>>& list) override {
    subscribers = list;
    Add("onNotifySubscribe", 0, {tid});
  }
  void onNotifyUnsubscribe(const std::string& tid,
                           const std::shared_ptr<std::vector<SubscriberInfo>>& list) override {
    subscribers = list;
    Add("onNotifyUnsubscribe", 0, {tid});
  }
  void onNotifyStatus(const std::string& tid,
                      const std::shared_ptr<std::vector<PeerStatusInfo>>& list) override {
    statuses = list;
    Add("onNotifyStatus", 0, {tid});
  }
  void onNotifyMSR(const std::string& tid,
                   const std::vector<std::shared_ptr<MediaStatusInfo>>& list,
                   bool need_ack) override {
    media = list;
    Add("onNotifyMSR", 0, {tid, need_ack ? "ack" : "noack"});
  }
  void onError(int32_t code) override { Add("onError", code, {}); }
  void SetConnectInfo(const QuorixConnectInfo& info) override {
    Add("SetConnectInfo", info.sendCount, {info.tid});
  }
  void onConnectionStatusChange(int32_t status, int32_t reason) override {
    Add("onConnectionStatusChange", status, {std::to_string(reason)});
  }

 private:
  void Add(const std::string& name, int32_t code, std::vector<std::string> texts) {
    calls_.Add({name, code, std::move(texts)});
  }
  kiv_test::Recorded<Call> calls_;
};

// A started looper with its handle; Run executes a step on its thread and
// waits for it, so that tests drive transactions from the looper like the
// session does.
struct RunningLooper {
  RunningLooper()
      : looper(std::make_shared<Looper>("Looper")),
        handle(std::make_shared<LooperHandle>(LooperHandle{looper.get()})) {
    looper->Start();
  }
  ~RunningLooper() { looper->Stop(true); }

  void Run(std::function<void()> step) {
    std::promise<void> done;
    Looper::Post(handle.get(), Looper::ClosureTask::Make("test step", [&] {
                   step();
                   done.set_value();
                 }));
    done.get_future().wait();
  }

  std::shared_ptr<Looper> looper;
  std::shared_ptr<LooperHandle> handle;
};

// A parsed message from JSON text.
inline std::shared_ptr<QuorixMessage> QuorixMessageFrom(const std::string& text) {
  auto message = std::make_shared<QuorixMessage>();
  message->Parse(text);
  return message;
}

#endif  // UA_SIGNAL_QUORIX_QUORIX_STACK_TEST_SUPPORT_H_
