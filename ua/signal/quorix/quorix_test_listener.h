#ifndef UA_SIGNAL_QUORIX_QUORIX_TEST_LISTENER_H_
#define UA_SIGNAL_QUORIX_QUORIX_TEST_LISTENER_H_

// Test helper: a session listener that writes every callback as one line of
// text ("onPublishResult 0 sdp id tid"), from any thread, and lets a test
// await a number of lines.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_session_listener.h"

class RecordingListener : public QuorixSignalSessionListener {
 public:
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Waits up to `timeout_ms` for at least `count` lines.
  bool WaitForLines(size_t count, int timeout_ms = 10000) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return lines_.size() >= count; });
  }

  void onGslbResult(int32_t code, const QuorixServerList& servers,
                    const std::string& id) override {
    Add("onGslbResult", code, List(servers), id);
  }
  void onLiveGslbResult(int32_t code, const QuorixServerList& servers,
                        const std::string& id,
                        const std::vector<std::string>& pulls) override {
    Add("onLiveGslbResult", code, List(servers), id, Join(pulls));
  }
  void onStsUpdateResult(int32_t code, const std::shared_ptr<VeskStsInfo>& vesk,
                         const std::shared_ptr<BrixStsInfo>& brix,
                         const std::string& id) override {
    Add("onStsUpdateResult", code, vesk ? vesk->project : "-",
        brix ? brix->bucket_name : "-", id);
  }
  void onJoinResult(int32_t code, const std::string& id,
                    const std::string& tid) override {
    Add("onJoinResult", code, id, tid);
  }
  void onJoinDirectResult(int32_t code, const QuorixServerList& servers,
                          const std::string& id, const std::string& tid) override {
    Add("onJoinDirectResult", code, List(servers), id, tid);
  }
  void onUpdateStatusResult(int32_t code, const std::string& id) override {
    Add("onUpdateStatusResult", code, id);
  }
  void onUpdateRoleResult(int32_t code, const std::string& id) override {
    Add("onUpdateRoleResult", code, id);
  }
  void onPublishResult(int32_t code, const std::string& sdp,
                       const std::string& id, const std::string& tid) override {
    Add("onPublishResult", code, sdp, id, tid);
  }
  void onRepublishResult(int32_t code, const std::string& id,
                         const std::string& tid) override {
    Add("onRepublishResult", code, id, tid);
  }
  void onUnpublishResult(int32_t code, const std::string& id,
                         const std::string& tid) override {
    Add("onUnpublishResult", code, id, tid);
  }
  void onSubscribeResult(int32_t code, const std::string& call,
                         const std::string& id, const std::string& tid) override {
    Add("onSubscribeResult", code, call, id, tid);
  }
  void onResubscribeResult(int32_t code, const std::string& call,
                           const std::string& id, const std::string& tid) override {
    Add("onResubscribeResult", code, call, id, tid);
  }
  void onUnsubscribeResult(int32_t code, const std::string& call,
                           const std::string& id, const std::string& tid) override {
    Add("onUnsubscribeResult", code, call, id, tid);
  }
  void onAnswerResult(int32_t code, const std::string& call,
                      const std::string& id, const std::string& tid) override {
    Add("onAnswerResult", code, call, id, tid);
  }
  void onLeaveResult(int32_t code, const std::string& id,
                     const std::string& tid) override {
    Add("onLeaveResult", code, id, tid);
  }
  void onUplinkChannelMessageResult(int32_t code, const std::string& type,
                                    const std::string& content,
                                    const std::string& id) override {
    Add("onUplinkChannelMessageResult", code, type, content, id);
  }
  void onPeerPublish(const std::string& tid,
                     const std::shared_ptr<std::vector<PublisherInfo>>& p) override {
    Add("onPeerPublish", tid, p ? p->size() : 0);
  }
  void onPeerUnpublish(const std::string& tid,
                       const std::shared_ptr<std::vector<PublisherInfo>>& p) override {
    Add("onPeerUnpublish", tid, p ? p->size() : 0);
  }
  void onOffer(const std::string& tid, const std::string& call,
               const std::string& sdp) override {
    Add("onOffer", tid, call, sdp);
  }
  void onBye(const std::string& tid, int32_t code,
             const std::string& description) override {
    Add("onBye", tid, code, description);
  }
  void onMessage(const std::string& tid, const std::string& type,
                 const std::string& content) override {
    Add("onMessage", tid, type, content);
  }
  void onPeerJoin(const std::string& tid,
                  const std::shared_ptr<std::vector<PeerInfo>>& peers,
                  int32_t sessions) override {
    Add("onPeerJoin", tid, peers ? peers->size() : 0, sessions);
  }
  void onPeerLeave(const std::string& tid,
                   const std::shared_ptr<std::vector<PeerInfo>>& peers) override {
    Add("onPeerLeave", tid, peers ? peers->size() : 0);
  }
  void onPeerSubscribe(const std::string& tid,
                       const std::shared_ptr<std::vector<SubscriberInfo>>& s) override {
    Add("onPeerSubscribe", tid, s ? s->size() : 0);
  }
  void onPeerUnsubscribe(
      const std::string& tid,
      const std::shared_ptr<std::vector<SubscriberInfo>>& s) override {
    Add("onPeerUnsubscribe", tid, s ? s->size() : 0);
  }
  void onPeerStatus(const std::string& tid,
                    const std::shared_ptr<std::vector<PeerStatusInfo>>& s) override {
    Add("onPeerStatus", tid, s ? s->size() : 0);
  }
  void onMediaStatusReport(const std::string& tid,
                           const std::vector<std::shared_ptr<MediaStatusInfo>>& s,
                           bool need_ack) override {
    Add("onMediaStatusReport", tid, s.size(), need_ack);
  }
  void onTrickleResult(int32_t code, const std::string& call,
                       const std::string& id, const std::string& tid) override {
    Add("onTrickleResult", code, call, id, tid);
  }
  void onError(int32_t code) override { Add("onError", code); }
  void onConnectionStatusChange(int32_t status, int32_t reason) override {
    Add("onConnectionStatusChange", status, reason);
  }

 protected:
  virtual void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }

 private:
  static std::string List(const QuorixServerList& list) {
    return list ? Join(*list) : "-";
  }
  static std::string Join(const std::vector<std::string>& texts) {
    std::string joined = "[";
    for (const std::string& text : texts)
      joined += (joined.size() > 1 ? "," : "") + text;
    return joined + "]";
  }
  template <typename... Values>
  void Add(const char* name, const Values&... values) {
    std::ostringstream line;
    line << name;
    ((line << ' ' << values), ...);
    Record(line.str());
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_TEST_LISTENER_H_
