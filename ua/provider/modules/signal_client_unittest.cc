#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/modules/message_channel.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/test_support/provider_harness.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

std::string CallIdOfFirstClient() {
  for (const std::string& line : ScriptedPCClient::Log()) {
    if (line.find(" created") != std::string::npos)
      return line.substr(0, line.find(' '));
  }
  return std::string();
}

std::vector<std::string> TrickleCandidates(const FakeSignalSession& session) {
  std::vector<std::string> candidates;
  for (const SessionCall& call : session.calls()) {
    if (call.op == "trickle")
      candidates.push_back(call.args[0] + ":" + call.args[1]);
  }
  return candidates;
}

TEST(SignalClientOperations, EveryOperationIsRefusedWhileLeaving) {
  ThreadLogSink log;
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  harness.Join();
  ASSERT_EQ(0, p->LeaveChannel("leave"));
  const size_t before = harness.session()->calls().size();
  AuthInfo auth;
  p->Gslb(auth, "g");
  p->StsUpdate(auth, "s", true, true);
  ProviderHarness::FlushSignalingThread();
  p->UpdateRole("r", 1);
  p->Subscribe("sub", "remote", ProviderHarness::AudioVideoSubscribeConfig());
  p->Resubscribe("resub", "local", ProviderHarness::AudioVideoSubscribeConfig());
  p->Unsubscribe("unsub", "local");
  p->GetMessageChannel()->MessageAck("tid", "text", "hello");
  p->GetMessageChannel()->UplinkChannelMessage("up", "text", "hello");
  EXPECT_EQ(before, harness.session()->calls().size());
  for (const char* word : {"Gslb", "StsUpdate", "UpdateRole", "Resubscribe",
                           "Unsubscribe", "MessageAck", "UplinkChannelMessage"}) {
    EXPECT_TRUE(log.Contains(std::string(word) +
                             ", we are stopping or leaving, return directly"))
        << word;
  }
  // The leave answer ends the leave: operations go out again.
  SessionCall leave;
  ASSERT_TRUE(harness.session()->LastCall("leave", &leave));
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onLeaveResult(0, leave.invoke_id, "t");
  });
  ProviderHarness::FlushSignalingThread();
  p->Gslb(auth, "g2");
  EXPECT_TRUE(harness.session()->WaitForCall("gslbAuth"));
}

TEST(SignalClientOperations, PublishAndSubscribeStreamLists) {
  ProviderHarness harness;
  MediaProviderImpl* p = harness.provider();
  harness.Join();
  webrtc::KivGlobalConfig::SetEngineMode(17);
  PublishConfig config = ProviderHarness::AudioVideoPublishConfig();
  PublishStreamEntry& stream = config.streams[0];
  stream.video_track_count = 2;
  stream.video_tracks[1] = stream.video_tracks[0];
  stream.video_tracks[1].track_label = "quorix_video_camera_small";
  stream.video_tracks[1].enabled = 0;
  stream.video_tracks[1].temporal_layers = 1;
  ASSERT_EQ(0, p->Publish("pub", config, {}));
  SessionCall publish;
  ASSERT_TRUE(harness.session()->WaitForCall("publish", &publish));
  ASSERT_EQ(3u, publish.publish_streams.size());
  struct Expected {
    const char* label;
    const char* type;
    const char* state;
    int temporal_layers;
    const char* audio_profile;
  };
  const Expected expected[] = {
      {"quorix_video_camera_large", "video", "active", 3, ""},
      {"quorix_video_camera_small", "video", "inactive", 1, ""},
      {"quorix_audio", "audio", "active", 0, "ENGINE_STEREO_HIGH_QUALITY_MODE"},
  };
  for (size_t i = 0; i < 3; ++i) {
    const PublishStreamInfo& info = publish.publish_streams[i];
    EXPECT_EQ("quorix_stream", info.mslabel);
    EXPECT_EQ(expected[i].label, info.label);
    EXPECT_EQ(expected[i].type, info.type);
    EXPECT_EQ(expected[i].state, info.state);
    EXPECT_EQ(expected[i].temporal_layers, info.temporalLayers);
    EXPECT_EQ(expected[i].audio_profile, info.audioprofile);
  }
  // The offer went out with redundant audio offered.
  EXPECT_EQ(0u, publish.args[0].find("v=0"));
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onPublishResult(0, "v=0 answer", publish.invoke_id, "t");
  });
  ASSERT_TRUE(harness.listener().WaitFor("OnPublishResult"));

  webrtc::KivGlobalConfig::SetEngineMode(0);
  ASSERT_EQ(0, p->Republish("repub", config));
  SessionCall republish;
  ASSERT_TRUE(harness.session()->WaitForCall("republish", &republish));
  ASSERT_EQ(3u, republish.publish_streams.size());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(3, republish.publish_streams[i].temporalLayers);
    EXPECT_EQ(1, republish.publish_streams[i].substreams);
  }
  EXPECT_EQ("ENGINE_LOW_QUALITY_MODE", republish.publish_streams[2].audioprofile);
  webrtc::KivGlobalConfig::SetEngineMode(1);

  SubscribeConfig sub = ProviderHarness::AudioVideoSubscribeConfig();
  sub.streams[0].video_tracks[0].temporal_layer = 2;
  sub.streams[0].audio_tracks[0].audio_profile = "ENGINE_HIGH_QUALITY_MODE";
  ASSERT_EQ(0, p->Subscribe("sub", "remote-pub", sub));
  SessionCall subscribe;
  ASSERT_TRUE(harness.session()->WaitForCall("subscribe", &subscribe));
  ASSERT_EQ(2u, subscribe.subscribe_streams.size());
  EXPECT_EQ("video", subscribe.subscribe_streams[0].type);
  EXPECT_EQ(2, subscribe.subscribe_streams[0].temporalLayer);
  EXPECT_EQ("audio", subscribe.subscribe_streams[1].type);
  EXPECT_EQ("ENGINE_HIGH_QUALITY_MODE", subscribe.subscribe_streams[1].audioprofile);
  EXPECT_EQ("remote-pub", subscribe.args[1]);
  EXPECT_EQ(36u, subscribe.args[0].size());  // a UUID
}

TEST(SignalClientOperations, PublisherCandidatesWaitForThePublishRequest) {
  ProviderHarness harness;
  harness.Join();
  harness.script().candidates_before_offer = {"c1", "c2", "c3"};
  ASSERT_EQ(0, harness.provider()->Publish(
                   "pub", ProviderHarness::AudioVideoPublishConfig(), {}));
  SessionCall publish;
  ASSERT_TRUE(harness.session()->WaitForCall("publish", &publish));
  ASSERT_TRUE(harness.session()->WaitForCall("trickle", nullptr, 2));
  // Held back until the publish request, then in their order.
  std::vector<SessionCall> calls = harness.session()->calls();
  size_t publish_index = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == "publish")
      publish_index = i;
    if (calls[i].op == "trickle") {
      EXPECT_GT(i, publish_index);
    }
  }
  const std::string call_id = CallIdOfFirstClient();
  ASSERT_TRUE(ScriptedPCClient::RunOnClient(call_id, [](ScriptedPCClient* c) {
    c->EmitCandidate("c4");
    c->EmitGatheringComplete();
    // After the end marker a candidate waits for the next publish.
    c->EmitCandidate("c5");
  }));
  EXPECT_EQ((std::vector<std::string>{"0:c1", "0:c2", "0:c3", "0:c4", "1:"}),
            TrickleCandidates(*harness.session()));
  // Every trickle carries its own key and no remote publish call id.
  SessionCall trickle;
  ASSERT_TRUE(harness.session()->LastCall("trickle", &trickle));
  EXPECT_EQ(call_id, trickle.args[2]);
  EXPECT_EQ("", trickle.args[3]);
}

TEST(SignalClientOperations, SubscriberCandidatesNeedTheRemotePublishCall) {
  ProviderHarness harness;
  harness.Join();
  ASSERT_EQ(0, harness.provider()->Subscribe(
                   "sub", "remote", ProviderHarness::AudioVideoSubscribeConfig()));
  SessionCall subscribe;
  ASSERT_TRUE(harness.session()->WaitForCall("subscribe", &subscribe));
  const std::string local = subscribe.args[0];
  ASSERT_TRUE(ScriptedPCClient::RunOnClient(
      local, [](ScriptedPCClient* c) { c->EmitCandidate("early"); }));
  EXPECT_EQ(0u, harness.session()->CountCalls("trickle"));
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onSubscribeResult(0, local, subscribe.invoke_id, "t");
  });
  ProviderHarness::FlushSignalingThread();
  ASSERT_TRUE(ScriptedPCClient::RunOnClient(
      local, [](ScriptedPCClient* c) { c->EmitCandidate("late"); }));
  SessionCall trickle;
  ASSERT_TRUE(harness.session()->LastCall("trickle", &trickle));
  EXPECT_EQ((std::vector<std::string>{"0", "late", local, "remote"}),
            trickle.args);
  EXPECT_EQ(1u, harness.session()->CountCalls("trickle"));
}

TEST(SignalClientCallbacks, PushesAreAcknowledgedBeforeTheyArePosted) {
  ProviderHarness harness;
  harness.Join();
  FakeSignalSession* session = harness.session();
  auto peers = std::make_shared<std::vector<PeerInfo>>(
      std::vector<PeerInfo>{{"u2", "Two", "s2"}});
  session->Answer([&](QuorixSignalSessionListener* l) {
    l->onPeerJoin("t1", peers, 3);
    l->onPeerLeave("t2", peers);
    l->onMessage("t3", "text", "hi");
    l->onMediaStatusReport("t4", {std::make_shared<MediaStatusInfo>()}, false);
    l->onMediaStatusReport("t5", {std::make_shared<MediaStatusInfo>()}, true);
    l->onBye("t6", 7, "bye");
  });
  ASSERT_TRUE(harness.listener().WaitFor("OnByeMessage"));
  // The message waits for the application's MessageAck; the first media
  // status report asked for no acknowledgement.
  EXPECT_EQ((std::vector<std::string>{"t1", "t2", "t5", "t6"}), session->acks());
  // Reported in the session's order.
  std::vector<std::string> names;
  for (const ListenerEvent& event : harness.listener().events())
    names.push_back(event.name);
  const std::vector<std::string> expected = {
      "OnJoinRoomResult",          "OnParticipantJoinNofity",
      "OnParticipantLeaveNotify",  "OnMediaStatusNotification",
      "OnMediaStatusNotification", "OnByeMessage"};
  EXPECT_EQ(expected, names);
  EXPECT_EQ(0u, harness.listener().off_thread_count());
}

TEST(SignalClientCallbacks, WhileLeavingOnlyLeaveMediaStatusAndConnectionPass) {
  ThreadLogSink log;
  ProviderHarness harness;
  harness.Join();
  ASSERT_EQ(0, harness.provider()->LeaveChannel("leave"));
  SessionCall leave;
  ASSERT_TRUE(harness.session()->WaitForCall("leave", &leave));
  auto peers = std::make_shared<std::vector<PeerInfo>>();
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onPeerJoin("t1", peers, 1);
    l->onBye("t2", 1, "");
    l->onError(5);
    l->onGslbResult(0, nullptr, "k");
    l->onMediaStatusReport("t3", {}, true);
    l->onConnectionStatusChange(2, 3);
    l->onLeaveResult(0, leave.invoke_id, "lt");
  });
  ASSERT_TRUE(harness.listener().WaitFor("OnLeaveChannelResult"));
  // Pushes are still acknowledged; the media status report is not, while
  // leaving.
  EXPECT_EQ((std::vector<std::string>{"t1", "t2"}), harness.session()->acks());
  EXPECT_EQ(0u, harness.listener().Count("OnParticipantJoinNofity"));
  EXPECT_EQ(0u, harness.listener().Count("OnByeMessage"));
  EXPECT_EQ(0u, harness.listener().Count("OnMediaEvent"));
  EXPECT_EQ(0u, harness.listener().Count("OnGslbResult"));
  EXPECT_EQ(0u, harness.listener().Count("OnMediaStatusNotification"));
  EXPECT_EQ(1u, harness.listener().Count("OnConnectionStatusChange"));
  EXPECT_TRUE(log.Contains("onMediaStatusReport, we are stopping or leaving"));
  EXPECT_TRUE(log.Contains("operator(), we are stopping or leaving"));
}

TEST(SignalClientCallbacks, AResultForADeadProviderIsDroppedUnanswered) {
  ThreadLogSink log;
  ProviderHarness harness;
  harness.Join();
  // Callbacks keep coming while the provider goes: nothing is reported after
  // the destruction began, and nothing crashes.
  harness.session()->AnswerContinuously([](QuorixSignalSessionListener* l, int n) {
    l->onPeerPublish("tid" + std::to_string(n), nullptr);
  });
  ASSERT_TRUE(log.WaitFor("onPeerPublish, publishers is null"));
  harness.DestroyProvider();
  EXPECT_EQ(0u, harness.listener().off_thread_count());
}

TEST(SignalClientCallbacks, UplinkAnswersAndDownlinkMessagesReachTheMessageListener) {
  ProviderHarness harness;
  auto messages = std::make_shared<RecordingListener>();
  MediaProviderImpl* p = harness.provider();
  p->GetMessageChannel()->SetListener(messages);
  EXPECT_EQ(messages, p->GetMessageChannel()->GetListener());
  harness.Join();
  p->GetMessageChannel()->UplinkChannelMessage("up-id", "", "");
  SessionCall uplink;
  ASSERT_TRUE(harness.session()->WaitForCall("uplinkChannelMessage", &uplink));
  EXPECT_EQ("up-id", uplink.invoke_id);
  EXPECT_EQ((std::vector<std::string>{"", ""}), uplink.args);
  p->GetMessageChannel()->MessageAck("tid-9", "text", "ok");
  SessionCall respond;
  ASSERT_TRUE(harness.session()->WaitForCall("messageRespond", &respond));
  EXPECT_EQ((std::vector<std::string>{"tid-9", "text", "ok"}), respond.args);
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onUplinkChannelMessageResult(0, "text", "answer", "up-id");
    l->onMessage("tid-10", "text", "down");
  });
  ListenerEvent up, down;
  ASSERT_TRUE(messages->WaitFor("OnUplinkChannelMessage", &up));
  ASSERT_TRUE(messages->WaitFor("OnMessage", &down));
  EXPECT_EQ((std::vector<std::string>{"up-id", "0", "text", "answer"}), up.args);
  EXPECT_EQ((std::vector<std::string>{"tid-10", "text", "down"}), down.args);
}

}  // namespace
