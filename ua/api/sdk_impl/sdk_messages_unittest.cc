#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_report_test_support.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

class MessagesTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    ASSERT_NE(nullptr, Create());
  }

  // Runs the looper twice: a listener event raised by a task has arrived.
  void FlushEvents() {
    Flush();
    Flush();
  }

  // Made before the SDK core and gone after it: the core reads it.
  rtc::ScopedFakeClock clock_{1000000000000};
  sdk_test::ScopedRecordingStatsReport reports_;
};

TEST_F(MessagesTest, ChannelMessagesGoThroughTheProviderEachUplinkWithAFreshId) {
  EXPECT_EQ(0, sdk_->RespondMessageNotification("tid-7", "text/plain", "ok"));
  EXPECT_EQ(std::vector<std::string>{"tid-7 text/plain ok"}, script_.ArgsOf("MessageAck"));
  EXPECT_EQ(0, sdk_->UplinkChannelMessage("application/json", "{}"));
  EXPECT_EQ(0, sdk_->UplinkChannelMessage("application/json", "{}"));
  std::set<std::string> ids;
  for (const sdk_test::ProviderScript::Call& call : script_.calls()) {
    if (call.operation != "UplinkChannelMessage") continue;
    EXPECT_EQ("application/json {}", call.args);
    EXPECT_EQ(16u, call.invoke_id.size());
    EXPECT_EQ(std::string::npos,
              call.invoke_id.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"));
    ids.insert(call.invoke_id);
  }
  EXPECT_EQ(2u, ids.size());
}

TEST_F(MessagesTest, MediaExtensionNeedsAPublishAndAtMostEightRepeatedBytes) {
  const uint8_t nine[] = "123456789";
  const uint8_t eight[] = "12345678";
  struct Case {
    const uint8_t* data;
    uint32_t length;
    int repeat;
    int result;
    bool reaches_provider;
  };
  // Before any successful publish everything is refused with -1.
  for (const Case& c : {Case{eight, 8, 1, -1, false}, Case{nine, 0, 0, -1, false}}) {
    EXPECT_EQ(c.result, sdk_->SendMediaExtensionMsg(c.data, c.length, c.repeat));
  }
  script_.listener->OnPublishResult("pub-invoke", 0, "pub-call", "tid-p");
  script_.SetCode("SendMediaExtensionMsg", 0);
  const Case published[] = {
      {eight, 8, 3, 0, true},      {nine, 9, 1, -2, true},  // the provider's limit
      {eight, 8, 0, -2, false},    {eight, 8, -1, -2, false},
      {eight, 0, 1, -2, false},    {nullptr, 4, 1, -2, false},
  };
  for (const Case& c : published) {
    SCOPED_TRACE(std::to_string(c.length) + " x" + std::to_string(c.repeat));
    const size_t before = script_.ArgsOf("SendMediaExtensionMsg").size();
    EXPECT_EQ(c.result, sdk_->SendMediaExtensionMsg(c.data, c.length, c.repeat));
    EXPECT_EQ(before + (c.reaches_provider ? 1 : 0), script_.ArgsOf("SendMediaExtensionMsg").size());
  }
  EXPECT_EQ((std::vector<std::string>{"12345678 3", "123456789 1"}),
            script_.ArgsOf("SendMediaExtensionMsg"));
  script_.SetCode("SendMediaExtensionMsg", -3);  // the ring is full
  EXPECT_EQ(-3, sdk_->SendMediaExtensionMsg(eight, 8, 1));

  kiv_test::CapturingLogSink log;
  sdk_->Unpublish();
  EXPECT_EQ(-1, sdk_->SendMediaExtensionMsg(eight, 8, 1));
  EXPECT_TRUE(log.Contains("SendMediaExtensionMsg did not published."));
}

TEST_F(MessagesTest, ReceivedMediaExtensionReachesTheListenerOnlyForAKnownSsrc) {
  script_.local_call_ids[4242] = "local-sub";
  const uint8_t payload[] = {'h', 'i', '!'};
  script_.listener->OnMediaExtensionMsgReceived(payload, 3, 0);
  script_.listener->OnMediaExtensionMsgReceived(payload, 3, 999);
  script_.listener->OnMediaExtensionMsgReceived(payload, 3, 4242);
  FlushEvents();
  // No subscribe stream has that local call id: the remote call id is empty.
  EXPECT_EQ(std::vector<std::string>{"OnMediaExtensionMsgReceived  hi!"}, listener_.events());
  // SSRC 0 is never looked up.
  EXPECT_EQ((std::vector<std::string>{"999", "4242"}), script_.ArgsOf("GetCallIdBySsrc"));
}

TEST_F(MessagesTest, LiveResultsCarryTheTimeSinceTheLivePullStarted) {
  ASSERT_EQ(0, sdk_->StartLiveStreaming(Request()));
  ASSERT_TRUE(script_.WaitFor("Gslb"));
  const std::string invoke_id = script_.Last("Gslb").invoke_id;
  clock_.AdvanceTimeMillis(250);
  script_.listener->OnLiveStreamingSignalingResult(7, invoke_id);
  script_.listener->OnLiveStreamingSignalingResult(0, "unknown-invoke");
  script_.listener->OnLiveStreamingTrackAdded("live-call", "live-stream", "live-track");
  FlushEvents();
  std::vector<std::string> live;
  for (const std::string& line : reports_.lines.lines()) {
    if (line.rfind("CollectLiveSubscribeResult", 0) == 0) live.push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{"CollectLiveSubscribeResult 7 250",
                                      "CollectLiveSubscribeResult 0 0"}),
            live);
  std::vector<std::string> events;
  for (const std::string& event : listener_.events()) {
    if (event.rfind("OnLiveStreaming", 0) == 0) events.push_back(event);
  }
  EXPECT_EQ((std::vector<std::string>{"OnLiveStreamingSignalingResult 7",
                                      "OnLiveStreamingSignalingResult 0",
                                      "OnLiveStreamingTrackAdded live-call"}),
            events);
}

TEST_F(MessagesTest, StatusInfoListsTheStatusesTheParticipantsSent) {
  EXPECT_TRUE(sdk_->GetStatusInfo().empty());
  const int low_performance_mode = webrtc::KivGlobalConfig::GetLowPerformanceMode();
  webrtc::KivGlobalConfig::SetLowPerformanceMode(low_performance_mode & ~4);
  std::vector<ParticipantStatusInfo> statuses = {{"0000000000000005", "bob"},
                                                 {"0000000000000002", "ann"}};
  std::vector<ParticipantStatusInfo*> pointers = {&statuses[0], &statuses[1]};
  std::thread signalling(
      [&] { script_.listener->OnParticipantStatusNotify(pointers.data(), pointers.size()); });
  signalling.join();
  webrtc::KivGlobalConfig::SetLowPerformanceMode(low_performance_mode);
  const std::vector<UserStatusInfo> listed = sdk_->GetStatusInfo();
  ASSERT_EQ(2u, listed.size());  // in user id order
  EXPECT_EQ("ann", listed[0].user_id);
  EXPECT_TRUE(listed[0].mic_interrupted);
  EXPECT_FALSE(listed[0].mic_open);
  EXPECT_EQ("bob", listed[1].user_id);
  EXPECT_TRUE(listed[1].mic_open);
  EXPECT_TRUE(listed[1].camera_open);
}

}  // namespace
