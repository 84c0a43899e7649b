/*
 * Drives the packet tracker with a hand-moved clock and checks its summaries. A typical test
 * records events, moves the time past the 3 s maturing age and calls Summarize(), whose return
 * value tells whether anything had matured. As a summary consumes its entries, a second call in
 * the same test shows what carries over. One test outside the fixture runs on the system clock.
 */
#include "webrtc/modules/rtp_rtcp/source/received_packet_tracker.h"

#include "gtest/gtest.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

class ReceivedPacketTrackerTest : public ::testing::Test {
 protected:
  // The lambda reads now_ms_ at each call, so changing the member moves the tracker's time. Mode 1
  // is set because the initial mode 0 would not look at sequence numbers.
  ReceivedPacketTrackerTest() : tracker_([this] { return now_ms_; }) { tracker_.SetMode(1); }

  // Not zero, because the tracker takes a last arrival time of 0 to mean that there was none.
  int64_t now_ms_ = 100000;
  ReceivedPacketTracker tracker_;
};

TEST_F(ReceivedPacketTrackerTest, MeasuresArrivalIntervalsUntilSummarised) {
  tracker_.RecordPacket(1, ReceivedPacketTracker::kArrived);
  now_ms_ += 20;
  tracker_.RecordPacket(2, ReceivedPacketTracker::kArrived);
  now_ms_ += 30;
  tracker_.RecordPacket(3, ReceivedPacketTracker::kArrived);
  tracker_.RecordPacket(3, ReceivedPacketTracker::kProtection);  // Other kinds take no interval.
  // One ms past the limit: at exactly 3000 ms packet 3 would still be too young and the span would
  // be 2.
  now_ms_ += 3001;
  PacketTrackerSummary summary;
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(30, summary.longest_kind1_interval_ms);
  EXPECT_EQ(20, summary.shortest_kind1_interval_ms);
  EXPECT_EQ(3, summary.span);
}

TEST_F(ReceivedPacketTrackerTest, SummaryResetsTheIntervals) {
  tracker_.SetMode(0);  // Intervals only.
  tracker_.RecordPacket(1, ReceivedPacketTracker::kArrived);
  now_ms_ += 20;
  tracker_.RecordPacket(2, ReceivedPacketTracker::kArrived);
  now_ms_ += 30;
  tracker_.RecordPacket(3, ReceivedPacketTracker::kArrived);
  PacketTrackerSummary summary;
  // Succeeds without waiting 3 s, since mode 0 skips the entries and their age.
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(30, summary.longest_kind1_interval_ms);
  EXPECT_EQ(20, summary.shortest_kind1_interval_ms);
  EXPECT_EQ(0, summary.span);
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(0, summary.longest_kind1_interval_ms);
  EXPECT_EQ(-1, summary.shortest_kind1_interval_ms);
}

TEST_F(ReceivedPacketTrackerTest, SummarisesMatureEntriesWithTheirGaps) {
  for (uint16_t s = 10; s <= 19; ++s) {
    // 12 and 15 get no event, and 17 is recovered without arriving, so 7 of the 10 numbers arrive.
    if (s == 12 || s == 15) continue;
    tracker_.RecordPacket(s, s == 17 ? ReceivedPacketTracker::kRecovered
                                     : ReceivedPacketTracker::kArrived);
  }
  // A second event for 11, which also arrived normally. It adds to the kind 2 fraction but does
  // not lower the loss by either path, which stays at 12, 15 and 17.
  tracker_.RecordPacket(11, ReceivedPacketTracker::kArrivedOtherPath);
  PacketTrackerSummary summary;
  now_ms_ += 3000;  // Not yet mature.
  EXPECT_EQ(-1, tracker_.Summarize(&summary));
  now_ms_ += 1;
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(10, summary.span);
  EXPECT_FLOAT_EQ(0.7f, summary.kind_fraction[0]);
  EXPECT_FLOAT_EQ(0.1f, summary.kind_fraction[1]);
  EXPECT_FLOAT_EQ(0.0f, summary.kind_fraction[2]);
  EXPECT_FLOAT_EQ(0.1f, summary.kind_fraction[3]);
  EXPECT_FLOAT_EQ(0.3f, summary.without_kind1);
  EXPECT_FLOAT_EQ(0.3f, summary.without_kind1_or_2);
  // The recovered 17 no longer counts, which leaves 12 and 15.
  EXPECT_FLOAT_EQ(0.2f, summary.without_kind1_2_or_4);
  EXPECT_EQ(-1, tracker_.Summarize(&summary));  // Nothing new.

  // The next summary starts after 19: 20 and 21 never came.
  tracker_.RecordPacket(22, ReceivedPacketTracker::kArrived);
  tracker_.RecordPacket(15, ReceivedPacketTracker::kArrived);  // Too late: dropped.
  now_ms_ += 3001;
  PacketTrackerSummary next;
  ASSERT_EQ(0, tracker_.Summarize(&next));
  // Had 15 been counted, the range would have started there and the span would be 8.
  EXPECT_EQ(3, next.span);
  EXPECT_FLOAT_EQ(2.0f / 3, next.without_kind1);
}

TEST_F(ReceivedPacketTrackerTest, YoungEntryStopsTheWalk) {
  tracker_.RecordPacket(1, ReceivedPacketTracker::kArrived);
  now_ms_ += 2000;
  tracker_.RecordPacket(2, ReceivedPacketTracker::kArrived);
  tracker_.RecordPacket(3, ReceivedPacketTracker::kArrived);
  now_ms_ += 1001;
  PacketTrackerSummary summary;
  // Number 1 is 3001 ms old and is taken; 2 and 3 are 1001 ms old and stay for a later summary.
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(1, summary.span);
}

TEST_F(ReceivedPacketTrackerTest, FirstSummaryOfHighNumbersKeepsThem) {
  // Numbers above 32768 are not "older" than a summary that never happened.
  for (uint16_t s = 40000; s < 40010; ++s) tracker_.RecordPacket(s, ReceivedPacketTracker::kArrived);
  now_ms_ += 3001;
  PacketTrackerSummary summary;
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(10, summary.span);
  EXPECT_FLOAT_EQ(0.0f, summary.without_kind1);
}

TEST_F(ReceivedPacketTrackerTest, SummarisesAcrossTheWrap) {
  // The map holds these as 0, 1, 65534, 65535. Plain numeric ends would give a range of 65536
  // numbers instead of 4.
  for (uint16_t s : {65534, 65535, 0, 1}) tracker_.RecordPacket(s, ReceivedPacketTracker::kArrived);
  now_ms_ += 3001;
  PacketTrackerSummary summary;
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(4, summary.span);
}

TEST_F(ReceivedPacketTrackerTest, ModeTwoCountsMissingFrames) {
  tracker_.SetMode(2);
  for (uint16_t picture_id : {65534, 65535, 1, 2}) tracker_.RecordFrame(picture_id, 7);
  // Without a matured packet Summarize() would return -1 in this mode, even with frames recorded.
  tracker_.RecordPacket(5, ReceivedPacketTracker::kArrived);
  now_ms_ += 3001;
  PacketTrackerSummary summary;
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(4, summary.decoded_frames);
  EXPECT_FLOAT_EQ(1.0f / 5, summary.frame_loss);  // 65534..2 without 0.
}

TEST_F(ReceivedPacketTrackerTest, BoundsThePendingNumbers) {
  // Numbers 0 to 5000 are kept: the limit is tested before the insertion, so the 5001st still
  // enters and the rest are ignored.
  for (int s = 0; s < 6000; ++s) tracker_.RecordPacket(static_cast<uint16_t>(s), 1);
  now_ms_ += 3001;
  PacketTrackerSummary summary;
  ASSERT_EQ(0, tracker_.Summarize(&summary));
  EXPECT_EQ(5001, summary.span);
}

// Constructed without a clock function, so this covers the fallback; the real time between the two
// calls is far below 3 s.
TEST(ReceivedPacketTrackerClockTest, UsesTheSystemClockByDefault) {
  ReceivedPacketTracker tracker;
  tracker.SetMode(1);
  tracker.RecordPacket(1, ReceivedPacketTracker::kArrived);
  PacketTrackerSummary summary;
  EXPECT_EQ(-1, tracker.Summarize(&summary));  // Just recorded: not mature.
}

}  // namespace
}  // namespace webrtc
