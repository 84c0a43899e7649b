#include "webrtc/api/kiv_global_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

// Every setting's documented value at process start (bools as 0 or 1).
struct DocumentedStart {
  const char* name;
  long long value;
};
constexpr DocumentedStart kDocumentedStart[] = {
    {"engine_mode_", 1},
    {"scene_mode_", 0},
    {"low_performance_mode_", 0},
    {"codec_type_", 0},
    {"connect_to_which_rtc_", 1},
    {"psnr_output_mode_", 0},
    {"signal_mode_", 1},
    {"software_3a_is_activated", 0},
    {"is_software_3a_enable_manually", 0},
    {"software_3a_forced_", 0},
    {"global_software_3a_is_activated", 3},
    {"aec_", 1},
    {"ans_", 1},
    {"agc_", 1},
    {"application_3a_manual_", 0},
    {"application_aec_", 1},
    {"application_ans_", 1},
    {"application_agc_", 1},
    {"min_volume_threshold", 5},
    {"audio_dtx_enabled_", 0},
    {"intelligent_denoise_", 0},
    {"intelligent_denoise_ready_", 0},
    {"earback_", 0},
    {"enable_audio_25k_3red_nack", 0},
    {"local_audio_muted_", 0},
    {"audio_record_enabled_", 1},
    {"mute_all_remote_audio_", 0},
    {"mute_all_remote_video_", 0},
    {"mute_local_audio_mode_", 1},
    {"enable_fake_h264_decoder_", 0},
    {"camera_capture_1080p_", 0},
    {"log_print_", 0},
    {"enable_preprocess_", 0},
    {"i_op_enable_", 0},
    {"i_op_min_i_interval", 1000},
    {"i_op_min_qplimit_interval_", 1000},
    {"i_op_fast_i_interval_", 500},
    {"audio_media_extension_enabled_", 1},
    {"video_media_extension_enabled_", 1},
    {"ice_flags", 1},
    {"enable_ice_candidate_pool_", 0},
    {"enable_avsync_verifier_", 0},
    {"enable_audio_usb_recorder_", 0},
    {"enable_audio_usb_player_", 0},
    {"use_external_audio_record_", 0},
    {"use_external_audio_player_", 0},
    {"media_player_mode_", 0},
    {"external_audio_playout_samplerate_", 0},
    {"external_audio_playout_channels_", 0},
};

// The settings are process-wide: this binary's only writer is this file, and
// the first test reads the start values before anything writes them. Each
// row of the table is documented with its start value, each documented
// setting has its row, and each member holds its row's value.
TEST(KivGlobalConfigTest, TableHoldsTheDocumentedStartValues) {
  std::map<std::string, long long> documented;
  for (const DocumentedStart& d : kDocumentedStart) documented[d.name] = d.value;
  std::set<std::string> rows;
  for (const KivGlobalConfig::Setting& setting : KivGlobalConfig::Settings()) {
    SCOPED_TRACE(setting.name);
    EXPECT_TRUE(rows.insert(setting.name).second) << "a second row";
    const auto it = documented.find(setting.name);
    ASSERT_NE(documented.end(), it) << "not documented";
    EXPECT_EQ(it->second, setting.initial);
    EXPECT_EQ(setting.initial, setting.current());
  }
  for (const DocumentedStart& d : kDocumentedStart) EXPECT_EQ(1u, rows.count(d.name)) << d.name;

  // The accessors read the same members.
  EXPECT_TRUE(KivGlobalConfig::IsStandardRtc());
  EXPECT_FALSE(KivGlobalConfig::IsZephrinStandardRtc());
  EXPECT_TRUE(KivGlobalConfig::IsAudioRecordEnabled());
  EXPECT_EQ(1, KivGlobalConfig::GetMuteLocalAudioMode());
  EXPECT_FALSE(KivGlobalConfig::IsIceFlagBit1Set());
  // The debug dumps are off.
  for (bool on : {KivGlobalConfig::IsMixedPcmDumpEnabled(),
                  KivGlobalConfig::IsPlayoutPcmDumpEnabled(), KivGlobalConfig::IsAnsDumpEnabled(),
                  KivGlobalConfig::IsAgcDumpEnabled(), KivGlobalConfig::IsAecDumpEnabled(),
                  KivGlobalConfig::IsAecmDumpEnabled()}) {
    EXPECT_FALSE(on);
  }
}

TEST(KivGlobalConfigTest, SceneNeedsASoftware3ACondition) {
  KivGlobalConfig::software_3a_is_activated = false;
  KivGlobalConfig::ResetStatus();
  GlobalConfigRecord record;
  struct Case {
    int scene;
    int stored;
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
    EXPECT_EQ(0, KivGlobalConfig::GetSceneMode());
  }
}

TEST(KivGlobalConfigTest, ForcedSoftware3AOutlivesAJoin) {
  KivGlobalConfig::software_3a_is_activated = false;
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
    KivGlobalConfig::SetSoftware3AState(false);
    EXPECT_TRUE(log.Contains("[audio]:SetSoftware3AState status:enable = 0, "
                             "software_3a_is_activated = 1"));
  }
  EXPECT_TRUE(KivGlobalConfig::IsSoftware3AForced());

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

// Each logged setter stores its value and logs its text with the value
// (bools as 1 or 0).
TEST(KivGlobalConfigTest, LoggedSetters) {
  struct Case {
    std::function<void()> set;
    std::function<long long()> stored;
    long long value;
    const char* line;
  };
  const Case cases[] = {
      {[] { KivGlobalConfig::SetLocalAudioMuted(true); },
       [] { return KivGlobalConfig::IsLocalAudioMuted(); }, 1, "SetLocalAudioMuted :1"},
      {[] { KivGlobalConfig::SetAudioRecordEnabled(false); },
       [] { return KivGlobalConfig::IsAudioRecordEnabled(); }, 0, "SetAudioRecordEnabled :0"},
      {[] { KivGlobalConfig::MuteAllRemoteAudio(true); },
       [] { return KivGlobalConfig::IsAllRemoteAudioMuted(); }, 1, "MuteAllRemoteAudio :1"},
      {[] { KivGlobalConfig::MuteAllRemoteVideo(true); },
       [] { return KivGlobalConfig::IsAllRemoteVideoMuted(); }, 1, "MuteAllRemoteVideo :1"},
      {[] { KivGlobalConfig::SetMuteLocalAudioMode(2); },
       [] { return KivGlobalConfig::GetMuteLocalAudioMode(); }, 2, "SetMuteLocalAudioMode :2"},
      {[] { KivGlobalConfig::EnableFake264Decoder(true); },
       [] { return KivGlobalConfig::IsFake264DecoderEnabled(); }, 1, "EnableFake264Decoder :1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    kiv_test::CapturingLogSink log;
    c.set();
    EXPECT_EQ(c.value, c.stored());
    EXPECT_TRUE(log.Contains(c.line));
  }
  kiv_test::CapturingLogSink log;
  KivGlobalConfig::IsEnabledSw3AManually();
  EXPECT_TRUE(log.Contains("[audio] IsEnabledSw3AManually = "));
  // Back to a participation's start for the tests after this one.
  KivGlobalConfig::ResetStatus();
  KivGlobalConfig::SetMuteLocalAudioMode(1);
}

// Bit 1 alone decides, whatever the other bits.
TEST(KivGlobalConfigTest, IceFlagBit1) {
  const struct {
    int flags;
    bool bit1;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {6, true}, {-1, true}};
  const int kept = KivGlobalConfig::ice_flags;
  for (const auto& c : cases) {
    KivGlobalConfig::ice_flags = c.flags;
    EXPECT_EQ(c.bit1, KivGlobalConfig::IsIceFlagBit1Set()) << c.flags;
  }
  KivGlobalConfig::ice_flags = kept;
}

// An application that chose aec/ans/agc in its configuration keeps its
// choice through every join (that it puts software 3A in force, which an
// earlier test of this process already did, the real service's test shows);
// the education scene becomes music. A later record without a choice gives
// the joins the defaults back.
TEST(KivGlobalConfigTest, AnApplicationsOwnSwitchesHoldAcrossJoins) {
  KivGlobalConfig::software_3a_is_activated = false;
  KivGlobalConfig::ResetStatus();
  GlobalConfigRecord record;
  record.software_3a_manual = true;
  record.ans = false;
  record.agc = false;
  record.scene_mode = 256;
  KivGlobalConfig::SetConfig(&record);
  EXPECT_EQ(768, KivGlobalConfig::GetSceneMode());
  for (int join = 0; join < 2; ++join) {
    SCOPED_TRACE(join);
    EXPECT_TRUE(KivGlobalConfig::IsEnabledSw3AManually());
    EXPECT_TRUE(KivGlobalConfig::GetAec());
    EXPECT_FALSE(KivGlobalConfig::GetAns());
    EXPECT_FALSE(KivGlobalConfig::GetAgc());
    KivGlobalConfig::ResetStatus();
  }
  record.scene_mode = 512;
  KivGlobalConfig::SetConfig(&record);
  EXPECT_EQ(512, KivGlobalConfig::GetSceneMode());

  const GlobalConfigRecord no_choice;
  KivGlobalConfig::SetConfig(&no_choice);
  KivGlobalConfig::ResetStatus();
  EXPECT_FALSE(KivGlobalConfig::IsEnabledSw3AManually());
  EXPECT_TRUE(KivGlobalConfig::GetAns());
  EXPECT_TRUE(KivGlobalConfig::GetAgc());
}

}  // namespace
}  // namespace webrtc
