/*
 * Calls UpdateBitrateInfo on a created SDK core and compares what the scripted media provider
 * recorded with the expected cap. The filter profile is set through the shared feature switches,
 * and the log is captured to tell an adjustment from a refusal.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/server_feature_switches.h"

namespace {

class ScreenShareBitrateTest : public sdk_test::SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    ASSERT_NE(nullptr, Create());
  }
  void TearDown() override {
    // The switches outlive the test, so the profile goes back to 0 for the tests that follow.
    GetServerFeatureSwitches().pxf_params_profile = 0;
    SdkCoreTest::TearDown();
  }

  // One string per provider call, its arguments separated by spaces, in the order of the calls.
  std::vector<std::string> Caps() { return script_.ArgsOf("SetMaxBitrateBpsandMaxFramerate"); }
};

TEST_F(ScreenShareBitrateTest, TheFilterProfileLowersTheCapBeforeTheProvider) {
  struct Case {
    int profile;
    int bitrate;
    int frame_rate;
    const char* reaches;  // bitrate and frame rate the provider gets
  };
  // Profile 5 splits at 18 fps: at 15, 3000000 keeps 30 percent and gives 900000; at 30 it keeps
  // 35 percent and gives 1050000, with the frame rate cut to 18. Profile -3 takes the default:
  // 300000 is raised to 700000.
  const Case cases[] = {
      {0, 2000000, 30, "2000000 30"},
      {1, 2000000, 30, "1600000 30"},
      {2, 2000000, 30, "1200000 20"},
      {3, 800000, 30, "800000 30"},    // at most the minimum: unchanged
      {4, 2000000, 25, "1024000 25"},  // raised to the minimum
      {5, 3000000, 15, "900000 15"},
      {5, 3000000, 30, "1050000 18"},
      {6, 600000, 10, "500000 10"},
      {6, 3000000, 20, "900000 15"},
      {-3, 1000000, 30, "700000 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("profile " + std::to_string(c.profile) + ": " + std::to_string(c.bitrate) +
                 " @" + std::to_string(c.frame_rate));
    GetServerFeatureSwitches().pxf_params_profile = c.profile;
    kiv_test::CapturingLogSink log;
    // The recorded calls pile up across the cases, so each case checks for exactly one more.
    const size_t before = Caps().size();
    EXPECT_EQ(0, sdk_->UpdateBitrateInfo(2, c.bitrate, c.frame_rate));
    const std::vector<std::string> caps = Caps();
    ASSERT_EQ(before + 1, caps.size());
    EXPECT_EQ(std::string("quorix_stream quorix_video_screen_share ") + c.reaches, caps.back());
    const std::string adjust = "update_rate_control: pxf adjust fps[ " +
                               std::to_string(c.frame_rate) + " -> ";
    // The adjustment is logged for any nonzero profile, even where the values stay the same, as in
    // the 800000 case.
    EXPECT_EQ(c.profile != 0, log.Contains(adjust));
    if (c.profile != 0) {
      EXPECT_TRUE(log.Contains("@profile level[ " + std::to_string(c.profile) + " ]"));
    }
  }
}

TEST_F(ScreenShareBitrateTest, OnlyAScreenShareWithBitrateAndFrameRateIsCapped) {
  struct Case {
    int source_type;
    int bitrate;
    int frame_rate;
  };
  // Each case breaks a single condition: three wrong source types, then a zero bitrate, then a
  // zero frame rate.
  for (const Case& c : {Case{0, 2000000, 30}, Case{1, 2000000, 30}, Case{3, 2000000, 30},
                        Case{2, 0, 30}, Case{2, 2000000, 0}}) {
    SCOPED_TRACE(std::to_string(c.source_type) + " " + std::to_string(c.bitrate) + " " +
                 std::to_string(c.frame_rate));
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(-1, sdk_->UpdateBitrateInfo(c.source_type, c.bitrate, c.frame_rate));
    EXPECT_TRUE(log.Contains("UpdateBitrateInfo---videoprofile is not defalt. video_profile="));
  }
  EXPECT_TRUE(Caps().empty());
}

// A screen-share track published with a profile of its own keeps it: the
// cap is refused and nothing reaches the provider.
TEST_F(ScreenShareBitrateTest, AScreenShareWithItsOwnProfileIsNotCapped) {
  JoinToJoined();
  SdkPublishConfig request;
  request.audio = true;
  request.screen_share = true;
  // This is the track's video profile, not the filter profile, and any nonzero value blocks the
  // cap.
  request.video_profiles[SdkPublishConfig::kScreenProfile] = 5;
  ASSERT_EQ(0, sdk_->Publish(request));
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->UpdateBitrateInfo(2, 2000000, 30));
  EXPECT_TRUE(log.Contains("UpdateBitrateInfo---videoprofile is not defalt. video_profile=5"));
  EXPECT_TRUE(Caps().empty());
}

}  // namespace
