/*
 * Runs the manager against a scripted decoder, a recording listener and a stream object without a
 * voice engine. Each test builds its own manager, drives it by sound id, and checks return values,
 * log lines, listener records or what the script saw. The script and the stream object are shared
 * with the manager, so a test can steer the file and count open streams from outside.
 */
#include "ua/api/audio_module/audio_mixing_manger.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/audio_module/scripted_audio_file_decoder.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

// The manager gets a raw pointer to the listener. It is a local of each test body, so it is gone
// before the members here are destroyed.
class AudioMixingMangerTest : public ::testing::Test {
 protected:
  // The engine mode is global, so it is put back on both sides of a test; mode 1 takes the 16000
  // Hz mono default.
  void SetUp() override { webrtc::KivGlobalConfig::SetEngineMode(1); }
  void TearDown() override { webrtc::KivGlobalConfig::SetEngineMode(1); }

  std::unique_ptr<AudioMixingManger> Make() {
    return std::make_unique<AudioMixingManger>(streams_, &listener_,
                                               ScriptedAudioFileDecoder::Factory(script_));
  }

  TestSharedVoiceEngine access_{false};
  // Declared after access_, whose address it takes, and therefore destroyed before it.
  std::shared_ptr<audioOutputStreamImpl> streams_ =
      std::make_shared<audioOutputStreamImpl>(&access_);
  sdk_test::RecordingListener listener_;
  std::shared_ptr<DecoderScript> script_ = std::make_shared<DecoderScript>();
};

TEST_F(AudioMixingMangerTest, TheStreamObjectMixesInTheEngineModesLayout) {
  struct Case {
    int mode;
    const char* line;
  };
  // Each layout taken (-4: no voice engine here to open it with).
  const Case cases[] = {{16, "samplerate: 48000, ch: 1, ret: -4"},
                        {17, "samplerate: 48000, ch: 2, ret: -4"},
                        {1, "samplerate: 16000, ch: 1, ret: -4"}};
  for (const Case& c : cases) {
    webrtc::KivGlobalConfig::SetEngineMode(c.mode);
    // The sink has to exist before Make, since the line is logged in the constructor. The returned
    // manager is a temporary and is destroyed at once.
    kiv_test::CapturingLogSink log;
    Make();
    EXPECT_TRUE(log.Contains(c.line)) << c.mode;
  }
}

// Id -1 may be preloaded again and takes the new path, while id 5 refuses the second path and
// keeps "five.wav".
TEST_F(AudioMixingMangerTest, PreloadKeepsOneEntryPerSoundId) {
  auto registry = Make();
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, registry->Preload(-1, "first.wav"));
  EXPECT_EQ(0, registry->Preload(-1, "second.wav"));
  EXPECT_TRUE(log.Contains("replace new filename for sound id -1."));
  EXPECT_EQ(0, registry->Preload(5, "five.wav"));
  EXPECT_EQ(-1, registry->Preload(5, "other.wav"));
  EXPECT_TRUE(log.Contains("sound id has been used, change a new one."));
  EXPECT_EQ("five.wav", registry->GetFilePath(5));
  EXPECT_EQ("", registry->GetFilePath(6));
  EXPECT_TRUE(log.Contains("sound_id is not exisit"));

  ASSERT_EQ(0, registry->Play(-1, false, false, 1));
  // State 100 is awaited first, so that the open is on record before opened_paths is read without
  // the script's lock. The single path found there shows that "first.wav" was never opened.
  ASSERT_TRUE(listener_.WaitFor(PlayingStateEvent(100, -1)));
  EXPECT_EQ(std::vector<std::string>{"second.wav"}, script_->opened_paths);
}

TEST_F(AudioMixingMangerTest, PlayNeedsAPreloadAndANetworkPathFails) {
  auto registry = Make();
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, registry->Play(7, false, false, 1));
  EXPECT_TRUE(log.Contains("please preupload file first"));

  // Any result other than 0 is a failed open, so the refusal comes from the decoder and not from a
  // check of the path in Preload.
  script_->open_result = 3;  // what the file decoder answers for a URL
  EXPECT_EQ(0, registry->Preload(7, "https://example.invalid/a.wav"));
  EXPECT_TRUE(log.Contains("The fileUrl is from network!"));
  EXPECT_TRUE(registry->Find(7));
  EXPECT_EQ(-1, registry->Play(7, false, false, 1)) << "an effect's start is awaited";
  EXPECT_TRUE(log.Contains(" start audio mixing error"));
  // One record in all: the Play without an entry was refused before any accompaniment existed, so
  // it reported nothing.
  EXPECT_EQ(std::vector<std::string>{PlayingStateEvent(107, 7)}, listener_.events());
}

TEST_F(AudioMixingMangerTest, RemovingAPlayingSoundIdReportsIt) {
  // Enough pieces that the file is still being played when it is removed.
  script_->pieces = 1000;
  auto registry = Make();
  ASSERT_EQ(0, registry->Preload(3, "idle.wav"));
  // Id 3 was never played, so its removal adds no record; the list compared at the end begins with
  // id 4.
  EXPECT_EQ(0, registry->RemoveStream(3));
  EXPECT_FALSE(registry->Find(3));
  EXPECT_EQ(-1, registry->RemoveStream(3));

  ASSERT_EQ(0, registry->Preload(4, "playing.wav"));
  ASSERT_EQ(0, registry->Play(4, false, false, -1));
  EXPECT_EQ(1u, streams_->stream_count());
  // Removal has to close the stream before it returns, which is why the count can be checked right
  // after it, with no wait.
  EXPECT_EQ(0, registry->RemoveStream(4));
  EXPECT_EQ(0u, streams_->stream_count());
  EXPECT_EQ((std::vector<std::string>{PlayingStateEvent(100, 4), PlayingStateEvent(101, 4)}), listener_.events());
}

TEST_F(AudioMixingMangerTest, VolumesBeforeTheFirstStartApplyAtIt) {
  auto registry = Make();
  ASSERT_EQ(0, registry->Preload(2, "a.wav"));
  // The -1 does not mean the volume was lost: 30 and 60 are read back once Play has created the
  // stream. An unknown id gives the same -1 but has nowhere to keep the value.
  EXPECT_EQ(-1, registry->SetPublishVolume(2, 30)) << "no stream yet";
  EXPECT_EQ(-1, registry->SetPlayoutVolume(2, 60)) << "no stream yet";
  EXPECT_EQ(-1, registry->GetPublishVolume(2));
  EXPECT_EQ(-1, registry->SetPublishVolume(9, 30)) << "unknown id";
  ASSERT_EQ(0, registry->Play(2, false, false, -1));
  EXPECT_EQ(30, registry->GetPublishVolume(2));
  EXPECT_EQ(60, registry->GetPlayoutVolume(2));
  // With a stream open the new volume applies directly and the call answers 0.
  EXPECT_EQ(0, registry->SetPlayoutVolume(2, 80));
  EXPECT_EQ(80, registry->GetPlayoutVolume(2));
}

TEST_F(AudioMixingMangerTest, APauseBeforePlayHoldsTheStartedFile) {
  // A file long enough that its end (104) cannot come before the check: on a
  // loaded machine the default three pieces had all been read by then.
  script_->pieces = 1000;
  auto registry = Make();
  ASSERT_EQ(0, registry->Preload(2, "a.wav"));
  EXPECT_EQ(0, registry->Pause(2));
  ASSERT_EQ(0, registry->Play(2, false, false, -1));
  // Play has succeeded, so the file is open, but the earlier pause holds back the first read.
  EXPECT_EQ(0u, script_->reads());
  EXPECT_EQ(0, registry->Resume(2));
  // The first read proves that Resume let the sending go on. The early pause left no record of its
  // own, so only 100 and 103 are expected.
  EXPECT_TRUE(script_->WaitForReads(1));
  EXPECT_EQ((std::vector<std::string>{PlayingStateEvent(100, 2), PlayingStateEvent(103, 2)}), listener_.events());
}

}  // namespace
