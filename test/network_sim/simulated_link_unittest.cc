/*
 * Checks the link's timing, drops, capacity changes, loss and jitter, then how the loop schedules
 * modules and periodic tasks. The fixture's link hands arrivals to a vector, so its tests send,
 * advance the loop and compare what arrived. Simulated time lets them expect exact microseconds.
 */
#include "test/network_sim/simulated_link.h"

#include <gtest/gtest.h>

#include <vector>

#include "test/network_sim/cbr_source.h"
#include "test/network_sim/simulation_loop.h"
#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace kiv_test {
namespace {

SimulatedPacket Packet(uint64_t id, size_t bytes, int flow = 0) {
  SimulatedPacket packet;
  packet.id = id;
  packet.size_bytes = bytes;
  packet.flow = flow;
  return packet;
}

class SimulatedLinkTest : public ::testing::Test {
 protected:
  // Call once per test: a second call would destroy the first link, whose pointer was already
  // given to the loop.
  SimulatedLink& MakeLink(const SimulatedLink::Config& config) {
    link_ = std::make_unique<SimulatedLink>(&clock_, config,
                                            [this](const SimulatedPacket& packet) { arrived_.push_back(packet); });
    loop_.AddActor(link_.get());
    return *link_;
  }

  webrtc::SimulatedClock clock_{0};
  SimulationLoop loop_{&clock_};
  std::unique_ptr<SimulatedLink> link_;
  std::vector<SimulatedPacket> arrived_;
};

TEST_F(SimulatedLinkTest, SerialisesBehindTheBottleneckThenAddsTheDelay) {
  SimulatedLink::Config config;
  config.capacity_bps = 1000000;  // 1250 bytes take 10 ms.
  config.delay_ms = 50;
  SimulatedLink& link = MakeLink(config);
  for (uint64_t id = 0; id < 3; ++id) ASSERT_TRUE(link.Send(Packet(id, 1250)));
  EXPECT_EQ(link.QueuedBytes(), 3750u);
  // The first packet leaves at 10 ms and travels for 50 ms, so nothing can arrive before 60 ms.
  loop_.RunUntilMs(59);
  EXPECT_TRUE(arrived_.empty());
  loop_.RunUntilMs(200);
  ASSERT_EQ(arrived_.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(arrived_[i].id, i);
    // Packet 2 waits 20 ms for the two before it, leaves at 30 ms and arrives at 80 ms.
    EXPECT_EQ(arrived_[i].queue_delay_us, static_cast<int64_t>(i) * 10000);
    EXPECT_EQ(arrived_[i].departure_us, static_cast<int64_t>(i + 1) * 10000);
    EXPECT_EQ(arrived_[i].arrival_us, static_cast<int64_t>(i + 1) * 10000 + 50000);
  }
  EXPECT_EQ(link.counters().bytes_delivered, 3750u);
  EXPECT_EQ(link.QueuedBytes(), 0u);
}

TEST_F(SimulatedLinkTest, FullQueueDropsTheTail) {
  SimulatedLink::Config config;
  config.capacity_bps = 1000000;
  config.queue_limit_ms = 300;  // 37500 bytes: 30 packets of 1250.
  SimulatedLink& link = MakeLink(config);
  int accepted = 0;
  for (uint64_t id = 0; id < 40; ++id) accepted += link.Send(Packet(id, 1250)) ? 1 : 0;
  EXPECT_EQ(accepted, 30);
  EXPECT_EQ(link.counters().packets_dropped_at_queue, 10u);
  // Once one has left there is room for one more.
  clock_.AdvanceTimeMilliseconds(10);
  // Send advances the wire itself, so the departure at 10 ms frees 1250 bytes without the loop
  // running.
  EXPECT_TRUE(link.Send(Packet(40, 1250)));
  EXPECT_FALSE(link.Send(Packet(41, 1250)));
  loop_.RunUntilMs(1000);
  ASSERT_EQ(arrived_.size(), 31u);
  EXPECT_EQ(arrived_.back().id, 40u);
  // Packet 40 is sent at 10 ms behind 29 others and starts when they are done at 300 ms, so it
  // waits 290 ms.
  EXPECT_EQ(arrived_.back().queue_delay_us, 290000);
}

TEST_F(SimulatedLinkTest, CapacityChangeTakesEffectFromTheNextPacket) {
  SimulatedLink::Config config;
  config.capacity_bps = 1000000;
  SimulatedLink& link = MakeLink(config);
  link.Send(Packet(0, 1250));
  link.Send(Packet(1, 1250));
  // Packet 0 is already on the wire and keeps its 10 ms; packet 1 needs 20 ms at half the capacity
  // and leaves at 30 ms.
  link.SetCapacity(500000);
  loop_.RunUntilMs(100);
  ASSERT_EQ(arrived_.size(), 2u);
  EXPECT_EQ(arrived_[0].departure_us, 10000);
  EXPECT_EQ(arrived_[1].departure_us, 30000);
}

TEST(SimulatedLinkLossTest, SeededLossAndJitterRepeatWithTheSeedAndKeepTheOrder) {
  auto run = [](uint64_t seed) {
    webrtc::SimulatedClock clock(0);
    SimulationLoop loop(&clock);
    SimulatedLink::Config config;
    // No capacity is set, so nothing is dropped at the queue and a missing packet is a random
    // loss.
    config.delay_ms = 50;
    config.jitter_ms = 20;
    config.loss = 0.05;
    config.seed = seed;
    std::vector<SimulatedPacket> arrived;
    SimulatedLink link(&clock, config, [&arrived](const SimulatedPacket& p) { arrived.push_back(p); });
    loop.AddActor(&link);
    for (uint64_t id = 0; id < 10000; ++id) {
      link.Send(Packet(id, 200));
      clock.AdvanceTimeMilliseconds(1);
      loop.RunUntilMs(clock.TimeInMilliseconds());
    }
    // Delay and jitter add up to at most 70 ms, so 100 ms is enough for the last packets to
    // arrive.
    loop.RunUntilMs(clock.TimeInMilliseconds() + 100);
    EXPECT_EQ(link.counters().packets_lost + arrived.size(), 10000u);
    return arrived;
  };
  const std::vector<SimulatedPacket> first = run(7);
  const std::vector<SimulatedPacket> again = run(7);
  const std::vector<SimulatedPacket> other = run(8);
  const double loss = 1.0 - first.size() / 10000.0;
  // With 10000 packets the standard deviation is about 0.002, so the tolerance spans more than
  // four of them.
  EXPECT_NEAR(loss, 0.05, 0.01);
  ASSERT_EQ(first.size(), again.size());
  bool all_equal = true;
  for (size_t i = 0; i < first.size(); ++i) {
    all_equal &= first[i].id == again[i].id && first[i].arrival_us == again[i].arrival_us;
  }
  EXPECT_TRUE(all_equal);
  bool other_differs = other.size() != first.size();
  for (size_t i = 0; !other_differs && i < first.size(); ++i) other_differs = other[i].id != first[i].id;
  EXPECT_TRUE(other_differs);
  int64_t min_extra = 1 << 30, max_extra = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    if (i > 0) {
      ASSERT_GE(first[i].arrival_us, first[i - 1].arrival_us);
      ASSERT_GT(first[i].id, first[i - 1].id) << "the jitter never reorders";
    }
    const int64_t extra = first[i].arrival_us - first[i].sent_us - 50000;
    min_extra = std::min(min_extra, extra);
    max_extra = std::max(max_extra, extra);
  }
  EXPECT_GE(min_extra, 0);
  EXPECT_GT(max_extra, 15000);  // The jitter is drawn, not a constant.
  EXPECT_LE(max_extra, 20000 + 1000);  // At most one packet interval of hold-back beyond it.
}

TEST_F(SimulatedLinkTest, CrossTrafficFillsItsShareOfTheLink) {
  SimulatedLink::Config config;
  config.capacity_bps = 2500000;
  SimulatedLink& link = MakeLink(config);
  CbrSource::Config cbr;
  cbr.rate_bps = 1000000;
  cbr.packet_bytes = 1250;
  cbr.flow = 3;
  cbr.start_ms = 100;
  CbrSource source(&clock_, cbr, &link);
  loop_.AddActor(&source);
  // 1250 bytes at 1000000 bps go out every 10 ms, from 100 to 1090 ms, which makes 100 packets;
  // stopping at 1099 keeps out the one due at 1100.
  loop_.RunUntilMs(1099);
  EXPECT_EQ(source.packets_sent(), 100u);
  ASSERT_FALSE(arrived_.empty());
  EXPECT_EQ(arrived_.front().flow, 3);
  EXPECT_EQ(arrived_.front().sent_us, 100000);
  // A packet takes 4 ms at 2500000 bps, well under the 10 ms between them, so no queue builds.
  EXPECT_EQ(link.counters().packets_dropped_at_queue, 0u);
}

class CountingModule : public webrtc::Module {
 public:
  explicit CountingModule(webrtc::SimulatedClock* clock) : clock_(clock) {}
  // A constant rather than the time left, so the 25 ms spacing the test expects depends on when
  // the loop asks.
  int64_t TimeUntilNextProcess() override { return 25; }
  void Process() override { times_ms.push_back(clock_->TimeInMilliseconds()); }
  std::vector<int64_t> times_ms;

 private:
  webrtc::SimulatedClock* clock_;
};

TEST(SimulationLoopTest, RunsModulesAndPeriodicTasksAtTheirTimes) {
  webrtc::SimulatedClock clock(0);
  SimulationLoop loop(&clock);
  CountingModule module(&clock);
  std::vector<int64_t> ticks;
  loop.AddModule(&module);
  loop.AddPeriodic(100, [&] { ticks.push_back(clock.TimeInMilliseconds()); });
  loop.RunUntilMs(300);
  // Work due exactly at the end time, 300 ms, still runs, and neither the module nor the task runs
  // at 0.
  EXPECT_EQ(module.times_ms, (std::vector<int64_t>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 300}));
  EXPECT_EQ(ticks, (std::vector<int64_t>{100, 200, 300}));
  EXPECT_EQ(clock.TimeInMilliseconds(), 300);
}

}  // namespace
}  // namespace kiv_test
