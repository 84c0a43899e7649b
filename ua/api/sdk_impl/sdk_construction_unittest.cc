// What the SDK core reads and sets while it is created.
#include <sys/stat.h>
#include <unistd.h>

#include "gtest/gtest.h"
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/neteq/neteq_switches.h"

namespace {

using webrtc::KivGlobalConfig;

// Stored configuration is read while the SDK is created, so a test writes its files first and then
// builds a new instance to see their effect.
class SdkConstructionTest : public sdk_test::SdkCoreTest {
 protected:
  // The result of mkdir is ignored because an earlier case of the same test may have made the
  // directory.
  void Store(const char* key, const std::string& text) {
    mkdir(root_.File("Kiv_RTC_INFO").c_str(), 0700);
    root_.Write(std::string("Kiv_RTC_INFO/") + key, text);
  }
  // Destroys the old instance before making the next, so two never exist at once. A failed
  // assertion here ends only this helper, not the calling test.
  void Recreate(const std::string& extras = "{}") {
    if (sdk_) KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
    ASSERT_NE(nullptr, Create(extras));
  }
};

// Both switches start opposite to what the options {1, 0} ask for, so the expectations can only
// hold if creation set them.
TEST_F(SdkConstructionTest, CreateOptionsSetTheRtpSwitchesFirst) {
  SetH5CompatibleFlag(false);
  SetAsyncFecDecodeFlag(true);
  KivSDKInterfaceImpl::CreateOptions options{1, 0};
  sdk_ = KivSDKInterfaceImpl::Create(&listener_, "{}", nullptr, &options);
  ASSERT_NE(nullptr, sdk_);
  EXPECT_TRUE(GetH5CompatibleFlag());
  EXPECT_FALSE(GetAsyncFecDecodeFlag());
  KivSDKInterfaceImpl::Destroy(sdk_);
  // Null options leave the switches as the first creation set them, rather than returning them to
  // a default.
  sdk_ = KivSDKInterfaceImpl::Create(&listener_, "{}", nullptr, nullptr);
  ASSERT_NE(nullptr, sdk_);
  EXPECT_TRUE(GetH5CompatibleFlag());
  EXPECT_FALSE(GetAsyncFecDecodeFlag());
}

// The one switch reaches each of its readers that cannot read the SDK core:
// NetEq's statistics and the media engine (the codecs' "nack", the RED
// sender's distances). Before, the media engine's stayed off: production
// offers carried no NACK and the RED packets no redundancy.
TEST_F(SdkConstructionTest, TheAudioRedNackSwitchReachesNetEqAndTheMediaEngine) {
  // Both copies are cleared first, since they outlive an instance and could still be on from an
  // earlier test.
  webrtc::GetNetEqSwitches().enable_audio_25k_3red_nack = false;
  KivGlobalConfig::enable_audio_25k_3red_nack = false;
  Recreate();
  EXPECT_TRUE(webrtc::GetNetEqSwitches().enable_audio_25k_3red_nack);
  EXPECT_TRUE(KivGlobalConfig::enable_audio_25k_3red_nack);
}

// A stored mode 4 takes effect by its permillage: 1000 gives mode 2 and 0 gives mode 0, while a
// stored 3 gives 0 even at 1000. The type in the extras wins over the stored values: "WEBSOCKET"
// gives 2 despite a stored 0, and "DEFAULT" gives 1 despite 4 at 1000.
TEST_F(SdkConstructionTest, SignalModeChoice) {
  struct Case {
    const char* video_info;
    const char* extras;
    uint32_t mode;
  } cases[] = {
      {R"({"enable_signal_mode": 4, "enable_signal_mode_permillage": 1000})", "{}", 2},
      {R"({"enable_signal_mode": 4, "enable_signal_mode_permillage": 0})", "{}", 0},
      {R"({"enable_signal_mode": 3, "enable_signal_mode_permillage": 1000})", "{}", 0},
      {R"({"enable_signal_mode": 0})", R"({"user_specified_signal_type":"WEBSOCKET"})", 2},
      {R"({"enable_signal_mode": 4, "enable_signal_mode_permillage": 1000})",
       R"({"user_specified_signal_type":"DEFAULT"})", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video_info);
    Store("VIDEO_INFO", c.video_info);
    Recreate(c.extras);
    // The choice must agree in three places: the SDK core, the parameters handed to the provider
    // and the global setting.
    EXPECT_EQ(c.mode, sdk_->signal_mode());
    EXPECT_EQ(static_cast<int>(c.mode), script_.params.signal_mode);
    EXPECT_EQ(static_cast<int>(c.mode), KivGlobalConfig::signal_mode_.load());
  }
}

TEST_F(SdkConstructionTest, IFrameOptimisation) {
  KivGlobalConfig::i_op_enable_ = false;
  Recreate();  // the default 23200 decodes to percent 0: off whatever the draw
  EXPECT_FALSE(KivGlobalConfig::i_op_enable_.load());
  // Percent 100, intervals 200, 1000 and 900 ms.
  Store("VIDEO_INFO", R"({"i_frame_optimize": 39466})");  // 0x9A2A
  // At 100 percent the draw cannot turn the feature off, so the result does not depend on chance.
  Recreate();
  EXPECT_TRUE(KivGlobalConfig::i_op_enable_.load());
  EXPECT_EQ(200, KivGlobalConfig::i_op_min_i_interval.load());
  EXPECT_EQ(1000, KivGlobalConfig::i_op_min_qplimit_interval_.load());
  EXPECT_EQ(900, KivGlobalConfig::i_op_fast_i_interval_.load());
  // The flag is global to the process and would otherwise stay on for later tests.
  KivGlobalConfig::i_op_enable_ = false;
}

TEST_F(SdkConstructionTest, PlatformProfileNamesTheClient) {
  // Set before the creation, which asks the listener for it. The profile has no udid, hence the
  // "unknown" expected below.
  listener_.platform_profile = R"({"os_name":"Linux","os_version":"6.1"})";
  Recreate();
  EXPECT_EQ("1.18.16.2107141", script_.params.sdk_version);
  EXPECT_EQ("Linux", script_.params.os_name);
  EXPECT_EQ("6.1", script_.params.os_version);
  EXPECT_EQ("unknown", script_.params.udid);
  EXPECT_EQ("1.18.16.2107141", KivSDKInterfaceImpl::GetSDKVersion());
}

TEST_F(SdkConstructionTest, StoredAudioConfiguration) {
  struct Case {
    const char* avconf;
    bool conf_flag;
    bool software_3a;
  } cases[] = {
      {R"({"subsuperstream": true, "enableSw3aMode": true, "enableSw3a_sdkVersion": "1.18.16"})",
       true, true},
      {R"({"enableSw3aMode": true, "enableSw3a_sdkVersion": "1.19.0"})", false, false},
      {R"({"enableSw3aMode": false, "enableSw3a_sdkVersion": "1.0"})", false, false},
      {"not json", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.avconf);
    KivGlobalConfig::software_3a_is_activated = false;
    Store("AVCONF", c.avconf);
    Recreate();
    EXPECT_EQ(c.software_3a, KivGlobalConfig::software_3a_is_activated.load());
    // The script keeps its calls from earlier cases, so the waits below count from here; otherwise
    // an old "Gslb" or "JoinChannel" would satisfy them.
    const int gslbs = script_.Count("Gslb"), joins = script_.Count("JoinChannel");
    sdk_->JoinRoom(Request(), "alice");
    ASSERT_TRUE(script_.WaitFor("Gslb", gslbs + 1));
    // The join is sent only after the allocation has succeeded, so the result is answered by hand
    // with the id of the latest request.
    script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
    ASSERT_TRUE(script_.WaitFor("JoinChannel", joins + 1));
    EXPECT_EQ(c.conf_flag, script_.Last("JoinChannel").join.conf_flag);
  }
}

// The VIDEO_INFO switches arrive in the join's configuration, where the number 2 for adapt_nack_rs
// reads as on, while the GRAY_CONF switch arrives earlier, in the allocation request.
TEST_F(SdkConstructionTest, StoredSwitchesReachTheJoin) {
  Store("VIDEO_INFO", R"({"enable_simulcast": true, "enable_1v1_singlestream": true,
      "enable_bwe_status_report": true, "enable_video_adapt_nack_rs": 2})");
  Store("GRAY_CONF", R"({"enable_tcp_turn": true})");
  Recreate();
  EXPECT_TRUE(sdk_->avconf_ready());
  JoinToJoined();
  const JoinConfig join = script_.Last("JoinChannel").join;
  EXPECT_TRUE(join.simulcast);
  EXPECT_TRUE(join.singlestream);
  EXPECT_TRUE(join.bwe_status_report);
  EXPECT_TRUE(join.adapt_nack_rs);
  EXPECT_TRUE(script_.Last("Gslb").auth.tcpTurn);
}

// The process's log writer found no directory it could make (the working
// directory is /proc and no root was set): the SDK core, as it is built,
// moves the writing to the extras' "log_dir_path", and reads its stored
// configuration there. Told in a process of its own, since the uploader
// lives for the process.
TEST_F(SdkConstructionTest, ALogWriterThatCannotWriteMovesToTheExtrasDirectory) {
  const std::string moved = root_.File("moved_logs");
  ASSERT_EQ(0, mkdir(moved.c_str(), 0700));
  ASSERT_EQ(0, mkdir((moved + "/Kiv_RTC_INFO").c_str(), 0700));
  // Mode 2 can come only from this file, which makes it the proof that the configuration was read
  // from the moved directory.
  root_.Write("moved_logs/Kiv_RTC_INFO/VIDEO_INFO",
              R"({"enable_signal_mode": 4, "enable_signal_mode_permillage": 1000})");
  const std::string extras = "{\"log_dir_path\":\"" + moved + "\"}";
  // Each step has its own exit code, so a failure names itself: 3 means the writer was healthy too
  // early, 7 that the stored configuration was not read.
  const auto moved_case = [&]() -> int {
    // Must come before the first Instance() call, which creates the uploader for the life of the
    // process.
    if (chdir("/proc") != 0) return 2;
    LogUpLoader* uploader = LogUpLoader::Instance();
    if (uploader->IsLogFileHealthy()) return 3;
    sdk_ = KivSDKInterfaceImpl::Create(&listener_, extras, nullptr, nullptr);
    if (sdk_ == nullptr) return 4;
    if (!uploader->IsLogFileHealthy()) return 5;
    if (uploader->GetLogRootPath() != moved) return 6;
    if (sdk_->signal_mode() != 2) return 7;
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
    return 0;
  };
  // The "threadsafe" style runs the test binary anew for the child, so the uploader starts fresh
  // there instead of being inherited from this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _exit ends the child with the step's code without running exit handlers or static destructors.
  EXPECT_EXIT(_exit(moved_case()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
