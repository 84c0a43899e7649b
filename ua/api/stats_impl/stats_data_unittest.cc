/*
 * Tests the record's time text, the sharing of its maps between copies, its key checks and its
 * flags. Time comes from a fake clock and refusals are counted through a capturing log sink, so
 * neither depends on the machine.
 */
#include "ua/api/stats_impl/stats_data.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

TEST(StatsData, ElapsedTimeIsWholeMillisecondsAndZeroWhenNotLater) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(10000);
  const StatsData data(3, "inv-1");
  // The fake clock stands still after construction, so this reads the same instant the record
  // stored as its start.
  const int64_t start = rtc::TimeNanos();
  EXPECT_EQ("0", data.ElapsedMsText(start));
  EXPECT_EQ("0", data.ElapsedMsText(start - 5000000));
  EXPECT_EQ("0", data.ElapsedMsText(start + 999999));
  EXPECT_EQ("1234", data.ElapsedMsText(start + 1234999999));
  EXPECT_EQ(3, data.report_type());
  EXPECT_EQ("inv-1", data.GetInvokeId());
}

TEST(StatsData, CopiesShareTheirMapsSoReleasingOneEmptiesAll) {
  StatsData original(1, "inv");
  StatsData copy = original;
  original.InsertReport(kRslt, "0");
  // Both records reach one map, so this "5" overwrites the "0" inserted through the original.
  copy.AttachReport({{kCalid, "c1"}, {kRslt, "5"}});
  copy.InsertExtra(kTckid, "quorix_audio");
  EXPECT_EQ((StatsEventMap{{kRslt, "5"}, {kCalid, "c1"}}), *original.report());
  EXPECT_EQ((StatsEventMap{{kTckid, "quorix_audio"}}), *original.attached());
  copy.ReleaseReport();
  EXPECT_TRUE(original.report()->empty());
  EXPECT_FALSE(original.attached()->empty());
  original.ClearExtra();
  EXPECT_TRUE(copy.attached()->empty());
}

TEST(StatsData, KeyZeroIsAcceptedNegativeKeysAndEmptyMergesAreRefused) {
  kiv_test::CapturingLogSink log;
  StatsData data;
  data.InsertReport(kDen, "device");
  EXPECT_EQ("device", data.report()->at(kDen));
  data.InsertReport(-1, "x");
  data.InsertExtra(-3, "x");
  EXPECT_EQ(2, log.Count("incorrect key to be inserted"));
  // An empty merge logs its warning and adds nothing, so the report still holds just the kDen
  // entry.
  data.AttachReport({});
  data.AttachExtra({});
  EXPECT_EQ(2, log.Count("nothing to be attached"));
  EXPECT_EQ(1u, data.report()->size());
  EXPECT_TRUE(data.attached()->empty());
}

TEST(StatsData, FirstMediaFlagsStartTrueAndCopiesKeepTheirOwn) {
  StatsData data;
  for (int track = 0; track < StatsData::kTrackCount; ++track) {
    EXPECT_TRUE(data.first_media_flag(static_cast<StatsData::Track>(track)));
  }
  // The flags are an array inside the record, not behind a shared pointer, so copying duplicates
  // them.
  StatsData copy = data;
  copy.set_first_media_flag(StatsData::kScreenShare, false);
  EXPECT_TRUE(data.first_media_flag(StatsData::kScreenShare));
  EXPECT_FALSE(copy.first_media_flag(StatsData::kScreenShare));
}

}  // namespace
