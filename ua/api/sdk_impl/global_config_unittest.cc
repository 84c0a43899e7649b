#include "ua/api/sdk_impl/global_config.h"

#include "gtest/gtest.h"
#include "test/support/scoped_field_trials.h"
#include "ua/api/sdk_impl/server_feature_switches.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_dynamic_control.h"
#include "webrtc/call/call.h"
#include "webrtc/modules/audio_coding/neteq/neteq_switches.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"

namespace {

using webrtc::KivGlobalConfig;

TEST(GlobalConfigTest, ExtraValuesAsText) {
  const std::string extras =
      R"({"s":"text", "n":5, "neg":-1, "r":1.5, "t":true, "f":false, "z":null,
          /* comments are allowed */ "a":[1], "o":{"k":1}})";
  struct Case {
    const char* key;
    const char* expected;
  } cases[] = {{"s", "text"}, {"n", "5"}, {"neg", "-1"}, {"r", "1.5"}, {"t", "true"},
               {"f", "false"}, {"z", ""}, {"a", ""}, {"o", ""}, {"missing", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.expected, GetExtraValue(extras, c.key));
  }
  EXPECT_EQ("", GetExtraValue("not json", "s"));
  EXPECT_EQ("", GetExtraValue(R"(["s"])", "s"));
}

struct ParseOutcome {
  GlobalConfigRecord record;
  int32_t environment = -1;
};

ParseOutcome Parse(const std::string& extras) {
  ParseOutcome out;
  EXPECT_EQ(0, ParseGlobalConfig(extras, &out.record, &out.environment));
  return out;
}

TEST(GlobalConfigTest, ExtrasThatAreNoObjectKeepEveryDefault) {
  for (const char* extras : {"", "garbage", "[1,2]", "\"TRUE\""}) {
    SCOPED_TRACE(extras);
    KivGlobalConfig::SetCodecType(0x101);
    ParseOutcome out = Parse(extras);
    EXPECT_EQ(1, out.record.engine_mode);
    EXPECT_EQ(0, out.record.scene_mode);
    EXPECT_FALSE(out.record.software_3a_manual);
    EXPECT_TRUE(out.record.aec && out.record.ans && out.record.agc);
    EXPECT_EQ(0, out.record.signal_type);
    EXPECT_EQ(-1, out.environment);
    EXPECT_EQ(0, KivGlobalConfig::GetCodecType());
    EXPECT_EQ(1, KivGlobalConfig::GetEngineMode());
  }
}

TEST(GlobalConfigTest, UserSpecifiedKeys) {
  struct Case {
    const char* extras;
    int engine_mode;
    int scene_mode;
    int signal_type;
    int environment;
    int codec_type;
  } cases[] = {
      {R"({"user_specified_engine_mode":"ENGINE_LOW_QUALITY_MODE"})", 0, 0, 0, -1, 0},
      {R"({"user_specified_engine_mode":"ENGINE_HIGH_QUALITY_MODE"})", 16, 0, 0, -1, 0},
      {R"({"user_specified_engine_mode":"ENGINE_STEREO_HIGH_QUALITY_MODE"})", 17, 0, 0, -1, 0},
      {R"({"user_specified_engine_mode":"engine_high_quality_mode"})", 1, 0, 0, -1, 0},
      // The education engine text selects the education scene once a scene is given.
      {R"({"user_specified_engine_mode":"ENGINE_EDUCATION_MODE",
           "user_specified_scene_mode":"SCENE_DEFAULT_MODE"})", 1, 256, 0, -1, 0},
      {R"({"user_specified_scene_mode":"SCENE_MUSIC_MODE"})", 1, 768, 0, -1, 0},
      {R"({"user_specified_scene_mode":"SCENE_MEDIA_MODE"})", 1, 512, 0, -1, 0},
      {R"({"user_specified_signal_type":"WEBSOCKET"})", 1, 0, 2, -1, 0},
      {R"({"user_specified_signal_type":"DEFAULT"})", 1, 0, 1, -1, 0},
      {R"({"user_specified_signal_type":"websocket"})", 1, 0, 0, -1, 0},
      {R"({"user_specified_environment":"PRE_RELEASE"})", 1, 0, 0, 2, 0},
      {R"({"user_specified_environment":"DAILY_TEST"})", 1, 0, 0, 1, 0},
      {R"({"user_specified_codec_type":"CODEC_TYPE_HARDWARE_ENCODER_HARDWARE_DECODER"})", 1, 0,
       0, -1, 0x101},
      {R"({"user_specified_codec_type":"CODEC_TYPE_SOFTWARE_ENCODER_HARDWARE_DECODER"})", 1, 0,
       0, -1, 0x001},
      {R"({"user_specified_codec_type":"CODEC_TYPE_HARDWARE_ENCODER_SOFTWARE_DECODER"})", 1, 0,
       0, -1, 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extras);
    ParseOutcome out = Parse(c.extras);
    EXPECT_EQ(c.engine_mode, out.record.engine_mode);
    EXPECT_EQ(c.scene_mode, out.record.scene_mode);
    EXPECT_EQ(c.scene_mode, KivGlobalConfig::GetSceneMode());
    EXPECT_EQ(c.signal_type, out.record.signal_type);
    EXPECT_EQ(c.environment, out.environment);
    EXPECT_EQ(c.codec_type, KivGlobalConfig::GetCodecType());
  }
}

TEST(GlobalConfigTest, ExactCaseAgainstIgnoredCaseSwitches) {
  // "TRUE" only for earback, log print and the 3A values; any case for the
  // USB, external audio and media player switches.
  ParseOutcome lower = Parse(R"({"user_specified_earback":"true","user_specified_aec":"true",
      "user_specified_ans":"TRUE","enable_audio_usb_recorder":"true",
      "enable_audio_usb_player":"TrUe","enable_media_player_mode":"true",
      "user_specified_use_external_audio_record":"true","user_specified_log_print":"true"})");
  EXPECT_FALSE(lower.record.earback);
  EXPECT_FALSE(lower.record.log_print);
  EXPECT_TRUE(lower.record.software_3a_manual);
  EXPECT_FALSE(lower.record.aec);
  EXPECT_TRUE(lower.record.ans);
  EXPECT_TRUE(lower.record.agc);  // not given: stays on
  EXPECT_TRUE(KivGlobalConfig::GetEnableAudioUsbRecorder());
  EXPECT_TRUE(KivGlobalConfig::GetEnableAudioUsbPlayer());
  EXPECT_TRUE(KivGlobalConfig::GetMediaPlayerMode());
  EXPECT_TRUE(KivGlobalConfig::GetUseExternalAudioRecord());

  ParseOutcome upper = Parse(R"({"user_specified_earback":"TRUE","user_specified_log_print":"TRUE",
      "user_specified_camera_capture_profile":"CAMERA_CAPTURE_PROFILE_1080P"})");
  EXPECT_TRUE(upper.record.earback);
  EXPECT_TRUE(upper.record.log_print);
  EXPECT_FALSE(upper.record.software_3a_manual);
  EXPECT_TRUE(KivGlobalConfig::IsCameraCapture1080p());
  EXPECT_FALSE(KivGlobalConfig::GetEnableAudioUsbRecorder());
  EXPECT_FALSE(KivGlobalConfig::GetMediaPlayerMode());
}

// The key or the field trial turns the verifier on; nothing turns it off.
TEST(GlobalConfigTest, AvsyncVerifierSwitch) {
  struct Case {
    const char* extras;
    const char* trials;
    bool on;
  };
  const Case cases[] = {{"{}", "", false},
                        {R"({"enable_avsync_verifier":"TRUE"})", "", true},
                        {R"({"enable_avsync_verifier":"false"})", "", false},
                        {"{}", "Avsync-Verifier/Enabled/", true},
                        {"{}", "Avsync-Verifier/Disabled/", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extras) + c.trials);
    KivGlobalConfig::enable_avsync_verifier_ = false;
    kiv_test::ScopedFieldTrials trials(c.trials);
    Parse(c.extras);
    EXPECT_EQ(c.on, KivGlobalConfig::enable_avsync_verifier_.load());
    KivGlobalConfig::enable_avsync_verifier_ = true;
    Parse(R"({"enable_avsync_verifier":"false"})");
    EXPECT_TRUE(KivGlobalConfig::enable_avsync_verifier_.load());
  }
  KivGlobalConfig::enable_avsync_verifier_ = false;
}

TEST(GlobalConfigTest, ExternalAudioPlayout) {
  struct Case {
    const char* extras;
    bool player;
    int rate;
    int channels;
  } cases[] = {
      {R"({"user_specified_use_external_audio_player":"TRUE",
           "user_specified_external_audio_playout_samplerate":"44100",
           "user_specified_external_audio_playout_channels":"2"})", true, 44100, 2},
      {R"({"user_specified_use_external_audio_player":"true",
           "user_specified_external_audio_playout_samplerate":"22050",
           "user_specified_external_audio_playout_channels":"stereo"})", true, 16000, 1},
      {R"({"user_specified_use_external_audio_player":"TRUE",
           "user_specified_external_audio_playout_samplerate":48000})", true, 48000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extras);
    Parse(c.extras);
    EXPECT_EQ(c.player, KivGlobalConfig::GetUseExternalAudioPlayer());
    EXPECT_EQ(c.rate, KivGlobalConfig::GetExternalAudioPlayoutSampleRate());
    EXPECT_EQ(c.channels, KivGlobalConfig::GetExternalAudioPlayoutChannels());
  }
  // Without the player the two keys are not read.
  Parse(R"({"user_specified_external_audio_playout_samplerate":"8000"})");
  EXPECT_FALSE(KivGlobalConfig::GetUseExternalAudioPlayer());
  EXPECT_EQ(48000, KivGlobalConfig::GetExternalAudioPlayoutSampleRate());
}

TEST(GlobalConfigTest, LowPerformanceModeTakesDigitsOnly) {
  struct Case {
    const char* extras;
    int mode;
  } cases[] = {
      {R"({"user_specified_low_performance_mode":"6"})", 6},
      {R"({"user_specified_low_performance_mode":5})", 5},
      {R"({"user_specified_low_performance_mode":"-1"})", 0},
      {R"({"user_specified_low_performance_mode":" 5"})", 0},
      {R"({"user_specified_low_performance_mode":"5x"})", 0},
      {R"({"user_specified_low_performance_mode":""})", 0},
      {R"({"user_specified_low_performance_mode":"99999999999999999999"})", 0x7fffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extras);
    Parse(c.extras);
    EXPECT_EQ(c.mode, KivGlobalConfig::GetLowPerformanceMode());
  }
}

TEST(GlobalConfigTest, DumpTexts) {
  EXPECT_EQ(
      "{ video_height = 0, video_width = 0, video_fps = 0, video_fps = 0, enable_simulcast = 0, "
      "enable_render_capture_mode = 0, enable_stream_jitter_opt = 0, enable_new_agc = 0, "
      "enable_new_gcc = 0, enable_audio_25k_3red_nack = 0, enable_tcp_turn = 0, "
      "enable_gcc_padding = 1, enable_adm_reset = 0, enable_6sp_hps1, enable_signal_mode = 0, "
      "enable_signal_mode_permillage = 0, i_frame_optimize = 23200, ice_flags = 1, "
      "enable_texture_encode = 0, enable_texture_decode = 0, enable_quic = 0 }",
      PrintUserSpecified(EngineSwitchConfig()));
  QualitySwitchConfig quality;
  quality.enable_bbr = 1;  // not part of the dump
  quality.pxf_params_profile = 5;
  EXPECT_EQ(
      "{ enable_1v1_singlestream = 0, enable_adapt_bitrate_framerate_resolution = 0, "
      "enable_quality_preference_mode = 0, enable_neteq_optimize = 0, enable_avsync_opt = 1, "
      "enable_bwe_status_report = 0, enable_video_openh264_scc = 0, enable_audio_bw_adpt = 0, "
      "enable_audio_arq_lag_opt = 1, enable_video_quality_mode = 1, "
      "enable_video_adapt_nack_rs = 0, enable_bw_alloc_adjust = 0, "
      "enable_video_enc_strategy = 0, disable_log_and_stats_report = 0, enable_nimbra_aec = 3, "
      "min_volume_threshold = 5, pxf_params_profile = 5 }",
      PrintUserSpecifiedChangableInfo(quality));
}

TEST(GlobalConfigTest, OptionMapReplacesValues) {
  EXPECT_EQ("", GetOptionValue("never_set"));
  SetOptionValue("enable_new_agc", "true");
  SetOptionValue("enable_new_agc", "false");
  EXPECT_EQ("false", GetOptionValue("enable_new_agc"));
}

TEST(ServerFeatureSwitchesTest, EncoderStrategyBits) {
  struct Case {
    int bit;
    std::atomic<bool> ServerFeatureSwitches::*flag;
  } flags[] = {{2, &ServerFeatureSwitches::max_framerate},
               {3, &ServerFeatureSwitches::max_resolution},
               {4, &ServerFeatureSwitches::fix_spsppsid},
               {5, &ServerFeatureSwitches::wrenlo_sccopt},
               {6, &ServerFeatureSwitches::adapt_start_bitrate},
               {9, &ServerFeatureSwitches::wrenlo_maxqp},
               {10, &ServerFeatureSwitches::enable_cabac}};
  ServerFeatureSwitches& s = GetServerFeatureSwitches();
  for (const Case& c : flags) {
    SCOPED_TRACE(c.bit);
    QualitySwitchConfig quality;
    quality.enable_video_enc_strategy = 1u << c.bit;
    ApplyServerFeatureSwitches(quality);
    EXPECT_TRUE((s.*c.flag).load());
    for (const Case& other : flags) {
      if (other.bit != c.bit) {
        EXPECT_FALSE((s.*other.flag).load()) << other.bit;
      }
    }
    EXPECT_EQ(0, s.openh264_tlweights.load());
    EXPECT_EQ(0, s.qos_optimize_h5.load());
    EXPECT_EQ(0, webrtc::QosOptimizeH5Global.load());
  }
  QualitySwitchConfig quality;
  quality.enable_video_enc_strategy = (1u << 1) | (1u << 16) | 1u | (0x1Fu << 11);
  ApplyServerFeatureSwitches(quality);
  EXPECT_EQ(1, s.openh264_tlweights.load());
  EXPECT_EQ(1, s.qos_optimize_h5.load());
  EXPECT_EQ(1, webrtc::QosOptimizeH5Global.load());  // what the Opus encoders read
  EXPECT_EQ(0, s.openh264_ltr.load());
  for (const Case& c : flags) EXPECT_FALSE((s.*c.flag).load()) << c.bit;
}

TEST(ServerFeatureSwitchesTest, CallsSeeTheirSwitches) {
  QualitySwitchConfig quality;
  quality.enable_bbr = 2;
  quality.enable_audio_bw_adpt = 4;
  quality.enable_bw_alloc_adjust = 5;
  quality.enable_video_enc_strategy = (1u << 1) | (1u << 6) | (1u << 10);
  ApplyServerFeatureSwitches(quality);
  const webrtc::CallSwitches call = webrtc::Call::Config().switches;
  EXPECT_EQ(2, webrtc::CallSwitches::Read(call.enable_bbr));
  EXPECT_EQ(4, webrtc::CallSwitches::Read(call.enable_audio_bw_adpt));
  EXPECT_EQ(5, webrtc::CallSwitches::Read(call.enable_bw_alloc_adjust));
  EXPECT_EQ(1, webrtc::CallSwitches::Read(call.openh264_tlweights));
  EXPECT_TRUE(webrtc::CallSwitches::Read(call.adapt_start_bitrate));
  EXPECT_TRUE(webrtc::CallSwitches::Read(call.enable_cabac));
  ApplyServerFeatureSwitches(QualitySwitchConfig());
  EXPECT_EQ(0, webrtc::CallSwitches::Read(call.enable_bbr));
  EXPECT_FALSE(webrtc::CallSwitches::Read(call.enable_cabac));
}

TEST(ServerFeatureSwitchesTest, TheH264WrappersSeeTheirSwitches) {
  QualitySwitchConfig quality;
  quality.enable_video_enc_strategy = (1u << 1) | (1u << 4) | (1u << 5) | (1u << 9) | (1u << 10);
  quality.enable_video_openh264_scc = 1;
  ApplyServerFeatureSwitches(quality);
  const webrtc::H264CodecSwitches& h264 = webrtc::GetH264CodecSwitches();
  EXPECT_EQ(1, h264.openh264_tlweights.load());
  EXPECT_TRUE(h264.fix_spsppsid.load());
  EXPECT_TRUE(h264.wrenlo_sccopt.load());
  EXPECT_TRUE(h264.wrenlo_maxqp.load());
  EXPECT_TRUE(h264.enable_cabac.load());
  EXPECT_TRUE(h264.openh264_scc.load());
  EXPECT_EQ(0, h264.openh264_ltr.load());
  ApplyServerFeatureSwitches(QualitySwitchConfig());
  EXPECT_EQ(0, h264.openh264_tlweights.load());
  EXPECT_FALSE(h264.fix_spsppsid.load());
  EXPECT_FALSE(h264.wrenlo_sccopt.load());
  EXPECT_FALSE(h264.wrenlo_maxqp.load());
  EXPECT_FALSE(h264.enable_cabac.load());
  EXPECT_FALSE(h264.openh264_scc.load());
}

TEST(ServerFeatureSwitchesTest, NetEqSeesTheAudioSwitches) {
  QualitySwitchConfig quality;
  quality.enable_neteq_optimize = 3;
  quality.enable_audio_arq_lag_opt = 1;
  ApplyServerFeatureSwitches(quality);
  EXPECT_EQ(3, webrtc::GetNetEqSwitches().enable_neteq_optimize.load());
  EXPECT_EQ(1, webrtc::GetNetEqSwitches().enable_audio_arq_lag_opt.load());
  ApplyServerFeatureSwitches(QualitySwitchConfig());
  EXPECT_EQ(0, webrtc::GetNetEqSwitches().enable_neteq_optimize.load());
}

TEST(ServerFeatureSwitchesTest, StrategyBitsHaveTheLastWordOnQualityMode) {
  struct Case {
    int quality_mode;
    uint32_t strategy_step;  // bits 7-8
    bool adapt;
    int video_quality_mode;
  } cases[] = {
      {2, 0, false, 1},  // the quality mode sets 1, the strategy then turns adaptation off
      {1, 1, true, 0}, {0, 2, true, 1}, {3, 3, true, 2}, {5, 1, true, 0},
  };
  ServerFeatureSwitches& s = GetServerFeatureSwitches();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality_mode * 10 + c.strategy_step);
    QualitySwitchConfig quality;
    quality.enable_video_quality_mode = c.quality_mode;
    quality.enable_video_enc_strategy = c.strategy_step << 7;
    ApplyServerFeatureSwitches(quality);
    EXPECT_EQ(c.adapt, s.adapt_resolution_framerate.load());
    EXPECT_EQ(c.quality_mode >= 1, webrtc::VideoQualityModeFlag());
    EXPECT_EQ(c.video_quality_mode, s.video_quality_mode.load());
  }
}

TEST(ServerFeatureSwitchesTest, PlainFieldsAndFilterProfile) {
  ServerFeatureSwitches& s = GetServerFeatureSwitches();
  QualitySwitchConfig quality;
  quality.enable_bbr = 1;
  quality.enable_avsync_opt = 0;
  quality.enable_audio_bw_adpt = 2;
  quality.enable_video_adapt_nack_rs = 3;
  quality.enable_linux_audio_strategy = 3;
  quality.pxf_params_profile = 5;
  ApplyServerFeatureSwitches(quality);
  EXPECT_EQ(1, s.enable_bbr.load());
  EXPECT_FALSE(s.enable_avsync_opt.load());
  EXPECT_FALSE(webrtc::GetCallServerSwitches().enable_avsync_opt.load()) << "the media stack's copy";
  EXPECT_EQ(2, s.enable_audio_bw_adpt.load());
  EXPECT_EQ(3, s.enable_video_adapt_nack_rs.load());
  EXPECT_TRUE(s.g_enable_stereo_mode.load());
  EXPECT_TRUE(s.pxf_filter_enabled.load());
  EXPECT_EQ(70, s.pxf_filter_strength.load());
  EXPECT_TRUE(s.pxf_profile_5_6.load());
  const webrtc::H264CodecSwitches& h264 = webrtc::GetH264CodecSwitches();
  EXPECT_EQ(5, h264.pxf_params_profile.load()) << "the H.264 wrappers' copy";
  EXPECT_TRUE(h264.pxf_cas_enabled.load());
  EXPECT_EQ(70, h264.pxf_cas_strength_percent.load());
  EXPECT_TRUE(h264.pxf_bide_enabled.load());
  quality.pxf_params_profile = 3;  // keeps the 5-or-6 flag
  ApplyServerFeatureSwitches(quality);
  EXPECT_TRUE(s.pxf_profile_5_6.load());
  EXPECT_TRUE(h264.pxf_bide_enabled.load());
  quality.pxf_params_profile = 0;
  quality.enable_linux_audio_strategy = 2;
  ApplyServerFeatureSwitches(quality);
  EXPECT_FALSE(s.pxf_profile_5_6.load());
  EXPECT_FALSE(s.pxf_filter_enabled.load());
  EXPECT_EQ(0, s.pxf_filter_strength.load());
  EXPECT_FALSE(s.g_enable_stereo_mode.load());
  EXPECT_FALSE(h264.pxf_cas_enabled.load());
  EXPECT_FALSE(h264.pxf_bide_enabled.load());
  quality.enable_avsync_opt = 1;
  ApplyServerFeatureSwitches(quality);
  EXPECT_TRUE(webrtc::GetCallServerSwitches().enable_avsync_opt.load());
}

}  // namespace
