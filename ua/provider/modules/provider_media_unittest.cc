// Publish and subscribe bodies, media state lookups and the SDP log filter.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/test_support/provider_harness.h"

namespace {

bool IsUuidV4(const std::string& id) {
  if (id.size() != 36 || id[8] != '-' || id[13] != '-' || id[18] != '-' ||
      id[23] != '-' || id[14] != '4')
    return false;
  return std::string("89ab").find(id[19]) != std::string::npos;
}

TEST(ProviderPublish, RefusalsAndTheFreshCallId) {
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  const PublishConfig config = ProviderHarness::AudioVideoPublishConfig();
  EXPECT_EQ(kNotInChannel, p->Publish("i", config, {}));
  EXPECT_EQ(kBadPublishConfig, p->Publish("i", PublishConfig(), {}));
  harness.Join();
  EXPECT_EQ(kNotPublisher, p->Unpublish("i"));
  EXPECT_EQ(kNotPublisher, p->Republish("i", config));
  EXPECT_EQ(kNoPCClient, p->SetMaxBitrateBps("quorix_stream", "v", 1000));
  ASSERT_EQ(0, p->Publish("first", config, {{"quorix_audio", 0}}));
  // One publish at a time.
  EXPECT_EQ(kPublishInProgress, p->Publish("second", config, {}));
  SessionCall publish;
  ASSERT_TRUE(harness.session()->WaitForCall("publish", &publish));
  EXPECT_TRUE(IsUuidV4(publish.args[1])) << publish.args[1];
  // A failed answer frees the next publish, under a new call id.
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onPublishResult(0x01010116, "", publish.invoke_id, "t");
  });
  ASSERT_TRUE(harness.listener().WaitFor("OnPublishResult"));
  const std::string second = harness.Publish();
  EXPECT_TRUE(IsUuidV4(second));
  EXPECT_NE(publish.args[1], second);
  EXPECT_EQ(kAlreadyPublisher, p->Publish("third", config, {}));
  EXPECT_EQ(0, p->SetMaxBitrateBps("quorix_stream", "v", 1000));
  EXPECT_FALSE(p->SetMaxBitrateBpsandMaxFramerate("quorix_stream", "v", 1, 2));
  harness.script().sender_exists = false;
  EXPECT_TRUE(p->SetMaxBitrateBpsandMaxFramerate("quorix_stream", "v", 1, 2));
}

TEST(ProviderPublish, ClientsThatCannotStartAreRemoved) {
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  harness.Join();
  const PublishConfig config = ProviderHarness::AudioVideoPublishConfig();
  harness.script().init_result = kInitFailed;
  EXPECT_EQ(kInitFailed, p->Publish("i", config, {}));
  EXPECT_EQ(kInitFailed, p->Subscribe("i", "remote", ProviderHarness::AudioVideoSubscribeConfig()));
  harness.script().init_result = 0;
  harness.script().add_streams_result = 1;
  EXPECT_EQ(kLocalStreamsFailed, p->Publish("i", config, {}));
  harness.script().add_streams_result = 0;
  // Nothing was sent, and the publishing bit is clear again.
  EXPECT_EQ(0u, harness.session()->CountCalls("publish"));
  EXPECT_EQ(0u, harness.session()->CountCalls("subscribe"));
  size_t made = 0, deleted = 0;
  for (const std::string& line : ScriptedPCClient::Log()) {
    made += line.find(" created") != std::string::npos;
    deleted += line.find(" deleted") != std::string::npos;
  }
  EXPECT_EQ(3u, made);
  EXPECT_EQ(3u, deleted);
  EXPECT_FALSE(harness.Publish().empty());
}

TEST(ProviderPublish, WithoutTheMediaStackPublishAndSubscribeFail) {
  ThreadLogSink log;
  ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
  {
    ScopedFakeSignalSessions sessions;
    RecordingListener listener;
    MediaProviderImpl* p = Create(&listener, ClientDeviceInfo(), 1);
    FakeSignalSession* session = sessions.last();
    JoinConfig join;
    p->JoinChannel("j", join);
    SessionCall call;
    ASSERT_TRUE(session->WaitForCall("join", &call));
    session->Answer([&](QuorixSignalSessionListener* l) {
      l->onJoinResult(0, call.invoke_id, "t");
    });
    ASSERT_TRUE(listener.WaitFor("OnJoinRoomResult"));
    EXPECT_EQ(kInitFailed, p->Publish("i", ProviderHarness::AudioVideoPublishConfig(), {}));
    EXPECT_EQ(kInitFailed,
              p->Subscribe("i", "r", ProviderHarness::AudioVideoSubscribeConfig()));
    EXPECT_TRUE(log.Contains("Failed to initialize PeerConnection"));
    MediaProviderImpl::Destroy(p);
  }
  UninitMediaProvider();
}

TEST(ProviderMediaState, SwitchesAndLookups) {
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  harness.Join();
  harness.script().ssrcs["quorix_audio"] = 0;
  const std::string pub = harness.Publish();
  const std::string sub1 = harness.Subscribe("remote-1");
  const std::string sub2 = harness.Subscribe("remote-2");
  harness.script().ssrcs[sub1 + "/quorix_audio"] = 1001;
  harness.script().ssrcs[sub2 + "/quorix_audio"] = 2002;
  harness.script().ssrcs[sub2 + "/quorix_video_camera_large"] = 1001;

  EXPECT_EQ(0, p->SetLocalMediaEnabled(pub, "quorix_audio", 0));
  EXPECT_EQ(kNoPCClient, p->SetLocalMediaEnabled("nobody", "quorix_audio", 1));
  EXPECT_EQ(kNoPCClient, p->SetRemoteMediaEnabled("nobody", "quorix_audio", 1));
  EXPECT_FALSE(p->IsRemoteMediaEnabled("nobody", "quorix_audio"));
  EXPECT_FALSE(p->IsDownlinkSimulcastCamera("nobody"));
  // The value 0x01010103 for a missing client, not 0.
  EXPECT_EQ(0x01010103u, p->GetSsrcByStreamTrackTuple({"nobody", "s", "quorix_audio"}));
  EXPECT_EQ(2002u, p->GetSsrcByStreamTrackTuple({sub2, "quorix_stream", "quorix_audio"}));

  // The first client in call id order carrying the SSRC wins, audio first.
  std::string call_id;
  EXPECT_EQ(0, ProviderGetCallIdBySsrc(p, 1001, &call_id));
  EXPECT_EQ(std::min(sub1, sub2), call_id);
  EXPECT_EQ(-1, ProviderGetCallIdBySsrc(p, 4242, &call_id));

  // The remote audio maps follow the last subscription asked for.
  EXPECT_EQ(0, p->GetRemoteCallidAndSsrc({"remote-2", "quorix_stream", "quorix_audio"}));
  EXPECT_EQ(2002u, p->GetLastRemoteSsrc());
  EXPECT_EQ("remote-2", p->GetRemoteCallIdBySsrc(2002));
  EXPECT_EQ(0, p->GetRemoteCallidAndSsrc({"remote-9", "quorix_stream", "quorix_audio"}));
  EXPECT_EQ("remote-9", p->GetRemoteCallIdBySsrc(2002));
  p->RemoveRemoteCallid("remote-2");  // its SSRC now names remote-9: kept
  EXPECT_EQ("remote-9", p->GetRemoteCallIdBySsrc(2002));
  ProviderRemoveRemoteCallid(p, "remote-9");
  EXPECT_EQ("", p->GetRemoteCallIdBySsrc(2002));
}

TEST(SdpLogFilterTest, PublishAndSubscribeSdpsStayOutOfTheLog) {
  ThreadLogSink log;
  ProviderHarness harness;
  harness.script().offer_sdp = "v=0\r\na=ice-pwd:OFFERSECRET\r\n";
  harness.script().answer_sdp = "v=0\r\na=ice-pwd:ANSWERSECRET\r\n";
  harness.Join();
  harness.Publish(0, "v=0\r\na=ice-pwd:SERVERSECRET\r\n");
  harness.Subscribe("remote");
  EXPECT_FALSE(log.Contains("OFFERSECRET"));
  EXPECT_FALSE(log.Contains("ANSWERSECRET"));
  EXPECT_FALSE(log.Contains("SERVERSECRET"));
}

}  // namespace
