/*
 * Runs the bandwidth sampler on hand-written send and acknowledgement times and checks the
 * samples, the app-limited flag, the packet queue and the logged warnings. Each test builds its
 * own samplers and supplies the data in flight itself. Zero on the first send starts a measurement
 * interval; without it, packets sent before any acknowledgement would yield the empty sample. The
 * state of the queue is read through first_tracked_number and tracked_span.
 */
#include "webrtc/modules/congestion_controller/bbr/bandwidth_sampler.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

// These two texts must stay the same as the warnings in the sampler, or the counts below no longer
// match.
constexpr char kEarlierAckWarning[] =
    "Time of the previously acked packet is larger than the time of the current packet.";
constexpr char kTooManyTrackedWarning[] =
    "BandwidthSampler in-flight packet map has exceeded maximum number of tracked packets.";
constexpr DataSize kPacket = DataSize::Bytes(1000);

Timestamp AtMs(int64_t ms) { return Timestamp::Millis(ms); }

// A set app-limited flag alone makes a sample non-empty.
bool IsEmpty(const BandwidthSample& sample) {
  return sample.bandwidth.IsZero() && sample.rtt.IsZero() && !sample.is_app_limited;
}

TEST(BandwidthSamplerTest, PacketSentWithNothingInFlightStartsAFreshInterval) {
  BandwidthSampler sampler;
  sampler.OnPacketSent(AtMs(0), 1, DataSize::Bytes(1200), DataSize::Zero());
  const BandwidthSample sample = sampler.OnPacketAcknowledged(AtMs(100), 1);
  // The send rate is infinite (one packet); the ack rate runs from its send time.
  EXPECT_EQ(96000, sample.bandwidth.bps());  // 1200 B in 100 ms.
  EXPECT_EQ(100000, sample.rtt.us());
  EXPECT_FALSE(sample.is_app_limited);
  EXPECT_EQ(1200, sampler.total_data_acked().bytes());
}

TEST(BandwidthSamplerTest, SteadyStreamMeasuresItsRateAndRtt) {
  // 1000 B every 10 ms, each acknowledged 100 ms after its send.
  BandwidthSampler sampler;
  DataSize in_flight;
  for (int64_t number = 1; number <= 40; ++number) {
    const int64_t now_ms = 10 * number;
    // Packets 1 to 10 are sent before any acknowledgement, so their ack rate runs from the send of
    // packet 1: packet 10 gets 10,000 B in 190 ms, about 421 kbps. Hence the rate is checked from
    // 11 on.
    const int64_t acked = number - 10;
    if (acked >= 1) {
      const BandwidthSample sample = sampler.OnPacketAcknowledged(AtMs(now_ms), acked);
      in_flight -= kPacket;
      EXPECT_EQ(100000, sample.rtt.us()) << acked;
      // From the second round on both rates are 10,000 B per 100 ms.
      if (acked > 10) {
        EXPECT_EQ(800000, sample.bandwidth.bps()) << acked;
      }
    }
    sampler.OnPacketSent(AtMs(now_ms), number, kPacket, in_flight);
    in_flight += kPacket;
  }
  EXPECT_EQ(30000, sampler.total_data_acked().bytes());
}

TEST(BandwidthSamplerTest, AppLimitedLastsUntilAPacketSentAfterItIsAcknowledged) {
  BandwidthSampler sampler;
  sampler.OnPacketSent(AtMs(0), 1, kPacket, DataSize::Zero());
  sampler.OnPacketSent(AtMs(10), 2, kPacket, kPacket);
  sampler.OnAppLimited();  // Ends with packet 2.
  EXPECT_TRUE(sampler.is_app_limited());
  sampler.OnPacketSent(AtMs(20), 3, kPacket, 2.0 * kPacket);

  // The flag in a sample is the one stored when the packet was sent; packets 1 and 2 went out
  // before OnAppLimited.
  EXPECT_FALSE(sampler.OnPacketAcknowledged(AtMs(100), 1).is_app_limited);
  EXPECT_TRUE(sampler.is_app_limited());
  EXPECT_FALSE(sampler.OnPacketAcknowledged(AtMs(110), 2).is_app_limited);
  EXPECT_TRUE(sampler.is_app_limited());  // Not above the end of the phase.
  // Sent before packet 3 is acknowledged, and so still inside the phase.
  sampler.OnPacketSent(AtMs(115), 4, kPacket, kPacket);
  const BandwidthSample third = sampler.OnPacketAcknowledged(AtMs(120), 3);
  EXPECT_TRUE(third.is_app_limited);  // Sent while app-limited.
  EXPECT_FALSE(sampler.is_app_limited());
  EXPECT_TRUE(sampler.OnPacketAcknowledged(AtMs(200), 4).is_app_limited);  // Still sent in the phase.
  sampler.OnPacketSent(AtMs(210), 5, kPacket, DataSize::Zero());
  EXPECT_FALSE(sampler.OnPacketAcknowledged(AtMs(300), 5).is_app_limited);
}

TEST(BandwidthSamplerTest, QueueKeepsGapsAndMovesItsFrontPastForgottenPackets) {
  BandwidthSampler sampler;
  sampler.OnPacketSent(AtMs(0), 1, kPacket, DataSize::Zero());
  sampler.OnPacketSent(AtMs(1), 2, kPacket, kPacket);
  // Numbers 3 and 4 become absent entries: five positions for three tracked packets.
  sampler.OnPacketSent(AtMs(2), 5, kPacket, 2.0 * kPacket);
  EXPECT_EQ(1, sampler.first_tracked_number());
  EXPECT_EQ(5, sampler.tracked_span());
  EXPECT_TRUE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(50), 3)));
  EXPECT_TRUE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(50), 4)));

  sampler.OnPacketLost(1);
  // With 1 gone already, removing 2 moves the front over the gaps at 3 and 4 to 5.
  EXPECT_FALSE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(60), 2)));
  EXPECT_EQ(5, sampler.first_tracked_number());
  EXPECT_EQ(1, sampler.tracked_span());

  // A number not above the last queued one is not tracked.
  sampler.OnPacketSent(AtMs(3), 4, kPacket, kPacket);
  EXPECT_TRUE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(70), 4)));
  EXPECT_FALSE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(70), 5)));
  EXPECT_EQ(0, sampler.tracked_span());
  EXPECT_EQ(0, sampler.first_tracked_number());
}

TEST(BandwidthSamplerTest, GivesTheEmptySampleForUnusableAcknowledgements) {
  kiv_test::CapturingLogSink log;
  struct Case {
    const char* name;
    int64_t ack_number;
    int64_t ack_ms;
    bool expect_warning;
  };
  // Packet 1 is sent at 0 ms with nothing in flight and acknowledged at 100 ms
  // first; then each case acknowledges again.
  const Case cases[] = {
      {"the same packet again", 1, 150, false},
      {"below the queue", 0, 150, false},
      {"beyond the queue", 9, 150, false},
      {"ack time equal to the last", 2, 20, true},
  };
  // Once packet 1 is acknowledged and 2 is sent, the queue holds just 2, so the first three cases
  // are turned away by number, before the time check that logs.
  for (const Case& c : cases) {
    BandwidthSampler sampler;
    sampler.OnPacketSent(AtMs(0), 1, kPacket, DataSize::Zero());
    ASSERT_FALSE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(100), 1)));
    // Packet 2 starts a fresh interval at 20 ms: its last-acked ack time is 20 ms.
    sampler.OnPacketSent(AtMs(20), 2, kPacket, DataSize::Zero());
    log.Clear();
    EXPECT_TRUE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(c.ack_ms), c.ack_number))) << c.name;
    EXPECT_EQ(c.expect_warning ? 1 : 0, log.CountExact(kEarlierAckWarning)) << c.name;
  }
}

TEST(BandwidthSamplerTest, DropOldPacketsForgetsEverythingBelowTheLeastUnacked) {
  BandwidthSampler sampler;
  for (int64_t number = 1; number <= 5; ++number) {
    // Only the first send has nothing in flight; the others share its interval start, which lets
    // packet 4 be measured later.
    sampler.OnPacketSent(AtMs(number), number, kPacket, number == 1 ? DataSize::Zero() : kPacket);
  }
  sampler.DropOldPackets(4);
  EXPECT_EQ(4, sampler.first_tracked_number());
  EXPECT_TRUE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(50), 3)));
  EXPECT_FALSE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(50), 4)));
  // A bound above every tracked number empties the queue, and the loop ends there.
  sampler.DropOldPackets(1000);
  EXPECT_EQ(0, sampler.tracked_span());
}

TEST(BandwidthSamplerTest, QueueStaysBoundedWhenFeedbackStops) {
  BandwidthSampler sampler;
  // With 30,000 packets sent and 10,000 positions, 20,001 is the lowest number left.
  const int64_t kSent = 3 * BandwidthSampler::kMaxTrackedPackets;
  for (int64_t number = 1; number <= kSent; ++number) {
    sampler.OnPacketSent(AtMs(number), number, kPacket, number == 1 ? DataSize::Zero() : kPacket);
    // Checked after every send, as the queue must keep its bound throughout and not just at the
    // end.
    ASSERT_LE(sampler.tracked_span(), BandwidthSampler::kMaxTrackedPackets);
  }
  // The oldest went as lost; the newest are still measured.
  EXPECT_EQ(kSent - BandwidthSampler::kMaxTrackedPackets + 1, sampler.first_tracked_number());
  EXPECT_TRUE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(kSent + 100), 1)));
  EXPECT_FALSE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(kSent + 100), kSent)));
}

TEST(BandwidthSamplerTest, NumberJumpWarnsAndDoesNotFillTheGap) {
  kiv_test::CapturingLogSink log;
  BandwidthSampler sampler;
  sampler.OnPacketSent(AtMs(0), 1, kPacket, DataSize::Zero());
  // The distance is 10,000, not above the limit, so nothing is logged, yet packet 1 is already
  // pushed out: 1 to 10,001 would take 10,001 positions.
  sampler.OnPacketSent(AtMs(1), 1 + BandwidthSampler::kMaxTrackedPackets, kPacket, kPacket);
  EXPECT_EQ(0, log.CountExact(kTooManyTrackedWarning));  // Exactly the limit: no warning.
  const int64_t kFar = int64_t{1} << 50;
  // Filling this gap would mean about 2^50 entries; instead the queue is emptied and restarts at
  // kFar.
  sampler.OnPacketSent(AtMs(2), kFar, kPacket, kPacket);
  EXPECT_EQ(1, log.CountExact(kTooManyTrackedWarning));
  EXPECT_EQ(kFar, sampler.first_tracked_number());
  EXPECT_EQ(1, sampler.tracked_span());
  // The interval start set by packet 1 outlives its entry, so there is still a measurement.
  EXPECT_FALSE(IsEmpty(sampler.OnPacketAcknowledged(AtMs(100), kFar)));
}

}  // namespace
}  // namespace webrtc
