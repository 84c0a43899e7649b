/*
 * Tests the process-wide settings, whose state carries over from one test to the next, so the
 * tests count on running in the order they are written. The start values come first, then the
 * scene rule while software 3A is not yet forced, then the forced flag, which stays on from there
 * because ResetStatus leaves it alone. Log texts are checked through a capturing sink made for
 * each block.
 */
#include "webrtc/media/base/kiv_global_config.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

// The settings are process-wide: this binary's only writer is this file, and
// the first test reads the start values before anything writes them.
TEST(KivGlobalConfigTest, StartValuesAreTheDocumentedOnes) {
  EXPECT_EQ(1, KivGlobalConfig::GetEngineMode());
  EXPECT_EQ(0, KivGlobalConfig::GetSceneMode());
  EXPECT_TRUE(KivGlobalConfig::GetAec());
  EXPECT_TRUE(KivGlobalConfig::GetAns());
  EXPECT_TRUE(KivGlobalConfig::GetAgc());
  EXPECT_TRUE(KivGlobalConfig::IsAudioRecordEnabled());
  EXPECT_FALSE(KivGlobalConfig::IsLocalAudioMuted());
  EXPECT_EQ(1, KivGlobalConfig::GetMuteLocalAudioMode());
  EXPECT_TRUE(KivGlobalConfig::IsStandardRtc());
  EXPECT_EQ(1, KivGlobalConfig::ice_flags.load());
  EXPECT_FALSE(KivGlobalConfig::IsSoftware3AForced());
  EXPECT_FALSE(KivGlobalConfig::IsFake264DecoderEnabled());
  EXPECT_FALSE(KivGlobalConfig::enable_audio_25k_3red_nack.load());
  EXPECT_EQ(3, KivGlobalConfig::global_software_3a_is_activated.load());
  EXPECT_EQ(5, KivGlobalConfig::min_volume_threshold.load());
}

TEST(KivGlobalConfigTest, SceneNeedsASoftware3ACondition) {
  KivGlobalConfig::software_3a_is_activated = false;
  // Clears manual 3A, so that with nothing forced yet none of the three conditions holds for the
  // table below.
  KivGlobalConfig::ResetStatus();
  GlobalConfigRecord record;
  struct Case {
    int scene;
    int stored;
    // True where a scene is dropped to 0 for want of software 3A; a 0 that was asked for does not
    // log the switch.
    bool switch_line;
  } cases[] = {{256, 256, false}, {512, 0, true}, {768, 0, true}, {0, 0, false}};
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    record.scene_mode = c.scene;
    KivGlobalConfig::SetConfig(&record);
    EXPECT_EQ(c.stored, KivGlobalConfig::GetSceneMode()) << c.scene;
    EXPECT_EQ(c.switch_line, log.Contains("we switch scene mode to SCENE_DEFAULT_MODE, because "
                                          "none of software condition are activated."))
        << c.scene;
  }

  // Null changes nothing and logs nothing.
  {
    kiv_test::CapturingLogSink log;
    KivGlobalConfig::SetConfig(nullptr);
    EXPECT_TRUE(log.lines().empty());
    // Still the 0 stored by the last row of the table.
    EXPECT_EQ(0, KivGlobalConfig::GetSceneMode());
  }

  // Manual 3A in the record: the education scene becomes music.
  record.software_3a_manual = true;
  record.ans = false;
  record.scene_mode = 256;
  KivGlobalConfig::SetConfig(&record);
  EXPECT_EQ(768, KivGlobalConfig::GetSceneMode());
  EXPECT_FALSE(KivGlobalConfig::GetAns());
  // Only 0 and 256 are replaced under software 3A, so 512 is kept as asked.
  record.scene_mode = 512;
  KivGlobalConfig::SetConfig(&record);
  EXPECT_EQ(512, KivGlobalConfig::GetSceneMode());
}

TEST(KivGlobalConfigTest, ForcedSoftware3AOutlivesAJoin) {
  KivGlobalConfig::software_3a_is_activated = false;
  // The scene test ended with manual 3A on, which would make the call below force software 3A; the
  // reset clears it.
  KivGlobalConfig::ResetStatus();
  {
    kiv_test::CapturingLogSink log;
    KivGlobalConfig::SetSoftware3AState(true);
    EXPECT_TRUE(log.Contains("[audio]:SetSoftware3AState status:enable = 1, "
                             "global_software_3a_is_activated = 3"));
  }
  // Neither condition: true changes nothing.
  EXPECT_FALSE(KivGlobalConfig::IsSoftware3AForced());

  KivGlobalConfig::software_3a_is_activated = true;
  {
    kiv_test::CapturingLogSink log;
    // False still forces, because the argument is only logged and the activated flag decides.
    KivGlobalConfig::SetSoftware3AState(false);
    EXPECT_TRUE(log.Contains("[audio]:SetSoftware3AState status:enable = 0, "
                             "software_3a_is_activated = 1"));
  }
  EXPECT_TRUE(KivGlobalConfig::IsSoftware3AForced());

  // The reset clears both conditions, yet the forced flag holds and is enough on its own to turn
  // 256 into 768 below.
  KivGlobalConfig::ResetStatus();
  EXPECT_TRUE(KivGlobalConfig::IsSoftware3AForced());
  EXPECT_FALSE(KivGlobalConfig::IsEnabledSw3AManually());
  EXPECT_FALSE(KivGlobalConfig::software_3a_is_activated.load());

  // Forced: an education scene is stored as music even with no condition.
  GlobalConfigRecord record;
  record.scene_mode = 256;
  KivGlobalConfig::SetConfig(&record);
  EXPECT_EQ(768, KivGlobalConfig::GetSceneMode());
}

TEST(KivGlobalConfigTest, LoggedSetters) {
  kiv_test::CapturingLogSink log;
  // Leaves the flag on for the rest of the process, so the start value test, which expects it off,
  // has to run earlier.
  KivGlobalConfig::EnableFake264Decoder(true);
  EXPECT_TRUE(KivGlobalConfig::IsFake264DecoderEnabled());
  EXPECT_TRUE(log.Contains("EnableFake264Decoder :1"));
  KivGlobalConfig::IsEnabledSw3AManually();
  // The text stops before the value, so this holds whether manual 3A is on or off.
  EXPECT_TRUE(log.Contains("[audio] IsEnabledSw3AManually = "));
}

}  // namespace
}  // namespace webrtc
