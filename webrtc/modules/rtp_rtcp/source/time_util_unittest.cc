/*
 * Checks the rounding, the floor of 1 and the negative range of the interval conversion, and which
 * bits the compact form keeps.
 */
#include "webrtc/modules/rtp_rtcp/source/time_util.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(TimeUtilTest, CompactNtpIntervalToMs) {
  struct Case {
    uint32_t interval;
    int64_t ms;
  };
  // Rounding turns between 98 and 99: 98000 + 32768 = 130768 is below 2 * 65536 = 131072, while
  // 99000 + 32768 = 131768 is not.
  const Case kCases[] = {
      {0, 1},           {32, 1},          {65536, 1000},       {0x8000, 500},
      {33, 1},          {98, 1},          {99, 2},             {0x80000000u, 32768000},
      {0x80000001u, 1}, {0xFFFFFFFFu, 1}, {65536 * 3 / 2, 1500},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(CompactNtpRttToMs(c.interval), c.ms) << c.interval;
}

TEST(TimeUtilTest, CompactNtpIsTheMiddleWord) {
  EXPECT_EQ(CompactNtp(NtpTime(0x12345678, 0x9ABCDEF0)), 0x56789ABCu);
}

}  // namespace
}  // namespace webrtc
