/*
 * Drives the adapter with a simulated clock and hand-built feedback, then checks the records and
 * loss rates that come out. The fixture's Send registers a packet and stamps it at once, and
 * Feedback builds the report that OnTransportFeedback consumes. Expected arrival times follow from
 * the clock reading at the first feedback plus the receiver's deltas. Tests that need trackers or
 * a field trial build their own adapter, since the fixture's has null trackers and exists before
 * the test body runs.
 */
#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"

#include <gtest/gtest.h>

#include <deque>

#include "test/support/scoped_field_trials.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// A tracker that hands out a scripted loss rate per feedback and records what it saw.
class ScriptedLossTracker : public TwccPacketLossTracker {
 public:
  explicit ScriptedLossTracker(std::deque<std::optional<float>> rates) : rates_(std::move(rates)) {}
  void OnPacketAdded(uint16_t sequence_number, int64_t send_time_ms) override {
    added_.push_back(sequence_number);
    (void)send_time_ms;
  }
  void OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) override {
    records_seen_ += records.size();
    // One script entry is used per feedback. With the script used up there is no rate, which the
    // adapter must treat as no news.
    current_ = rates_.empty() ? std::nullopt : rates_.front();
    if (!rates_.empty()) rates_.pop_front();
  }
  // Returns what the latest OnFeedbackRecords picked, so the adapter sees the intended rate only
  // if it passes the records first.
  std::optional<float> WindowLossRate() const override { return current_; }
  std::optional<float> RecoverableLossRate() const override { return std::nullopt; }

  std::deque<std::optional<float>> rates_;
  std::optional<float> current_;
  std::vector<uint16_t> added_;
  size_t records_seen_ = 0;
};

// Keeps a copy of each callback's arguments, so a test can compare them after the adapter has
// returned.
class RecordingObserver : public PacketFeedbackObserver {
 public:
  void OnPacketAdded(uint32_t ssrc, uint16_t sequence_number) override {
    added_.push_back({ssrc, sequence_number});
  }
  void OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) override {
    feedbacks_.push_back(records);
  }
  std::vector<std::pair<uint32_t, uint16_t>> added_;
  std::vector<std::vector<SentPacketFeedback>> feedbacks_;
};

class TransportFeedbackAdapterTest : public ::testing::Test {
 protected:
  // Null trackers leave the loss rates at 0. clock_ is declared ahead of adapter_ and so already
  // exists when its address is passed here.
  explicit TransportFeedbackAdapterTest(bool enable_new_gcc = false)
      : adapter_(&clock_, enable_new_gcc, nullptr, nullptr) {}

  void Send(TransportFeedbackAdapter* adapter, uint16_t sequence_number, size_t size = 1000) {
    adapter->AddPacket(1234, sequence_number, size, PacedPacketInfo());
    // Same clock reading as AddPacket, so creation and send time are equal unless a test moves the
    // clock in between.
    adapter->OnSentPacket(sequence_number, clock_.TimeInMilliseconds());
  }
  void Send(uint16_t sequence_number, size_t size = 1000) { Send(&adapter_, sequence_number, size); }

  // Feedback at base time `base_us` covering `received` (sequence, receive time us).
  static rtcp::TransportFeedback Feedback(int64_t base_us,
                                          const std::vector<std::pair<uint16_t, int64_t>>& received) {
    rtcp::TransportFeedback feedback;
    // The first entry supplies the base sequence number, so `received` must not be empty. Numbers
    // skipped between later entries are reported as lost; a loss ahead of the first entry cannot
    // be expressed.
    feedback.SetBase(received.front().first, base_us);
    for (const auto& packet : received) EXPECT_TRUE(feedback.AddReceivedPacket(packet.first, packet.second));
    return feedback;
  }

  SimulatedClock clock_{10000000};
  TransportFeedbackAdapter adapter_;
};

TEST_F(TransportFeedbackAdapterTest, BaseTimeStepTakesTheShorterWayAroundTheWrap) {
  struct Case {
    int64_t timestamp_us;
    int64_t last_us;
    int64_t expected_us;
  };
  // The full range is 1073741824000 us, so 1073741000000 lies 824000 short of the wrap. The last
  // case is exactly half the range, where both ways are equally long and the plain difference is
  // kept.
  const Case cases[] = {
      {0, 1073741000000, 824000},
      {1073741000000, 0, -824000},
      {64000, 0, 64000},
      {0, 64000, -64000},
      {536870912000, 0, 536870912000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected_us, TransportFeedbackAdapter::BaseTimeStepUs(c.timestamp_us, c.last_us))
        << c.timestamp_us << " after " << c.last_us;
  }
}

TEST_F(TransportFeedbackAdapterTest, ReceivedPacketsGetArrivalTimesOnTheLocalBase) {
  for (uint16_t s = 10; s < 13; ++s) {
    Send(s);
    clock_.AdvanceTimeMilliseconds(10);
  }
  const int64_t now_ms = clock_.TimeInMilliseconds();
  // Packet 10 arrives at the base time itself and packet 12 is 20000 us later, so they land on
  // now_ms and now_ms + 20. Number 11 is skipped and must come back as lost, still with its send
  // time.
  adapter_.OnTransportFeedback(Feedback(640000, {{10, 640000}, {12, 660000}}));
  const std::vector<SentPacketFeedback> records = adapter_.TakeFeedbackRecords();
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(now_ms, records[0].arrival_time_ms);
  EXPECT_EQ(SentPacketFeedback::kNotReceived, records[1].arrival_time_ms);
  EXPECT_EQ(now_ms + 20, records[2].arrival_time_ms);
  EXPECT_EQ(now_ms - 30, records[0].send_time_ms);
  EXPECT_EQ(now_ms - 20, records[1].send_time_ms);
  EXPECT_EQ(1000u, records[2].payload_size);

  // The lost one stays in the history; the next base 64 ms later moves the offset.
  adapter_.OnTransportFeedback(Feedback(704000, {{11, 704000}}));
  const std::vector<SentPacketFeedback> late = adapter_.TakeFeedbackRecords();
  ASSERT_EQ(1u, late.size());
  // The base moved from 640000 to 704000 us, which is 64 ms, and the packet's own delta is 0. The
  // clock has not advanced, so the 64 can only come from the base step.
  EXPECT_EQ(now_ms + 64, late[0].arrival_time_ms);
  EXPECT_EQ(now_ms - 20, late[0].send_time_ms);
}

TEST_F(TransportFeedbackAdapterTest, BaseTimeWrapMovesTheOffsetForward) {
  Send(1);
  Send(2);
  const int64_t now_ms = clock_.TimeInMilliseconds();
  // This is the highest tick, 16777215. The base of 0 that follows is one tick later, so the
  // offset must grow by 64 ms instead of falling by almost the whole range.
  const int64_t last_tick_us = ((int64_t{1} << 24) - 1) * 64000;
  adapter_.OnTransportFeedback(Feedback(last_tick_us, {{1, last_tick_us}}));
  adapter_.OnTransportFeedback(Feedback(0, {{2, 0}}));
  const std::vector<SentPacketFeedback> records = adapter_.TakeFeedbackRecords();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(now_ms + 64, records[0].arrival_time_ms);
}

TEST_F(TransportFeedbackAdapterTest, UnknownPacketsKeepNoSendTime) {
  Send(5);
  // Packet 4 was never sent. Its record keeps the default net ids of 0, which match the fixture's
  // unset route, so it is not filtered out.
  adapter_.OnTransportFeedback(Feedback(0, {{4, 0}, {5, 1000}}));
  const std::vector<SentPacketFeedback> records = adapter_.TakeFeedbackRecords();
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(SentPacketFeedback::kNoSendTime, records[0].send_time_ms);
  EXPECT_EQ(-1, records[0].creation_time_ms);
  // The failed lookup of packet 4 must not disturb the match of packet 5 in the same feedback.
  EXPECT_NE(SentPacketFeedback::kNoSendTime, records[1].send_time_ms);
}

TEST_F(TransportFeedbackAdapterTest, OverheadIsAddedOnlyWithTheTrial) {
  struct Case {
    const char* trials;
    size_t expected;
  };
  const Case cases[] = {
      {"WebRTC-SendSideBwe-WithOverhead/Enabled/", 1040},
      {"WebRTC-SendSideBwe-WithOverhead/Enabled-Foo/", 1040},
      {"WebRTC-SendSideBwe-WithOverhead/Disabled/", 1000},
      {"", 1000},
  };
  for (const Case& c : cases) {
    // The trial has to be in place before the adapter is built, because the constructor reads it
    // once. Both end with the loop pass, so no case affects the next.
    kiv_test::ScopedFieldTrials trials(c.trials);
    TransportFeedbackAdapter adapter(&clock_, false, nullptr, nullptr);
    adapter.SetTransportOverhead(40);
    Send(&adapter, 3, 1000);
    adapter.OnTransportFeedback(Feedback(0, {{3, 0}}));
    const std::vector<SentPacketFeedback> records = adapter.TakeFeedbackRecords();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(c.expected, records[0].payload_size) << c.trials;
  }
}

TEST_F(TransportFeedbackAdapterTest, PacketsOfOtherRoutesAreLeftOut) {
  Send(1);
  // Packet 1 was stored with route 0, 0 and packet 2 gets 3, 4. The feedback covers both, but only
  // packet 2 matches the route now in force.
  adapter_.SetNetworkIds(3, 4);
  Send(2);
  adapter_.OnTransportFeedback(Feedback(0, {{1, 0}, {2, 1000}}));
  std::vector<SentPacketFeedback> records = adapter_.TakeFeedbackRecords();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(2, records[0].sequence_number);
  EXPECT_EQ(3, records[0].local_net_id);
  EXPECT_EQ(4, records[0].remote_net_id);
}

TEST_F(TransportFeedbackAdapterTest, EmptyFeedbackGivesNoRecords) {
  Send(1);
  adapter_.OnTransportFeedback(Feedback(0, {{1, 0}}));
  // The first feedback left one record behind; the empty one must replace it with nothing, not
  // keep it.
  adapter_.OnTransportFeedback(rtcp::TransportFeedback());
  EXPECT_TRUE(adapter_.TakeFeedbackRecords().empty());
}

TEST_F(TransportFeedbackAdapterTest, ObserversAndTrackersSeeEveryPacketAndFeedback) {
  auto long_tracker = std::make_unique<ScriptedLossTracker>(
      std::deque<std::optional<float>>{std::nullopt, 0.5f, 0.0f});
  auto short_tracker = std::make_unique<ScriptedLossTracker>(
      std::deque<std::optional<float>>{0.25f, std::nullopt, std::nullopt});
  // Ownership moves into the adapter below. These plain pointers stay valid because the adapter
  // keeps the trackers for its whole life.
  ScriptedLossTracker* long_view = long_tracker.get();
  ScriptedLossTracker* short_view = short_tracker.get();
  TransportFeedbackAdapter adapter(&clock_, false, std::move(long_tracker), std::move(short_tracker));
  RecordingObserver observer;
  RecordingObserver removed;
  adapter.RegisterPacketFeedbackObserver(&observer);
  adapter.RegisterPacketFeedbackObserver(&removed);
  adapter.DeRegisterPacketFeedbackObserver(&removed);
  adapter.DeRegisterPacketFeedbackObserver(&removed);  // Unknown now: nothing changes.
  Send(&adapter, 1);
  Send(&adapter, 2);
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), long_view->added_);
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), short_view->added_);
  ASSERT_EQ(2u, observer.added_.size());
  EXPECT_EQ(1234u, observer.added_[0].first);
  EXPECT_TRUE(removed.added_.empty());

  // The long script starts with no rate, so loss_rate stays at its initial 0, while the short one
  // delivers 0.25.
  adapter.OnTransportFeedback(Feedback(0, {{1, 0}, {2, 1000}}));
  EXPECT_FLOAT_EQ(0.0f, adapter.loss_rate());
  EXPECT_FLOAT_EQ(0.25f, adapter.short_loss_rate());
  EXPECT_FLOAT_EQ(0.0f, adapter.average_loss_rate());
  // Packet 1 is reported again after its first match; the adapter still passes on a record for it,
  // which the count of 4 below includes.
  adapter.OnTransportFeedback(Feedback(0, {{1, 0}}));
  EXPECT_FLOAT_EQ(0.5f, adapter.loss_rate());
  EXPECT_FLOAT_EQ(0.25f, adapter.short_loss_rate());  // No new rate: the last one stays.
  EXPECT_FLOAT_EQ(0.05f, adapter.average_loss_rate());  // Rising: 0.1 of the new rate.
  adapter.OnTransportFeedback(Feedback(0, {{1, 0}}));
  EXPECT_FLOAT_EQ(0.0f, adapter.loss_rate());
  EXPECT_FLOAT_EQ(0.005f, adapter.average_loss_rate());  // Falling: 0.9 of the new rate.
  ASSERT_EQ(3u, observer.feedbacks_.size());
  EXPECT_EQ(2u, observer.feedbacks_[0].size());
  // Two records from the first feedback and one from each of the other two.
  EXPECT_EQ(4u, long_view->records_seen_);
}

TEST_F(TransportFeedbackAdapterTest, ResetLossStateReanchorsTheTimeBase) {
  Send(1);
  Send(2);
  adapter_.OnTransportFeedback(Feedback(640000, {{1, 640000}}));
  clock_.AdvanceTimeMilliseconds(500);
  // Without the reset, the base step from 640000 to 6400000 us would put packet 2 at 5760 ms after
  // the first feedback. With it, the arrival is the current clock, 500 ms after.
  adapter_.ResetLossState();
  adapter_.OnTransportFeedback(Feedback(6400000, {{2, 6400000}}));
  const std::vector<SentPacketFeedback> records = adapter_.TakeFeedbackRecords();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(clock_.TimeInMilliseconds(), records[0].arrival_time_ms);
}

}  // namespace
}  // namespace webrtc
