#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_report_test_support.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

class SdkCredentialTest : public sdk_test::SdkCoreTest {
 protected:
  // Joins on the fake clock; both starts of the join have asked for
  // credentials when it returns.
  void JoinWithCredentials() {
    ASSERT_NE(nullptr, Create());
    sdk_->JoinRoom(Request(), "alice");
    ASSERT_TRUE(script_.WaitFor("StsUpdate", 1));  // the allocation task's own thread
    ASSERT_TRUE(script_.WaitFor("Gslb"));
    script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
    ASSERT_TRUE(script_.WaitFor("JoinChannel"));
    script_.listener->OnJoinRoomResult(script_.Last("JoinChannel").invoke_id, 0, "t");
    ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 0"));
    ASSERT_TRUE(script_.WaitFor("StsUpdate", 2));  // the join result's
    Flush();
  }

  VeskStsInfo Vesk(int64_t seconds_from_now) {
    VeskStsInfo vesk;
    vesk.access_key_id = "AK-ID-1";
    vesk.access_key_secret = "AK-SECRET-9931";
    vesk.security_token = "STS-TOKEN-7720";
    vesk.expiration = static_cast<uint64_t>(rtc::TimeUTCMicros() / 1000000 + seconds_from_now);
    return vesk;
  }

  // Answers the newest credential request and lets its result task run.
  void Answer(int result, const VeskStsInfo& vesk = VeskStsInfo()) {
    script_.listener->OnStsUpdateResult(script_.Last("StsUpdate").invoke_id, result, vesk,
                                        BrixStsInfo());
    Flush();
  }

  // Advances the clock and says whether a new request went out.
  bool AdvanceAndCheck(int64_t ms, int expected_requests) {
    clock_.AdvanceTimeMillis(ms);
    Flush();
    return script_.Count("StsUpdate") == expected_requests;
  }

  rtc::ScopedFakeClock clock_;
};

TEST_F(SdkCredentialTest, RefreshesAtAThirdOfTheRemainingLifetime) {
  JoinWithCredentials();
  // 3602 s away: a third is 1200 s whether or not a second ticks over.
  Answer(0, Vesk(3602));
  EXPECT_TRUE(AdvanceAndCheck(1199000, 2));
  ASSERT_TRUE(AdvanceAndCheck(1000, 3));
  // An expiration that is not in the future waits the fixed 1200 s.
  kiv_test::CapturingLogSink log;
  Answer(0, Vesk(-5));
  EXPECT_TRUE(log.Contains("StsUpdateInternal vesk expiration abnormal, current timestamp: "));
  EXPECT_TRUE(AdvanceAndCheck(1199999, 3));
  EXPECT_TRUE(AdvanceAndCheck(1, 4));
}

// The recording statistics object outlives the SDK core of the test.
class SdkCredentialStatisticsTest : public SdkCredentialTest {
 protected:
  sdk_test::ScopedRecordingStatsReport reports_;
};

TEST_F(SdkCredentialStatisticsTest, EverySuccessfulRefreshHandsTheTargetThenTheLogCredentials) {
  JoinWithCredentials();
  VeskStsInfo vesk = Vesk(3602);
  vesk.region_endpoint = "log.example";
  vesk.project = "kivrtc";
  vesk.log_store_stats = "client";
  BrixStsInfo brix;
  brix.bucket_name = "bucket";
  brix.region_endpoint = "brix.example";
  script_.listener->OnStsUpdateResult(script_.Last("StsUpdate").invoke_id, 1, vesk, brix);
  Flush();  // a failure hands nothing
  script_.listener->OnStsUpdateResult(script_.Last("StsUpdate").invoke_id, 0, vesk, brix);
  Flush();
  std::vector<std::string> handed;
  for (const std::string& line : reports_.lines.lines()) {
    if (line.rfind("SetBrixTarget ", 0) == 0 || line.rfind("SetLogCredentials ", 0) == 0) {
      handed.push_back(line);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"SetBrixTarget bucket|brix.example",
                                      "SetLogCredentials AK-ID-1|log.example|kivrtc|client"}),
            handed);
}

TEST_F(SdkCredentialTest, RetriesAfter30And60And90SecondsThenStops) {
  JoinWithCredentials();
  kiv_test::CapturingLogSink log;
  int requests = 2;
  for (int failure = 1; failure <= 3; ++failure) {
    SCOPED_TRACE(failure);
    Answer(kQuorixStsUpdateRefused);
    EXPECT_TRUE(AdvanceAndCheck(failure * 30000 - 1, requests));
    EXPECT_TRUE(AdvanceAndCheck(1, ++requests));
  }
  Answer(kQuorixStsUpdateRefused);
  EXPECT_TRUE(log.Contains("StsUpdate failed times: 4"));
  EXPECT_TRUE(AdvanceAndCheck(3600 * 1000, requests));
}

TEST_F(SdkCredentialTest, SuccessResetsTheRetryCount) {
  JoinWithCredentials();
  Answer(kQuorixStsUpdateRefused);
  ASSERT_TRUE(AdvanceAndCheck(30000, 3));
  Answer(kQuorixStsUpdateRefused);
  ASSERT_TRUE(AdvanceAndCheck(60000, 4));
  Answer(0, Vesk(3602));
  ASSERT_TRUE(AdvanceAndCheck(1200000, 5));
  Answer(kQuorixStsUpdateRefused);  // counted from 1 again: 30 s
  EXPECT_TRUE(AdvanceAndCheck(30000, 6));
}

TEST_F(SdkCredentialTest, OneRefreshChainPerJoin) {
  JoinWithCredentials();
  std::string older;
  for (const auto& call : script_.calls()) {
    if (call.operation == "StsUpdate") {
      older = call.invoke_id;
      break;
    }
  }
  // Both requests of the join answer; only the newest continues the chain.
  script_.listener->OnStsUpdateResult(older, 0, Vesk(3602), BrixStsInfo());
  Answer(0, Vesk(3602));
  EXPECT_TRUE(AdvanceAndCheck(1200000, 3));
  Answer(0, Vesk(3602));
  EXPECT_TRUE(AdvanceAndCheck(1200000, 4));
}

TEST_F(SdkCredentialTest, LeaveRemovesThePendingRefresh) {
  JoinWithCredentials();
  Answer(0, Vesk(3602));
  LeaveToIdle();
  EXPECT_TRUE(AdvanceAndCheck(3600 * 1000, 2));
}

TEST_F(SdkCredentialTest, IncompleteAuthCountsAsAFailure) {
  JoinWithCredentials();
  kiv_test::CapturingLogSink log;
  JoinRequestInfo incomplete = Request();
  incomplete.token.clear();
  // A leave and a new join whose request lacks the token: allocation fails,
  // the credential request is refused before the provider.
  LeaveToIdle();
  sdk_->JoinRoom(incomplete, "alice");
  ASSERT_TRUE(listener_.WaitFor("OnJoinChannelResult 16974081"));
  Flush();
  // The request runs on the allocation task's own thread.
  EXPECT_TRUE(log.WaitFor("StsUpdate Parameter Invalid, channel:room1, user_id:user1, "
                          "appid:app1, gslb info size:1, timestamp:1700000000", 5000));
  EXPECT_TRUE(log.WaitFor("StsUpdate failed times: 1", 5000));
  EXPECT_EQ(2, script_.Count("StsUpdate"));
}

}  // namespace
