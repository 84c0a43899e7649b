/*
 * Checks the evaluation through the public functions, mostly by comparing whole output texts. The
 * fixture fixes the version that the expressions are compared with, so conditions on 1.0 hold and
 * those on 9.0 fail.
 */
#include "ua/api/avconf/conf_appliers.h"

#include "gtest/gtest.h"
#include "ua/api/avconf/conf_json.h"
#include "ua/api/avconf/sdk_exp_parser.h"

namespace {

class ConfAppliersTest : public ::testing::Test {
 protected:
  // Set through a static call before each test; the expected results below depend on it.
  void SetUp() override { ExpParser::SetKeywordValue("version", "2.0.0"); }
};

// Covers each key type with a result that fits, and int and bool also with one that does not,
// where the text must survive. The last rows cover input that is unlisted, empty, broken or no
// object.
TEST_F(ConfAppliersTest, EvaluatedValuesTakeTheKeysType) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"audioMode":"EXP=[(VER>=1.0):2]"})", "{\"audioMode\":2}\n"},
      {R"({"audioMode":"EXP=[(VER>=1.0):abc]"})", "{\"audioMode\":\"EXP=[(VER>=1.0):abc]\"}\n"},
      {R"({"useAsyncFec":"EXP=[(VER>=1.0):1]"})", "{\"useAsyncFec\":\"EXP=[(VER>=1.0):1]\"}\n"},
      {R"({"useAsyncFec":"EXP=[(VER>=1.0):true]"})", "{\"useAsyncFec\":true}\n"},
      {R"({"audioMode":"5"})", "{\"audioMode\":\"5\"}\n"},
      {R"({"audioMode":"EXP=[(VER>=9.0):2]"})", "{\"audioMode\":\"EXP=[(VER>=9.0):2]\"}\n"},
      {R"({"audioSource":"EXP=[(VER>=1.0):4]"})", "{\"audioSource\":4}\n"},
      {R"({"enableSw3a_sdkVersion":"EXP=[(VER>=1.0):1.5]"})",
       "{\"enableSw3a_sdkVersion\":\"1.5\"}\n"},
      {R"({"other":"EXP=[(VER>=1.0):2]"})", "{\"other\":\"EXP=[(VER>=1.0):2]\"}\n"},
      {"", ""},
      {"{broken", ""},
      {"7", "7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, ParseAudioConfigFromAvConf(c.in));
  }
  EXPECT_EQ("", ParseEngineSwitchesFromAvConf(""));
  EXPECT_EQ("", ParseEngineSwitchesFromAvConf("{broken"));
  EXPECT_EQ("7\n", ParseEngineSwitchesFromAvConf("7"));
  // An array is valid JSON but has no keys, so the call must answer false.
  Json::Value array(Json::arrayValue);
  EXPECT_FALSE(ApplyEngineSwitchesJson(&array));
}

TEST_F(ConfAppliersTest, EveryListedSwitchIsEvaluated) {
  const char* keys[] = {
      "enable_simulcast", "enable_new_agc", "enable_6sp_hps", "enable_signal_mode", "ice_flags",
      "disable_log_and_stats_report", "min_volume_threshold", "enable_bwe_status_report",
      "enable_bbr", "enable_linux_audio_strategy", "enable_texture_encode", "enable_quic"};
  Json::Value root(Json::objectValue);
  // The same expression goes to integer and boolean keys alike, so the outcome shows which type
  // each key has: booleans become true, integers keep the text.
  for (const char* key : keys) root[key] = "EXP=[(VER>=1.0):true],[(ELS):false]";
  // Replaces the shared expression, so that one integer key gets a result that converts.
  root["enable_bbr"] = "EXP=[(VER>=1.0):1]";
  ASSERT_TRUE(ApplyEngineSwitchesJson(&root));
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const bool is_int = std::string(key) == "enable_signal_mode" ||
                        std::string(key) == "ice_flags" ||
                        std::string(key) == "disable_log_and_stats_report" ||
                        std::string(key) == "min_volume_threshold" ||
                        std::string(key) == "enable_linux_audio_strategy";
    if (std::string(key) == "enable_bbr") {
      EXPECT_EQ(Json::Value(1), root[key]);
    } else if (is_int) {
      EXPECT_TRUE(root[key].isString());  // "true" is no integer
    } else {
      EXPECT_EQ(Json::Value(true), root[key]);
    }
  }
}

// The same kind of expression stands inside and outside the list, and only the inner one becomes a
// number. The output has "configuations" first because the JSON library keeps members sorted by
// name.
TEST_F(ConfAppliersTest, GroupsEvaluateOnlyTheirConfigurations) {
  EXPECT_EQ(
      "{\"configuations\":{\"enable_bbr\":1},\"groupid\":\"EXP=[(VER>=1.0):2]\"}\n",
      ParseConfigurationListFromAvConf(
          R"({"groupid":"EXP=[(VER>=1.0):2]","configuations":{"enable_bbr":"EXP=[(VER>=1.0):1]"}})"));
  // Valid JSON, but without the list there is nothing to store, so the result is empty rather than
  // the unchanged document.
  EXPECT_EQ("", ParseConfigurationListFromAvConf(R"({"groupid":"g","enable_bbr":1})"));
  EXPECT_EQ("", ParseConfigurationListFromAvConf(""));
}

}  // namespace
