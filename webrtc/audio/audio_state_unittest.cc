/*
 * Runs the audio state on a real voice engine and checks the typing flag, the fallback to the
 * engine's own processing module and the refusal of a second state. The fixture sets up the engine
 * and the config; each test holds its state in a local, which is destroyed before the fixture
 * deletes the engine.
 */
#include "webrtc/audio/audio_state.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {
namespace {

class AudioStateTest : public ::testing::Test {
 protected:
  AudioStateTest() : engine_(VoiceEngine::Create()), base_(VoEBase::GetInterface(engine_)) {
    EXPECT_EQ(0, base_->Init());
    config_.voice_engine = engine_;
    config_.audio_mixer = AudioMixer::Create();
  }
  ~AudioStateTest() override {
    base_->Release();
    EXPECT_TRUE(VoiceEngine::Delete(engine_));
  }

  VoiceEngine* engine_;
  VoEBase* base_;
  internal::AudioState::Config config_;
};

TEST_F(AudioStateTest, TypingNoiseCodesSetAndClearTheFlag) {
  rtc::scoped_refptr<internal::AudioState> state = internal::AudioState::Create(config_);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  const struct {
    int code;
    bool typing;
  } steps[] = {{8107, true}, {8000, true}, {8116, false}, {8107, true}, {9000, true}, {8116, false}};
  // The steps build on one another: 8000 and 9000 each follow an 8107, so they show that an
  // unrelated code does not clear the flag.
  for (const auto& step : steps) {
    state->CallbackOnError(3, step.code);
    EXPECT_EQ(step.typing, state->typing_noise_detected()) << step.code;
  }
  EXPECT_EQ(1, log.CountExact("VoiceEngine error 8000 reported on channel 3."));
}

TEST_F(AudioStateTest, TheEnginesOwnProcessingServesWhenNoneIsConfigured) {
  rtc::scoped_refptr<internal::AudioState> state = internal::AudioState::Create(config_);
  EXPECT_EQ(base_->audio_processing(), state->audio_processing());
  EXPECT_NE(nullptr, state->audio_processing());
}

TEST_F(AudioStateTest, ASecondStateOnOneEngineStopsTheProcess) {
  rtc::scoped_refptr<internal::AudioState> state = internal::AudioState::Create(config_);
  // The death statement runs in a child process, so the first state here stays registered and
  // intact.
  EXPECT_DEATH(internal::AudioState::Create(config_),
               "Check failed: voe_base_->RegisterVoiceEngineObserver");
}

}  // namespace
}  // namespace webrtc
