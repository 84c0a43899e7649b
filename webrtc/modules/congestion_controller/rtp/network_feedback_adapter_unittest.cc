#include "webrtc/modules/congestion_controller/rtp/network_feedback_adapter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

class RecordingObserver : public PacketFeedbackObserver {
 public:
  void OnPacketAdded(uint32_t ssrc, uint16_t sequence_number) override { added.push_back({ssrc, sequence_number}); }
  void OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) override { feedbacks.push_back(records); }
  std::vector<std::pair<uint32_t, uint16_t>> added;
  std::vector<std::vector<SentPacketFeedback>> feedbacks;
};

// Feedback with base `base_sequence` reporting `received` (number, receive
// time us); numbers in between are lost.
rtcp::TransportFeedback Feedback(uint16_t base_sequence, const std::vector<std::pair<uint16_t, int64_t>>& received) {
  rtcp::TransportFeedback feedback;
  feedback.SetBase(base_sequence, received.empty() ? 0 : received.front().second);
  for (const auto& packet : received) EXPECT_TRUE(feedback.AddReceivedPacket(packet.first, packet.second));
  return feedback;
}

class NetworkFeedbackAdapterTest : public ::testing::Test {
 protected:
  void Add(uint16_t number, size_t size = 1000) { adapter_.AddPacket(1234, number, size, PacedPacketInfo()); }
  std::optional<SentPacket> Sent(uint16_t number) {
    return adapter_.ProcessSentPacket(rtc::SentPacket(number, clock_.TimeInMilliseconds()));
  }
  void AddAndSend(uint16_t number, size_t size = 1000) {
    Add(number, size);
    Sent(number);
  }
  int64_t InFlight() const { return adapter_.GetOutstandingData().bytes(); }

  SimulatedClock clock_{1000000};
  NetworkFeedbackAdapter adapter_{&clock_};
};

TEST_F(NetworkFeedbackAdapterTest, SentPacketBecomesTheControllersMessage) {
  EXPECT_FALSE(adapter_.ProcessSentPacket(rtc::SentPacket(-1, 5)));
  EXPECT_FALSE(Sent(77)) << "never added";
  Add(65535, 900);
  Add(0, 1100);  // Wraps: unwrapped 65536.
  clock_.AdvanceTimeMilliseconds(3);
  const std::optional<SentPacket> first = Sent(65535);
  ASSERT_TRUE(first);
  EXPECT_EQ(1003000, first->send_time.us());
  EXPECT_EQ(900, first->size.bytes());
  EXPECT_EQ(65535, first->sequence_number);
  EXPECT_EQ(900, first->data_in_flight.bytes());
  EXPECT_EQ(PacedPacketInfo(), first->pacing_info);
  const std::optional<SentPacket> second = Sent(0);
  ASSERT_TRUE(second);
  EXPECT_EQ(65536, second->sequence_number);
  EXPECT_EQ(2000, second->data_in_flight.bytes());
}

TEST_F(NetworkFeedbackAdapterTest, PacketSentTwiceCountsOnce) {
  AddAndSend(1);
  AddAndSend(2);
  clock_.AdvanceTimeMilliseconds(10);
  EXPECT_EQ(2000, Sent(2)->data_in_flight.bytes());
  EXPECT_EQ(2000, InFlight());
  // A packet added but not yet sent is not in flight.
  Add(3);
  EXPECT_EQ(2000, InFlight());
}

TEST_F(NetworkFeedbackAdapterTest, FeedbackReachingALaterNumberTakesEarlierPacketsOutOfFlight) {
  for (uint16_t number = 1; number <= 4; ++number) AddAndSend(number);
  ASSERT_EQ(4000, InFlight());
  // 1 lost, 2 received: both leave the flight, 3 and 4 stay.
  clock_.AdvanceTimeMilliseconds(50);
  std::optional<FeedbackBatchMessage> message = adapter_.MatchTransportFeedback(Feedback(1, {{2, 40000}}));
  ASSERT_TRUE(message);
  EXPECT_EQ(4000, message->prior_in_flight.bytes());
  EXPECT_EQ(2000, message->data_in_flight.bytes());
  EXPECT_EQ(2000, InFlight());
  // Reaching 4 sweeps 3 and 4; the last 1000 B stay counted because the
  // count only falls while it is larger than the packet (kept as written).
  message = adapter_.MatchTransportFeedback(Feedback(4, {{4, 60000}}));
  ASSERT_TRUE(message);
  EXPECT_EQ(1000, InFlight());
  // The lost number reported again changes nothing.
  adapter_.MatchTransportFeedback(Feedback(1, {{2, 40000}}));
  EXPECT_EQ(1000, InFlight());
}

TEST_F(NetworkFeedbackAdapterTest, OnlyPacketAcknowledgedLeavesItsBytesCounted) {
  AddAndSend(1);
  ASSERT_EQ(1000, InFlight());
  ASSERT_TRUE(adapter_.MatchTransportFeedback(Feedback(1, {{1, 20000}})));
  EXPECT_EQ(1000, InFlight());
}

// The bytes left counted are those of that one packet, for good: with them
// the count is larger than any later packet it holds, so every later packet
// leaves it in full, whatever its size.
TEST_F(NetworkFeedbackAdapterTest, BytesLeftCountedStayOnePacketAndNeverGrow) {
  AddAndSend(1, 1000);
  ASSERT_TRUE(adapter_.MatchTransportFeedback(Feedback(1, {{1, 20000}})));
  ASSERT_EQ(1000, InFlight());
  uint16_t number = 2;
  for (int round = 0; round < 50; ++round) {
    const uint16_t first = number;
    for (size_t size : {1500u, 1200u, 300u, 1000u}) AddAndSend(number++, size);
    EXPECT_EQ(1000 + 4000, InFlight());
    clock_.AdvanceTimeMilliseconds(20);
    std::vector<std::pair<uint16_t, int64_t>> received;
    for (uint16_t n = first; n != number; ++n) received.push_back({n, 20000 + 20000 * round + n});
    ASSERT_TRUE(adapter_.MatchTransportFeedback(Feedback(first, received)));
    EXPECT_EQ(1000, InFlight()) << "round " << round;
  }
}

TEST_F(NetworkFeedbackAdapterTest, PacketNeverAcknowledgedIsForgottenAfterSixtySeconds) {
  AddAndSend(1, 1000);
  AddAndSend(2, 300);
  ASSERT_EQ(1300, InFlight());
  clock_.AdvanceTimeMilliseconds(60000);
  Add(3);
  EXPECT_EQ(1300, InFlight()) << "exactly 60 s is still within the window";
  clock_.AdvanceTimeMilliseconds(1);
  Add(4);
  // 1 and 2 are gone; 2's 300 B stay counted (the count is not larger than it).
  EXPECT_EQ(300, InFlight());
  const std::optional<FeedbackBatchMessage> message = adapter_.MatchTransportFeedback(Feedback(1, {{2, 10000}}));
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->packet_feedbacks.empty());
  EXPECT_EQ(2u, message->sendless_arrival_times.size());
}

TEST_F(NetworkFeedbackAdapterTest, FeedbackBecomesOutcomesInSendOrder) {
  RecordingObserver observer;
  adapter_.RegisterPacketFeedbackObserver(&observer);
  for (uint16_t number = 10; number <= 13; ++number) {
    AddAndSend(number, 500 + number);
    clock_.AdvanceTimeMilliseconds(5);
  }
  clock_.AdvanceTimeMilliseconds(80);
  const int64_t now_ms = clock_.TimeInMilliseconds();
  // 11 lost; 13 arrived before 12.
  const std::optional<FeedbackBatchMessage> message =
      adapter_.MatchTransportFeedback(Feedback(10, {{10, 128000}, {12, 158000}, {13, 148000}}));
  ASSERT_TRUE(message);
  EXPECT_EQ(now_ms * 1000, message->feedback_time.us());
  ASSERT_EQ(4u, message->packet_feedbacks.size());
  EXPECT_TRUE(message->sendless_arrival_times.empty());
  // Lost first (arrival -1), then by arrival: 10, 13, 12. The first feedback's
  // arrivals are taken relative to the clock at its arrival (base 128 ms, two 64 ms ticks).
  const struct {
    int64_t number;
    int64_t receive_ms;  // -1: lost.
    int64_t size;
  } expected[] = {{11, -1, 511}, {10, now_ms, 510}, {13, now_ms + 20, 513}, {12, now_ms + 30, 512}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const PacketOutcome& outcome = message->packet_feedbacks[i];
    EXPECT_EQ(expected[i].number, outcome.sent_packet.sequence_number);
    EXPECT_EQ(expected[i].size, outcome.sent_packet.size.bytes());
    EXPECT_TRUE(outcome.sent_packet.data_in_flight.IsZero());
    if (expected[i].receive_ms < 0) {
      EXPECT_TRUE(outcome.IsLost());
    } else {
      EXPECT_EQ(expected[i].receive_ms * 1000, outcome.receive_time.us());
    }
  }
  EXPECT_EQ(1000000 + 5 * (expected[3].number - 10) * 1000, message->packet_feedbacks[3].sent_packet.send_time.us());
  // The observers saw every add and the records in transport order; the last vector is kept.
  EXPECT_EQ(4u, observer.added.size());
  ASSERT_EQ(1u, observer.feedbacks.size());
  ASSERT_EQ(4u, observer.feedbacks[0].size());
  EXPECT_EQ(11, observer.feedbacks[0][1].sequence_number);
  EXPECT_EQ(4u, adapter_.TakeFeedbackRecords().size());
  // Removing an unknown observer changes nothing; the known one then hears no more.
  RecordingObserver stranger;
  adapter_.DeRegisterPacketFeedbackObserver(&stranger);
  AddAndSend(14);
  EXPECT_EQ(5u, observer.added.size());
  adapter_.DeRegisterPacketFeedbackObserver(&observer);
  AddAndSend(15);
  EXPECT_EQ(5u, observer.added.size());
}

TEST_F(NetworkFeedbackAdapterTest, UnknownNumbersLandInTheSendlessArrivalTimes) {
  AddAndSend(5);
  const int64_t now_ms = clock_.TimeInMilliseconds();
  const std::optional<FeedbackBatchMessage> message =
      adapter_.MatchTransportFeedback(Feedback(100, {{100, 0}, {102, 4000}}));
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->packet_feedbacks.empty());
  // Lost 101 first (plus infinity), then 100 and 102 by arrival.
  ASSERT_EQ(3u, message->sendless_arrival_times.size());
  EXPECT_TRUE(message->sendless_arrival_times[0].IsInfinite());
  EXPECT_EQ(now_ms * 1000, message->sendless_arrival_times[1].us());
  EXPECT_EQ((now_ms + 4) * 1000, message->sendless_arrival_times[2].us());
}

TEST_F(NetworkFeedbackAdapterTest, FeedbackWithoutPacketsGivesNoMessage) {
  AddAndSend(1);
  rtcp::TransportFeedback empty;
  empty.SetBase(1, 0);
  EXPECT_FALSE(adapter_.MatchTransportFeedback(empty));
  EXPECT_TRUE(adapter_.TakeFeedbackRecords().empty());
  EXPECT_EQ(1000, InFlight());
}

}  // namespace
}  // namespace webrtc
