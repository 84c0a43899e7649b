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
  EngineSwitchConfig untouched;
  EXPECT_FALSE(ParseCodecSwitches(R"({"unknown": 1})", &untouched));
  EXPECT_FALSE(ParseCodecSwitches("", &untouched));
  EXPECT_TRUE(ParseEngineSwitches(R"({"unknown": 1})", &untouched));
  EXPECT_FALSE(ParseEngineSwitches("[]", &untouched));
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
  EXPECT_FALSE(ParseQualitySwitches("nope", &q));
}

TEST(ConfParsersTest, ConfigurationGroupsAndAudioConfig) {
  EngineSwitchConfig c;
  EXPECT_TRUE(ParseConfigurationList(
      R"({"groupid": "g", "configuations": {"enable_new_gcc": true}})", &c));
  EXPECT_TRUE(c.enable_new_gcc);
  EXPECT_FALSE(ParseConfigurationList(R"({"enable_new_gcc": true})", &c));
  AudioConfig audio;
  EXPECT_TRUE(ParseAudioConfig(R"({"useAsyncFec": true, "enableSw3a_sdkVersion": "1.2"})", &audio));
  EXPECT_TRUE(audio.useAsyncFec);
  EXPECT_EQ("1.2", audio.enableSw3a_sdkVersion);
  AudioConfig none;
  EXPECT_FALSE(ParseAudioConfig(R"({"other": 1})", &none));
  EXPECT_EQ("{\"a\":[1,2]}\n", ParseAudioConfigFromAvConf("{ \"a\" : [1, 2] }"));
  EXPECT_EQ("", ParseEngineSwitchesFromAvConf("{broken"));
}

TEST(ConfParsersTest, VersionComparison) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"1.18.16", "1.18.16.2107141", -1}, {"1.18.16.2107141", "1.18.16.2107141", 0},
               {"1.19", "1.18.99", 1}, {"1.2", "1.10", -1}, {"2", "2.0.0", 0}};
  for (const Case& c : cases) {
    const int r = CompareVersionStrings(c.a, c.b);
    EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(-100, CompareVersionStrings("", "1"));
  EXPECT_EQ(-100, CompareVersionStrings("1", ""));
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

TEST(ConfParsersTest, DeviceInfoTexts) {
  DeviceInfoTexts t = BuildDeviceInfoJson(R"({"os_name": "Linux", "udid": 5})");
  EXPECT_EQ("unknown", t.sdk);
  EXPECT_EQ("Linux", t.os_name);
  EXPECT_EQ("unknown", t.os_version);
  EXPECT_EQ("unknown", t.udid);
  EXPECT_EQ("unknown", BuildDeviceInfoJson("garbage").os_name);
}

}  // namespace
