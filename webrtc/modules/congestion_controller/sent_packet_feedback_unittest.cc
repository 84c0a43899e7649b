/*
 * Checks the filter and the three-level ordering of ReceivedInSendOrder with one unsorted set of
 * five records.
 */
#include "webrtc/modules/congestion_controller/sent_packet_feedback.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

TEST(SentPacketFeedbackTest, ReceivedInSendOrderDropsLossesAndSortsByArrivalSendAndNumber) {
  auto record = [](int64_t arrival_ms, int64_t send_ms, uint16_t sequence) {
    SentPacketFeedback r(arrival_ms, sequence);
    r.send_time_ms = send_ms;
    return r;
  };
  const std::vector<SentPacketFeedback> sorted = ReceivedInSendOrder(
      {record(20, 5, 1), record(SentPacketFeedback::kNotReceived, 6, 2), record(10, 7, 3), record(20, 4, 4),
       record(20, 4, 0)});
  std::vector<uint16_t> order;
  for (const SentPacketFeedback& r : sorted) order.push_back(r.sequence_number);
  // Record 3 arrived first, at 10; the others tie at 20, where send time 4 precedes 5 and number 0
  // precedes 4.
  EXPECT_EQ((std::vector<uint16_t>{3, 0, 4, 1}), order);
}

}  // namespace
}  // namespace webrtc
