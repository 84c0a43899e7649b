#include "webrtc/modules/video_coding/nack_module.h"

#include <algorithm>
#include <map>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

class NackModuleTest : public ::testing::Test, public NackListSender, public KeyFrameRequester {
 protected:
  void SendNackList(const std::vector<uint16_t>& sequence_numbers) override {
    sent_.push_back(sequence_numbers);
  }
  void RequestKeyFrame() override { ++key_frame_requests_; }
  void SendLtrRecoveryRequest(uint64_t word) override { recovery_words_.push_back(word); }
  int IdrNumber() override { return 0x12345; }
  int LastCorrectFrameNumber() override { return last_correct_frame_number_; }

  int Receive(uint16_t seq_num, bool key_frame_start = false) {
    ReceivedVideoPacket packet;
    packet.seq_num = seq_num;
    packet.is_first_packet_in_frame = key_frame_start;
    packet.frame_type = key_frame_start ? VideoFrameType::kKey : VideoFrameType::kDelta;
    return nack_.OnPacketReceived(packet);
  }
  std::vector<uint16_t> Range(uint16_t first, uint16_t last) {
    std::vector<uint16_t> numbers;
    for (uint16_t n = first; n != static_cast<uint16_t>(last + 1); ++n) numbers.push_back(n);
    return numbers;
  }

  SimulatedClock clock_{int64_t{1000000} * 1000};
  std::atomic<int> ltr_switch_{0};
  std::atomic<bool> remote_nack_rpsi_{false};
  NackModule nack_{&clock_, this, this, {&ltr_switch_, &remote_nack_rpsi_}};
  std::vector<std::vector<uint16_t>> sent_;
  int key_frame_requests_ = 0;
  std::vector<uint64_t> recovery_words_;
  int last_correct_frame_number_ = -1;
};

TEST_F(NackModuleTest, GapIsNackedAtOnceAndLatePacketsTellTheirRetries) {
  Receive(1);
  Receive(2);
  Receive(5);
  EXPECT_EQ((std::vector<std::vector<uint16_t>>{{3, 4}}), sent_);
  EXPECT_EQ(1, Receive(3));
  EXPECT_EQ(0, Receive(3));  // No longer listed.
  EXPECT_EQ(0, Receive(2));  // Never listed.
  clock_.AdvanceTimeMilliseconds(100);
  nack_.Process();
  EXPECT_EQ((std::vector<uint16_t>{4}), sent_.back());
}

TEST_F(NackModuleTest, GapOverTheWrap) {
  Receive(65535);
  Receive(2);
  EXPECT_EQ((std::vector<std::vector<uint16_t>>{{0, 1}}), sent_);
}

TEST_F(NackModuleTest, RetransmitsEveryThirdOfTheRttWithinFiftyToHundredMs) {
  struct Case {
    int64_t rtt_ms;
    int64_t interval_ms;
  };
  for (const Case& c : {Case{30, 50}, Case{240, 80}, Case{600, 100}}) {
    SimulatedClock clock(1000000000);
    NackModule nack(&clock, this, this, {});
    nack.SetRtt(c.rtt_ms);
    ReceivedVideoPacket packet;
    nack.OnPacketReceived(packet);
    packet.seq_num = 2;
    nack.OnPacketReceived(packet);
    sent_.clear();
    clock.AdvanceTimeMilliseconds(c.interval_ms - 1);
    nack.Process();
    EXPECT_TRUE(sent_.empty()) << c.rtt_ms;
    clock.AdvanceTimeMilliseconds(1);
    nack.Process();
    EXPECT_EQ((std::vector<std::vector<uint16_t>>{{1}}), sent_) << c.rtt_ms;
  }
}

TEST_F(NackModuleTest, GivesUpAfterFifteenNacks) {
  kiv_test::CapturingLogSink log;
  Receive(1);
  Receive(3);
  for (int i = 0; i < 20; ++i) {
    clock_.AdvanceTimeMilliseconds(50);
    nack_.Process();
  }
  EXPECT_EQ(15u, sent_.size());
  EXPECT_TRUE(log.Contains("Sequence number 2 removed from NACK list due to max retries. rtt_ms 50"));
  EXPECT_EQ(0, Receive(2));
}

TEST_F(NackModuleTest, FullListIsTrimmedToTheLatestKeyFrameOrCleared) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Receive(0);
  Receive(500, true);  // Missing 1 .. 499; 500 starts a key frame.
  Receive(600);        // Missing 501 .. 599.
  Receive(1200);       // 599 more: 1 .. 499 go.
  EXPECT_EQ(0, key_frame_requests_);
  EXPECT_EQ(Range(601, 1199), sent_.back());
  clock_.AdvanceTimeMilliseconds(100);
  sent_.clear();
  nack_.Process();
  std::vector<uint16_t> expected = Range(501, 599);
  for (uint16_t n : Range(601, 1199)) expected.push_back(n);
  EXPECT_EQ(expected, sent_.back());

  Receive(2500);  // 1300 more and no key frame to trim back to.
  EXPECT_EQ(1, key_frame_requests_);
  EXPECT_EQ(1, log.Count("NACK list full, clearing NACK list and requesting keyframe."));
  clock_.AdvanceTimeMilliseconds(100);
  sent_.clear();
  nack_.Process();
  EXPECT_TRUE(sent_.empty());
}

TEST_F(NackModuleTest, LongMissingPacketAsksForAKeyFrameOncePerClampedRtt) {
  nack_.SetRtt(100);  // Clamped to 300 ms.
  Receive(1);
  Receive(3);
  clock_.AdvanceTimeMilliseconds(500);
  Receive(4);
  EXPECT_EQ(0, key_frame_requests_);  // Missing 500 ms, not more.
  clock_.AdvanceTimeMilliseconds(100);
  Receive(5);
  EXPECT_EQ(1, key_frame_requests_);
  clock_.AdvanceTimeMilliseconds(300);
  Receive(6);
  EXPECT_EQ(1, key_frame_requests_);
  clock_.AdvanceTimeMilliseconds(1);
  Receive(7);
  EXPECT_EQ(2, key_frame_requests_);
  EXPECT_TRUE(recovery_words_.empty());
}

TEST_F(NackModuleTest, LongTermReferenceRecoveryReplacesTheKeyFrameRequest) {
  struct Case {
    int ltr_switch;
    bool remote_nack_rpsi;
    int last_correct_frame_number;
    uint64_t word;  // 0: a key-frame request.
  };
  const Case kCases[] = {
      {1, true, -1, (uint64_t{1} << 47) | (0x2345u << 16) | 0xFFFF},
      {1, true, 17, (uint64_t{1} << 47) | (0x2345u << 16) | 1},
      {0, true, -1, 0},
      {1, false, -1, 0},
  };
  for (const Case& c : kCases) {
    ltr_switch_ = c.ltr_switch;
    remote_nack_rpsi_ = c.remote_nack_rpsi;
    last_correct_frame_number_ = c.last_correct_frame_number;
    key_frame_requests_ = 0;
    recovery_words_.clear();
    SimulatedClock clock(1000000000);
    NackModule nack(&clock, this, this, {&ltr_switch_, &remote_nack_rpsi_});
    ReceivedVideoPacket packet;
    nack.OnPacketReceived(packet);
    packet.seq_num = 2;
    nack.OnPacketReceived(packet);
    clock.AdvanceTimeMilliseconds(501);
    packet.seq_num = 3;
    nack.OnPacketReceived(packet);
    if (c.word == 0) {
      EXPECT_EQ(1, key_frame_requests_);
      EXPECT_TRUE(recovery_words_.empty());
    } else {
      EXPECT_EQ(0, key_frame_requests_);
      EXPECT_EQ(std::vector<uint64_t>{c.word}, recovery_words_);
    }
  }
}

TEST_F(NackModuleTest, ProcessStaysOnTheTwentyMsGridAfterAStall) {
  Receive(1);
  Receive(3);  // 2 stays missing.
  EXPECT_EQ(0, nack_.TimeUntilNextProcess());
  nack_.Process();
  EXPECT_EQ(20, nack_.TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(3005);
  EXPECT_EQ(0, nack_.TimeUntilNextProcess());
  nack_.Process();
  EXPECT_EQ(15, nack_.TimeUntilNextProcess());  // Next run at 3020.
}

// A first pass off the grid puts the next on it, where the RTP modules'
// passes fall: one wake-up of the process thread for both.
TEST_F(NackModuleTest, FirstPassOffTheGridPutsTheNextOnIt) {
  Receive(1);
  Receive(3);
  clock_.AdvanceTimeMilliseconds(7);
  nack_.Process();
  EXPECT_EQ(13, nack_.TimeUntilNextProcess());
}

// With nothing missing the process run waits; a received packet that leaves
// a gap wakes its thread once (after the packet's own NACK), the runs keep
// their 20 ms grid and resend on it while something is missing, and wait
// again once the list is empty.
TEST_F(NackModuleTest, IdleRunWaitsForAGapThatAReceivedPacketLeaves) {
  test::RecordingProcessThread thread;
  nack_.ProcessThreadAttached(&thread);
  EXPECT_EQ(NackModule::kIdleWaitMs, nack_.TimeUntilNextProcess()) << "nothing received";
  Receive(1);
  Receive(2);
  EXPECT_EQ(NackModule::kIdleWaitMs, nack_.TimeUntilNextProcess()) << "no gap";
  EXPECT_TRUE(thread.woken.empty());
  clock_.AdvanceTimeMilliseconds(7);
  Receive(5);
  EXPECT_EQ((std::vector<std::vector<uint16_t>>{{3, 4}}), sent_);
  EXPECT_EQ(std::vector<Module*>{&nack_}, thread.woken) << "woken once";
  Receive(7);  // Another gap while the run is due: no second wake-up.
  EXPECT_EQ(1u, thread.woken.size());
  nack_.Process();  // The woken run: nothing is due yet.
  EXPECT_EQ(2u, sent_.size());
  EXPECT_EQ(13, nack_.TimeUntilNextProcess()) << "on the grid";
  for (int run = 0; run < 5; ++run) {
    clock_.AdvanceTimeMilliseconds(nack_.TimeUntilNextProcess());
    nack_.Process();
  }
  // The first run 50 ms after the first NACKs (rtt 50: the least interval).
  EXPECT_EQ((std::vector<uint16_t>{3, 4, 6}), sent_.back());
  EXPECT_EQ(0, clock_.TimeInMilliseconds() % NackModule::kProcessIntervalMs);
  for (uint16_t late : {3, 4, 6}) Receive(late);
  EXPECT_EQ(NackModule::kIdleWaitMs, nack_.TimeUntilNextProcess()) << "nothing missing again";
  Receive(9);
  EXPECT_EQ(2u, thread.woken.size());
  nack_.ProcessThreadAttached(nullptr);
}

TEST_F(NackModuleTest, ForgetsPacketsTenThousandNumbersOld) {
  Receive(0);
  Receive(2);  // 1 stays missing.
  uint16_t newest = 2;
  while (newest < 10001) {
    const uint16_t next = std::min<int>(newest + 900, 10001);
    Receive(next);
    for (uint16_t late = newest + 1; late != next; ++late) Receive(late);
    newest = next;
  }
  clock_.AdvanceTimeMilliseconds(100);
  sent_.clear();
  nack_.Process();
  EXPECT_EQ((std::vector<std::vector<uint16_t>>{{1}}), sent_);  // 10001 - 10000 = 1 is kept.
  Receive(10002);
  clock_.AdvanceTimeMilliseconds(100);
  sent_.clear();
  nack_.Process();
  EXPECT_TRUE(sent_.empty());
}

TEST_F(NackModuleTest, ForgetBeforeDropsOlderMissingPackets) {
  Receive(1);
  Receive(10);
  nack_.ForgetBefore(6);
  clock_.AdvanceTimeMilliseconds(100);
  sent_.clear();
  nack_.Process();
  EXPECT_EQ(Range(6, 9), sent_.back());
}


// A minute of a stream at 300 packets a second losing one packet in five,
// across the sequence number wrap, with a key frame every 2 s and a peer
// that never resends: no batch passes the list's cap, no number is asked
// for more than 15 times nor after its retries have run out, and the
// key-frame requests stay within the clamped interval's pace.
TEST_F(NackModuleTest, PeerThatNeverResendsLeavesTheRepairBounded) {
  nack_.SetRtt(150);
  constexpr int kPacketsPerSecond = 300;
  constexpr int kSeconds = 60;
  // 150 / 3 ms, on the process run's 20 ms grid.
  constexpr int64_t kRetryIntervalMs = 60;
  std::map<uint16_t, int> asked;
  std::map<uint16_t, int64_t> missing_since_ms;
  uint32_t random = 12345;
  uint16_t seq_num = 60000;
  size_t largest_batch = 0;
  int64_t longest_asked_ms = 0;
  const auto note = [&](size_t from) {
    for (size_t b = from; b < sent_.size(); ++b) {
      largest_batch = std::max(largest_batch, sent_[b].size());
      for (uint16_t n : sent_[b]) {
        ++asked[n];
        longest_asked_ms =
            std::max(longest_asked_ms, clock_.TimeInMilliseconds() - missing_since_ms[n]);
      }
    }
  };
  for (int i = 0; i < kPacketsPerSecond * kSeconds; ++i, ++seq_num) {
    random = random * 1103515245u + 12345u;
    const bool key_frame_start = i % (2 * kPacketsPerSecond) == 0;
    if (i > 0 && !key_frame_start && (random >> 16) % 5 == 0) {
      missing_since_ms[seq_num] = clock_.TimeInMilliseconds();
      continue;
    }
    const size_t before = sent_.size();
    Receive(seq_num, key_frame_start);
    note(before);
    if (i % (kPacketsPerSecond / 50) == 0) {  // Every 20 ms.
      clock_.AdvanceTimeMilliseconds(20);
      const size_t before_process = sent_.size();
      nack_.Process();
      note(before_process);
    }
  }
  ASSERT_GT(missing_since_ms.size(), static_cast<size_t>(kPacketsPerSecond * kSeconds / 6));
  EXPECT_LE(largest_batch, static_cast<size_t>(NackModule::kMaxNackPackets));
  int most_asked = 0;
  for (const auto& entry : asked) most_asked = std::max(most_asked, entry.second);
  EXPECT_EQ(NackModule::kMaxNackRetries, most_asked);
  // The first NACK goes with the next packet, the 14 others a retry interval apart.
  EXPECT_LE(longest_asked_ms, (NackModule::kMaxNackRetries - 1) * kRetryIntervalMs + 20);
  // One request per 300 ms at most (the RTT clamped to 300 .. 1000 ms).
  EXPECT_GT(key_frame_requests_, 0);
  EXPECT_LE(key_frame_requests_, kSeconds * 1000 / 300 + 1);
}

}  // namespace
}  // namespace webrtc
