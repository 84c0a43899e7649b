// NACK over whole packet schedules: the request list NetEq gives after
// every pull, checked against the tracker's rules worked out from the
// schedule, and the ARQ lag of late packets reaching the delay manager.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"
#include "webrtc/modules/audio_coding/neteq/test/packet_schedule.h"
#include "webrtc/modules/audio_coding/neteq/test/schedule_streams.h"
#include "webrtc/modules/audio_coding/neteq/test/scoped_neteq_switches.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

using test::kPcmu;
using test::ScheduledPacket;
constexpr int64_t kStartMs = test::kScheduleStartMs;
constexpr int kThreshold = 2;
constexpr int64_t kSteadyMs = kStartMs + 5000;
constexpr int64_t kRunMs = 20000;  // NetEq's tracker counts a packet missing 2 packets behind the newest.

// Per lost sequence number, the pull times at which NetEq asked for it.
using Requests = std::map<uint16_t, std::vector<int64_t>>;

struct NackRun {
  std::vector<ScheduledPacket> clean;
  std::vector<ScheduledPacket> arrived;
  std::set<uint16_t> lost;
  Requests requests;
  int pending_pulls = 0;  // With NackPending before the list was read.
  int idle_pulls = 0;
};

// 20 s of PCMU with 10 % single losses, 200 ms of minimum delay (so that,
// once the buffer has grown to it, a lost packet is still ahead of playout
// when its followers arrive), NACK on and the list read after every pull
// with `rtt_ms`. Losses of the first 5 s, while the buffer grows, are not
// looked at.
NackRun RunWithNack(int64_t rtt_ms) {
  NackRun run;
  run.clean = test::ToneSchedule(kPcmu, kRunMs / 1000.0);
  test::Impairments impairments;
  impairments.loss = 0.1;
  impairments.single_losses = true;
  impairments.seed = 21;
  run.arrived = test::Impair(run.clean, impairments);
  std::set<uint16_t> received;
  for (const ScheduledPacket& p : run.arrived)
    received.insert(p.sequence_number);
  for (const ScheduledPacket& p : run.clean)
    if (!received.count(p.sequence_number))
      run.lost.insert(p.sequence_number);

  rtc::ScopedFakeClock clock;
  std::unique_ptr<NetEq> neteq = test::MakeScheduleNetEq(kPcmu);
  neteq->EnableNack(100);
  EXPECT_TRUE(neteq->SetMinimumDelay(200));
  test::RunSchedule(neteq.get(), run.arrived, kStartMs, kRunMs, &clock, [&](int64_t t, const AudioFrame&) {
    // A pass that NackPending lets sleep would have asked for nothing.
    const bool pending = neteq->NackPending();
    const std::vector<uint16_t> list = neteq->GetNackList(rtt_ms);
    EXPECT_TRUE(pending || list.empty()) << t;
    ++(pending ? run.pending_pulls : run.idle_pulls);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << t;  // No wrap in this schedule.
    for (uint16_t seq : list)
      run.requests[seq].push_back(t);
  });
  return run;
}

// The arrival of the first received packet after `seq` for which `accept`
// holds; -1 when none.
int64_t FirstArrivalAfter(const NackRun& run, uint16_t seq, const std::function<bool(uint16_t)>& accept) {
  for (const ScheduledPacket& p : run.arrived)
    if (p.sequence_number > seq && accept(p.sequence_number))
      return p.arrival_ms;
  return -1;
}

TEST(NetEqNackScheduleTest, FirstRequestsComeWhenAPacketIsMissingOrFiftyMillisecondsOld) {
  // With a round trip longer than any packet's time to play, the tracker
  // asks once per lost packet: when a packet more than the threshold newer
  // arrives (it is missing) or 50 ms after its entry (a later packet showed
  // the gap), whichever is first; and it never repeats.
  const NackRun run = RunWithNack(/*rtt_ms=*/500);
  ASSERT_GT(run.lost.size(), 50u);
  // The list empties between losses: the pass can sleep then.
  EXPECT_GT(run.idle_pulls, 100);
  EXPECT_GT(run.pending_pulls, 100);
  size_t checked = 0;
  for (uint16_t seq : run.lost) {
    SCOPED_TRACE(seq);
    const int64_t created = FirstArrivalAfter(run, seq, [](uint16_t) { return true; });
    const int64_t missing = FirstArrivalAfter(run, seq, [&](uint16_t s) { return s > seq + kThreshold; });
    if (created < kSteadyMs || missing < 0 || missing >= kStartMs + kRunMs)
      continue;  // Still filling, or the schedule ends first.
    const int64_t aged = created + 50;  // The first 10 ms pull more than 49 ms after the entry.
    ASSERT_EQ(1u, run.requests.count(seq));
    EXPECT_EQ((std::vector<int64_t>{std::min(missing, aged)}), run.requests.at(seq));
    ++checked;
  }
  EXPECT_GE(checked, 50u);
  for (const auto& entry : run.requests)
    EXPECT_EQ(1u, run.lost.count(entry.first)) << "asked for received packet " << entry.first;
}

TEST(NetEqNackScheduleTest, ShortRoundTripsRepeatRequestsEveryIntervalWhileTheyCanArrive) {
  // rtt 60: a lost packet is asked for as soon as the gap shows (its time to
  // play exceeds the round trip), then again each time more than 50 ms have
  // passed (the 10 ms pulls make that 60), until its time to play is within
  // the round trip.
  const NackRun run = RunWithNack(/*rtt_ms=*/60);
  size_t checked = 0, repeated = 0;
  for (uint16_t seq : run.lost) {
    SCOPED_TRACE(seq);
    const int64_t created = FirstArrivalAfter(run, seq, [](uint16_t) { return true; });
    if (created < kSteadyMs)
      continue;  // Still filling, or (-1) the schedule ends first.
    ASSERT_EQ(1u, run.requests.count(seq));
    const std::vector<int64_t>& times = run.requests.at(seq);
    EXPECT_EQ(created, times.front());
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_EQ(60, times[i] - times[i - 1]);
    repeated += times.size() > 1;
    ++checked;
  }
  EXPECT_GE(checked, 50u);
  EXPECT_GT(repeated, checked / 2);
  for (const auto& entry : run.requests)
    EXPECT_EQ(1u, run.lost.count(entry.first)) << "asked for received packet " << entry.first;
}

// The lags of the "ARQLAG" lines, and the target the tracker's rule gives
// for them: the (k + 1)-th largest, k = 10 % of their count.
int TargetOfLags(const std::vector<std::string>& lines, size_t* count) {
  std::vector<int> lags;
  const std::string key = "ARQLAG: cur_lag=";
  for (const std::string& line : lines) {
    const size_t at = line.find(key);
    if (at != std::string::npos)
      lags.push_back(std::stoi(line.substr(at + key.size())));
  }
  *count = lags.size();
  if (lags.empty())
    return 0;
  std::sort(lags.rbegin(), lags.rend());
  return lags[static_cast<size_t>(static_cast<float>(lags.size()) * 0.1f)];
}

struct ArqOutcome {
  int extra_delay_ms = 0;
  int target_delay_ms = 0;
  size_t lags = 0;
  int expected_target_lag_ms = 0;
};

// 15 s of PCMU where 10 % of the packets come 150 ms late, as a resent
// packet would: after the playout gave them up.
ArqOutcome RunLatePackets(int arq_lag_switch) {
  test::ScopedNetEqSwitches switches(0, arq_lag_switch);
  rtc::ScopedFakeClock clock;
  NetEqConfig config;
  config.sample_rate_hz = 8000;
  NetEqImpl::Dependencies deps(config, CreateAudioDecoderFactory());
  const DelayManager* delay_manager = deps.delay_manager.get();
  NetEqImpl neteq(config, std::move(deps));
  EXPECT_EQ(0, neteq.RegisterPayloadType(kPcmu.kind, "pcmu", 0));
  neteq.EnableNack(100);
  std::vector<ScheduledPacket> packets = test::ToneSchedule(kPcmu, 15);
  std::mt19937 rng(5);
  for (ScheduledPacket& p : packets)
    if (p.sequence_number > 110 && rng() % 10 == 0)
      p.arrival_ms += 150;
  std::stable_sort(packets.begin(), packets.end(),
                   [](const ScheduledPacket& a, const ScheduledPacket& b) { return a.arrival_ms < b.arrival_ms; });
  kiv_test::CapturingLogSink log;
  test::RunSchedule(&neteq, packets, kStartMs, 15000, &clock);
  ArqOutcome outcome;
  outcome.extra_delay_ms = delay_manager->extra_delay_ms();
  outcome.target_delay_ms = neteq.TargetDelay();
  outcome.expected_target_lag_ms = TargetOfLags(log.lines(), &outcome.lags);
  return outcome;
}

TEST(NetEqNackScheduleTest, TheArqLagOfLatePacketsBecomesTheDelayManagersExtraDelay) {
  const ArqOutcome on = RunLatePackets(1);
  ASSERT_GT(on.lags, 20u);
  EXPECT_GT(on.expected_target_lag_ms, 0);
  EXPECT_EQ(on.expected_target_lag_ms, on.extra_delay_ms);
  const ArqOutcome off = RunLatePackets(0);
  EXPECT_EQ(0u, off.lags);
  EXPECT_EQ(0, off.extra_delay_ms);
  // The extra delay raises the target, in whole packets.
  EXPECT_GE(on.target_delay_ms, off.target_delay_ms + on.extra_delay_ms - kPcmu.packet_ms);
}

}  // namespace
}  // namespace webrtc
