/*
 * Checks the tracker's window size and its two rates in three ways: a table of short scenarios,
 * two tests at higher minimums, and a long pseudo-random run. The table feeds its steps through
 * RunSteps into a new tracker for each case and compares the final state alone. The long run feeds
 * the same events to the tracker and to RecountingModel, which keeps no counts and rescans its
 * packets on each query. A drift in the running counts therefore shows at the step that causes it.
 */
#include "webrtc/audio/packet_loss_tracker/twcc_packet_loss_tracker_impl.h"

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// The send stream's tracker: 15000 ms, 50 packets, 40 pairs.
constexpr int64_t kWindowMs = 15000;
constexpr int64_t kMinPackets = 50;
constexpr int64_t kMinPairs = 40;

// One step of a scenario: a packet sent, or feedback on one.
struct Step {
  // The two feedback kinds do not read send_time_ms. Its default of 0 lets cases that do not
  // concern time leave it out.
  enum Kind { kSend, kReceived, kLost } kind;
  uint16_t sequence_number;
  int64_t send_time_ms = 0;
};

// What the tracker reports after the steps, over small minimums so one
// pair already counts.
struct Expected {
  size_t window_size;
  // nullopt means the rate must be withheld, which is a different result from a rate of 0.
  std::optional<float> loss_rate;
  std::optional<float> recoverable_rate;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
  Expected expected;
};

// Each feedback step becomes its own one-record call, so the tracker sees the feedback exactly in
// the order of the steps.
void RunSteps(TwccPacketLossTrackerImpl* tracker, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.kind == Step::kSend) {
      tracker->OnPacketAdded(step.sequence_number, step.send_time_ms);
    } else {
      // A loss is told by the special arrival value. The arrival time 100 serves for every
      // reception, as no expectation depends on it.
      const int64_t arrival = step.kind == Step::kLost ? SentPacketFeedback::kNotReceived : 100;
      tracker->OnFeedbackRecords({SentPacketFeedback(arrival, step.sequence_number)});
    }
  }
}

TEST(TwccPacketLossTrackerImplTest, WindowTable) {
  using S = Step;
  // In the wrap case four packets are acknowledged and one is lost, giving 0.25; the pairs are
  // 65534-65535, 65535-0 and 0-1, and only the middle one is lost then received, giving 1/3. The
  // number 7232 is exactly half the range from 40000, and that tie counts as behind. In the time
  // case 15011 - 10 = 15001 exceeds 15000, so packet 2 leaves, while 15011 - 20 = 14991 keeps
  // packet 3.
  const Case cases[] = {
      {"one loss between two receptions",
       {{S::kSend, 10}, {S::kSend, 11}, {S::kSend, 12}, {S::kReceived, 10}, {S::kLost, 11},
        {S::kReceived, 12}},
       {3, 1.0f / 3, 1.0f / 2}},
      {"a wrap forms one window, a loss on 65535 before 0 is recoverable",
       {{S::kSend, 65534}, {S::kSend, 65535}, {S::kSend, 0}, {S::kSend, 1}, {S::kReceived, 65534},
        {S::kLost, 65535}, {S::kReceived, 0}, {S::kReceived, 1}},
       {4, 0.25f, 1.0f / 3}},
      {"lost then received counts once, as received",
       {{S::kSend, 5}, {S::kSend, 6}, {S::kLost, 5}, {S::kReceived, 6}, {S::kReceived, 5}},
       {2, 0.0f, 0.0f}},
      {"received then lost stays received",
       {{S::kSend, 5}, {S::kSend, 6}, {S::kReceived, 5}, {S::kReceived, 6}, {S::kLost, 5}},
       {2, 0.0f, 0.0f}},
      {"a duplicate number empties the window",
       {{S::kSend, 7}, {S::kSend, 8}, {S::kLost, 7}, {S::kReceived, 8}, {S::kSend, 7}},
       {1, std::nullopt, std::nullopt}},
      {"a number 32768 behind the newest empties the window",
       {{S::kSend, 40000}, {S::kLost, 40000}, {S::kSend, 7232}},
       {1, std::nullopt, std::nullopt}},
      {"a number one behind the newest empties the window",
       {{S::kSend, 100}, {S::kSend, 101}, {S::kReceived, 100}, {S::kSend, 100}},
       {1, std::nullopt, std::nullopt}},
      {"a number 32767 ahead keeps the oldest",
       {{S::kSend, 0}, {S::kReceived, 0}, {S::kSend, 32767}},
       {2, 0.0f, std::nullopt}},
      {"a number 32768 ahead of the oldest drops it",
       {{S::kSend, 0}, {S::kSend, 1}, {S::kReceived, 0}, {S::kReceived, 1}, {S::kSend, 32768}},
       {2, 0.0f, std::nullopt}},
      {"feedback for a number never sent changes nothing",
       {{S::kSend, 3}, {S::kLost, 9}, {S::kReceived, 3}},
       {1, 0.0f, std::nullopt}},
      {"an acknowledgement past the time window drops old packets with their pairs",
       {{S::kSend, 1, 0}, {S::kSend, 2, 10}, {S::kSend, 3, 20}, {S::kLost, 1}, {S::kReceived, 2},
        {S::kSend, 4, 15011}, {S::kReceived, 4}},
       // 1 and 2 (sent more than 15000 ms before 4) leave; 3 is unacknowledged.
       {2, 0.0f, std::nullopt}},
      {"an acknowledgement exactly at the window's span keeps the oldest",
       {{S::kSend, 1, 0}, {S::kSend, 2, 15000}, {S::kLost, 1}, {S::kReceived, 2}},
       {2, 0.5f, 1.0f}},
      {"packets merely sent never push older ones out by time",
       {{S::kSend, 1, 0}, {S::kReceived, 1}, {S::kSend, 2, 20000}, {S::kSend, 3, 40000}},
       {3, 0.0f, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwccPacketLossTrackerImpl tracker(kWindowMs, 1, 1);
    RunSteps(&tracker, c.steps);
    EXPECT_EQ(c.expected.window_size, tracker.WindowSize());
    // Optionals are compared exactly, so the table writes its fractions as float divisions such as
    // 1.0f / 3, not as rounded decimals.
    EXPECT_EQ(c.expected.loss_rate, tracker.WindowLossRate());
    EXPECT_EQ(c.expected.recoverable_rate, tracker.RecoverableLossRate());
  }
}

TEST(TwccPacketLossTrackerImplTest, RatesAppearAtTheSendStreamsMinimums) {
  TwccPacketLossTrackerImpl tracker(kWindowMs, kMinPackets, kMinPairs);
  // Every fifth packet lost, each followed by a received one.
  for (uint16_t seq = 0; seq < 49; ++seq) {
    // The last send time is 49 * 20 = 980 ms, far inside the window, so no packet expires and only
    // the minimums decide what is reported.
    tracker.OnPacketAdded(seq, seq * 20);
    tracker.OnFeedbackRecords(
        {SentPacketFeedback(seq % 5 == 0 ? SentPacketFeedback::kNotReceived : 1000 + seq, seq)});
  }
  EXPECT_EQ(std::nullopt, tracker.WindowLossRate()) << "49 acknowledged";
  // 48 pairs already: the recoverable rate is there before the loss rate.
  ASSERT_TRUE(tracker.RecoverableLossRate());
  // The lost numbers are 0, 5, up to 45, ten in all, and number 48 is the last one sent, so each
  // loss already has its received successor.
  EXPECT_FLOAT_EQ(10.0f / 48, *tracker.RecoverableLossRate());

  tracker.OnPacketAdded(49, 49 * 20);
  // Number 49 is received, so the losses stay at ten while the total reaches the minimum of 50.
  tracker.OnFeedbackRecords({SentPacketFeedback(2000, 49)});
  ASSERT_TRUE(tracker.WindowLossRate()) << "the 50th";
  EXPECT_FLOAT_EQ(10.0f / 50, *tracker.WindowLossRate());
}

TEST(TwccPacketLossTrackerImplTest, FewerPairsThanTheMinimumGiveNoRecoverableRate) {
  TwccPacketLossTrackerImpl tracker(kWindowMs, kMinPackets, kMinPairs);
  // 80 packets, every other one acknowledged: no two acknowledged are adjacent.
  for (uint16_t seq = 0; seq < 80; ++seq) tracker.OnPacketAdded(seq, seq);
  for (uint16_t seq = 0; seq < 80; seq += 2)
    tracker.OnFeedbackRecords({SentPacketFeedback(SentPacketFeedback::kNotReceived, seq)});
  // Only 40 packets are acknowledged, below the minimum of 50, so the loss rate is withheld too.
  EXPECT_EQ(std::nullopt, tracker.WindowLossRate());
  EXPECT_EQ(std::nullopt, tracker.RecoverableLossRate());
}

// A plain model of the window (packets in send order, every count made
// again by a scan), against which the tracker's running counts are checked.
class RecountingModel {
 public:
  RecountingModel(int64_t window_ms, uint64_t min_packets, uint64_t min_pairs)
      : window_ms_(window_ms), min_packets_(min_packets), min_pairs_(min_pairs) {}

  // The duplicate test must come first: the distance test below relies on the new number differing
  // from the newest one.
  void Add(uint16_t seq, int64_t send_time_ms) {
    if (Find(seq) != packets_.end()) {
      packets_.clear();
    } else if (!packets_.empty()) {
      // The 16-bit difference tells ahead from behind across a wrap. With 65535 newest and 0 added
      // it is 65535, so 0 is ahead; with 40000 newest and 7232 added it is 32768, so the window is
      // cleared.
      if (static_cast<uint16_t>(packets_.back().seq - seq) > 32768) {
        // Keeps every remaining packet less than half the range behind the new one. Adding 32768
        // to a window of 0 and 1 drops 0 at distance 32768 and keeps 1 at distance 32767.
        while (!packets_.empty() && static_cast<uint16_t>(seq - packets_.front().seq) >= 32768)
          packets_.erase(packets_.begin());
      } else {
        packets_.clear();
      }
    }
    packets_.push_back({seq, send_time_ms, 0});
  }

  void Feedback(uint16_t seq, bool lost) {
    auto it = Find(seq);
    if (it == packets_.end()) return;
    const int status = lost ? 2 : 1;
    // Only a first acknowledgement or a change from lost to received goes on; other feedback
    // returns before the time limit is applied.
    if (it->status != 0 && !(it->status == 2 && status == 1)) return;
    it->status = status;
    // Copied out because erasing from the vector invalidates the iterator.
    const int64_t send_time_ms = it->send_time_ms;
    // The comparison is strict, so a packet exactly window_ms_ older stays. The acknowledged
    // packet has an age of 0 and ends the loop at the latest.
    while (!packets_.empty() && send_time_ms - packets_.front().send_time_ms > window_ms_)
      packets_.erase(packets_.begin());
  }

  std::optional<float> LossRate() const {
    uint64_t lost = 0, total = 0;
    for (const Packet& p : packets_) {
      if (p.status != 0) ++total;
      if (p.status == 2) ++lost;
    }
    // With a minimum of at least 1, this return also prevents a division by zero.
    if (total < min_packets_) return std::nullopt;
    return static_cast<float>(lost) / static_cast<float>(total);
  }

  std::optional<float> RecoverableRate() const {
    uint64_t pairs = 0, recoverable = 0;
    // Neighbours in the vector are neighbours in send order, also across a wrap. Starting at 1
    // gives no pairs for an empty or single-packet window.
    for (size_t i = 1; i < packets_.size(); ++i) {
      if (packets_[i - 1].status == 0 || packets_[i].status == 0) continue;
      ++pairs;
      // The order matters: received then lost is a pair but not a recoverable loss.
      if (packets_[i - 1].status == 2 && packets_[i].status == 1) ++recoverable;
    }
    if (pairs < min_pairs_) return std::nullopt;
    return static_cast<float>(recoverable) / static_cast<float>(pairs);
  }

  size_t size() const { return packets_.size(); }

 private:
  struct Packet {
    uint16_t seq;
    int64_t send_time_ms;
    int status;  // 0 unacknowledged, 1 received, 2 lost.
  };
  std::vector<Packet>::iterator Find(uint16_t seq) {
    for (auto it = packets_.begin(); it != packets_.end(); ++it) {
      if (it->seq == seq) return it;
    }
    return packets_.end();
  }

  const int64_t window_ms_;
  const uint64_t min_packets_;
  const uint64_t min_pairs_;
  // Oldest first, with no sequence number present twice, since Add clears the window on a
  // duplicate.
  std::vector<Packet> packets_;
};

// A long seeded run with wraps, jumps, duplicates, numbers far behind,
// repeated and late feedback: after every step the tracker reports what
// a recount of the window gives.
TEST(TwccPacketLossTrackerImplTest, RunningCountsMatchARecountOverASeededRun) {
  // A fixed seed and unsigned arithmetic, which wraps by definition, repeat the same run on every
  // platform.
  uint32_t state = 12345;
  auto random = [&state](uint32_t range) {
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 30, a value from 0 to 32767, before reducing it to the range.
    return ((state >> 16) & 0x7fff) % range;
  };
  TwccPacketLossTrackerImpl tracker(1000, 5, 4);
  RecountingModel model(1000, 5, 4);
  // 136 steps below the wrap, so the run crosses it early.
  uint16_t seq = 65400;
  int64_t now_ms = 0;
  for (int i = 0; i < 30000; ++i) {
    SCOPED_TRACE(i);
    const uint32_t r = random(1000);
    // Of 1000 draws, 550 send the next number, 10 jump, 5 repeat or step back and the other 435
    // give feedback. Only the first kind advances the clock.
    if (r < 550) {
      seq = static_cast<uint16_t>(seq + 1);
      now_ms += 20;
    } else if (r < 560) {
      seq = static_cast<uint16_t>(seq + 1 + random(40000));  // Jump, often far behind.
    } else if (r < 565) {
      seq = static_cast<uint16_t>(seq - random(30));  // A duplicate or a step back.
    }
    if (r < 565) {
      tracker.OnPacketAdded(seq, now_ms);
      model.Add(seq, now_ms);
    } else {
      // Reaches up to 79 numbers back, while a 1000 ms window at 20 ms a packet spans about 50, so
      // some feedback names packets that have already left.
      const uint16_t target = static_cast<uint16_t>(seq - random(80));
      const bool lost = random(4) == 0;
      tracker.OnFeedbackRecords(
          {SentPacketFeedback(lost ? SentPacketFeedback::kNotReceived : now_ms, target)});
      model.Feedback(target, lost);
    }
    // Asserting stops the run at the first difference, and the trace names that step.
    ASSERT_EQ(model.size(), tracker.WindowSize());
    ASSERT_EQ(model.LossRate(), tracker.WindowLossRate());
    ASSERT_EQ(model.RecoverableRate(), tracker.RecoverableLossRate());
  }
}

}  // namespace
}  // namespace webrtc
