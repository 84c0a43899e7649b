// The SDK core against the loopback room server: HTTP DNS, the remote
// configuration ("adapt") and a log scan over a whole participation.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/room_server_process.h"
#include "ua/api/sdk_impl/global_config.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_remote_config.h"
#include "ua/api/sdk_impl/sdk_storage.h"
#include "ua/api/sdk_impl/server_feature_switches.h"
#include "ua/base/http_dns.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

class SdkRoomServerTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    sdk_test::SdkCoreTest::SetUp();
    ASSERT_TRUE(room_.started());
    // Real HTTP DNS, asked at the room server.
    KivSDKInterfaceImpl::SetHostResolverForTesting(nullptr);
    // The service takes four addresses: all four are the room server.
    const std::string service = "127.0.0.1:" + std::to_string(room_.port());
    SetHttpDnsSettings({{service, service, service, service}, "acct"});
  }
  void TearDown() override {
    sdk_test::SdkCoreTest::TearDown();
    SetHttpDnsSettings({});
  }
  JoinRequestInfo RoomRequest() { return Request({room_.base_url()}); }
  std::string Stored(const char* key) { return root_.Read(std::string("Kiv_RTC_INFO/") + key); }

  kiv_test::RoomServerProcess room_;
};

TEST_F(SdkRoomServerTest, FirstFetchRunsBeforeTheAllocationAndIsStoredAndApplied) {
  ASSERT_TRUE(room_.Configure(R"({"adapt": {
      "config": {"useAsyncFec": true},
      "user_specified": {"enable_bbr": 1, "enable_new_agc": true, "enable_video_enc_strategy": 1024},
      "user_specifed_group": {"groupid": "g1", "configuations": {"enable_tcp_turn": true}}}})"));
  ASSERT_NE(nullptr, Create());
  EXPECT_FALSE(sdk_->avconf_ready());
  sdk_->JoinRoom(RoomRequest(), "alice");
  ASSERT_TRUE(script_.WaitFor("Gslb", 1, 15000));
  // One attempt, done on the looper before the request went out.
  EXPECT_EQ(1u, room_.Requests("adapt").size());
  EXPECT_TRUE(sdk_->avconf_ready());
  const auto adapt = room_.Requests("adapt")[0];
  EXPECT_EQ("room1", adapt.params.at("room"));
  EXPECT_EQ("false", adapt.params.at("tokensid"));
  EXPECT_EQ(20u, adapt.params.at("tid").size());
  EXPECT_EQ(listener_.platform_profile, adapt.body);
  // HTTP DNS through the room server pinned the allocation server.
  EXPECT_EQ(std::vector<std::string>{"127.0.0.1"},
            script_.Last("Gslb").auth.gslbAddresses.at(room_.base_url()));
  EXPECT_NE(std::string::npos, Stored("VIDEO_INFO").find("\"enable_bbr\":1"));
  EXPECT_NE(std::string::npos, Stored("AVCONF").find("\"useAsyncFec\":true"));
  EXPECT_NE(std::string::npos, Stored("GRAY_CONF").find("\"configuations\""));
  ServerFeatureSwitches& switches = GetServerFeatureSwitches();
  EXPECT_EQ(1, switches.enable_bbr.load());
  EXPECT_TRUE(switches.enable_cabac.load());
  EXPECT_EQ("true", GetOptionValue("enable_new_agc"));
  EXPECT_EQ("false", GetOptionValue("enable_stream_jitter_opt"));
  EXPECT_TRUE(sdk_->engine_switches().enable_tcp_turn);
}

// An experiment expression in the answer is evaluated for this client
// before it is stored and applied; the next creation reads the stored text.
TEST_F(SdkRoomServerTest, EvaluatedExpressionBecomesTheServerSwitch) {
  ASSERT_TRUE(room_.Configure(R"({"adapt": {
      "user_specified": {"enable_bbr": "EXP=[(VER>=1.0):1],[(ELS):0]"}}})"));
  GetServerFeatureSwitches().enable_bbr = 0;
  ASSERT_NE(nullptr, Create());
  sdk_->JoinRoom(RoomRequest(), "alice");
  ASSERT_TRUE(script_.WaitFor("Gslb", 1, 15000));
  EXPECT_EQ(1, GetServerFeatureSwitches().enable_bbr.load());
  EXPECT_EQ("{\"enable_bbr\":1}\n", Stored("VIDEO_INFO"));
  KivSDKInterfaceImpl::Destroy(sdk_);
  sdk_ = nullptr;
  GetServerFeatureSwitches().enable_bbr = 0;
  ASSERT_NE(nullptr, Create());
  EXPECT_TRUE(sdk_->avconf_ready());
  EXPECT_EQ(1, sdk_->quality_switches().enable_bbr);
}

class MapStorage : public SdkStorage {
 public:
  std::string Get(const std::string& key) override { return texts[key]; }
  void Set(const std::string& key, const std::string& value) override { texts[key] = value; }
  std::map<std::string, std::string> texts;
};

class RecordingAvConfRecorder : public AvConfResultRecorder {
 public:
  void RecordAvConfResult(int32_t result, int64_t duration_ms) override {
    results.push_back({result, duration_ms});
  }
  std::vector<std::pair<int32_t, int64_t>> results;
};

// An applied configuration is recorded with result 0 and its duration; a
// failed fetch is not recorded.
TEST(SdkRemoteConfigTest, AppliedResultsAreRecorded) {
  kiv_test::RoomServerProcess room;
  ASSERT_TRUE(room.started());
  MapStorage storage;
  RecordingAvConfRecorder recorder;
  SdkRemoteConfig config(
      &storage, [] { return std::map<std::string, std::string>{{"version", "1.0"}}; },
      [] { return std::string("{}"); }, [] { return false; }, &recorder);
  AuthInfo auth;
  auth.gslb = {room.base_url()};
  ASSERT_TRUE(room.AddFault(R"({"type": "adapt", "action": "http500", "count": 3})"));
  config.FetchAvConfInternal(auth, false);
  EXPECT_TRUE(recorder.results.empty());
  config.FetchAvConfInternal(auth, false);
  ASSERT_EQ(1u, recorder.results.size());
  EXPECT_EQ(0, recorder.results[0].first);
  EXPECT_GE(recorder.results[0].second, 0);
  EXPECT_EQ(4u, room.Requests("adapt").size());
}

TEST_F(SdkRoomServerTest, ConfigurationRequestCarriesTheGroupIdInTheSystemInformation) {
  struct Case {
    const char* extras;
    const char* profile;
    const char* body;
  } cases[] = {
      {R"({"user_specified_groupid":"grp-7"})", R"({"os_name":"Linux","user_specified_groupid":"old"})",
       "{\"os_name\":\"Linux\",\"user_specified_groupid\":\"grp-7\"}\n"},
      {"{}", R"({ "os_name" : "Linux" })", R"({ "os_name" : "Linux" })"},  // byte for byte
      {R"({"user_specified_groupid":"grp-7"})", "[1,2]", "[1,2]"},
      {R"({"user_specified_groupid":"grp-7"})", "not json", "not json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    listener_.platform_profile = c.profile;
    ASSERT_NE(nullptr, Create(c.extras));
    const size_t fetches = room_.Requests("adapt").size();
    const int gslbs = script_.Count("Gslb");
    sdk_->JoinRoom(RoomRequest(), "alice");
    ASSERT_TRUE(script_.WaitFor("Gslb", gslbs + 1, 15000));
    ASSERT_EQ(fetches + 1, room_.Requests("adapt").size());
    EXPECT_EQ(c.body, room_.Requests("adapt").back().body);
    KivSDKInterfaceImpl::Destroy(sdk_);
    sdk_ = nullptr;
    // Without a stored configuration the next SDK core fetches before allocating again.
    for (const char* stored : {"AVCONF", "VIDEO_INFO", "GRAY_CONF", "LOCAL_CONF"}) {
      unlink(root_.File(std::string("Kiv_RTC_INFO/") + stored).c_str());
    }
  }
}

TEST_F(SdkRoomServerTest, StoredConfigurationIsReadAtCreationAndTheNextJoinAllocatesFirst) {
  ASSERT_EQ(0, mkdir(root_.File("Kiv_RTC_INFO").c_str(), 0700));
  root_.Write("Kiv_RTC_INFO/VIDEO_INFO", R"({"enable_simulcast": true, "enable_bbr": 1})");
  root_.Write("Kiv_RTC_INFO/LOCAL_CONF", R"({"user_specified_signal_type": "DEFAULT"})");
  kiv_test::CapturingLogSink log;
  ASSERT_NE(nullptr, Create(R"({"user_specified_signal_type": "WEBSOCKET"})"));
  EXPECT_TRUE(log.Contains("KivSDKInterfaceImpl{local extras = "));
  EXPECT_EQ(1u, sdk_->signal_mode());  // the stored extras won
  EXPECT_TRUE(sdk_->avconf_ready());
  EXPECT_TRUE(sdk_->engine_switches().enable_simulcast);
  ASSERT_TRUE(room_.AddFault(R"({"type": "adapt", "action": "delay", "delay": 1})"));
  sdk_->JoinRoom(RoomRequest(), "alice");
  ASSERT_TRUE(script_.WaitFor("Gslb"));
  // The allocation went first; the fetch runs in the background.
  EXPECT_TRUE(room_.Requests("adapt").size() <= 1u);
  EXPECT_TRUE(log.WaitFor("avconfig result is 1", 10000));
}

TEST_F(SdkRoomServerTest, SwitchesAreHeldBackWhileJoined) {
  ASSERT_TRUE(room_.Configure(R"({"adapt": {"user_specified":
      {"enable_bbr": 1, "disable_log_and_stats_report": 0, "min_volume_threshold": 7}}})"));
  ASSERT_NE(nullptr, Create());
  JoinToJoined(RoomRequest());
  EXPECT_EQ(1, GetServerFeatureSwitches().enable_bbr.load());
  LeaveToIdle();
  // The second join allocates first; its answer arrives once joined.
  ASSERT_TRUE(room_.Configure(R"({"adapt": {"user_specified":
      {"enable_bbr": 0, "disable_log_and_stats_report": 1, "min_volume_threshold": 9}}})"));
  ASSERT_TRUE(room_.AddFault(R"({"type": "adapt", "action": "delay", "delay": 0.5})"));
  kiv_test::CapturingLogSink log;
  JoinToJoined(RoomRequest());
  ASSERT_TRUE(log.WaitFor("avconfig applied in", 10000));
  EXPECT_EQ(1, GetServerFeatureSwitches().enable_bbr.load());
  EXPECT_EQ(1, GetServerFeatureSwitches().disable_log_and_stats_report.load());
  EXPECT_EQ(9, webrtc::KivGlobalConfig::min_volume_threshold.load());
  EXPECT_EQ(0, sdk_->quality_switches().enable_bbr);  // the record holds the new value
}

TEST_F(SdkRoomServerTest, FailedFirstFetchIsFollowedByABackgroundFetch) {
  ASSERT_TRUE(room_.AddFault(R"({"type": "adapt", "action": "http500"})"));
  ASSERT_NE(nullptr, Create());
  kiv_test::CapturingLogSink log;
  sdk_->JoinRoom(RoomRequest(), "alice");
  ASSERT_TRUE(script_.WaitFor("Gslb", 1, 15000));
  EXPECT_TRUE(log.WaitFor("avconfig applied in", 10000));
  EXPECT_EQ(2u, room_.Requests("adapt").size());
  EXPECT_TRUE(sdk_->avconf_ready());
}

TEST_F(SdkRoomServerTest, ServerThatNeverAnswersHoldsTheJoinForOneBoundedAttemptOnly) {
  ASSERT_TRUE(room_.AddFault(R"({"type": "adapt", "action": "drop", "count": -1})"));
  ASSERT_NE(nullptr, Create());
  const auto start = std::chrono::steady_clock::now();
  sdk_->JoinRoom(RoomRequest(), "alice");
  ASSERT_TRUE(script_.WaitFor("Gslb", 1, 20000));
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_LT(held, std::chrono::seconds(13));
  EXPECT_FALSE(sdk_->avconf_ready());
  // The leave stops the background fetch instead of waiting out its attempts.
  const auto leave_start = std::chrono::steady_clock::now();
  sdk_->LeaveChannel();
  ASSERT_TRUE(script_.WaitFor("LeaveChannel", 1, 20000));
  EXPECT_LT(std::chrono::steady_clock::now() - leave_start, std::chrono::seconds(5));
}

TEST_F(SdkRoomServerTest, LogOfAWholeParticipationCarriesNoSecret) {
  kiv_test::CapturingLogSink log(rtc::LS_SENSITIVE);
  ASSERT_NE(nullptr, Create());
  JoinRequestInfo request = RoomRequest();
  JoinToJoined(request);
  VeskStsInfo vesk;
  vesk.access_key_id = "AK-ID-1";
  vesk.access_key_secret = "AK-SECRET-9931";
  vesk.security_token = "STS-TOKEN-7720";
  vesk.expiration = 4102444800u;
  BrixStsInfo brix;
  brix.access_key_secret = "BRIX-SECRET-5512";
  brix.security_token = "BRIX-TOKEN-3301";
  script_.listener->OnStsUpdateResult(script_.Last("StsUpdate").invoke_id, 0, vesk, brix);
  ASSERT_TRUE(log.WaitFor("StsUpdateInternal will called again after: ", 5000));
  LeaveToIdle();
  KivSDKInterfaceImpl::Destroy(sdk_);
  sdk_ = nullptr;
  ASSERT_TRUE(log.Contains("PrintInfo::room=room1"));
  for (const std::string& line : log.lines()) {
    for (const char* secret : {"NONCE-SECRET-4711", "TOKEN-SECRET-0815", "AK-SECRET-9931",
                               "STS-TOKEN-7720", "BRIX-SECRET-5512", "BRIX-TOKEN-3301"}) {
      EXPECT_EQ(std::string::npos, line.find(secret)) << line;
    }
  }
}

}  // namespace
