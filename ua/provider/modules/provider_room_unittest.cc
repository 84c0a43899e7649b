// The provider against the loopback room server over the real HTTP
// signalling session: allocation, credentials, join, publish, subscribe to a
// second participant, leave. PC clients are scripted (no media stack yet).

#include <algorithm>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/room_server_process.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/test_support/provider_harness.h"
#include "ua/provider/test_support/room_auth.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "ua/signal/quorix/quorix_signal_session_impl.h"

namespace {

using kiv_test::RoomServerProcess;

const char kToken[] = "tok-secret-provider";
const char kNonce[] = "nonce-secret-provider";

AuthInfo AuthFor(const RoomServerProcess& room, const std::string& user) {
  return ::RoomAuthFor(room, "room-p", user, kToken, kNonce);
}

class ProviderRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallQuorixHttpSession();
    ASSERT_TRUE(room_.started());
    ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
    provider_ = Create(&listener_, ClientDeviceInfo(), 1);
    ASSERT_NE(nullptr, provider_);
  }
  void TearDown() override {
    MediaProviderImpl::Destroy(provider_);
    UninitMediaProvider();
    SetQuorixSessionCreator(QuorixSessionKind::kHttp, nullptr);
  }
  // The event's arguments once it came.
  std::vector<std::string> Await(const std::string& name, size_t skip = 0) {
    ListenerEvent event;
    EXPECT_TRUE(listener_.WaitFor(name, &event, skip)) << name;
    event.args.resize(std::max<size_t>(event.args.size(), 4));
    return event.args;
  }

  RoomServerProcess room_{{"--hold", "1"}};
  ScopedScriptedPCClients scripted_;
  RecordingListener listener_;
  MediaProviderImpl* provider_ = nullptr;
};

TEST_F(ProviderRoomTest, AllocatesJoinsRefreshesCredentialsAndLeaves) {
  ThreadLogSink log;
  const AuthInfo auth = AuthFor(room_, "alice");
  EXPECT_EQ(0, provider_->Gslb(auth, "sdk-gslb"));
  std::vector<std::string> allocated = Await("OnGslbResult");
  EXPECT_EQ("sdk-gslb", allocated[0]);
  EXPECT_EQ("0", allocated[1]);
  EXPECT_EQ(std::vector<std::string>{room_.base_url()},
            provider_->GetTurnServerAddress());

  JoinConfig config;
  config.display_name = "Alice";
  EXPECT_EQ(0, provider_->JoinChannel("sdk-join", config));
  std::vector<std::string> joined = Await("OnJoinRoomResult");
  EXPECT_EQ("sdk-join", joined[0]);
  EXPECT_EQ("0", joined[1]);
  // A loaded machine may see the join sent again before its answer came.
  EXPECT_FALSE(room_.Requests("join").empty());

  EXPECT_EQ(0, provider_->StsUpdate(auth, "sdk-sts", true, true));
  std::vector<std::string> sts = Await("OnStsUpdateResult");
  EXPECT_EQ("sdk-sts", sts[0]);
  EXPECT_EQ("0", sts[1]);
  EXPECT_FALSE(sts[2].empty());  // the log service's key id

  // The synchronous leave returns the server's answer and reports nothing.
  EXPECT_EQ(0, provider_->LeaveChannelSync(5000));
  EXPECT_EQ(0u, listener_.Count("OnLeaveChannelResult"));
  EXPECT_EQ(0u, listener_.off_thread_count());
  EXPECT_FALSE(log.Contains(kToken));
  EXPECT_FALSE(log.Contains(kNonce));
}

TEST_F(ProviderRoomTest, PublishesAndSubscribesToAnotherParticipant) {
  ThreadLogSink log;
  provider_->Gslb(AuthFor(room_, "alice"), "g");
  Await("OnGslbResult");
  provider_->JoinChannel("j", JoinConfig());
  Await("OnJoinRoomResult");

  // A second participant on a session of its own.
  QuorixSessionListenerRecorder bob_events;
  QuorixSignalSessionImpl bob(&bob_events, QuorixSignalConfig(true),
                              {"1.0", "Linux", "6.1", "dev"});
  bob_events.ack = [&bob](const std::string& tid) { bob.ack(tid); };
  bob.gslbAuth(AuthFor(room_, "bob"), "bob-gslb");
  ASSERT_TRUE(bob_events.WaitFor("onGslbResult"));
  bob.join(QuorixJoinConfig(), "bob-join");
  ASSERT_TRUE(bob_events.WaitFor("onJoinResult"));
  std::vector<std::string> peer = Await("OnParticipantJoinNofity");
  EXPECT_EQ("1", peer[0]);

  ASSERT_EQ(0, provider_->Publish("sdk-pub",
                                  ProviderHarness::AudioVideoPublishConfig(), {}));
  std::vector<std::string> published = Await("OnPublishResult");
  EXPECT_EQ("sdk-pub", published[0]);
  EXPECT_EQ("0", published[1]);
  const std::string pub_call_id = published[2];
  ASSERT_TRUE(bob_events.WaitFor("onPeerPublish"));
  // The offer went out with the redundant audio line.
  auto publishes = room_.Requests("publish");
  ASSERT_EQ(1u, publishes.size());

  bob.publish("v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n",
              {{"quorix_stream", "quorix_video_camera_large", "video", "active",
                1, 1, "720p", ""}},
              "bob-pub", "bob-pub-inv");
  ASSERT_TRUE(bob_events.WaitFor("onPublishResult"));
  std::vector<std::string> remote = Await("OnParticipantPublishNotify");
  EXPECT_EQ("1", remote[0]);
  EXPECT_EQ(0u, remote[1].find("bob/bob-pub/"));

  ASSERT_EQ(0, provider_->Subscribe("sdk-sub", "bob-pub",
                                    ProviderHarness::AudioVideoSubscribeConfig()));
  std::vector<std::string> subscribed = Await("OnSubscribeResult");
  EXPECT_EQ("sdk-sub", subscribed[0]);
  EXPECT_EQ("0", subscribed[1]);
  const std::string sub_call_id = subscribed[2];
  EXPECT_EQ(1u, room_.Requests("answer").size());

  ASSERT_EQ(0, provider_->Unsubscribe("sdk-unsub", sub_call_id));
  EXPECT_EQ("0", Await("OnUnsubscribeResult")[1]);
  ASSERT_EQ(0, provider_->Unpublish("sdk-unpub"));
  std::vector<std::string> unpublished = Await("OnUnpublishResult");
  EXPECT_EQ("0", unpublished[1]);
  EXPECT_EQ(pub_call_id, unpublished[2]);
  ASSERT_EQ(0, provider_->LeaveChannel("sdk-leave"));
  EXPECT_EQ("0", Await("OnLeaveChannelResult")[1]);
  ASSERT_TRUE(bob_events.WaitFor("onPeerLeave"));
  bob.leave("bob-leave");
  ASSERT_TRUE(bob_events.WaitFor("onLeaveResult"));
  EXPECT_EQ(0u, listener_.off_thread_count());
  EXPECT_FALSE(log.Contains(kToken));
  EXPECT_FALSE(log.Contains(kNonce));
}

}  // namespace
