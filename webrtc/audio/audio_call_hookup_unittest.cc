#include <memory>

#include "gtest/gtest.h"
#include "webrtc/audio/audio_receive_stream.h"
#include "webrtc/audio/audio_send_stream.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/call/call.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_mixer/audio_mixer_impl.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {
namespace {

// A production call given the voice engine's audio state builds the real
// streams over real channels, and they drive the engine.
TEST(AudioCallHookupTest, AProductionCallBuildsRealStreamsFromTheAudioState) {
  VoiceEngine* engine = VoiceEngine::Create();
  VoEBase* base = VoEBase::GetInterface(engine);
  const rtc::scoped_refptr<AudioDecoderFactory> decoder_factory = CreateAudioDecoderFactory();
  ASSERT_EQ(0, base->Init(nullptr, nullptr, decoder_factory));
  const int send_channel = base->CreateChannel();
  const int receive_channel = base->CreateChannel();
  {
    internal::AudioState::Config state_config;
    state_config.voice_engine = engine;
    state_config.audio_mixer = AudioMixerImpl::Create();
    Call::Config call_config;
    call_config.audio_state = internal::AudioState::Create(state_config);
    std::unique_ptr<Call> call = CreateCallFactory(CallFactoryServices())->CreateCall(call_config);
    ASSERT_TRUE(call);

    AudioSendStream::Config send_config;
    send_config.rtp.ssrc = 11;
    send_config.voe_channel_id = send_channel;
    // No codec and no bitrate limits: the channel keeps the PCMU its Init
    // installed, and the stream takes no allocator share.
    AudioSendStream* send = call->CreateAudioSendStream(send_config);
    ASSERT_NE(nullptr, dynamic_cast<internal::AudioSendStream*>(send));

    AudioReceiveStream::Config receive_config;
    receive_config.rtp.remote_ssrc = 22;
    receive_config.rtp.local_ssrc = 11;
    receive_config.voe_channel_id = receive_channel;
    receive_config.decoder_factory = decoder_factory;
    receive_config.decoder_map = {{0, AudioSdpFormat("PCMU", 8000, 1)}};
    AudioReceiveStream* receive = call->CreateAudioReceiveStream(receive_config);
    ASSERT_NE(nullptr, dynamic_cast<internal::AudioReceiveStream*>(receive));

    send->Start();
    EXPECT_TRUE(base->IsSending(send_channel));
    receive->Start();
    EXPECT_TRUE(base->IsPlaying(receive_channel));
    EXPECT_EQ(11u, send->GetStats().local_ssrc);

    call->DestroyAudioReceiveStream(receive);
    EXPECT_FALSE(base->IsPlaying(receive_channel));
    call->DestroyAudioSendStream(send);
    EXPECT_FALSE(base->IsSending(send_channel));
  }
  base->Release();
  EXPECT_TRUE(VoiceEngine::Delete(engine));
}

// A receive stream configured with another decoder factory than its
// channel's stops the process, naming both.
TEST(AudioCallHookupDeathTest, AReceiveStreamWithAnotherDecoderFactoryThanItsChannelsStops) {
  VoiceEngine* engine = VoiceEngine::Create();
  VoEBase* base = VoEBase::GetInterface(engine);
  ASSERT_EQ(0, base->Init(nullptr, nullptr, CreateAudioDecoderFactory()));
  const int channel = base->CreateChannel();
  internal::AudioState::Config state_config;
  state_config.voice_engine = engine;
  state_config.audio_mixer = AudioMixerImpl::Create();
  Call::Config call_config;
  call_config.audio_state = internal::AudioState::Create(state_config);
  std::unique_ptr<Call> call = CreateCallFactory(CallFactoryServices())->CreateCall(call_config);
  ASSERT_TRUE(call);
  AudioReceiveStream::Config config;
  config.rtp.remote_ssrc = 22;
  config.voe_channel_id = channel;
  config.decoder_factory = CreateAudioDecoderFactory();
  EXPECT_DEATH(call->CreateAudioReceiveStream(config),
               "Check failed: config.decoder_factory == "
               "channel_proxy_->GetAudioDecoderFactory\\(\\) \\(0x[0-9a-f]+ vs\\. 0x[0-9a-f]+\\)");
  call.reset();
  call_config.audio_state = nullptr;
  base->Release();
  EXPECT_TRUE(VoiceEngine::Delete(engine));
}

}  // namespace
}  // namespace webrtc
