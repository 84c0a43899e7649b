#include "ua/api/avconf/conf_parsers.h"

#include "gtest/gtest.h"

namespace {

TEST(ConfParsersTest, EngineSwitchesTakeOnlyKeysOfTheRightType) {
  EngineSwitchConfig c;
  EXPECT_TRUE(ParseCodecSwitches(
      R"({"enable_simulcast": true, "enable_tcp_turn": 1, "enable_signal_mode": 4,
          "enable_signal_mode_permillage": 12.5, "ice_flags": 3, "i_frame_optimize": "EXP=AID"})",
      &c));
  EXPECT_TRUE(c.enable_simulcast);
  EXPECT_FALSE(c.enable_tcp_turn);                  // a number is no bool
  EXPECT_EQ(4, c.enable_signal_mode);
  EXPECT_EQ(0, c.enable_signal_mode_permillage);    // not integral
  EXPECT_EQ(3u, c.ice_flags);
  EXPECT_EQ(23200u, c.i_frame_optimize);            // an unevaluated expression
  struct Case {
    const char* text;
    bool engine, codec;
  } cases[] = {
      {R"({"enable_quic": true})", false, true},
      {R"({"enable_texture_encode": true})", false, true},
      {R"({"enable_new_gcc": true})", true, true},
      {R"({"unknown": 1})", false, false},
      {"", false, false},
      {"[]", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EngineSwitchConfig engine, codec;
    EXPECT_EQ(k.engine, ParseEngineSwitches(k.text, &engine));
    EXPECT_EQ(k.codec, ParseCodecSwitches(k.text, &codec));
    EXPECT_FALSE(engine.enable_quic);
  }
  EngineSwitchConfig quic;
  ParseCodecSwitches(R"({"enable_quic": true})", &quic);
  EXPECT_TRUE(quic.enable_quic);
}

TEST(ConfParsersTest, QualitySwitchesAndTheBweReportDefault) {
  QualitySwitchConfig q;
  q.enable_bwe_status_report = true;
  EXPECT_TRUE(ParseQualitySwitches(R"({"enable_bbr": 1, "min_volume_threshold": 9})", &q));
  EXPECT_EQ(1, q.enable_bbr);
  EXPECT_EQ(9, q.min_volume_threshold);
  EXPECT_FALSE(q.enable_bwe_status_report);  // missing: false
  EXPECT_TRUE(ParseQualitySwitches(R"({"enable_bwe_status_report": true})", &q));
  EXPECT_TRUE(q.enable_bwe_status_report);
  EXPECT_TRUE(ParseQualitySwitches("{}", &q));
  EXPECT_FALSE(q.enable_bwe_status_report);
  q.enable_bwe_status_report = true;
  EXPECT_FALSE(ParseQualitySwitches("nope", &q));
  EXPECT_TRUE(q.enable_bwe_status_report);
}

TEST(ConfParsersTest, ConfigurationGroups) {
  EngineSwitchConfig c;
  EXPECT_TRUE(ParseConfigurationList(
      R"({"groupid": "g", "configuations": {"enable_tcp_turn": true}})", &c));
  EXPECT_TRUE(c.enable_tcp_turn);
  EngineSwitchConfig top;
  EXPECT_FALSE(ParseConfigurationList(R"({"enable_tcp_turn": true})", &top));
  EXPECT_FALSE(top.enable_tcp_turn);
}

TEST(ConfParsersTest, AudioConfigStartsFromTheDefaults) {
  webrtc::AudioConfig defaults;
  webrtc::SetDefaultAudioConfig(&defaults);
  struct Case {
    const char* text;
    bool configured;
    int audio_mode;
  } cases[] = {
      {R"({"audioMode": "2"})", false, 3},
      {R"({"audioMode": 2.0})", true, 2},
      {R"({"useHardwareAEC": 1})", false, 3},
      {"", false, 3},
      {"[1]", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const webrtc::AudioConfig a = ParseAudioConfig(c.text);
    EXPECT_EQ(c.configured, a.configured);
    EXPECT_EQ(c.audio_mode, a.audio_mode);
    EXPECT_FALSE(a.use_hardware_aec);
    EXPECT_EQ(101, a.volume_gain);
    EXPECT_EQ(48000, a.sample_rate_per_engine_mode[3]);
  }
  // Every key, each with a value other than its default.
  const webrtc::AudioConfig a = ParseAudioConfig(R"({
      "manualConfigAudioClass": false, "useJavaAudioClass": false,
      "ignoreUSBAudioRecord": true, "ignoreUSBAudioPlayer": true, "audioMode": 1,
      "audioSource": 2, "streamType": 3, "audioSampleRate": 48000,
      "manualConfigSampleRate": false, "manualConfigAEC": false, "useAsyncFec": true,
      "useHardwareAEC": true, "useJavaAudioClass_music": true, "enableMusicMode": false,
      "enableSw3aMode": true, "enableSw3a_sdkVersion": "1.2", "volumeGain": 90,
      "agcTargetLevelDB": 3, "agcCompressGainDB": 9, "nimbraaecDelay": 40,
      "pubsuperstream": true, "subsuperstream": true, "useHardwareEncode264": true,
      "useHardwareDecode264": true})");
  EXPECT_TRUE(a.configured);
  EXPECT_FALSE(a.manual_audio_class);
  EXPECT_FALSE(a.use_java_audio_class);
  EXPECT_TRUE(a.ignore_usb_audio_record);
  EXPECT_TRUE(a.ignore_usb_audio_player);
  EXPECT_EQ(1, a.audio_mode);
  EXPECT_EQ(2, a.audio_source);
  EXPECT_EQ(3, a.stream_type);
  EXPECT_EQ(48000, a.sample_rate);
  EXPECT_FALSE(a.manual_sample_rate);
  EXPECT_FALSE(a.manual_aec);
  EXPECT_TRUE(a.use_async_fec);
  EXPECT_TRUE(a.use_hardware_aec);
  EXPECT_TRUE(a.use_java_audio_class_music);
  EXPECT_FALSE(a.enable_music_mode);
  EXPECT_TRUE(a.enable_sw3a_mode);
  EXPECT_EQ("1.2", a.sw3a_sdk_versions);
  EXPECT_EQ(90, a.volume_gain);
  EXPECT_EQ(3, a.agc_target_level_db);
  EXPECT_EQ(9, a.agc_compress_gain_db);
  EXPECT_EQ(40, a.aec_delay);
  EXPECT_TRUE(a.pub_super_stream);
  EXPECT_TRUE(a.sub_super_stream);
  EXPECT_TRUE(a.use_hardware_encode_264);
  EXPECT_TRUE(a.use_hardware_decode_264);
  // Fields no key sets keep their defaults.
  EXPECT_EQ(defaults.audio_source_music, a.audio_source_music);
}

TEST(ConfParsersTest, PackedPercentages) {
  struct Case {
    uint32_t packed;
    int result;
    int percent, first, second, third;
  } cases[] = {
      {0x5AA0, 0, 0, 1000, 1000, 500},
      {0x9A2A, 0, 100, 200, 1000, 900},
      {0x000B, -1, -7, -7, -7, -7},  // percent above 10: nothing written
      {0x0015, -3, 50, 100, -7, -7},
      {0x0005, -2, 50, -7, -7, -7},
      {0x0115, -4, 50, 100, 100, -7},
      {0x0035, -3, 50, 300, -7, -7},
      {0x0435, -4, 50, 300, 400, -7},
      {0x15AA0, 0, 0, 1000, 1000, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    int p = -7, a = -7, b = -7, d = -7;
    EXPECT_EQ(c.result, DecodePackedPercentages(c.packed, &p, &a, &b, &d));
    EXPECT_EQ(c.percent, p);
    EXPECT_EQ(c.first, a);
    EXPECT_EQ(c.second, b);
    EXPECT_EQ(c.third, d);
  }
}

TEST(ConfParsersTest, PlatformDeviceInfo) {
  PlatformDeviceInfo t = ParsePlatformDeviceInfo(R"({"os_name": "Linux", "udid": 5})");
  EXPECT_EQ("unknown", t.sdk);
  EXPECT_EQ("Linux", t.os_name);
  EXPECT_EQ("unknown", t.os_version);
  EXPECT_EQ("unknown", t.udid);
  EXPECT_EQ("unknown", ParsePlatformDeviceInfo("garbage").os_name);
}

}  // namespace
