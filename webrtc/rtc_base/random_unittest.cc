/*
 * Pins the generator to fixed sequences, then checks one-value ranges, repeatability and an even
 * spread.
 */
#include "webrtc/rtc_base/random.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Reference outputs of xorshift64* (low 32 bits) computed independently.
TEST(RandomTest, FollowsXorshift64Star) {
  Random full(1);
  const uint32_t raw[] = {0x896cdd1d, 0xe079651d, 0xeb731f57, 0xbb1b019d,
                          0x4d5aa600};
  for (uint32_t expected : raw)
    EXPECT_EQ(expected, full.Rand(0xFFFFFFFF));

  // The same seed replays the raw outputs above, now scaled: 0x896cdd1d * 101 >> 32 is 54.
  Random scaled(1);
  for (uint32_t expected : {54u, 88u, 92u, 73u, 30u})
    EXPECT_EQ(expected, scaled.Rand(100));

  Random ranged(12345);
  for (uint32_t expected : {18u, 13u, 15u, 19u, 13u})
    EXPECT_EQ(expected, ranged.Rand(10, 20));
}

TEST(RandomTest, DegenerateRanges) {
  Random random(42);
  for (int i = 0; i < 100; ++i) {
    // A factor of 1 leaves nothing above bit 31, so the result is 0, yet the state still advances.
    EXPECT_EQ(0u, random.Rand(0));
    EXPECT_EQ(7u, random.Rand(7, 7));
    EXPECT_EQ(0xFFFFFFFFu, random.Rand(0xFFFFFFFF, 0xFFFFFFFF));
  }
}

TEST(RandomTest, SameSeedSameSequenceAndValuesStayInRange) {
  Random a(987654321), b(987654321);
  std::vector<int> histogram(10);
  for (int i = 0; i < 10000; ++i) {
    const uint32_t value = a.Rand(1000, 1009);
    ASSERT_EQ(value, b.Rand(1000, 1009));
    // These assertions end the test before an out-of-range value could index outside the
    // histogram.
    ASSERT_GE(value, 1000u);
    ASSERT_LE(value, 1009u);
    ++histogram[value - 1000];
  }
  // Every value of the range is drawn, roughly evenly.
  for (int count : histogram) {
    // 1000 draws are expected per value with a standard deviation of 30, so the limits lie five
    // deviations away; the fixed seed makes the outcome repeatable.
    EXPECT_GT(count, 850);
    EXPECT_LT(count, 1150);
  }
}

}  // namespace
}  // namespace webrtc
