#include "webrtc/voice_engine/voice_channel_manager.h"

#include "gtest/gtest.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/scripted_channel_audio_coding.h"

namespace webrtc {
namespace voe {
namespace {

class VoiceChannelManagerTest : public ::testing::Test {
 protected:
  VoiceChannelManagerTest() : manager_(1) {
    config_.audio_coding_factory = test::ScriptedChannelAudioCoding::Factory(&coding_);
  }
  test::ScriptedCodingLog coding_;
  ChannelConfig config_;
  VoiceChannelManager manager_;
};

TEST_F(VoiceChannelManagerTest, IdsCountFromZeroAndUnknownIdsGiveAnEmptyHandle) {
  VoiceChannelOwner first = manager_.CreateChannel(config_);
  VoiceChannelOwner second = manager_.CreateChannel(config_);
  EXPECT_EQ(0, first.channel()->ChannelId());
  EXPECT_EQ(1, second.channel()->ChannelId());
  EXPECT_EQ(second.channel(), manager_.GetChannel(1).channel());
  EXPECT_EQ(nullptr, manager_.GetChannel(5).channel());
  unsigned int ssrc_a = 0;
  unsigned int ssrc_b = 0;
  first.channel()->GetLocalSSRC(ssrc_a);
  second.channel()->GetLocalSSRC(ssrc_b);
  EXPECT_NE(ssrc_a, ssrc_b) << "each channel draws its own SSRC";
  manager_.DestroyAllChannels();
  EXPECT_EQ(nullptr, manager_.GetChannel(0).channel());
}

// A channel held by another handle (a channel proxy) is terminated at once
// and destroyed with the last handle.
TEST_F(VoiceChannelManagerTest, HeldChannelIsTerminatedNowAndDestroyedAtTheLastRelease) {
  std::unique_ptr<VoiceChannelOwner> proxy_handle(
      new VoiceChannelOwner(manager_.CreateChannel(config_)));
  Channel* channel = proxy_handle->channel();
  ASSERT_EQ(0, channel->StartSend());
  manager_.DestroyChannel(0);
  EXPECT_EQ(nullptr, manager_.GetChannel(0).channel());
  EXPECT_EQ(channel, proxy_handle->channel()) << "still alive for the proxy";
  EXPECT_FALSE(channel->Sending()) << "terminated";
  VoiceChannelOwner copy = *proxy_handle;
  proxy_handle.reset();
  EXPECT_EQ(channel, copy.channel());
}

// A receive channel's association holds a handle of its send channel;
// destroying the send channel clears it, so nothing keeps it alive.
TEST_F(VoiceChannelManagerTest, DestroyingAChannelClearsOthersAssociationWithIt) {
  manager_.CreateChannel(config_);
  VoiceChannelOwner receiver = manager_.CreateChannel(config_);
  receiver.channel()->SetSendAssociation(manager_.GetChannel(0));
  manager_.DestroyChannel(0);
  EXPECT_EQ(1, coding_.modules_destroyed) << "the send channel is gone";
  EXPECT_EQ(0, receiver.channel()->GetRTT(true)) << "and the receiver asks no one";
}

TEST_F(VoiceChannelManagerTest, OwnerAssignmentSharesAndReleases) {
  VoiceChannelOwner a = manager_.CreateChannel(config_);
  VoiceChannelOwner b(nullptr);
  b = a;
  VoiceChannelOwner& self = b;
  b = self;  // Self-assignment keeps the count.
  EXPECT_EQ(a.channel(), b.channel());
  b = VoiceChannelOwner(nullptr);
  EXPECT_EQ(nullptr, b.channel());
  EXPECT_NE(nullptr, a.channel());
}

TEST_F(VoiceChannelManagerTest, IteratorSeesTheChannelsOfItsSnapshot) {
  manager_.CreateChannel(config_);
  VoiceChannelIterator it(&manager_);
  manager_.CreateChannel(config_);  // After the snapshot: not seen.
  int seen = 0;
  for (; it.IsValid(); it.Increment()) {
    ASSERT_NE(nullptr, it.GetChannel());
    ++seen;
  }
  EXPECT_EQ(1, seen);
  EXPECT_EQ(nullptr, it.GetChannel());
}

TEST(AcmConfigTest, DefaultsAndSharedDecoderFactory) {
  AcmConfig config;
  EXPECT_TRUE(config.neteq_config.enable_post_decode_vad);
  EXPECT_EQ(50u, config.neteq_config.max_packets_in_buffer);
  EXPECT_EQ(2000, config.neteq_config.max_delay_ms);
  EXPECT_EQ(2, config.neteq_config.background_noise_mode);
  EXPECT_EQ(0, config.neteq_config.playout_mode);
  EXPECT_EQ(0, config.id);
  EXPECT_EQ(Clock::GetRealTimeClock(), config.clock);
  EXPECT_EQ(nullptr, config.decoder_factory.get());
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
