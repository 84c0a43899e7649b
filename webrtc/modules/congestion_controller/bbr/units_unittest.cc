/*
 * Pins the arithmetic of rates, sizes, durations and timestamps at the edges where plain integers
 * would truncate, trap or overflow. Most tests run a table of raw 64-bit values through a factory,
 * one operator and the raw accessor. The largest value stands for infinity, so a result that
 * saturates upwards cannot be told from an infinite one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "webrtc/modules/congestion_controller/bbr/data_rate.h"
#include "webrtc/modules/congestion_controller/bbr/data_size.h"
#include "webrtc/modules/congestion_controller/bbr/time_delta.h"
#include "webrtc/modules/congestion_controller/bbr/timestamp.h"

namespace webrtc {
namespace {

// As an input this means infinity; as an expected value it also covers finite results that went
// past the range.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The division comes before the factor 8, so finite results are multiples of 8: 46,720 bytes in
// 100,000 us are 467,200 B/s, hence 3,737,600 bps.
TEST(NetworkUnitsTest, SizeOverDurationIsBytesPerSecondTimesEightWithIntegerDivision) {
  struct Case {
    int64_t bytes;
    int64_t us;
    int64_t expected_bps;
  };
  const Case cases[] = {
      {12500, 100000, 1000000},
      {1, 3, 2666664},           // 333,333 B/s truncated, then * 8.
      {46720, 100000, 3737600},
      {0, 1000, 0},
      {4000000000000000000, 1, kMax},  // Far beyond the range: saturates.
      {1000, 0, kMax},                 // Zero duration: infinity, never a trap.
      {kMax, 1000, kMax},              // Infinite size.
      {1000, kMax, 0},                 // Infinite duration.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected_bps, (DataSize::Bytes(c.bytes) / TimeDelta::Micros(c.us)).bps()) << c.bytes << " / " << c.us;
  }
}

// A rate is cut to whole bytes per second, scaled, rounded and turned back into bits. So 300,000
// bps is 37,500 B/s, times the gain about 108,187.4996, rounded to 108,187 and reported as
// 865,496.
TEST(NetworkUnitsTest, RateTimesGainRoundsWholeBytesPerSecondAfterTruncating) {
  struct Case {
    int64_t bps;
    double gain;
    int64_t expected_bps;
  };
  const Case cases[] = {
      {1000007, 1.0, 1000000},   // 125,000.875 B/s truncated first.
      {1000, 1.25, 1248},        // 156.25 -> 156 B/s.
      {1003, 0.5, 504},          // 62.5 -> 63 B/s: halves away from zero.
      {300000, 2.884999990463257, 865496},
      {kMax, 0.75, kMax},        // Infinity times anything stays infinity.
      {kMax, 0.0, kMax},
      {8000000000000000000, 2.0, kMax},  // Would overflow: saturates.
      {1000, std::nan(""), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected_bps, (DataRate::BitsPerSec(c.bps) * c.gain).bps()) << c.bps << " * " << c.gain;
    // The gain may stand on either side, and both forms must agree.
    EXPECT_EQ(c.expected_bps, (c.gain * DataRate::BitsPerSec(c.bps)).bps());
  }
}

// The rate is truncated to bytes per second before the product, but the product itself is rounded.
// In the last row 10^18 B/s over 10^6 seconds gives 10^24 bytes, far past 64 bits.
TEST(NetworkUnitsTest, RateTimesDurationRoundsToTheNearestByteHalvesAwayFromZero) {
  struct Case {
    int64_t bps;
    int64_t us;
    int64_t expected_bytes;
  };
  const Case cases[] = {
      {1000000, 100000, 12500},
      {8, 500000, 1},        // 0.5 B -> 1.
      {8, 1499999, 1},       // 1.499999 B -> 1.
      {8, -500000, -1},      // -0.5 B -> -1.
      {15, 1000000, 1},      // 15 / 8 truncated to 1 B/s first.
      {kMax, 1, kMax},       // Infinite rate.
      {8, kMax, kMax},       // Infinite duration.
      {8000000000000000000, 1000000000000, kMax},  // Saturates.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected_bytes, (DataRate::BitsPerSec(c.bps) * TimeDelta::Micros(c.us)).bytes())
        << c.bps << " * " << c.us;
    EXPECT_EQ(c.expected_bytes, (TimeDelta::Micros(c.us) * DataRate::BitsPerSec(c.bps)).bytes());
  }
}

// Infinity is tested before multiplying, which is why a gain of 0 leaves it infinite instead of
// giving 0. The finite kMax - 1 doubled lands above 2^63 and clamps to the same value.
TEST(NetworkUnitsTest, SizeAndDurationTimesGainRoundToTheNearestUnit) {
  struct Case {
    int64_t value;
    double gain;
    int64_t expected;
  };
  const Case cases[] = {
      {46720, 2.884999990463257, 134787},
      {3, 0.5, 2},
      {-3, 0.5, -2},
      {100000, 0.25, 25000},
      {kMax, 0.0, kMax},
      {kMax - 1, 2.0, kMax},
      {kMin, 2.0, kMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, (DataSize::Bytes(c.value) * c.gain).bytes()) << c.value << " * " << c.gain;
    EXPECT_EQ(c.expected, (TimeDelta::Micros(c.value) * c.gain).us()) << c.value << " * " << c.gain;
  }
}

// Adding 500 to a value within 500 of the maximum would overflow, so ms() divides such a value
// without rounding; the kMax - 1 case pins that branch.
TEST(NetworkUnitsTest, MillisecondsForReportsRoundHalfUp) {
  struct Case {
    int64_t us;
    int64_t expected_ms;
  };
  const Case cases[] = {{0, 0}, {499, 0}, {500, 1}, {1499, 1}, {1500, 2}, {100000, 100},
                        {kMax, kMax}, {kMax - 1, (kMax - 1) / 1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected_ms, TimeDelta::Micros(c.us).ms()) << c.us;
    EXPECT_EQ(c.expected_ms, Timestamp::Micros(c.us).ms()) << c.us;
  }
  EXPECT_EQ(100000, TimeDelta::Millis(100).us());
  EXPECT_EQ(10000000, TimeDelta::Seconds(10).us());
  // A tenth of the range times 1000 is a hundred times too large, so the conversion clamps,
  // upwards here and to kMin for the negative inputs below.
  EXPECT_TRUE(TimeDelta::Millis(kMax / 10).IsInfinite());
  EXPECT_TRUE(Timestamp::Millis(kMax / 10).IsInfinite());
  EXPECT_EQ(kMin, TimeDelta::Millis(kMin / 10).us());
  EXPECT_EQ(kMin, TimeDelta::Seconds(kMin / 10).us());
  EXPECT_EQ(-2000, Timestamp::Millis(-2).us());
}

TEST(NetworkUnitsTest, AdditionAndSubtractionKeepInfinityAndNeverOverflow) {
  const TimeDelta inf = TimeDelta::PlusInfinity();
  EXPECT_TRUE((inf + TimeDelta::Micros(-5)).IsInfinite());
  EXPECT_TRUE((TimeDelta::Micros(-5) + inf).IsInfinite());
  EXPECT_TRUE((inf - TimeDelta::Micros(5)).IsInfinite());
  // Only the left operand is checked for infinity, so the result is infinite, not zero.
  EXPECT_TRUE((inf - inf).IsInfinite());
  EXPECT_TRUE((TimeDelta::Micros(kMax - 1) + TimeDelta::Micros(10)).IsInfinite());
  EXPECT_EQ(kMin, (TimeDelta::Micros(kMin) - TimeDelta::Micros(1)).us());
  EXPECT_EQ(kMin, (TimeDelta::Micros(kMin + 1) + TimeDelta::Micros(kMin)).us());
  // The negation of kMin is 2^63, one more than the type holds, so it clamps to infinity.
  EXPECT_TRUE(TimeDelta::Micros(kMin).Abs().IsInfinite());
  EXPECT_EQ(7, TimeDelta::Micros(-7).Abs().us());

  const Timestamp never = Timestamp::PlusInfinity();
  EXPECT_TRUE((never + TimeDelta::Seconds(10)).IsInfinite());
  EXPECT_TRUE((never - Timestamp::Micros(5)).IsInfinite());
  // An infinite right operand counts as the plain number kMax: 5 - kMax still fits, while -5 -
  // kMax falls 4 below the lowest value and clamps.
  EXPECT_EQ(5 - kMax, (Timestamp::Micros(5) - never).us());
  EXPECT_EQ(kMin, (Timestamp::Micros(-5) - never).us());
  EXPECT_EQ(250, (Timestamp::Micros(1000) - Timestamp::Micros(750)).us());
  EXPECT_EQ(Timestamp::Micros(1250), Timestamp::Micros(1000) + TimeDelta::Micros(250));

  DataSize size = DataSize::Bytes(kMax - 1);
  size += DataSize::Bytes(10);
  EXPECT_TRUE(size.IsInfinite());
  // Saturation cannot be undone: once the sum has become infinity, taking the 10 away again leaves
  // it infinite.
  size -= DataSize::Bytes(10);
  EXPECT_TRUE(size.IsInfinite());
  EXPECT_EQ(kMin, (DataSize::Bytes(kMin) - DataSize::Bytes(1)).bytes());
}

}  // namespace
}  // namespace webrtc
