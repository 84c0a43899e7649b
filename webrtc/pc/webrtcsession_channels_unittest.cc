#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/call/fakecall.h"
#include "webrtc/pc/rtpdatachannel.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"

namespace webrtc {
namespace {

using Users = std::map<std::string, int>;

// The policy that keeps an RTCP transport per channel until the channel
// reports multiplexing.
const auto kRtcpMuxNegotiate = static_cast<RTCConfiguration::RtcpMuxPolicy>(0);

class WebRtcSessionChannelsTest : public ::testing::Test,
                                  public SessionHarness {
 protected:
  void MakeReady() {
    Make();
    ASSERT_TRUE(kiv_test::RunPosted());
  }
  std::string TransportName(cricket::BaseChannel* channel) {
    return threads_.network->Invoke<std::string>(
        RTC_FROM_HERE, [channel] { return channel->transport_name(); });
  }
};

TEST_F(WebRtcSessionChannelsTest, EachContentGetsItsOwnTransports) {
  struct Case {
    const char* name;
    RTCConfiguration::RtcpMuxPolicy policy;
    Users expected;
  };
  const Case cases[] = {
      {"rtcp transports",
       kRtcpMuxNegotiate,
       {{"audio/1", 1}, {"audio/2", 1}, {"video/1", 1}, {"video/2", 1}}},
      {"rtcp-mux required",
       RTCConfiguration::kRtcpMuxPolicyRequire,
       {{"audio/1", 1}, {"video/1", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_.rtcp_mux_policy = c.policy;
    MakeReady();
    ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), Video()})));
    ASSERT_NE(nullptr, session->voice_channel());
    ASSERT_NE(nullptr, session->video_channel());
    EXPECT_EQ("audio", TransportName(session->voice_channel()));
    EXPECT_EQ("video", TransportName(session->video_channel()));
    EXPECT_EQ(session->voice_channel(), session->GetChannel("audio"));
    EXPECT_EQ("video", session->GetTransportName("video"));
    EXPECT_EQ("", session->GetTransportName("data"));
    EXPECT_EQ(c.expected, controller_->users());
    session->Close();
    EXPECT_EQ(Users(), controller_->users());
  }
}

TEST_F(WebRtcSessionChannelsTest, MaxBundleNeedsAGroup) {
  config_.bundle_policy = RTCConfiguration::kBundlePolicyMaxBundle;
  MakeReady();
  kiv_test::CapturingLogSink log;
  std::string error;
  EXPECT_FALSE(SetRemote(Remote("offer", {Audio(), Video()}), &error));
  EXPECT_EQ("Failed to set remote offer sdp: Failed to create channels.",
            error);
  EXPECT_TRUE(log.Contains("max-bundle specified without BUNDLE specified"));
  EXPECT_EQ(nullptr, session->voice_channel());
  EXPECT_EQ(nullptr, session->video_channel());
  EXPECT_EQ(Users(), controller_->users());

  // With a group every member rides on the first one's transport from the
  // offer on; a content outside it keeps its own.
  config_.enable_rtp_data_channel = true;
  MakeReady();
  EXPECT_TRUE(SetRemote(Remote("offer", {Audio(), Video(), Data()},
                               {"audio", "video"}),
                        &error))
      << error;
  EXPECT_TRUE(log.Contains("Bundling video on audio"));
  EXPECT_TRUE(log.Contains("data is not part of any bundle group"));
  EXPECT_EQ("audio", TransportName(session->video_channel()));
  EXPECT_EQ("data", TransportName(session->rtp_data_channel()));
  EXPECT_EQ((Users{{"audio/1", 2}, {"data/1", 1}}), controller_->users());
}

TEST_F(WebRtcSessionChannelsTest, BundleAnswerMovesChannelsOntoTheFirstMember) {
  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio(), Video()}, {"audio", "video"})));
  EXPECT_EQ((Users{{"audio/1", 1}, {"video/1", 1}}), controller_->users());
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(
      SetRemote(Remote("answer", {Audio(), Video()}, {"audio", "video"})));
  EXPECT_TRUE(log.Contains("Enabled BUNDLE for video on audio."));
  EXPECT_TRUE(log.Contains("BUNDLE already enabled for audio on audio."));
  EXPECT_EQ("audio", TransportName(session->video_channel()));
  EXPECT_EQ((Users{{"audio/1", 2}}), controller_->users());

  // The same group again changes no transport.
  ASSERT_TRUE(SetLocal(Local("offer", {Audio(), Video()}, {"audio", "video"})));
  log.Clear();
  ASSERT_TRUE(
      SetRemote(Remote("answer", {Audio(), Video()}, {"audio", "video"})));
  EXPECT_TRUE(log.Contains("BUNDLE already enabled for audio on audio."));
  EXPECT_TRUE(log.Contains("BUNDLE already enabled for video on audio."));
  EXPECT_FALSE(log.Contains("Enabled BUNDLE for"));
  EXPECT_EQ((Users{{"audio/1", 2}}), controller_->users());
  session->Close();
  EXPECT_EQ(Users(), controller_->users());
}

// With RTCP transports a moved channel gets an RTCP transport on the
// BUNDLE transport; once multiplexing is active every RTCP transport goes.
TEST_F(WebRtcSessionChannelsTest, RtcpTransportsFollowBundleAndMux) {
  config_.rtcp_mux_policy = kRtcpMuxNegotiate;
  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio(), Video()}, {"audio", "video"})));
  EXPECT_EQ((Users{{"audio/1", 1}, {"audio/2", 1}, {"video/1", 1},
                   {"video/2", 1}}),
            controller_->users());
  ASSERT_TRUE(
      SetRemote(Remote("answer", {Audio(), Video()}, {"audio", "video"})));
  EXPECT_EQ((Users{{"audio/1", 2}}), controller_->users());
  session->Close();
  EXPECT_EQ(Users(), controller_->users());
}

TEST_F(WebRtcSessionChannelsTest, RejectedContentLosesItsChannel) {
  struct Listener : public sigslot::has_slots<> {
    void OnVideoDestroyed() {
      destroyed_while_present.push_back(session->video_channel() != nullptr);
    }
    WebRtcSession* session = nullptr;
    std::vector<bool> destroyed_while_present;
  } listener;
  config_.rtcp_mux_policy = kRtcpMuxNegotiate;
  MakeReady();
  listener.session = session.get();
  session->SignalVideoChannelDestroyed.connect(&listener,
                                               &Listener::OnVideoDestroyed);
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), Video()})));
  ASSERT_TRUE(SetLocal(Local("answer", {Audio(), Video()})));
  TestContent rejected = Video();
  rejected.rejected = true;
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), rejected})));
  EXPECT_EQ(nullptr, session->video_channel());
  EXPECT_NE(nullptr, session->voice_channel());
  EXPECT_EQ(std::vector<bool>{true}, listener.destroyed_while_present);
  for (const auto& entry : controller_->users())
    EXPECT_EQ(0u, entry.first.find("audio/")) << entry.first;
  // A channel is never made again for a later offer of a kept content.
  cricket::VoiceChannel* voice = session->voice_channel();
  ASSERT_TRUE(SetLocal(Local("answer", {Audio(), rejected})));
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), rejected})));
  EXPECT_EQ(voice, session->voice_channel());
}

TEST_F(WebRtcSessionChannelsTest, DataContentFollowsTheDataChannelType) {
  struct Case {
    const char* name;
    bool rtp_data;
    bool certificate;
    bool sctp_content;
    bool ok;
    bool rtp_channel;
  };
  const Case cases[] = {
      {"none makes nothing", false, false, false, true, false},
      {"rtp makes an rtp data channel", true, true, false, true, true},
      // No SCTP transport is built into this engine.
      {"sctp refuses", false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_ = RTCConfiguration();
    config_.enable_rtp_data_channel = c.rtp_data;
    if (c.certificate)
      config_.certificates.push_back(local_certificate);
    MakeReady();
    kiv_test::CapturingLogSink log;
    TestContent audio = Audio();
    TestContent data = Data("data", c.sctp_content);
    // Without DTLS the descriptions carry SDES keys instead.
    audio.sdes_crypto = data.sdes_crypto = !c.certificate;
    audio.fingerprint = data.fingerprint = c.certificate;
    std::string error;
    EXPECT_EQ(c.ok, SetRemote(Remote("offer", {audio, data}), &error))
        << error;
    EXPECT_EQ(c.rtp_channel, session->rtp_data_channel() != nullptr);
    if (!c.ok) {
      EXPECT_EQ("Failed to set remote offer sdp: Failed to create channels.",
                error);
      EXPECT_TRUE(log.Contains("Trying to create SCTP transport, but didn't "
                               "compile with SCTP support (HAVE_SCTP)"));
      EXPECT_TRUE(log.Contains("Failed to create data channel."));
    }
  }
}

TEST_F(WebRtcSessionChannelsTest, FailedChannelReleasesItsTransportsOnce) {
  config_.rtcp_mux_policy = kRtcpMuxNegotiate;
  MakeReady();
  engine_->fail_create = true;
  kiv_test::CapturingLogSink log;
  std::string error;
  EXPECT_FALSE(SetRemote(Remote("offer", {Audio()}), &error));
  EXPECT_EQ("Failed to set remote offer sdp: Failed to create channels.",
            error);
  EXPECT_TRUE(log.Contains("Failed to create voice channel."));
  EXPECT_EQ(Users(), controller_->users());
  EXPECT_FALSE(log.Contains("which doesn't exist."));
}

// A channel manager made without a media engine refuses channels with its
// line, and the description fails.
TEST_F(WebRtcSessionChannelsTest, NoMediaEngineRefusesChannels) {
  channel_manager_ = std::make_unique<cricket::ChannelManager>(
      nullptr, std::make_unique<cricket::FakeDataEngine>(),
      threads_.worker.get(), threads_.network.get());
  MakeReady();
  kiv_test::CapturingLogSink log;
  std::string error;
  EXPECT_FALSE(SetLocal(Local("offer", {Audio()}), &error));
  EXPECT_EQ("Failed to set local offer sdp: Failed to create channels.",
            error);
  EXPECT_TRUE(log.Contains("the channel manager was made without a media engine"));
  EXPECT_EQ(Users(), controller_->users());
}

TEST_F(WebRtcSessionChannelsTest, AudioTargetReachesTheVoiceChannel) {
  MakeReady();
  session->SetAudioTargetBps(1234, 32000);  // no voice channel: nothing
  ASSERT_TRUE(SetLocal(Local("offer", {Audio()})));
  session->SetAudioTargetBps(1234, 32000);
  ASSERT_EQ(1u, engine_->voice_channels.size());
  const auto calls = engine_->voice_channels[0]->CallsNamed("SetAudioSendBitrate");
  ASSERT_EQ(1u, calls.size());
  EXPECT_NE(std::string::npos, calls[0].args.find("1234"));
  EXPECT_NE(std::string::npos, calls[0].args.find("32000"));
  EXPECT_EQ(threads_.worker.get(), calls[0].thread);
}

TEST_F(WebRtcSessionChannelsTest, SentPacketsReachTheCall) {
  FakeCall fake_call{Call::Config()};
  call = &fake_call;
  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio(), Video()})));
  threads_.worker->Invoke<void>(RTC_FROM_HERE, [this] {
    session->voice_channel()->SignalSentPacket(rtc::SentPacket(7, 1000));
    session->video_channel()->SignalSentPacket(rtc::SentPacket(8, 1001));
  });
  ASSERT_EQ(2u, fake_call.sent_packets.size());
  EXPECT_EQ(7, fake_call.sent_packets[0].packet_id);
  EXPECT_EQ(1001, fake_call.sent_packets[1].send_time_ms);
  session->Close();
}

}  // namespace
}  // namespace webrtc
