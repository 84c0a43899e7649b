// A sender at a fixed rate into a drop-tail bottleneck, with transport-wide
// feedback every 50 ms through the adapter, the acknowledged bitrate and the
// delay-based estimator, all on the simulated clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "webrtc/modules/congestion_controller/acknowledged_bitrate_estimator.h"
#include "webrtc/modules/congestion_controller/delay_based_bwe.h"
#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr size_t kPacketBytes = 1200;
constexpr int64_t kLinkBps = 1000000;
constexpr int64_t kMaxQueueUs = 300000;
constexpr int64_t kPropagationUs = 20000;
constexpr int64_t kFeedbackIntervalUs = 50000;

struct Outcome {
  int64_t first_overuse_ms = -1;
  uint32_t target_bps = 0;
  uint32_t acked_bps = 0;
  int dropped = 0;
};

Outcome RunBottleneck(int64_t send_bps, int64_t duration_ms) {
  SimulatedClock clock(1000000);
  TransportFeedbackAdapter adapter(&clock, false, nullptr, nullptr);
  AcknowledgedBitrateEstimator acknowledged(false);
  DelayBasedBwe bwe(&clock, false, DelayBasedBwe::Switches());
  const int64_t start_us = clock.TimeInMicroseconds();
  const int64_t send_interval_us = static_cast<int64_t>(kPacketBytes) * 8 * 1000000 / send_bps;
  const int64_t service_us = static_cast<int64_t>(kPacketBytes) * 8 * 1000000 / kLinkBps;
  std::deque<std::pair<uint16_t, int64_t>> in_flight;  // (sequence, arrival us), arrival order.
  int64_t link_free_us = 0;
  int64_t next_send_us = start_us;
  int64_t next_feedback_us = start_us + kFeedbackIntervalUs;
  uint16_t sequence = 0;
  Outcome outcome;
  const int64_t end_us = start_us + duration_ms * 1000;
  while (clock.TimeInMicroseconds() < end_us) {
    const int64_t now_us = clock.TimeInMicroseconds();
    if (now_us >= next_send_us) {
      adapter.AddPacket(1, sequence, kPacketBytes, PacedPacketInfo());
      adapter.OnSentPacket(sequence, now_us / 1000);
      const int64_t start_service_us = std::max(now_us, link_free_us);
      if (start_service_us - now_us > kMaxQueueUs) {
        ++outcome.dropped;  // Drop-tail: the queue holds 300 ms.
      } else {
        link_free_us = start_service_us + service_us;
        in_flight.push_back({sequence, link_free_us + kPropagationUs});
      }
      ++sequence;
      next_send_us += send_interval_us;
    }
    if (now_us >= next_feedback_us) {
      next_feedback_us += kFeedbackIntervalUs;
      if (!in_flight.empty() && in_flight.front().second <= now_us) {
        rtcp::TransportFeedback feedback;
        feedback.SetBase(in_flight.front().first, in_flight.front().second);
        while (!in_flight.empty() && in_flight.front().second <= now_us) {
          EXPECT_TRUE(feedback.AddReceivedPacket(in_flight.front().first, in_flight.front().second));
          in_flight.pop_front();
        }
        adapter.OnTransportFeedback(feedback);
        const std::vector<SentPacketFeedback> received = ReceivedInSendOrder(adapter.TakeFeedbackRecords());
        acknowledged.ProcessFeedbackBatch(received, adapter.loss_rate());
        const DelayBasedBwe::Result result =
            bwe.ProcessFeedbackBatch(received, acknowledged.bitrate_bps(), acknowledged.max_bitrate_bps(), 1.0f);
        if (result.updated && bwe.overusing() && outcome.first_overuse_ms < 0) {
          outcome.first_overuse_ms = (now_us - start_us) / 1000;
          outcome.target_bps = result.target_bitrate_bps;
          outcome.acked_bps = acknowledged.bitrate_bps().value_or(0);
        }
      }
    }
    clock.AdvanceTimeMicroseconds(1000);
  }
  return outcome;
}

TEST(ScriptedBottleneckTest, OverloadIsDetectedWithinThreeSecondsAndBacksOff) {
  const Outcome outcome = RunBottleneck(1200000, 5000);
  ASSERT_GE(outcome.first_overuse_ms, 0);
  EXPECT_LE(outcome.first_overuse_ms, 3000);
  ASSERT_GT(outcome.acked_bps, 0u);
  const double ratio = static_cast<double>(outcome.target_bps) / outcome.acked_bps;
  EXPECT_GE(ratio, 0.85);
  // The reduction is truncated to whole bps, so the target may keep one more.
  EXPECT_LE(outcome.target_bps, 0.9 * outcome.acked_bps + 1);
  RecordProperty("first_overuse_ms", static_cast<int>(outcome.first_overuse_ms));
  RecordProperty("target_to_acknowledged_permille", static_cast<int>(ratio * 1000));
}

TEST(ScriptedBottleneckTest, UnderloadShowsNoOveruseInSixtySeconds) {
  const Outcome outcome = RunBottleneck(800000, 60000);
  EXPECT_EQ(-1, outcome.first_overuse_ms);
  EXPECT_EQ(0, outcome.dropped);
}

}  // namespace
}  // namespace webrtc
