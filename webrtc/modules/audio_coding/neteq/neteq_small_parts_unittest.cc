// The small shared pieces: config text, packet order, random vector, tick
// timer, buffer level filter.
#include <cmath>
#include <numeric>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/neteq/buffer_level_filter.h"
#include "webrtc/modules/audio_coding/neteq/neteq_types.h"
#include "webrtc/modules/audio_coding/neteq/packet.h"
#include "webrtc/modules/audio_coding/neteq/random_vector.h"
#include "webrtc/modules/audio_coding/neteq/tick_timer.h"

namespace webrtc {
namespace {

TEST(NetEqConfigTest, PrintsTheLastTwoFlagsWithALeadingBlank) {
  NetEqConfig config;
  config.sample_rate_hz = 48000;
  config.enable_post_decode_vad = true;
  config.max_packets_in_buffer = 200;
  config.background_noise_mode = NetEqConfig::kBgnFade;
  config.playout_mode = NetEqConfig::kPlayoutStreaming;
  config.enable_fast_accelerate = true;
  config.enable_muted_state = false;
  // The two modes appear as numbers because the config keeps them in int fields. max_delay_ms is
  // not part of the text.
  EXPECT_EQ(
      "sample_rate_hz=48000, enable_post_decode_vad=true, max_packets_in_buffer=200, "
      "background_noise_mode=1, playout_mode=3, enable_fast_accelerate= true, "
      "enable_muted_state=false",
      config.ToString());
  // Swapping both flags covers the other branch of each.
  config.enable_muted_state = true;
  config.enable_fast_accelerate = false;
  EXPECT_NE(std::string::npos,
            config.ToString().find("enable_fast_accelerate=false, enable_muted_state= true"));
}

TEST(NetEqPacketTest, OrdersByTimestampThenSequenceNumberThenPriorityAcrossWraps) {
  struct Case {
    uint32_t a_timestamp;
    uint16_t a_sequence;
    NetEqPacket::Priority a_priority;
    uint32_t b_timestamp;
    uint16_t b_sequence;
    NetEqPacket::Priority b_priority;
    bool a_before_b;
  };
  // Order is judged by distance modulo the counter's width: from 0xFFFFFF00 to 0x10 is 272 steps
  // forward, so the numerically larger timestamp is the older one. The last row holds equal
  // packets, for which a strict order must answer false.
  const Case cases[] = {
      {100, 1, {0, 0}, 200, 0, {0, 0}, true},
      {0xFFFFFF00u, 1, {0, 0}, 0x10, 0, {0, 0}, true},  // Timestamp wrap.
      {0x10, 1, {0, 0}, 0xFFFFFF00u, 0, {0, 0}, false},
      {100, 65535, {0, 0}, 100, 0, {0, 0}, true},  // Sequence wrap.
      {100, 5, {0, 0}, 100, 4, {0, 0}, false},
      {100, 5, {0, 1}, 100, 5, {0, 2}, true},  // Smaller red level first.
      {100, 5, {1, 0}, 100, 5, {0, 9}, false},  // Codec level decides first.
      {100, 5, {0, 0}, 100, 5, {0, 0}, false},
  };
  for (const Case& c : cases) {
    NetEqPacket a, b;
    a.timestamp = c.a_timestamp;
    a.sequence_number = c.a_sequence;
    a.priority = c.a_priority;
    b.timestamp = c.b_timestamp;
    b.sequence_number = c.b_sequence;
    b.priority = c.b_priority;
    EXPECT_EQ(c.a_before_b, a < b) << a.timestamp << "/" << a.sequence_number;
  }
  // A packet counts as empty until its payload holds a byte.
  NetEqPacket empty;
  EXPECT_TRUE(empty.Empty());
  const uint8_t byte = 1;
  empty.payload.SetData(&byte, 1);
  EXPECT_FALSE(empty.Empty());
}

TEST(RandomVectorTest, WalksTheTableFromSeed777) {
  RandomVector random;
  random.Reset();
  int16_t out[3];
  // The seed moves before each read, so the first value is entry 10 and not entry 9.
  random.Generate(3, out);
  EXPECT_EQ(-10380, out[0]);  // Entry 778 & 255 = 10.
  EXPECT_EQ(-4959, out[1]);
  EXPECT_EQ(-1280, out[2]);

  random.Reset();
  // With an increment of 0 the seed stays at 777, and all three reads return entry 9, which is
  // 9598.
  random.IncreaseSeedIncrement(255);  // (1 + 255) & 255 = 0.
  random.Generate(3, out);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[1], out[2]);
  EXPECT_EQ(RandomVector::kRandomTable[777 & 255], out[0]);
}

TEST(RandomVectorTest, TableIsTheWhiteNoiseItClaims) {
  const int16_t* table = RandomVector::kRandomTable;
  const int16_t first[16] = {2680,  5532,   441,   5520,  16170,  -5146, -1024, -8733,
                             3115,  9598,   -10380, -4959, -1280, -21716, 7133,  -1522};
  const int16_t last[8] = {4181, -8625, 3562, 12890, 4761, 3205, -12259, -8579};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(first[i], table[i]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(last[i], table[248 + i]);
  const double mean = std::accumulate(table, table + 256, 0.0) / 256;
  // Left as a sum of squares, not divided by 256, so that lag1 / variance further down is directly
  // the correlation coefficient. The mean is well away from 0 and has to be taken out of both
  // sums.
  double variance = 0;
  for (int i = 0; i < 256; ++i) variance += (table[i] - mean) * (table[i] - mean);
  EXPECT_NEAR(-660, mean, 50);
  EXPECT_NEAR(8165, std::sqrt(variance / 256), 50);
  EXPECT_EQ(-22969, *std::min_element(table, table + 256));
  EXPECT_EQ(24340, *std::max_element(table, table + 256));
  // White: neighbouring entries nearly uncorrelated.
  double lag1 = 0;
  for (int i = 1; i < 256; ++i) lag1 += (table[i] - mean) * (table[i - 1] - mean);
  EXPECT_LT(std::fabs(lag1 / variance), 0.2);
}

TEST(TickTimerTest, StopwatchesAndCountdownsCountTicks) {
  TickTimer timer(10);
  auto stopwatch = timer.GetNewStopwatch();
  auto countdown = timer.GetNewCountdown(3);
  // One tick is 10 ms here, so the two increments below read as 20 ms.
  EXPECT_EQ(0u, stopwatch->ElapsedMs());
  timer.Increment();
  timer.Increment();
  EXPECT_EQ(2u, stopwatch->ElapsedTicks());
  EXPECT_EQ(20u, stopwatch->ElapsedMs());
  EXPECT_FALSE(countdown->Finished());
  // The third tick ends the countdown of 3; after two it was still running.
  timer.Increment();
  EXPECT_TRUE(countdown->Finished());
  // A new stopwatch counts from the tick at which it is made, not from the timer's start.
  EXPECT_EQ(0u, timer.GetNewStopwatch()->ElapsedTicks());
}

TEST(BufferLevelFilterTest, SmoothsAndSubtractsStretchedSamples) {
  BufferLevelFilter filter;
  filter.Update(10, 0, 160);
  // The level is in Q8 packets, where 10 packets would be 2560. Starting from 0, one update adds
  // only the newest value's share, 3 * 10 = 30.
  EXPECT_EQ((256 - 253) * 10, filter.filtered_current_level());
  for (int i = 0; i < 200; ++i) filter.Update(10, 0, 160);
  const int level = filter.filtered_current_level();
  // The truncating shift stops the climb at 2475: 253 * 2475 >> 8 is 2445, and adding 30 gives
  // 2475 again.
  EXPECT_GT(level, 2000);  // Near 10 packets, short of it by the truncation.
  filter.Update(10, 80, 160);  // Half a packet stretched away.
  // 80 of 160 samples are half a packet, (80 << 8) / 160 = 128 in Q8, taken off after the
  // smoothing.
  EXPECT_EQ(((253 * level) >> 8) + 3 * 10 - (80 << 8) / 160, filter.filtered_current_level());
  filter.Update(10, 100000, 160);  // Never below 0.
  EXPECT_EQ(0, filter.filtered_current_level());
  // A packet length of 0 must not reach the division. The level starts from the 0 reached above,
  // so 30 is again just the newest value's share.
  filter.Update(10, 100000, 0);  // No packet length: nothing subtracted.
  EXPECT_EQ(30, filter.filtered_current_level());

  struct Case {
    int target;
    int factor;
  };
  // Larger targets have larger factors and so a slower filter. One update from 0 with a single
  // packet shows the newest value's weight directly: 5 for targets 0 and 1, then 4, 3 and 2.
  for (const Case& c : {Case{0, 251}, Case{1, 251}, Case{3, 252}, Case{7, 253}, Case{8, 254}}) {
    // Without the reset the level of the previous case would carry over into the expected value.
    filter.Reset();
    filter.SetTargetBufferLevel(c.target);
    filter.Update(1, 0, 0);
    EXPECT_EQ(256 - c.factor, filter.filtered_current_level()) << c.target;
  }
}

}  // namespace
}  // namespace webrtc
