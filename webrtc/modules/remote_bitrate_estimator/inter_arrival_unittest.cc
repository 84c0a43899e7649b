#include "webrtc/modules/remote_bitrate_estimator/inter_arrival.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// 5 ms groups at 90 kHz, as the single-stream estimator uses them.
constexpr uint32_t kGroupTicks = 450;
constexpr double kTicksToMs = 1.0 / 90;
constexpr uint32_t kTicksPerGroup = 900;  // 10 ms between groups.

class InterArrivalTest : public ::testing::Test {
 protected:
  bool Packet(uint32_t timestamp, int64_t arrival_ms, int64_t system_ms, size_t size = 100) {
    return inter_arrival_.ComputeDeltas(timestamp, arrival_ms, system_ms, size, &timestamp_delta_,
                                        &arrival_delta_ms_, &size_delta_);
  }
  bool Packet(uint32_t timestamp, int64_t arrival_ms) { return Packet(timestamp, arrival_ms, arrival_ms); }

  InterArrival inter_arrival_{kGroupTicks, kTicksToMs, false};
  uint32_t timestamp_delta_ = 0;
  int64_t arrival_delta_ms_ = 0;
  int size_delta_ = 0;
};

TEST_F(InterArrivalTest, DeltasComeBetweenTheTwoGroupsBeforeANewOne) {
  EXPECT_FALSE(Packet(0, 1000, 1000, 100));
  EXPECT_FALSE(Packet(100, 1001, 1001, 50));  // Same group: within 450 ticks.
  EXPECT_FALSE(Packet(kTicksPerGroup, 1012, 1012, 300));
  EXPECT_TRUE(Packet(2 * kTicksPerGroup, 1020, 1020, 100));
  EXPECT_EQ(kTicksPerGroup - 100, timestamp_delta_);  // Latest timestamps of the groups.
  EXPECT_EQ(11, arrival_delta_ms_);                    // Last arrivals of the groups.
  EXPECT_EQ(300 - 150, size_delta_);
}

TEST_F(InterArrivalTest, PacketHalfAWrapBehindIsIgnored) {
  EXPECT_FALSE(Packet(0x90000000u, 1000));
  EXPECT_FALSE(Packet(0x90000000u + kTicksPerGroup, 1010));
  EXPECT_FALSE(Packet(0x10000000u + kTicksPerGroup, 1015));  // Half a wrap behind the group's first.
  EXPECT_TRUE(Packet(0x90000000u + 2 * kTicksPerGroup, 1020));
  EXPECT_EQ(kTicksPerGroup, timestamp_delta_);
  EXPECT_EQ(10, arrival_delta_ms_);
}

TEST_F(InterArrivalTest, ThreeReorderedGroupsResetTheGroupingTwoDoNot) {
  for (int reordered : {2, 3}) {
    InterArrival inter_arrival(kGroupTicks, kTicksToMs, false);
    auto packet = [&](uint32_t timestamp, int64_t arrival_ms) {
      return inter_arrival.ComputeDeltas(timestamp, arrival_ms, arrival_ms, 100, &timestamp_delta_,
                                         &arrival_delta_ms_, &size_delta_);
    };
    packet(0, 1000);
    packet(kTicksPerGroup, 1010);
    EXPECT_TRUE(packet(2 * kTicksPerGroup, 1020));
    EXPECT_TRUE(packet(3 * kTicksPerGroup, 1005));  // Arrives before the group sent earlier.
    for (int i = 0; i < reordered; ++i) EXPECT_FALSE(packet((4 + i) * kTicksPerGroup, 1030 + i));
    // A late packet of the reordered group puts it back in order.
    packet(3 * kTicksPerGroup + 10, 1040);
    EXPECT_EQ(reordered == 2, packet(10 * kTicksPerGroup, 1050)) << reordered;
  }
}

TEST_F(InterArrivalTest, ArrivalClockJumpOfThreeSecondsResets) {
  for (int64_t jump_ms : {2999, 3000}) {
    InterArrival inter_arrival(kGroupTicks, kTicksToMs, false);
    auto packet = [&](uint32_t timestamp, int64_t arrival_ms, int64_t system_ms) {
      return inter_arrival.ComputeDeltas(timestamp, arrival_ms, system_ms, 100, &timestamp_delta_,
                                         &arrival_delta_ms_, &size_delta_);
    };
    packet(0, 1000, 1000);
    packet(kTicksPerGroup, 1010 + jump_ms, 1010);
    EXPECT_EQ(jump_ms < 3000, packet(2 * kTicksPerGroup, 1020 + jump_ms, 1020)) << jump_ms;
    EXPECT_EQ(jump_ms < 3000, packet(3 * kTicksPerGroup, 1030 + jump_ms, 1030)) << jump_ms;
  }
}

TEST_F(InterArrivalTest, BurstJoinsTheCurrentGroup) {
  struct Case {
    bool burst_grouping;
    int64_t second_arrival_ms;
    bool joins;
  };
  const Case cases[] = {
      {true, 1003, true},    // Within 5 ms and sooner than the 10 ms send spacing.
      {true, 1005, true},
      {true, 1006, false},   // More than 5 ms after.
      {false, 1003, false},  // Burst grouping off.
  };
  for (const Case& c : cases) {
    InterArrival inter_arrival(kGroupTicks, kTicksToMs, c.burst_grouping);
    auto packet = [&](uint32_t timestamp, int64_t arrival_ms) {
      return inter_arrival.ComputeDeltas(timestamp, arrival_ms, arrival_ms, 100, &timestamp_delta_,
                                         &arrival_delta_ms_, &size_delta_);
    };
    packet(0, 1000);
    packet(kTicksPerGroup, c.second_arrival_ms);
    // Joined: the third packet starts only the second group, so no delta yet.
    EXPECT_EQ(!c.joins, packet(2 * kTicksPerGroup, 1100)) << c.second_arrival_ms;
  }
}

}  // namespace
}  // namespace webrtc
