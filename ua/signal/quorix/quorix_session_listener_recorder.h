#ifndef UA_SIGNAL_QUORIX_QUORIX_SESSION_LISTENER_RECORDER_H_
#define UA_SIGNAL_QUORIX_QUORIX_SESSION_LISTENER_RECORDER_H_

// Test helper (header only): a session listener that records every callback
// as a name, a code and its texts, from any thread, and that can acknowledge
// pushes the way the provider's signal client does. A push's record list may
// be null.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"

class QuorixSessionListenerRecorder : public QuorixSignalSessionListener {
 public:
  struct Event {
    std::string name;
    int32_t code = 0;
    std::vector<std::string> texts;
  };

  // Called with the tid of every push that the signal client acknowledges
  // at once (all but message pushes, and media reports only when asked).
  std::function<void(const std::string& tid)> ack;

  std::vector<Event> events() const { return events_.All(); }
  std::vector<Event> Named(const std::string& name) const {
    std::vector<Event> found;
    for (const Event& e : events()) {
      if (e.name == name) found.push_back(e);
    }
    return found;
  }
  // Every event as one line: its name, its code and its texts, blank-separated.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Event& e : events()) {
      std::string line = e.name + " " + std::to_string(e.code);
      for (const std::string& text : e.texts) line += " " + text;
      lines.push_back(line);
    }
    return lines;
  }
  // Waits in real time until `count` events of `name` are recorded.
  bool WaitFor(const std::string& name, size_t count = 1, int timeout_ms = 10000) {
    return events_.WaitForCountIf([&](const Event& e) { return e.name == name; }, count,
                                  std::chrono::milliseconds(timeout_ms));
  }
  // Waits until `count` events of any kind are recorded.
  bool WaitForCount(size_t count, int timeout_ms = 10000) {
    return events_.WaitForSize(count, std::chrono::milliseconds(timeout_ms));
  }
  void Clear() { events_.Clear(); }

  void onGslbResult(int32_t code, const QuorixServerList& routers,
                    const std::string& invoke_id) override {
    Add("onGslbResult", code, {invoke_id, Join(routers)});
  }
  void onLiveGslbResult(int32_t code, const QuorixServerList& routers,
                        const std::string& invoke_id,
                        const std::vector<std::string>& pull_streams) override {
    Add("onLiveGslbResult", code, {invoke_id, Join(routers), std::to_string(pull_streams.size())});
  }
  void onStsUpdateResult(int32_t code, const std::shared_ptr<VeskStsInfo>& vesk,
                         const std::shared_ptr<BrixStsInfo>& brix,
                         const std::string& invoke_id) override {
    Add("onStsUpdateResult", code,
        {invoke_id, vesk ? vesk->access_key_id : "-", brix ? brix->access_key_id : "-"});
  }
  void onJoinResult(int32_t code, const std::string& invoke_id,
                    const std::string& transaction_id) override {
    Add("onJoinResult", code, {invoke_id, transaction_id});
  }
  void onJoinDirectResult(int32_t code, const QuorixServerList& servers,
                          const std::string& invoke_id,
                          const std::string& transaction_id) override {
    Add("onJoinDirectResult", code, {invoke_id, transaction_id, Join(servers)});
  }
  void onUpdateStatusResult(int32_t code, const std::string& invoke_id) override {
    Add("onUpdateStatusResult", code, {invoke_id});
  }
  void onUpdateRoleResult(int32_t code, const std::string& invoke_id) override {
    Add("onUpdateRoleResult", code, {invoke_id});
  }
  void onPublishResult(int32_t code, const std::string& sdp, const std::string& invoke_id,
                       const std::string& transaction_id) override {
    Add("onPublishResult", code, {invoke_id, transaction_id, sdp});
  }
  void onRepublishResult(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id) override {
    Add("onRepublishResult", code, {invoke_id, transaction_id});
  }
  void onUnpublishResult(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id) override {
    Add("onUnpublishResult", code, {invoke_id, transaction_id});
  }
  void onSubscribeResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                         const std::string& transaction_id) override {
    Add("onSubscribeResult", code, {invoke_id, transaction_id, call_id});
  }
  void onResubscribeResult(int32_t code, const std::string& call_id,
                           const std::string& invoke_id,
                           const std::string& transaction_id) override {
    Add("onResubscribeResult", code, {invoke_id, transaction_id, call_id});
  }
  void onUnsubscribeResult(int32_t code, const std::string& call_id,
                           const std::string& invoke_id,
                           const std::string& transaction_id) override {
    Add("onUnsubscribeResult", code, {invoke_id, transaction_id, call_id});
  }
  void onAnswerResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                      const std::string& transaction_id) override {
    Add("onAnswerResult", code, {invoke_id, transaction_id, call_id});
  }
  void onLeaveResult(int32_t code, const std::string& invoke_id,
                     const std::string& transaction_id) override {
    Add("onLeaveResult", code, {invoke_id, transaction_id});
  }
  void onUplinkChannelMessageResult(int32_t code, const std::string& content_type,
                                    const std::string& content,
                                    const std::string& invoke_id) override {
    Add("onUplinkChannelMessageResult", code, {invoke_id, content_type, content});
  }
  void onPeerPublish(const std::string& tid,
                     const std::shared_ptr<std::vector<PublisherInfo>>& list) override {
    std::vector<std::string> texts = {tid};
    if (list) for (const PublisherInfo& p : *list) texts.push_back(p.userid + "/" + p.callid);
    Push("onPeerPublish", tid, texts);
  }
  void onPeerUnpublish(const std::string& tid,
                       const std::shared_ptr<std::vector<PublisherInfo>>& list) override {
    std::vector<std::string> texts = {tid};
    if (list) for (const PublisherInfo& p : *list) texts.push_back(p.userid + "/" + p.callid);
    Push("onPeerUnpublish", tid, texts);
  }
  void onOffer(const std::string& tid, const std::string& call_id,
               const std::string& sdp) override {
    Push("onOffer", tid, {tid, call_id, sdp});
  }
  void onBye(const std::string& tid, int32_t code, const std::string& description) override {
    Add("onBye", code, {tid, description});
    if (ack) ack(tid);
  }
  void onMessage(const std::string& tid, const std::string& content_type,
                 const std::string& content) override {
    Add("onMessage", 0, {tid, content_type, content});
  }
  void onPeerJoin(const std::string& tid, const std::shared_ptr<std::vector<PeerInfo>>& list,
                  int32_t sessions) override {
    std::vector<std::string> texts = {tid, std::to_string(sessions)};
    if (list) for (const PeerInfo& p : *list) texts.push_back(p.userid);
    Push("onPeerJoin", tid, texts);
  }
  void onPeerLeave(const std::string& tid,
                   const std::shared_ptr<std::vector<PeerInfo>>& list) override {
    std::vector<std::string> texts = {tid};
    if (list) for (const PeerInfo& p : *list) texts.push_back(p.userid);
    Push("onPeerLeave", tid, texts);
  }
  void onPeerSubscribe(const std::string& tid,
                       const std::shared_ptr<std::vector<SubscriberInfo>>& list) override {
    std::vector<std::string> texts = {tid};
    if (list) for (const SubscriberInfo& s : *list) texts.push_back(s.callid + ">" + s.callee);
    Push("onPeerSubscribe", tid, texts);
  }
  void onPeerUnsubscribe(const std::string& tid,
                         const std::shared_ptr<std::vector<SubscriberInfo>>& list) override {
    std::vector<std::string> texts = {tid};
    if (list) for (const SubscriberInfo& s : *list) texts.push_back(s.callid + ">" + s.callee);
    Push("onPeerUnsubscribe", tid, texts);
  }
  void onPeerStatus(const std::string& tid,
                    const std::shared_ptr<std::vector<PeerStatusInfo>>& list) override {
    std::vector<std::string> texts = {tid};
    if (list) for (const PeerStatusInfo& s : *list) texts.push_back(s.userid + "=" + s.status);
    Push("onPeerStatus", tid, texts);
  }
  void onMediaStatusReport(const std::string& tid,
                           const std::vector<std::shared_ptr<MediaStatusInfo>>& list,
                           bool need_ack) override {
    std::vector<std::string> texts = {tid, need_ack ? "ack" : "noack"};
    for (const auto& m : list) texts.push_back(m ? m->callid : "-");
    Add("onMediaStatusReport", 0, texts);
    if (need_ack && ack) ack(tid);
  }
  void onTrickleResult(int32_t code, const std::string& call_id, const std::string& invoke_id,
                       const std::string& transaction_id) override {
    Add("onTrickleResult", code, {invoke_id, transaction_id, call_id});
  }
  void onError(int32_t code) override { Add("onError", code, {}); }
  void onConnectionStatusChange(int32_t status, int32_t reason) override {
    Add("onConnectionStatusChange", status, {std::to_string(reason)});
  }

 private:
  static std::string Join(const QuorixServerList& list) {
    std::string text;
    if (!list) return "-";
    for (const std::string& entry : *list) text += (text.empty() ? "" : ",") + entry;
    return text;
  }
  void Push(const std::string& name, const std::string& tid, std::vector<std::string> texts) {
    Add(name, 0, std::move(texts));
    if (ack) ack(tid);
  }
  void Add(const std::string& name, int32_t code, std::vector<std::string> texts) {
    events_.Add({name, code, std::move(texts)});
  }

  kiv_test::Recorded<Event> events_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SESSION_LISTENER_RECORDER_H_
