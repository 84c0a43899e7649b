#ifndef UA_PROVIDER_TEST_SUPPORT_PROVIDER_HARNESS_H_
#define UA_PROVIDER_TEST_SUPPORT_PROVIDER_HARNESS_H_

#include <string>
#include <utility>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/test_support/fake_signal_session.h"
#include "ua/provider/test_support/recording_listener.h"
#include "ua/provider/test_support/scripted_pc_client.h"
#include "webrtc/rtc_base/logging.h"

// Keeps every log line with the name of the thread that wrote it.
class ThreadLogSink : public rtc::LogSink {
 public:
  ThreadLogSink();
  ~ThreadLogSink() override;
  void OnLogMessage(const std::string& message) override;
  // The thread names of the lines containing |text|.
  std::vector<std::string> ThreadsOf(const std::string& text) const;
  // Whether any line contains |text|.
  bool Contains(const std::string& text) const;
  // Waits up to 5 s for a line containing |text|.
  bool WaitFor(const std::string& text);

 private:
  // Each line as its thread's name and its text.
  kiv_test::Recorded<std::pair<std::string, std::string>> lines_;
};

// A set-up provider over the scripted session and PC clients, with helpers
// that drive the signalling to a given state.
class ProviderHarness {
 public:
  explicit ProviderHarness(int signal_mode = 1);
  ~ProviderHarness();

  MediaProviderImpl* provider() const { return provider_; }
  FakeSignalSession* session() const { return session_; }
  RecordingListener& listener() { return listener_; }
  PCClientScript& script() { return clients_.script(); }
  // Destroys the provider now (the destructor then does nothing more).
  void DestroyProvider();

  // Returns once every task queued on the SignalingThread so far has run
  // (a blocking invoke would overtake them).
  static void FlushSignalingThread();

  // Joins: the join request answered with |code|; the request's key.
  std::string Join(int code = 0);
  // Publishes a one-audio one-video record and answers with |code| and
  // |answer_sdp|; returns the publish call id ("" when refused).
  std::string Publish(int code = 0, const std::string& answer_sdp = "v=0 answer");
  // Subscribes to |remote_pub_call_id| through subscribe answer, offer and
  // SDP answer; returns the local subscribe call id.
  std::string Subscribe(const std::string& remote_pub_call_id);
  // Leaves and answers with |code|.
  void Leave(int code = 0);

  static PublishConfig AudioVideoPublishConfig();
  static SubscribeConfig AudioVideoSubscribeConfig();

 private:
  ScopedFakeSignalSessions sessions_;
  ScopedScriptedPCClients clients_;
  RecordingListener listener_;
  MediaProviderImpl* provider_ = nullptr;
  FakeSignalSession* session_ = nullptr;
};

#endif  // UA_PROVIDER_TEST_SUPPORT_PROVIDER_HARNESS_H_
