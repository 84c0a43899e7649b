#include <memory>

#include "gtest/gtest.h"
#include "webrtc/audio/audio_receive_stream.h"
#include "webrtc/audio/audio_send_stream.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/call/call.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {
namespace {

// A production call over a real voice engine whose channels decode with
// `decoder_factory_`.
class AudioCallHookupTest : public ::testing::Test {
 protected:
  AudioCallHookupTest() : engine_(VoiceEngine::Create()), base_(VoEBase::GetInterface(engine_)) {
    EXPECT_EQ(0, base_->Init(nullptr, nullptr, decoder_factory_));
    internal::AudioState::Config state_config;
    state_config.voice_engine = engine_;
    state_config.audio_mixer = AudioMixer::Create();
    Call::Config call_config;
    call_config.audio_state = internal::AudioState::Create(state_config);
    call_ = CreateCallFactory(CallFactoryServices())->CreateCall(call_config);
  }
  ~AudioCallHookupTest() override {
    call_.reset();
    base_->Release();
    EXPECT_TRUE(VoiceEngine::Delete(engine_));
  }

  const rtc::scoped_refptr<AudioDecoderFactory> decoder_factory_ = CreateAudioDecoderFactory();
  VoiceEngine* engine_;
  VoEBase* const base_;
  std::unique_ptr<Call> call_;
};

class AudioCallHookupDeathTest : public AudioCallHookupTest {
 protected:
  // The engine's threads run by the time the test dies: a forked child would
  // inherit their locks as held (under ThreadSanitizer it hung), so the
  // death test runs in a fresh copy of the program.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The call given the voice engine's audio state builds the real streams
// over real channels, and they drive the engine.
TEST_F(AudioCallHookupTest, AProductionCallBuildsRealStreamsFromTheAudioState) {
  ASSERT_TRUE(call_);
  const int send_channel = base_->CreateChannel();
  const int receive_channel = base_->CreateChannel();

  AudioSendStream::Config send_config;
  send_config.rtp.ssrc = 11;
  send_config.voe_channel_id = send_channel;
  // No codec and no bitrate limits: the channel keeps the PCMU its Init
  // installed, and the stream takes no allocator share.
  AudioSendStream* send = call_->CreateAudioSendStream(send_config);
  ASSERT_NE(nullptr, dynamic_cast<internal::AudioSendStream*>(send));

  AudioReceiveStream::Config receive_config;
  receive_config.rtp.remote_ssrc = 22;
  receive_config.rtp.local_ssrc = 11;
  receive_config.voe_channel_id = receive_channel;
  receive_config.decoder_factory = decoder_factory_;
  receive_config.decoder_map = {{0, AudioSdpFormat("PCMU", 8000, 1)}};
  AudioReceiveStream* receive = call_->CreateAudioReceiveStream(receive_config);
  ASSERT_NE(nullptr, dynamic_cast<internal::AudioReceiveStream*>(receive));

  send->Start();
  EXPECT_TRUE(base_->IsSending(send_channel));
  receive->Start();
  EXPECT_TRUE(base_->IsPlaying(receive_channel));
  EXPECT_EQ(11u, send->GetStats().local_ssrc);

  call_->DestroyAudioReceiveStream(receive);
  EXPECT_FALSE(base_->IsPlaying(receive_channel));
  call_->DestroyAudioSendStream(send);
  EXPECT_FALSE(base_->IsSending(send_channel));
}

// A receive stream configured with another decoder factory than its
// channel's stops the process, naming both.
TEST_F(AudioCallHookupDeathTest, AReceiveStreamWithAnotherDecoderFactoryThanItsChannelsStops) {
  ASSERT_TRUE(call_);
  AudioReceiveStream::Config config;
  config.rtp.remote_ssrc = 22;
  config.voe_channel_id = base_->CreateChannel();
  config.decoder_factory = CreateAudioDecoderFactory();
  EXPECT_DEATH(call_->CreateAudioReceiveStream(config),
               "Check failed: config.decoder_factory == "
               "channel_proxy_->GetAudioDecoderFactory\\(\\) \\(0x[0-9a-f]+ vs\\. 0x[0-9a-f]+\\)");
}

}  // namespace
}  // namespace webrtc
