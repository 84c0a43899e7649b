#include "webrtc/modules/pacing/paced_sender_impl.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 1234;

// Records what the pacer releases; sends every packet and all padding asked for.
class RecordingPacketSender : public PacedSenderImpl::PacketSender {
 public:
  struct Sent {
    uint16_t sequence_number;
    int64_t capture_time_ms;
    int probe_cluster_id;
  };
  bool TimeToSendPacket(uint32_t, uint16_t sequence_number, int64_t capture_time_ms, bool,
                        const PacedPacketInfo& pacing_info) override {
    sent_.push_back({sequence_number, capture_time_ms, pacing_info.probe_cluster_id});
    return true;
  }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo&) override {
    padding_requests_.push_back(bytes);
    return refuse_padding_ ? 0 : bytes;
  }

  std::vector<Sent> sent_;
  std::vector<size_t> padding_requests_;
  // No stream takes padding (none has sent media yet).
  bool refuse_padding_ = false;
};

class PacedSenderImplTest : public ::testing::Test {
 protected:
  PacedSenderImplTest() { Reset(); }

  void Reset() {
    sender_ = RecordingPacketSender();
    pacer_.reset(new PacedSenderImpl(&clock_, &sender_, {&enable_bbr_, &enable_audio_bw_adpt_}));
  }
  void AdvanceAndProcess(int64_t ms) {
    clock_.AdvanceTimeMilliseconds(ms);
    pacer_->Process();
  }
  std::vector<uint16_t> SentSequenceNumbers() const {
    std::vector<uint16_t> numbers;
    for (const RecordingPacketSender::Sent& sent : sender_.sent_) numbers.push_back(sent.sequence_number);
    return numbers;
  }

  SimulatedClock clock_{1000000000};
  std::atomic<int> enable_bbr_{0};
  std::atomic<int> enable_audio_bw_adpt_{0};
  RecordingPacketSender sender_;
  std::unique_ptr<PacedSenderImpl> pacer_;
};

TEST_F(PacedSenderImplTest, ReleasesInPriorityRetransmissionCaptureTimeThenEnqueueOrder) {
  struct Packet {
    int priority;
    bool retransmission;
    int64_t capture_time_ms;
  };
  struct Case {
    const char* name;
    std::vector<Packet> inserted;  // Sequence numbers 0, 1, ... in this order.
    std::vector<uint16_t> sent;
  };
  const Case cases[] = {
      {"audio first", {{2, false, 10}, {0, false, 20}, {3, false, 5}}, {1, 0, 2}},
      {"resend before first send", {{2, false, 10}, {2, true, 20}}, {1, 0}},
      {"priority before resend", {{2, true, 10}, {0, false, 20}}, {1, 0}},
      {"older capture first", {{2, false, 30}, {2, false, 10}, {2, false, 20}}, {1, 2, 0}},
      {"enqueue order last", {{2, false, 10}, {2, false, 10}, {2, false, 10}}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Reset();
    pacer_->SetEstimatedBitrate(10000000);
    uint16_t sequence_number = 0;
    for (const Packet& p : c.inserted)
      pacer_->InsertPacket(p.priority, kSsrc, sequence_number++, clock_.TimeInMilliseconds() - 100 + p.capture_time_ms,
                           100, p.retransmission);
    AdvanceAndProcess(5);
    EXPECT_EQ(c.sent, SentSequenceNumbers()) << c.name;
  }
}

TEST_F(PacedSenderImplTest, NegativeCaptureTimeIsTheInsertTime) {
  pacer_->SetEstimatedBitrate(1000000);
  const int64_t insert_ms = clock_.TimeInMilliseconds();
  pacer_->InsertPacket(2, kSsrc, 7, -1, 100, false);
  AdvanceAndProcess(5);
  ASSERT_EQ(1u, sender_.sent_.size());
  EXPECT_EQ(insert_ms, sender_.sent_[0].capture_time_ms);
}

TEST_F(PacedSenderImplTest, BudgetGrowsWithTheTickButAtMostThirtyMilliseconds) {
  // 80 kbps estimate paced at 200 kbps: 25 bytes per ms, a 250-byte packet every 10 ms.
  struct Case {
    int64_t tick_ms;
    size_t packets;
  };
  const Case cases[] = {{10, 1}, {20, 2}, {30, 3}, {31, 3}, {100, 3}};
  for (const Case& c : cases) {
    Reset();
    pacer_->SetEstimatedBitrate(80000);
    for (uint16_t i = 0; i < 20; ++i) pacer_->InsertPacket(2, kSsrc, i, -1, 250, false);
    pacer_->Process();  // Nothing elapsed: no budget yet.
    EXPECT_TRUE(sender_.sent_.empty());
    AdvanceAndProcess(c.tick_ms);
    EXPECT_EQ(c.packets, sender_.sent_.size()) << c.tick_ms;
  }
}

TEST_F(PacedSenderImplTest, LongQueueRaisesTheRateToDrainWithinTheLimit) {
  // 100 kB at 200 kbps would take 4 s; the 2 s limit asks for about twice the rate.
  pacer_->SetEstimatedBitrate(80000);
  for (uint16_t i = 0; i < 100; ++i) pacer_->InsertPacket(2, kSsrc, i, -1, 1000, false);
  for (int i = 0; i < 100; ++i) AdvanceAndProcess(10);
  EXPECT_GT(sender_.sent_.size(), 40u);  // 200 kbps alone sends 26 in 1 s.

  // Packets that already waited longer than the limit leave at once (1 ms left is assumed).
  Reset();
  pacer_->SetEstimatedBitrate(80000);
  pacer_->SetQueueTimeLimit(5);
  for (uint16_t i = 0; i < 100; ++i) pacer_->InsertPacket(2, kSsrc, i, -1, 1000, false);
  AdvanceAndProcess(10);
  EXPECT_EQ(100u, sender_.sent_.size());
}

TEST_F(PacedSenderImplTest, CongestionWindowIsScaledByThePacingFactor) {
  struct Case {
    float factor;
    int64_t window;
    int64_t expected;
  };
  const Case cases[] = {{2.5f, 1000, 2500}, {1.0f, 1000, 1000}, {2.5f, -1, -1}, {1.1f, 333, 366}};
  for (const Case& c : cases) {
    Reset();
    pacer_->SetPacingFactor(c.factor);
    pacer_->SetCongestionWindow(c.window);
    EXPECT_EQ(c.expected, pacer_->congestion_window_bytes()) << c.factor << " " << c.window;
  }
}

TEST_F(PacedSenderImplTest, WithBbrNoPaddingWhileCongestedButMediaStillLeaves) {
  enable_bbr_ = 1;
  pacer_->SetEstimatedBitrate(800000);
  pacer_->SetSendBitrateLimits(0, 800000);
  pacer_->SetCongestionWindow(1000);  // 2500 bytes.
  pacer_->InsertPacket(2, kSsrc, 1, -1, 100, false);
  AdvanceAndProcess(5);
  ASSERT_EQ(1u, sender_.sent_.size());
  // 5 ms at 800 kbps less the packet, right after it.
  EXPECT_EQ(std::vector<size_t>{400}, sender_.padding_requests_);

  pacer_->UpdateOutstandingData(2500);
  EXPECT_TRUE(pacer_->Congested());
  AdvanceAndProcess(5);
  EXPECT_EQ(1u, sender_.padding_requests_.size());
  pacer_->InsertPacket(2, kSsrc, 2, -1, 100, false);
  AdvanceAndProcess(5);
  EXPECT_EQ(2u, sender_.sent_.size());
  EXPECT_EQ(2600, pacer_->outstanding_bytes());
  EXPECT_EQ(1u, sender_.padding_requests_.size());

  pacer_->UpdateOutstandingData(2499);
  AdvanceAndProcess(5);
  EXPECT_EQ((std::vector<size_t>{400, 500}), sender_.padding_requests_);
}

TEST_F(PacedSenderImplTest, WithoutBbrSmallPaddingRequestsAccumulateUntilAboveTwoHundredBytes) {
  pacer_->SetEstimatedBitrate(800000);
  pacer_->SetSendBitrateLimits(0, 80000);  // 50 padding bytes per 5 ms.
  pacer_->SetCongestionWindow(1);          // Not consulted without BBR.
  pacer_->UpdateOutstandingData(100000);
  pacer_->InsertPacket(2, kSsrc, 1, -1, 10, false);
  AdvanceAndProcess(5);  // 40 left after the packet.
  for (int i = 0; i < 3; ++i) AdvanceAndProcess(5);  // 90, 140, 190.
  EXPECT_TRUE(sender_.padding_requests_.empty());
  AdvanceAndProcess(5);
  EXPECT_EQ(std::vector<size_t>{240}, sender_.padding_requests_);
  // The padding sent left a debt of 190 bytes; it is paid off (to 10 left)
  // before the accumulator, back at 0, grows again: 10, 60, 110, 160, 210.
  for (int i = 0; i < 7; ++i) AdvanceAndProcess(5);
  EXPECT_EQ(1u, sender_.padding_requests_.size());
  AdvanceAndProcess(5);
  EXPECT_EQ((std::vector<size_t>{240, 210}), sender_.padding_requests_);
}

TEST_F(PacedSenderImplTest, NoPaddingBeforeTheFirstPacket) {
  for (int bbr : {0, 1}) {
    enable_bbr_ = bbr;
    Reset();
    pacer_->SetEstimatedBitrate(800000);
    pacer_->SetSendBitrateLimits(0, 800000);
    for (int i = 0; i < 10; ++i) AdvanceAndProcess(5);
    EXPECT_TRUE(sender_.padding_requests_.empty()) << bbr;
  }
}

TEST_F(PacedSenderImplTest, AudioCountsAgainstBudgetOnlyWithAudioAdaptation) {
  struct Case {
    int enable_audio_bw_adpt;
    int priority;
    int64_t outstanding;
    size_t sent_in_first_tick;
  };
  // 5 ms at 200 kbps is 125 bytes: three 100-byte packets pass only when they use no budget.
  const Case cases[] = {{0, 0, 0, 3}, {4, 0, 200, 2}, {0, 2, 200, 2}};
  for (const Case& c : cases) {
    enable_audio_bw_adpt_ = c.enable_audio_bw_adpt;
    Reset();
    pacer_->SetEstimatedBitrate(80000);
    for (uint16_t i = 0; i < 3; ++i) pacer_->InsertPacket(c.priority, kSsrc, i, -1, 100, false);
    AdvanceAndProcess(5);
    EXPECT_EQ(c.sent_in_first_tick, sender_.sent_.size()) << c.enable_audio_bw_adpt << " " << c.priority;
    EXPECT_EQ(c.outstanding, pacer_->outstanding_bytes()) << c.enable_audio_bw_adpt << " " << c.priority;
  }
}

TEST_F(PacedSenderImplTest, PausedPacerSendsNothingAndSleeps) {
  pacer_->SetEstimatedBitrate(1000000);
  pacer_->Pause();
  pacer_->InsertPacket(2, kSsrc, 1, -1, 100, false);
  EXPECT_EQ(PacedSenderImpl::kPausedProcessIntervalMs, pacer_->TimeUntilNextProcess());
  AdvanceAndProcess(100);
  EXPECT_TRUE(sender_.sent_.empty());
  EXPECT_EQ(0, pacer_->AverageQueueTimeMs());  // Paused time is not queueing time.
  pacer_->Resume();
  EXPECT_EQ(5, pacer_->TimeUntilNextProcess());
  AdvanceAndProcess(5);
  EXPECT_EQ(1u, sender_.sent_.size());
}

// Counts the wake-ups a module asks for; runs nothing.
class WakeUpCountingThread : public ProcessThread {
 public:
  void Start() override {}
  void Stop() override {}
  void WakeUp(Module*) override { ++wake_ups; }
  void PostTask(std::unique_ptr<rtc::QueuedTask>) override {}
  void RegisterModule(Module*, const rtc::Location&) override {}
  void DeRegisterModule(Module*) override {}
  int wake_ups = 0;
};

// An empty pacer with no padding to send looks in at its idle interval, not
// every 5 ms; what gives it work wakes its thread, and a queued packet, a
// probe or a padding rate brings the 5 ms passes back. Without a thread to
// wake it, it keeps its 5 ms passes.
TEST_F(PacedSenderImplTest, IdlePacerSleepsUntilWorkWakesIt) {
  EXPECT_EQ(5, pacer_->TimeUntilNextProcess());
  WakeUpCountingThread thread;
  pacer_->ProcessThreadAttached(&thread);
  pacer_->SetEstimatedBitrate(1000000);
  EXPECT_EQ(0, thread.wake_ups);  // No padding limit: nothing to pad.
  EXPECT_EQ(PacedSenderImpl::kIdleProcessIntervalMs, pacer_->TimeUntilNextProcess());

  pacer_->InsertPacket(2, kSsrc, 1, -1, 100, false);
  EXPECT_EQ(1, thread.wake_ups);
  EXPECT_EQ(5, pacer_->TimeUntilNextProcess());
  pacer_->InsertPacket(2, kSsrc, 2, -1, 100, false);
  EXPECT_EQ(1, thread.wake_ups);  // Already busy: its 5 ms pass comes anyway.
  AdvanceAndProcess(5);
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), SentSequenceNumbers());
  EXPECT_EQ(PacedSenderImpl::kIdleProcessIntervalMs, pacer_->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(12);
  EXPECT_EQ(PacedSenderImpl::kIdleProcessIntervalMs - 12, pacer_->TimeUntilNextProcess());

  pacer_->SetSendBitrateLimits(0, 100000);  // Padding up to 100 kbps.
  EXPECT_EQ(2, thread.wake_ups);
  EXPECT_EQ(0, pacer_->TimeUntilNextProcess());
  pacer_->SetSendBitrateLimits(0, 200000);
  EXPECT_EQ(2, thread.wake_ups);  // Padding already wanted.
  pacer_->SetPacingRates(1000000, 0);
  EXPECT_EQ(2, thread.wake_ups);  // Padding stops: the idle interval comes at the next look.

  pacer_->CreateProbeCluster(1000000);
  EXPECT_EQ(3, thread.wake_ups);
  pacer_->Pause();
  pacer_->Resume();
  EXPECT_EQ(5, thread.wake_ups);
  pacer_->ProcessThreadAttached(nullptr);
  AdvanceAndProcess(5);
  EXPECT_EQ(5, pacer_->TimeUntilNextProcess());
  pacer_->InsertPacket(2, kSsrc, 3, -1, 100, false);
  EXPECT_EQ(5, thread.wake_ups);
}

// A pacer on a process thread of its own whose passes a test runs: the
// packets and padding it sent, with their times, and its passes.
class TimedSender : public PacedSenderImpl::PacketSender {
 public:
  explicit TimedSender(const Clock* clock) : clock_(clock) {}
  bool TimeToSendPacket(uint32_t, uint16_t sequence_number, int64_t, bool,
                        const PacedPacketInfo& pacing_info) override {
    sent.push_back({clock_->TimeInMilliseconds(), sequence_number, pacing_info.probe_cluster_id});
    return true;
  }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) override {
    sent.push_back({clock_->TimeInMilliseconds(), -static_cast<int64_t>(bytes), pacing_info.probe_cluster_id});
    return bytes;
  }
  const Clock* const clock_;
  // (ms, sequence number or minus the padding bytes, probe cluster).
  std::vector<std::tuple<int64_t, int64_t, int>> sent;
};

struct Side {
  explicit Side(SimulatedClock* clock, const PacedSenderImpl::Switches& switches)
      : sender(clock), pacer(clock, &sender, switches) {
    pacer.ProcessThreadAttached(&thread);
  }
  TimedSender sender;
  PacedSenderImpl pacer;
  WakeUpCountingThread thread;
  int woken = 0;
  int64_t last_pass_ms = -1;
  int64_t next_pass_ms = 0;
  int passes = 0;
  int idle_passes = 0;  // Passes in the idle stretches.
};

// Once nothing was sent for 2 s the idle looks change nothing: the pacer
// sleeps until a packet, a probe or an estimate that would start a region
// wakes it, and its next pass makes up the looks it skipped. Beside a pacer
// that keeps looking every 30 ms (the same events, each woken pass run at
// once as its thread runs it), it sends the same packets, padding and
// probes at the same times, and its application-limited region and sent
// ratio read the same at every millisecond, with a tenth of the passes
// through the idle stretches.
TEST_F(PacedSenderImplTest, AsleepPacerLeavesWhatItsIdleLooksWould) {
  Side sides[2] = {Side(&clock_, {&enable_bbr_, &enable_audio_bw_adpt_}),
                   Side(&clock_, {&enable_bbr_, &enable_audio_bw_adpt_})};
  // Side 0 looks in every 30 ms where side 1 sleeps, as before.
  const auto due = [&](Side& side, bool keeps_looking) {
    const int64_t wait_ms = side.pacer.TimeUntilNextProcess();
    if (side.thread.wake_ups != side.woken || wait_ms <= 0) return true;
    return keeps_looking && wait_ms == PacedSenderImpl::kAsleepProcessIntervalMs &&
           clock_.TimeInMilliseconds() - side.last_pass_ms >= PacedSenderImpl::kIdleProcessIntervalMs;
  };
  uint16_t seq = 0;
  for (int ms = 0; ms < 20000; ++ms) {
    // Media in [0, 3 s) and [9, 10 s), a frame of 5 packets every 33 ms;
    // estimates at 1 and 5.5 s (the latter in an idle stretch), padding in
    // the second stretch, a probe at 13 s; idle between.
    const bool media = ms < 3000 || (ms >= 9000 && ms < 10000);
    for (Side& side : sides) {
      if (ms == 0 || ms == 1000 || ms == 5500)
        side.pacer.SetEstimatedBitrate(ms == 0 ? 300000 : ms == 1000 ? 800000 : 1200000);
      // Padding while the second stretch sends.
      if (ms == 9000 || ms == 10000) side.pacer.SetSendBitrateLimits(0, ms == 9000 ? 200000 : 0);
      if (ms == 13000) side.pacer.CreateProbeCluster(900000);
    }
    if (media && ms % 33 == 0) {
      for (int packet = 0; packet < 5; ++packet, ++seq)
        for (Side& side : sides) side.pacer.InsertPacket(2, kSsrc, seq, -1, 1000, false);
    }
    for (int i = 0; i < 2; ++i) {
      Side& side = sides[i];
      if (!due(side, i == 0)) continue;
      side.woken = side.thread.wake_ups;
      side.pacer.Process();
      side.last_pass_ms = clock_.TimeInMilliseconds();
      ++side.passes;
      if (!media) ++side.idle_passes;
    }
    ASSERT_EQ(sides[0].pacer.GetApplicationLimitedRegionStartTime(),
              sides[1].pacer.GetApplicationLimitedRegionStartTime()) << ms;
    ASSERT_EQ(sides[0].pacer.GetExceedSentRatio(), sides[1].pacer.GetExceedSentRatio()) << ms;
    clock_.AdvanceTimeMilliseconds(1);
  }
  EXPECT_EQ(sides[0].sender.sent, sides[1].sender.sent);
  EXPECT_GT(sides[0].sender.sent.size(), 600u);
  EXPECT_TRUE(sides[1].pacer.GetApplicationLimitedRegionStartTime());
  // 10 s idle: some 330 looks, of which the first 2 s after each stretch
  // remain (and the probe's passes).
  EXPECT_GT(sides[0].idle_passes, 300);
  EXPECT_LT(sides[1].idle_passes, sides[0].idle_passes / 2);
  EXPECT_LT(sides[1].idle_passes, 200);
  for (Side& side : sides) side.pacer.ProcessThreadAttached(nullptr);
}

// A pacer asleep after a long idle stretch wakes for a packet: its thread
// is woken at once and the packet leaves within one 5 ms period.
TEST_F(PacedSenderImplTest, AsleepPacerWakesForAPacketWithinOnePeriod) {
  WakeUpCountingThread thread;
  pacer_->ProcessThreadAttached(&thread);
  pacer_->SetEstimatedBitrate(1000000);
  pacer_->InsertPacket(2, kSsrc, 1, -1, 100, false);
  AdvanceAndProcess(5);
  for (int look = 0; look < 100 && pacer_->TimeUntilNextProcess() != PacedSenderImpl::kAsleepProcessIntervalMs;
       ++look)
    AdvanceAndProcess(PacedSenderImpl::kIdleProcessIntervalMs);
  EXPECT_EQ(PacedSenderImpl::kAsleepProcessIntervalMs, pacer_->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(123456);
  const int wake_ups = thread.wake_ups;
  pacer_->InsertPacket(2, kSsrc, 2, -1, 100, false);
  EXPECT_EQ(wake_ups + 1, thread.wake_ups);
  pacer_->Process();  // The woken pass.
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), SentSequenceNumbers());
  pacer_->ProcessThreadAttached(nullptr);
}

// With padding wanted and its budget in debt after a frame, the passes
// until the debt is paid off change nothing but the budgets and the
// detector: the pacer waits for the first pass that can pad, and that pass,
// or one a packet or a rate wakes, makes up the passes it skipped. Beside a
// pacer that passes every 5 ms (the same events, each woken pass run at
// once as its thread runs it), it sends the same packets and padding at the
// same times, its application-limited region and sent ratio read the same
// at every millisecond, and it makes far fewer passes.
TEST_F(PacedSenderImplTest, PacerInPaddingDebtLeavesWhatItsPassesWould) {
  Side sides[2] = {Side(&clock_, {&enable_bbr_, &enable_audio_bw_adpt_}),
                   Side(&clock_, {&enable_bbr_, &enable_audio_bw_adpt_})};
  uint16_t seq = 0;
  for (int ms = 0; ms < 6000; ++ms) {
    for (Side& side : sides) {
      // Estimates and padding rates, some of them while a debt is waited out.
      if (ms == 0 || ms == 2017 || ms == 4711)
        side.pacer.SetEstimatedBitrate(ms == 0 ? 1000000 : ms == 2017 ? 700000 : 1500000);
      if (ms == 0 || ms == 3011) side.pacer.SetSendBitrateLimits(0, ms == 0 ? 500000 : 200000);
    }
    // Frames of 1 to 4 packets of 400 bytes every 33 ms for 5 s, an audio
    // packet every 20 ms throughout.
    if (ms < 5000 && ms % 33 == 0) {
      for (int packet = 0; packet <= (ms / 33) % 4; ++packet, ++seq)
        for (Side& side : sides) side.pacer.InsertPacket(2, kSsrc, seq, -1, 400, false);
    }
    if (ms % 20 == 7) {
      for (Side& side : sides) side.pacer.InsertPacket(0, kSsrc + 1, seq, -1, 100, false);
      ++seq;
    }
    for (int i = 0; i < 2; ++i) {
      Side& side = sides[i];
      const int64_t now_ms = clock_.TimeInMilliseconds();
      // Side 0 passes every 5 ms where side 1 waits, as before. As on its
      // thread, the next interval is asked right after each pass.
      const bool due = side.thread.wake_ups != side.woken || now_ms >= side.next_pass_ms ||
                       (i == 0 && now_ms - side.last_pass_ms >= PacedSenderImpl::kMinPacketLimitMs);
      if (!due) continue;
      side.woken = side.thread.wake_ups;
      side.pacer.Process();
      side.last_pass_ms = now_ms;
      side.next_pass_ms = now_ms + side.pacer.TimeUntilNextProcess();
      ++side.passes;
    }
    ASSERT_EQ(sides[0].pacer.GetApplicationLimitedRegionStartTime(),
              sides[1].pacer.GetApplicationLimitedRegionStartTime()) << ms;
    ASSERT_EQ(sides[0].pacer.GetExceedSentRatio(), sides[1].pacer.GetExceedSentRatio()) << ms;
    clock_.AdvanceTimeMilliseconds(1);
  }
  EXPECT_EQ(sides[0].sender.sent, sides[1].sender.sent);
  int padding = 0;
  for (const auto& sent : sides[1].sender.sent) padding += std::get<1>(sent) < 0;
  EXPECT_GT(padding, 200);
  EXPECT_GT(sides[1].sender.sent.size(), 700u);
  EXPECT_GT(sides[0].passes, 1200);
  EXPECT_LT(sides[1].passes, sides[0].passes * 3 / 4);
  for (Side& side : sides) side.pacer.ProcessThreadAttached(nullptr);
}

// A pacer waiting out a padding debt wakes for a packet: its thread is woken
// at once and the packet leaves in that pass.
TEST_F(PacedSenderImplTest, PacerInPaddingDebtWakesForAPacket) {
  WakeUpCountingThread thread;
  pacer_->ProcessThreadAttached(&thread);
  pacer_->SetEstimatedBitrate(1000000);
  pacer_->SetSendBitrateLimits(0, 100000);
  pacer_->InsertPacket(2, kSsrc, 1, -1, 1250, false);
  AdvanceAndProcess(5);
  // Some 1190 bytes of debt at 62 bytes a pass: the 20th pass can pad.
  EXPECT_EQ(100, pacer_->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(42);
  const int wake_ups = thread.wake_ups;
  pacer_->InsertPacket(2, kSsrc, 2, -1, 100, false);
  EXPECT_EQ(wake_ups + 1, thread.wake_ups);
  pacer_->Process();  // The woken pass.
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), SentSequenceNumbers());
  pacer_->ProcessThreadAttached(nullptr);
}

// Padding follows the first paced packet: a padding rate alone keeps the
// idle interval (no padding goes out before a packet), the first packet
// wakes the pacer and its 5 ms passes pad from then on.
TEST_F(PacedSenderImplTest, PaddingRateWaitsForThePacersFirstPacket) {
  WakeUpCountingThread thread;
  pacer_->ProcessThreadAttached(&thread);
  pacer_->SetEstimatedBitrate(1000000);
  pacer_->SetSendBitrateLimits(0, 100000);
  EXPECT_EQ(PacedSenderImpl::kIdleProcessIntervalMs, pacer_->TimeUntilNextProcess());
  AdvanceAndProcess(PacedSenderImpl::kIdleProcessIntervalMs);
  EXPECT_TRUE(SentSequenceNumbers().empty());
  EXPECT_TRUE(sender_.padding_requests_.empty());

  const int wake_ups = thread.wake_ups;
  pacer_->InsertPacket(2, kSsrc, 1, -1, 100, false);
  EXPECT_EQ(wake_ups + 1, thread.wake_ups);
  AdvanceAndProcess(5);
  EXPECT_EQ((std::vector<uint16_t>{1}), SentSequenceNumbers());
  EXPECT_EQ(5, pacer_->TimeUntilNextProcess());
  for (int pass = 0; pass < 4; ++pass) AdvanceAndProcess(5);
  EXPECT_FALSE(sender_.padding_requests_.empty());
  pacer_->ProcessThreadAttached(nullptr);
}

// A padding request that no stream takes (a call whose only padding stream
// has sent no media, after one paced retransmission) puts the pacer back at
// its idle interval instead of asking again every 5 ms; the next packet
// wakes it and padding is asked for again.
TEST_F(PacedSenderImplTest, RefusedPaddingWaitsForTheNextPacket) {
  WakeUpCountingThread thread;
  pacer_->ProcessThreadAttached(&thread);
  pacer_->SetEstimatedBitrate(1000000);
  pacer_->SetSendBitrateLimits(0, 1000000);
  sender_.refuse_padding_ = true;
  pacer_->InsertPacket(2, kSsrc, 1, -1, 100, false);
  AdvanceAndProcess(5);
  for (int pass = 0; pass < 4 && sender_.padding_requests_.empty(); ++pass) AdvanceAndProcess(5);
  ASSERT_EQ(1u, sender_.padding_requests_.size());
  EXPECT_EQ(PacedSenderImpl::kIdleProcessIntervalMs, pacer_->TimeUntilNextProcess());
  AdvanceAndProcess(PacedSenderImpl::kIdleProcessIntervalMs);
  EXPECT_EQ(2u, sender_.padding_requests_.size());  // The idle look-in asks once more.
  EXPECT_EQ(PacedSenderImpl::kIdleProcessIntervalMs, pacer_->TimeUntilNextProcess());

  sender_.refuse_padding_ = false;
  const int wake_ups = thread.wake_ups;
  pacer_->InsertPacket(2, kSsrc, 2, -1, 100, false);
  EXPECT_EQ(wake_ups + 1, thread.wake_ups);
  EXPECT_LE(pacer_->TimeUntilNextProcess(), 5);
  for (int pass = 0; pass < 5; ++pass) AdvanceAndProcess(5);
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), SentSequenceNumbers());
  EXPECT_GT(sender_.padding_requests_.size(), 2u);
  EXPECT_LE(pacer_->TimeUntilNextProcess(), 5);
  pacer_->ProcessThreadAttached(nullptr);
}

TEST_F(PacedSenderImplTest, ProbeLeavesWithoutMediaBudget) {
  pacer_->CreateProbeCluster(1000000);
  pacer_->InsertPacket(2, kSsrc, 1, -1, 1200, false);  // Starts the probing.
  pacer_->InsertPacket(2, kSsrc, 2, -1, 1200, false);
  EXPECT_EQ(0, pacer_->TimeUntilNextProcess());
  AdvanceAndProcess(1);
  // No estimate, so no media budget: only the probe passes, stopping past 250 bytes.
  ASSERT_EQ(1u, sender_.sent_.size());
  EXPECT_EQ(0, sender_.sent_[0].probe_cluster_id);
  EXPECT_EQ(10, pacer_->TimeUntilNextProcess());  // 1200 bytes at 1 Mbps take 9.6 ms.
}

TEST_F(PacedSenderImplTest, QueueReadersOnEmptyAndLongQueues) {
  EXPECT_FALSE(pacer_->QueueInMs());
  EXPECT_EQ(0, pacer_->ExpectedQueueTimeMs());
  EXPECT_EQ(0, pacer_->OldestPacketWaitTimeMs());
  EXPECT_EQ(-1, pacer_->FirstSentPacketTimeMs());

  pacer_->InsertPacket(2, kSsrc, 1, -1, 1000, false);
  EXPECT_EQ(0, pacer_->ExpectedQueueTimeMs());  // No pacing rate yet.
  clock_.AdvanceTimeMilliseconds(250);
  EXPECT_FALSE(pacer_->QueueInMs());
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(pacer_->QueueInMs());
  EXPECT_EQ(251, pacer_->OldestPacketWaitTimeMs());
  EXPECT_EQ(251, pacer_->AverageQueueTimeMs());
  pacer_->SetEstimatedBitrate(80000);  // 200 kbps: 1000 bytes take 40 ms.
  EXPECT_EQ(40, pacer_->ExpectedQueueTimeMs());

  Reset();
  for (uint16_t i = 0; i < 250; ++i) pacer_->InsertPacket(2, kSsrc, i, -1, 100, false);
  EXPECT_FALSE(pacer_->QueueInMs());
  pacer_->InsertPacket(2, kSsrc, 250, -1, 100, false);
  EXPECT_TRUE(pacer_->QueueInMs());
  EXPECT_EQ(251u, pacer_->QueueSizePackets());
}

TEST_F(PacedSenderImplTest, PacketsInsertedFromSeveralThreadsLeaveExactlyOnce) {
  constexpr int kInserters = 2;
  constexpr int kPerInserter = 500;
  pacer_->SetEstimatedBitrate(2000000);
  std::atomic<bool> inserting_done{false};
  std::atomic<int> inserters_done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kInserters; ++t)
    threads.emplace_back([this, t, &inserters_done] {
      for (int i = 0; i < kPerInserter; ++i)
        pacer_->InsertPacket(2, kSsrc + t, static_cast<uint16_t>(i), -1, 200, i % 7 == 0);
      ++inserters_done;
    });
  std::thread setter([this, &inserting_done] {
    for (uint32_t bps = 1000000; !inserting_done; bps = bps == 1000000 ? 2000000 : 1000000) {
      pacer_->SetEstimatedBitrate(bps);
      pacer_->QueueInMs();
      pacer_->ExpectedQueueTimeMs();
    }
  });
  // Ticks count once every packet is in: a loaded machine may start an
  // inserter late, and the queue must still drain after it.
  std::thread process([this, &inserters_done] {
    for (int tick = 0; tick < 100000 && sender_.sent_.size() < kInserters * kPerInserter;) {
      clock_.AdvanceTimeMilliseconds(5);
      pacer_->Process();
      if (inserters_done.load() == kInserters) ++tick;
    }
  });
  for (std::thread& thread : threads) thread.join();
  process.join();
  inserting_done = true;
  setter.join();

  ASSERT_EQ(static_cast<size_t>(kInserters * kPerInserter), sender_.sent_.size());
  std::set<uint16_t> distinct;
  for (const RecordingPacketSender::Sent& sent : sender_.sent_) distinct.insert(sent.sequence_number);
  EXPECT_EQ(static_cast<size_t>(kPerInserter), distinct.size());
  EXPECT_EQ(0u, pacer_->QueueSizePackets());
}

}  // namespace
}  // namespace webrtc
