#include "ua/api/sdk_impl/modules/sdk_impl_audio.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/audio_module/scripted_audio_file_decoder.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"

namespace {

class SdkImplAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { script_->pieces = 100000; }

  TestSharedVoiceEngine access_{false};
  std::shared_ptr<audioOutputStreamImpl> streams_ =
      std::make_shared<audioOutputStreamImpl>(&access_);
  sdk_test::RecordingListener listener_;
  std::shared_ptr<DecoderScript> script_ = std::make_shared<DecoderScript>();
  SdkImplAudio audio_{&listener_, [this] { return streams_; },
                      ScriptedAudioFileDecoder::Factory(script_)};
};

TEST_F(SdkImplAudioTest, MixingRefusesBadCyclesAndASecondStartReplacesTheFirst) {
  ASSERT_EQ(0, audio_.StartAudioMixing("one.wav", false, false, -1));
  ASSERT_TRUE(listener_.WaitFor(PlayingStateEvent(100, -1)));
  for (int cycles : {0, -2}) {
    EXPECT_EQ(-1, audio_.StartAudioMixing("other.wav", false, false, cycles)) << cycles;
  }
  EXPECT_EQ(1u, streams_->stream_count()) << "the running file is left alone";
  EXPECT_EQ(std::vector<std::string>{"one.wav"}, script_->opened_paths);

  ASSERT_EQ(0, audio_.StartAudioMixing("two.wav", false, false, -1));
  ASSERT_TRUE(listener_.WaitForCount(PlayingStateEvent(100, -1), 2));
  EXPECT_EQ((std::vector<std::string>{PlayingStateEvent(100, -1), PlayingStateEvent(101, -1),
                                      PlayingStateEvent(100, -1)}),
            listener_.events());
  EXPECT_EQ((std::vector<std::string>{"one.wav", "two.wav"}), script_->opened_paths);
  EXPECT_EQ(1u, streams_->stream_count());
  EXPECT_EQ(0, audio_.StopAudioMixing());
  EXPECT_EQ(0u, streams_->stream_count());
  EXPECT_EQ(0, audio_.StopAudioMixing()) << "always 0";
}

TEST_F(SdkImplAudioTest, MixingVolumesNeedAStartedFile) {
  EXPECT_EQ(-1, audio_.SetAudioMixingVolume(30));
  ASSERT_EQ(0, audio_.StartAudioMixing("one.wav", false, false, -1));
  ASSERT_TRUE(listener_.WaitFor(PlayingStateEvent(100, -1)));
  EXPECT_EQ(0, audio_.SetAudioMixingVolume(30));
  EXPECT_EQ(30, audio_.GetAudioMixingPublishVolume());
  EXPECT_EQ(30, audio_.GetAudioMixingVolume());
  EXPECT_EQ(0, audio_.SetAudioMixingPlayoutVolume(40));
  EXPECT_EQ(40, audio_.GetAudioMixingPlayoutVolume());
  EXPECT_EQ(30, audio_.GetAudioMixingPublishVolume());
}

TEST_F(SdkImplAudioTest, AnEffectKeepsItsFileUntilStopped) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, audio_.PlayAudioEffect(7, "a.wav", 0, true));
  ASSERT_EQ(0, audio_.PlayAudioEffect(7, "a.wav", -1, true));
  EXPECT_EQ(-1, audio_.PlayAudioEffect(7, "b.wav", -1, true));
  EXPECT_TRUE(log.Contains("this sound id has binded to another file name"));
  EXPECT_EQ(0, audio_.StopAudioEffect(7));
  EXPECT_EQ(0, audio_.PlayAudioEffect(7, "b.wav", 1, false));
  EXPECT_EQ((std::vector<std::string>{"a.wav", "b.wav"}), script_->opened_paths);
  EXPECT_EQ((std::vector<std::string>{PlayingStateEvent(100, 7), PlayingStateEvent(101, 7),
                                      PlayingStateEvent(100, 7)}),
            listener_.events());
  EXPECT_EQ(0, audio_.UnloadAudioEffect(7));
  EXPECT_EQ(0u, streams_->stream_count());
}

TEST_F(SdkImplAudioTest, UnknownSoundIdsAreLoggedUnsigned) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, audio_.UnloadAudioEffect(-1));
  EXPECT_TRUE(log.Contains("soundid: 4294967295 not found."));
  EXPECT_TRUE(log.Contains("create audio_accompany."));
  EXPECT_EQ(-1, audio_.StopAudioEffect(9));
  EXPECT_EQ(-1, audio_.PauseAudioEffect(9));
  EXPECT_EQ(-1, audio_.GetAudioEffectPlayoutVolume(9));
  EXPECT_EQ(0, audio_.PreloadAudioEffect(9, "nine.wav"));
  EXPECT_EQ(-1, audio_.PreloadAudioEffect(9, "nine.wav"));
}

}  // namespace
