/*
 * Feeds hand-built WebRTC reports to the observer and looks at what reaches the callback. One test
 * covers the conversion of each value kind to text, the other an empty report list; both complete
 * the observer twice to show that the second completion is dropped.
 */
#include "ua/provider/modules/stats_callback_observer.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

using webrtc::StatsReport;

TEST(StatsCallbackObserverTest, RecordsEveryReportAsTextsAndCallsBackOnce) {
  StatsReport ssrc(StatsReport::NewTypedId(StatsReport::kStatsReportTypeSsrc, "1234"));
  ssrc.set_timestamp(1700000000123.5);
  ssrc.AddInt(StatsReport::kStatsValueNamePacketsLost, -2);
  // Larger than 32 bits can hold: a value cut to 32 bits would read 705032704 instead.
  ssrc.AddInt64(StatsReport::kStatsValueNameBytesSent, 5000000000LL);
  ssrc.AddBoolean(StatsReport::kStatsValueNameActiveConnection, true);
  ssrc.AddString(StatsReport::kStatsValueNameCodecName, "opus");
  ssrc.AddId(StatsReport::kStatsValueNameTransportId,
             StatsReport::NewComponentId("audio", 1));
  // Has no values and no timestamp set, yet it must still produce a record with its type.
  StatsReport empty(StatsReport::NewBandwidthEstimationId());

  std::vector<std::vector<CollectedStatsReport>> calls;
  StatsCallbackObserver observer(
      [&](std::vector<CollectedStatsReport> reports) { calls.push_back(reports); });
  observer.OnComplete({&ssrc, &empty});
  observer.OnComplete({&ssrc});  // completes once only
  ASSERT_EQ(1u, calls.size());
  const std::vector<CollectedStatsReport>& records = calls[0];
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(1700000000123.5, records[0].timestamp);
  EXPECT_EQ("ssrc", records[0].type);
  // Compared with the library's own text for the id, so the test does not depend on its format.
  EXPECT_EQ(ssrc.id()->ToString(), records[0].id);
  const std::map<std::string, std::string> expected = {
      {"packetsLost", "-2"},
      {"bytesSent", "5000000000"},
      {"googActiveConnection", "true"},
      {"googCodecName", "opus"},
      {"transportId", StatsReport::NewComponentId("audio", 1)->ToString()}};
  EXPECT_EQ(expected, records[0].values);
  EXPECT_EQ("VideoBwe", records[1].type);
  EXPECT_TRUE(records[1].values.empty());
}

TEST(StatsCallbackObserverTest, AnEmptyListIsStillReportedOnce) {
  int calls = 0;
  // Starts at 1 so that the final 0 can only come from the callback.
  size_t size = 1;
  StatsCallbackObserver observer([&](std::vector<CollectedStatsReport> reports) {
    ++calls;
    size = reports.size();
  });
  observer.OnComplete({});
  observer.OnComplete({});
  EXPECT_EQ(1, calls);
  EXPECT_EQ(0u, size);
}

}  // namespace
