#include "ua/api/stats_impl/stats_report.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace {

TEST(StatsReport, AnOperationNotBuiltYetSaysSoOnceUnderTheStatsTag) {
  kiv_test::CapturingLogSink log;
  StatsReport report;
  report.CollectLeaveResult(0, "t1");
  report.CollectLeaveResult(1, "t2");
  report.MarkLeaveStart();
  EXPECT_EQ(
      1,
      log.Count(
          "PASS_KIVSDK_StatsReport: [RTCSTATS]StatsReport::CollectLeaveResult not available yet"));
  EXPECT_EQ(1, log.Count("StatsReport::MarkLeaveStart not available yet"));
}

}  // namespace
