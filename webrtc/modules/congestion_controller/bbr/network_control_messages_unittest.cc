/*
 * Checks how a feedback batch is divided by receive time, comparing sequence numbers in place of
 * whole outcomes.
 */
#include "webrtc/modules/congestion_controller/bbr/network_control_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace webrtc {
namespace {

// Keeps the input order, so the expectations check order as well as membership.
std::vector<int64_t> Numbers(const std::vector<PacketOutcome>& outcomes) {
  std::vector<int64_t> numbers;
  for (const PacketOutcome& outcome : outcomes) numbers.push_back(outcome.sent_packet.sequence_number);
  return numbers;
}

TEST(FeedbackBatchMessageTest, SplitsResultsIntoReceivedAndLost) {
  FeedbackBatchMessage feedback;
  // Packets 1 to 5 take these times in turn. Packet 4, at 0 microseconds, sits right beside the -1
  // marker and must still count as received.
  const Timestamp receive_times[] = {Timestamp::Millis(10), Timestamp::PlusInfinity(), Timestamp::Micros(-1),
                                     Timestamp::Micros(0), Timestamp::PlusInfinity()};
  int64_t number = 1;
  for (Timestamp receive_time : receive_times) {
    PacketOutcome outcome;
    outcome.sent_packet.sequence_number = number++;
    outcome.receive_time = receive_time;
    feedback.packet_feedbacks.push_back(outcome);
  }
  // -1 is neither received nor lost: the packet has no usable receive time.
  EXPECT_EQ((std::vector<int64_t>{1, 4}), Numbers(feedback.ReceivedWithSendInfo()));
  EXPECT_EQ((std::vector<int64_t>{2, 5}), Numbers(feedback.LostWithSendInfo()));
  // The unfiltered list still holds packet 3, which the two filtered lists leave out.
  EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4, 5}), Numbers(feedback.PacketsWithFeedback()));
}

}  // namespace
}  // namespace webrtc
