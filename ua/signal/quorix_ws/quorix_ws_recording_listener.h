/*
 * Turns the callbacks of a session into lines of text that a test can wait for, count or look up
 * by their beginning. A line starts with a word for the callback, followed by the result code or
 * the transaction id, then further ids, and last any free text such as an SDP. Every override goes
 * through Add into one list, so the order of the lines is the order in which the callbacks came.
 */
#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_RECORDING_LISTENER_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_RECORDING_LISTENER_H_

// Test helper (header only): a session listener that records every callback
// as one text, for the unit tests of this module.

#include <chrono>
#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"

namespace quorix_ws_test {

// Lookups go by prefix, so a test gives as much of a line as it cares about: "publish 0 " matches
// any successful publish, "publish 0 id1" that of one request. Keep the space after the word:
// "join" alone would also match the "joindirect" lines.
class RecordingSessionListener : public QuorixSignalSessionListener {
 public:
  // Waits in real time until an event starts with `prefix` (`count` of them).
  // The limit only bounds a hang: a key refresh and its resend take long on a
  // loaded machine.
  bool WaitFor(const std::string& prefix, int count = 1, int timeout_ms = 60000) {
    return events_.WaitForPrefix(prefix, count, std::chrono::milliseconds(timeout_ms));
  }
  // Looks at what has been recorded so far and does not wait; use WaitFor first when the event may
  // still be on its way.
  int Count(const std::string& prefix) { return static_cast<int>(events_.CountPrefix(prefix)); }
  // The first event starting with `prefix`, empty when none.
  std::string Find(const std::string& prefix) { return events_.Find(prefix); }
  std::vector<std::string> events() { return events_.Lines(); }

  // Codes are written in decimal, so 0x01020204 appears as 16908804; a prefix built with
  // std::to_string matches it. The server list is not recorded.
  void onGslbResult(int32_t code, const QuorixServerList&, const std::string& id) override {
    Add("gslb " + std::to_string(code) + " " + id);
  }
  void onLiveGslbResult(int32_t code, const QuorixServerList&, const std::string& id,
                        const std::vector<std::string>&) override {
    Add("livegslb " + std::to_string(code) + " " + id);
  }
  // A refused, unsent or timed-out update comes with null infos, so the access key id is replaced
  // by "-" then. The second info is left out of the line.
  void onStsUpdateResult(int32_t code, const std::shared_ptr<VeskStsInfo>& vesk,
                         const std::shared_ptr<BrixStsInfo>&, const std::string& id) override {
    Add("sts " + std::to_string(code) + " " + id + " " + (vesk ? vesk->access_key_id : "-"));
  }
  // The unnamed last text is left out here and in the results below, so a test cannot check it
  // through these lines.
  void onJoinResult(int32_t code, const std::string& id, const std::string&) override {
    Add("join " + std::to_string(code) + " " + id);
  }
  // Records the first router only. A null list and an empty one both give "-", so the line always
  // has the same number of parts.
  void onJoinDirectResult(int32_t code, const QuorixServerList& routers, const std::string& id,
                          const std::string&) override {
    Add("joindirect " + std::to_string(code) + " " + id + " " +
        (routers && !routers->empty() ? routers->front() : "-"));
  }
  void onUpdateStatusResult(int32_t code, const std::string& id) override {
    Add("status " + std::to_string(code) + " " + id);
  }
  void onUpdateRoleResult(int32_t code, const std::string& id) override {
    Add("role " + std::to_string(code) + " " + id);
  }
  // The SDP goes last because it holds spaces and line breaks; the code and the id before it can
  // still be matched as a prefix.
  void onPublishResult(int32_t code, const std::string& sdp, const std::string& id,
                       const std::string&) override {
    Add("publish " + std::to_string(code) + " " + id + " " + sdp);
  }
  void onRepublishResult(int32_t code, const std::string& id, const std::string&) override {
    Add("republish " + std::to_string(code) + " " + id);
  }
  void onUnpublishResult(int32_t code, const std::string& id, const std::string&) override {
    Add("unpublish " + std::to_string(code) + " " + id);
  }
  // For listener calls the call id stands before the invoke id, so a prefix can pick out one call
  // without knowing the request.
  void onSubscribeResult(int32_t code, const std::string& call, const std::string& id,
                         const std::string&) override {
    Add("subscribe " + std::to_string(code) + " " + call + " " + id);
  }
  void onResubscribeResult(int32_t code, const std::string& call, const std::string& id,
                           const std::string&) override {
    Add("resubscribe " + std::to_string(code) + " " + call + " " + id);
  }
  void onUnsubscribeResult(int32_t code, const std::string& call, const std::string& id,
                           const std::string&) override {
    Add("unsubscribe " + std::to_string(code) + " " + call + " " + id);
  }
  void onAnswerResult(int32_t code, const std::string& call, const std::string& id,
                      const std::string&) override {
    Add("answer " + std::to_string(code) + " " + call + " " + id);
  }
  void onLeaveResult(int32_t code, const std::string& id, const std::string&) override {
    Add("leave " + std::to_string(code) + " " + id);
  }
  // The order differs from the parameters: the id is moved before the content, which may be any
  // text and would otherwise hide the id from a prefix search.
  void onUplinkChannelMessageResult(int32_t code, const std::string&, const std::string& content,
                                    const std::string& id) override {
    Add("uplink " + std::to_string(code) + " " + id + " " + content);
  }
  // Server pushes have no result code, so the transaction id follows the word directly. Of the
  // list only the first publisher's call id is kept, with "-" for a null or empty list.
  void onPeerPublish(const std::string& tid,
                     const std::shared_ptr<std::vector<PublisherInfo>>& list) override {
    Add("peerpublish " + tid + " " + (list && !list->empty() ? list->front().callid : "-"));
  }
  // The list is ignored here, as in most pushes below: the line tells that the push came and under
  // which transaction, not whom it was about.
  void onPeerUnpublish(const std::string& tid,
                       const std::shared_ptr<std::vector<PublisherInfo>>&) override {
    Add("peerunpublish " + tid);
  }
  void onOffer(const std::string& tid, const std::string& call, const std::string& sdp) override {
    Add("offer " + tid + " " + call + " " + sdp);
  }
  // The transaction id comes before the code here, the reverse of the result lines.
  void onBye(const std::string& tid, int32_t code, const std::string& d) override {
    Add("bye " + tid + " " + std::to_string(code) + " " + d);
  }
  void onMessage(const std::string& tid, const std::string& type,
                 const std::string& content) override {
    Add("message " + tid + " " + type + " " + content);
  }
  // The number of sessions is recorded, the list of peers is not.
  void onPeerJoin(const std::string& tid, const std::shared_ptr<std::vector<PeerInfo>>&,
                  int32_t sessions) override {
    Add("peerjoin " + tid + " " + std::to_string(sessions));
  }
  void onPeerLeave(const std::string& tid, const std::shared_ptr<std::vector<PeerInfo>>&) override {
    Add("peerleave " + tid);
  }
  void onPeerSubscribe(const std::string& tid,
                       const std::shared_ptr<std::vector<SubscriberInfo>>&) override {
    Add("peersubscribe " + tid);
  }
  void onPeerUnsubscribe(const std::string& tid,
                         const std::shared_ptr<std::vector<SubscriberInfo>>&) override {
    Add("peerunsubscribe " + tid);
  }
  void onPeerStatus(const std::string& tid,
                    const std::shared_ptr<std::vector<PeerStatusInfo>>&) override {
    Add("peerstatus " + tid);
  }
  // Neither the status entries nor the flag reach the line.
  void onMediaStatusReport(const std::string& tid,
                           const std::vector<std::shared_ptr<MediaStatusInfo>>&, bool) override {
    Add("msr " + tid);
  }
  void onTrickleResult(int32_t code, const std::string& call, const std::string& id,
                       const std::string&) override {
    Add("trickle " + std::to_string(code) + " " + call + " " + id);
  }
  void onError(int32_t code) override { Add("error " + std::to_string(code)); }
  // Two plain numbers, the status first and then the reason.
  void onConnectionStatusChange(int32_t status, int32_t reason) override {
    Add("connection " + std::to_string(status) + " " + std::to_string(reason));
  }

 private:
  void Add(const std::string& event) { events_.Add(event); }
  kiv_test::RecordedLines events_;
};

}  // namespace quorix_ws_test

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_RECORDING_LISTENER_H_
