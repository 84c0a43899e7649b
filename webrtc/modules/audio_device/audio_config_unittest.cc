#include "webrtc/modules/audio_device/audio_config.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/kiv_global_config.h"

namespace webrtc {
namespace {

class AudioConfigTest : public ::testing::Test {
 protected:
  AudioConfigTest() {
    KivGlobalConfig::ResetStatus();
    KivGlobalConfig::SetEngineMode(1);
    SetDefaultAudioConfig(&config_);
  }
  ~AudioConfigTest() override {
    KivGlobalConfig::ResetStatus();
    KivGlobalConfig::SetEngineMode(1);
  }
  AudioConfig config_;
};

TEST_F(AudioConfigTest, DefaultProfilePublishesTheDefaultEchoSettings) {
  use_hardware_aec = true;
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  ApplyAudioConfig(config_);
  EXPECT_FALSE(use_hardware_aec);
  EXPECT_TRUE(manual_aec_config);
  EXPECT_EQ(60, aec_delay_ms);
  EXPECT_EQ(1, sink.CountExact("[audio][profile] SCENE_DEFAULT_MODE::javaaudioclass"));
  EXPECT_TRUE(sink.Contains("[audio][profile] audio dev set aec:0 manualConfigSampleRate:1 "
                            "useSampleRate:16000 manualConfigAEC:1"));
  EXPECT_TRUE(sink.Contains(" nimbraaecDelay:60 enableMusicMode:1 enableSw3aMode:0 volumeGain:101 "
                            "agcTargetLevelDB:6 agcCompressGainDB:6"));
  EXPECT_EQ(0, sink.Count("SetSoftware3AState"));
}

TEST_F(AudioConfigTest, SampleRateByEngineModeTable) {
  struct Case {
    int engine_mode;
    int fourth_rate;
    int second_rate;
    const char* expected;
  } cases[] = {
      {16, 48000, 16000, " useSampleRate:48000 "},
      {17, 48000, 16000, " useSampleRate:48000 "},
      {16, 22050, 16000, " useSampleRate:16000 "},
      {0, 48000, 16000, " useSampleRate:8000 "},
      {1, 48000, 32000, " useSampleRate:32000 "},
      {5, 48000, 44100, " useSampleRate:44100 "},
  };
  for (const Case& c : cases) {
    KivGlobalConfig::SetEngineMode(c.engine_mode);
    config_.sample_rate_per_engine_mode[3] = c.fourth_rate;
    config_.sample_rate_per_engine_mode[1] = c.second_rate;
    kiv_test::CapturingLogSink sink(rtc::LS_INFO);
    ApplyAudioConfig(config_);
    EXPECT_TRUE(sink.Contains(c.expected)) << c.engine_mode << " " << c.fourth_rate;
  }
}

TEST_F(AudioConfigTest, ForcedSoftware3AUsesTheMusicProfile) {
  KivGlobalConfig::SetEnabledSw3AManually(true);
  config_.use_hardware_aec_music = true;
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  ApplyAudioConfig(config_);
  EXPECT_TRUE(sink.Contains("[audio] SetSoftware3AState true."));
  EXPECT_TRUE(KivGlobalConfig::IsSoftware3AForced());
  EXPECT_EQ(1, sink.CountExact("[audio][profile] SCENE_MEDIA_MODE/SCENE_MUSIC_MODE::opensles"));
  EXPECT_TRUE(use_hardware_aec);
}

TEST_F(AudioConfigTest, MusicModeOffTurnsSoftware3AOffAfterTurningItOn) {
  KivGlobalConfig::software_3a_is_activated = true;
  config_.enable_music_mode = false;
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  ApplyAudioConfig(config_);
  const auto lines = sink.lines();
  int on = -1;
  int off = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("SetSoftware3AState true.") != std::string::npos) on = static_cast<int>(i);
    if (lines[i].find("SetSoftware3AState false. This android device") != std::string::npos) {
      off = static_cast<int>(i);
    }
  }
  EXPECT_NE(-1, on);
  EXPECT_LT(on, off);
}

}  // namespace
}  // namespace webrtc
