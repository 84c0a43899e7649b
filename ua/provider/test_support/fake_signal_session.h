#ifndef UA_PROVIDER_TEST_SUPPORT_FAKE_SIGNAL_SESSION_H_
#define UA_PROVIDER_TEST_SUPPORT_FAKE_SIGNAL_SESSION_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/signal/quorix/quorix_session_creators.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "webrtc/rtc_base/thread.h"

// One request the provider handed to the session.
struct SessionCall {
  std::string op;
  std::vector<std::string> args;  // texts of the arguments, in order
  std::vector<PublishStreamInfo> publish_streams;
  std::vector<SubscribeStreamInfo> subscribe_streams;
  AuthInfo auth;
  std::string invoke_id;  // the key the request carries
};

// A signalling session that records every request and lets the test answer
// through the listener from a thread of its own ("FakeSessionThread").
class FakeSignalSession : public QuorixSignalSession {
 public:
  explicit FakeSignalSession(QuorixSignalSessionListener* listener);
  ~FakeSignalSession() override;

  QuorixSignalSessionListener* listener() const { return listener_; }
  // Runs |callback| with the listener on the session thread and waits.
  void Answer(std::function<void(QuorixSignalSessionListener*)> callback);
  // Calls |callback| with the listener and a running count on the session
  // thread, over and over, until the session is destroyed.
  void AnswerContinuously(
      std::function<void(QuorixSignalSessionListener*, int)> callback);
  // The requests so far (a copy), and the acknowledged tids.
  std::vector<SessionCall> calls() const;
  std::vector<std::string> acks() const;
  // Waits up to 5 s for a request named |op| beyond the first |skip| of them.
  bool WaitForCall(const std::string& op, SessionCall* call = nullptr,
                   size_t skip = 0);
  // The last request named |op|; false when none.
  bool LastCall(const std::string& op, SessionCall* call) const;
  size_t CountCalls(const std::string& op) const;

  void gslbAuth(const AuthInfo& auth, const std::string& invoke_id) override;
  void stsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                 const QuorixStsFlags& flags) override;
  void join(const QuorixJoinConfig& config,
            const std::string& invoke_id) override;
  void joinDirect(const JoinDirectInfo& info,
                  const std::string& invoke_id) override;
  void publish(const std::string& sdp,
               const std::vector<PublishStreamInfo>& streams,
               const std::string& local_pub_call_id,
               const std::string& invoke_id) override;
  void republish(const std::vector<PublishStreamInfo>& streams,
                 const std::string& invoke_id) override;
  void unpublish(const std::string& invoke_id) override;
  void subscribe(const std::vector<SubscribeStreamInfo>& streams,
                 const std::string& local_sub_call_id,
                 const std::string& remote_pub_call_id,
                 const std::string& invoke_id) override;
  void resubscribe(const std::vector<SubscribeStreamInfo>& streams,
                   const std::string& local_sub_call_id,
                   const std::string& invoke_id) override;
  void unsubscribe(const std::string& local_sub_call_id,
                   const std::string& invoke_id) override;
  void answer(const std::string& sdp, const std::string& local_sub_call_id,
              const std::string& remote_pub_call_id,
              const std::string& invoke_id) override;
  void leave(const std::string& invoke_id) override;
  void updatestatus(const QuorixUserStatus& status,
                    const std::string& invoke_id) override;
  void updaterole(int32_t client_role, const std::string& invoke_id) override;
  void uplinkChannelMessage(const std::string& content_type,
                            const std::string& content,
                            const std::string& invoke_id) override;
  void trickle(bool completed, const std::string& candidate,
               const std::string& call_id,
               const std::string& remote_pub_call_id,
               const std::string& invoke_id) override;
  void ack(const std::string& tid) override;
  void messageRespond(const std::string& tid, const std::string& content_type,
                      const std::string& content) override;
  QuorixConnectInfo GetConnectInfo() override;

 private:
  void Record(SessionCall call);
  void AnswerAgain(
      std::shared_ptr<std::function<void(QuorixSignalSessionListener*, int)>>
          callback,
      int n);

  QuorixSignalSessionListener* const listener_;
  std::unique_ptr<rtc::Thread> thread_;
  kiv_test::Recorded<SessionCall> calls_;
  kiv_test::RecordedLines acks_;
};

// Installs FakeSignalSession as both session kinds for its lifetime and
// keeps the last one made.
class ScopedFakeSignalSessions {
 public:
  ScopedFakeSignalSessions();
  ~ScopedFakeSignalSessions();
  FakeSignalSession* last() const;

 private:
  QuorixSessionCreator previous_http_;
  QuorixSessionCreator previous_ws_;
};

#endif  // UA_PROVIDER_TEST_SUPPORT_FAKE_SIGNAL_SESSION_H_
