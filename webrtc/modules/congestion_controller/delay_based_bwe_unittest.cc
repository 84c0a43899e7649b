/*
 * Runs DelayBasedBwe on hand-built records under a simulated clock and checks the reported result
 * after each batch. Send and arrival times are written directly into the records, so a test shapes
 * link rate and queue growth by their spacing alone. The cases cover the queue-delay limits,
 * feedback without send times, probes above and below the estimate, the RTT and the back-off on a
 * growing queue.
 */
#include "webrtc/modules/congestion_controller/delay_based_bwe.h"

#include <gtest/gtest.h>

#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

class DelayBasedBweTest : public ::testing::Test {
 protected:
  // Builds a received record of 1000 bytes. Sent 10 ms apart, such records amount to 800 kbps. A
  // cluster asks for 5 probes and 5000 bytes, which five of them just reach.
  SentPacketFeedback Record(int64_t send_ms, int64_t arrival_ms, int cluster = PacedPacketInfo::kNotAProbe) {
    PacedPacketInfo pacing;
    if (cluster != PacedPacketInfo::kNotAProbe) pacing = PacedPacketInfo(1000000, cluster, 5, 5000);
    SentPacketFeedback record(-1, sequence_++, 1000, 0, 0, pacing);
    record.send_time_ms = send_ms;
    record.arrival_time_ms = arrival_ms;
    return record;
  }

  // Starts at 100000 ms, given in microseconds.
  SimulatedClock clock_{100000000};
  DelayBasedBwe bwe_{&clock_, false, DelayBasedBwe::Switches()};
  uint16_t sequence_ = 0;
};

TEST_F(DelayBasedBweTest, QueueDelayStateByQueueDelay) {
  struct Case {
    double queue_delay_ms;
    int32_t state;
  };
  // Each limit is tried from just below and exactly on it, since the comparisons are inclusive.
  const Case cases[] = {{0, 0}, {129.9, 0}, {130, 1}, {249.9, 1}, {250, 2}, {1000, 2}};
  for (const Case& c : cases) EXPECT_EQ(c.state, DelayBasedBwe::QueueDelayState(c.queue_delay_ms)) << c.queue_delay_ms;
}

TEST_F(DelayBasedBweTest, FifthFeedbackWithoutSendTimesHalvesOnce) {
  bwe_.SetStartBitrate(1000000);
  // Built without a send time, so the batch counts as delayed feedback.
  SentPacketFeedback unknown(clock_.TimeInMilliseconds(), 1);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(bwe_.ProcessFeedbackBatch({unknown}, 800000u, std::nullopt, 1.0f).updated) << i;
  }
  const DelayBasedBwe::Result fifth = bwe_.ProcessFeedbackBatch({unknown}, 800000u, std::nullopt, 1.0f);
  EXPECT_TRUE(fifth.updated);
  EXPECT_EQ(500000u, fifth.target_bitrate_bps);
  // The sixth is the first of a new run: without the reset after the halving it would cut the rate
  // again.
  EXPECT_FALSE(bwe_.ProcessFeedbackBatch({unknown}, 800000u, std::nullopt, 1.0f).updated);
}

TEST_F(DelayBasedBweTest, EmptyFeedbackIsNotAnUpdateNorADelay) {
  bwe_.SetStartBitrate(1000000);
  // Ten is twice the limit of five, so a halving would show up if empty feedbacks were counted.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(bwe_.ProcessFeedbackBatch({}, 800000u, std::nullopt, 1.0f).updated);
}

TEST_F(DelayBasedBweTest, TrendlineTakesTheLeadingProbesAndOneMoreRecordTheProbeEstimatorEveryProbe) {
  bwe_.SetStartBitrate(300000);
  // Leading probes of a 800 kbps cluster: measured.
  std::vector<SentPacketFeedback> probes_first;
  // From the first to the last of the five sends 40 ms pass, in which four packets or 32000 bits
  // go out: 800000 bps. That is above the start rate of 300000, so the probe is adopted.
  for (int i = 0; i < 5; ++i) probes_first.push_back(Record(1000 + i * 10, 1050 + i * 10, 0));
  probes_first.push_back(Record(1060, 1110));
  const DelayBasedBwe::Result measured = bwe_.ProcessFeedbackBatch(probes_first, 800000u, std::nullopt, 1.0f);
  EXPECT_TRUE(measured.probe);
  EXPECT_EQ(800000u, measured.target_bitrate_bps);

  // The same cluster after a plain record: the trendline takes that record
  // only, the probe is measured all the same.
  DelayBasedBwe other(&clock_, false, DelayBasedBwe::Switches());
  other.SetStartBitrate(300000);
  // The plain record ends the trendline's walk at once, which leaves all five probes to the loop
  // behind it.
  std::vector<SentPacketFeedback> plain_first = {Record(1000, 1050)};
  for (int i = 0; i < 5; ++i) plain_first.push_back(Record(1010 + i * 10, 1060 + i * 10, 1));
  const DelayBasedBwe::Result behind = other.ProcessFeedbackBatch(plain_first, 800000u, std::nullopt, 1.0f);
  EXPECT_TRUE(behind.probe);
  EXPECT_EQ(800000u, behind.target_bitrate_bps);
}

TEST_F(DelayBasedBweTest, AProbeBelowTheEstimateLeavesIt) {
  // The start rate lies above the 800 kbps the cluster will measure, so the probe branch is passed
  // over and an ordinary step follows.
  bwe_.SetStartBitrate(1000000);
  // A cluster that went out at 800 kbps.
  std::vector<SentPacketFeedback> probes;
  for (int i = 0; i < 5; ++i) probes.push_back(Record(1000 + i * 10, 1050 + i * 10, 0));
  probes.push_back(Record(1060, 1110));
  const DelayBasedBwe::Result result = bwe_.ProcessFeedbackBatch(probes, 800000u, std::nullopt, 1.0f);
  EXPECT_FALSE(result.probe);
  // The ordinary step may still raise the estimate; what must not happen is a drop towards the
  // probe's rate.
  EXPECT_FALSE(result.updated && result.target_bitrate_bps < 1000000u) << result.target_bitrate_bps;
}

TEST_F(DelayBasedBweTest, FeedbackRttComesFromTheLastRecordWithASendTime) {
  const int64_t now_ms = clock_.TimeInMilliseconds();
  SentPacketFeedback unknown(now_ms, 50);
  // The record without a send time comes last, so the backward search has to step over it to find
  // the 120 ms.
  bwe_.ProcessFeedbackBatch({Record(now_ms - 120, now_ms - 60), unknown}, 800000u, std::nullopt, 1.0f);
  EXPECT_EQ(120, bwe_.feedback_rtt_ms());
  bwe_.ProcessFeedbackBatch({unknown}, 800000u, std::nullopt, 1.0f);
  EXPECT_EQ(120, bwe_.feedback_rtt_ms());  // None with a send time: the last stays.
}

// Twenty steady feedbacks come first to give the trendline a flat baseline; then the one-way delay
// grows by 2 ms per 10 ms of sending.
TEST_F(DelayBasedBweTest, GrowingQueueIsOveruseAndBacksOffFromTheAcknowledgedRate) {
  int64_t send_ms = 1000;
  int64_t queue_ms = 0;
  bool overused = false;
  for (int feedback = 0; feedback < 100 && !overused; ++feedback) {
    std::vector<SentPacketFeedback> records;
    for (int i = 0; i < 5; ++i, send_ms += 10) {
      queue_ms += feedback >= 20 ? 2 : 0;  // From the 20th feedback each packet waits 2 ms longer.
      records.push_back(Record(send_ms, send_ms + 20 + queue_ms));
    }
    // Five sends at 10 ms each, so the clock keeps pace with the send times and the stream timeout
    // is not reached.
    clock_.AdvanceTimeMilliseconds(50);
    // Each record is its own walk: feed them one by one as feedbacks of one packet.
    for (const SentPacketFeedback& record : records) {
      const DelayBasedBwe::Result result = bwe_.ProcessFeedbackBatch({record}, 1000000u, std::nullopt, 1.0f);
      // An update alone proves nothing, as the estimate may also change while the link is not
      // overused.
      if (result.updated && bwe_.overusing()) {
        overused = true;
        // Before the 30th round at most 100 ms of queue has built up: ten rounds of five packets
        // at 2 ms.
        EXPECT_LT(feedback, 30);
        // Nine tenths of the acknowledged 1000000.
        EXPECT_EQ(900000u, result.target_bitrate_bps);
        break;
      }
    }
  }
  EXPECT_TRUE(overused);
}

}  // namespace
}  // namespace webrtc
