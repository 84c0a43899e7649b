/*
 * Tests LossyLink on a simulated clock. One helper sends numbered one-byte datagrams a millisecond
 * apart and notes when each arrives, counted from the start of the run. As datagram i leaves at i
 * ms, the tests can work out exact arrival times from its number and fate.
 */
#include "test/support/lossy_link.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace kiv_test {
namespace {

// `id` is the datagram's number cut to 8 bits, so it is unique only up to 256 datagrams; the tests
// that look at it send 50 and 200.
struct Arrival {
  int64_t at_ms;
  uint8_t id;
};

// Sends datagrams 0..n-1 one ms apart and runs the clock until all arrived.
std::vector<Arrival> SendThrough(const LossyLink::Impairments& impairments, uint64_t seed, int n,
                         std::vector<LossyLink::Fate>* fates = nullptr) {
  // The clock starts at 1000000 microseconds, which is 1000 ms; the callback subtracts that 1000.
  webrtc::SimulatedClock clock(1000000);
  std::vector<Arrival> arrivals;
  LossyLink link(&clock, impairments, seed, [&](const uint8_t* data, size_t) {
    arrivals.push_back({clock.TimeInMilliseconds() - 1000, data[0]});
  });
  for (int i = 0; i < n; ++i) {
    const uint8_t id = static_cast<uint8_t>(i);
    const LossyLink::Fate fate = link.Send(&id, 1);
    if (fates != nullptr) fates->push_back(fate);
    clock.AdvanceTimeMilliseconds(1);
    link.DeliverDue();
  }
  // Steps by single milliseconds so that each arrival is recorded at its exact time; -1 from
  // NextArrivalMs, nothing in flight, ends the loop.
  while (link.NextArrivalMs() >= 0) {
    clock.AdvanceTimeMilliseconds(1);
    link.DeliverDue();
  }
  return arrivals;
}

TEST(LossyLinkTest, DelaysEveryDatagramInOrderWithoutImpairments) {
  const std::vector<Arrival> arrivals = SendThrough({0, 20}, 1, 50);
  ASSERT_EQ(50u, arrivals.size());
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(i, arrivals[i].id);
    EXPECT_EQ(i + 20, arrivals[i].at_ms);
  }
}

TEST(LossyLinkTest, SeededImpairmentsHitTheirShareAndRepeat) {
  struct Case {
    LossyLink::Impairments impairments;
    LossyLink::Fate fate;
  };
  const Case cases[] = {
      {{0.1, 5}, LossyLink::Fate::kDropped},
      {{0, 5, 0.1, 30}, LossyLink::Fate::kReordered},
      {{0, 5, 0, 0, 0.1}, LossyLink::Fate::kDuplicated},
  };
  for (const Case& c : cases) {
    std::vector<LossyLink::Fate> fates;
    const std::vector<Arrival> arrivals = SendThrough(c.impairments, 42, 2000, &fates);
    int hits = 0;
    for (LossyLink::Fate fate : fates) hits += fate == c.fate;
    // 2000 datagrams at 0.1 give 200 expected hits with a standard deviation of about 13, so 50 is
    // a wide margin. The fixed seed keeps the count the same from run to run.
    EXPECT_NEAR(200, hits, 50);
    std::vector<LossyLink::Fate> again;
    SendThrough(c.impairments, 42, 2000, &again);
    EXPECT_EQ(fates, again);
    // Drops take arrivals away, duplicates add them and reordering changes nothing: 190 hits would
    // give 1810, 2190 or 2000 arrivals.
    const int expected_arrivals = 2000 - (c.fate == LossyLink::Fate::kDropped ? hits : 0) +
                                  (c.fate == LossyLink::Fate::kDuplicated ? hits : 0);
    EXPECT_EQ(expected_arrivals, static_cast<int>(arrivals.size()));
  }
}

TEST(LossyLinkTest, HeldBackDatagramsArriveAfterLaterOnes) {
  std::vector<LossyLink::Fate> fates;
  const std::vector<Arrival> arrivals = SendThrough({0, 5, 0.2, 30}, 9, 200, &fates);
  ASSERT_EQ(200u, arrivals.size());
  int out_of_order = 0;
  // Counts the places where the number steps back. If 10 is held back it arrives at 45 ms, after a
  // plain 39 that arrived at 44.
  for (size_t i = 1; i < arrivals.size(); ++i) out_of_order += arrivals[i].id < arrivals[i - 1].id;
  EXPECT_GT(out_of_order, 10);
  for (const Arrival& arrival : arrivals) {
    const bool held = fates[arrival.id] == LossyLink::Fate::kReordered;
    EXPECT_EQ(arrival.id + 5 + (held ? 30 : 0), arrival.at_ms);
  }
}

}  // namespace
}  // namespace kiv_test
