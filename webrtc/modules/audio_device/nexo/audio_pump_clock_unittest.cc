#include "webrtc/modules/audio_device/nexo/audio_pump_clock.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

constexpr int64_t kStart = 100000;

// Runs passes at the given gaps (ms after the previous pass) and returns the
// blocks each produced.
std::vector<int> BlocksPerPass(AudioPumpClock* clock, int64_t* now,
                               const std::vector<int64_t>& gaps) {
  std::vector<int> blocks;
  for (int64_t gap : gaps) {
    *now += gap;
    int produced = 0;
    clock->Pass(*now, [&produced] { ++produced; });
    blocks.push_back(produced);
  }
  return blocks;
}

TEST(AudioPumpClockTest, PassSpacingTable) {
  struct Case {
    const char* name;
    std::vector<int64_t> gaps;  // the first pass starts the clock
    std::vector<int> blocks;
    int add_left_lines;  // one per extra block
  } cases[] = {
      {"every 10 ms", {0, 10, 10, 10, 10}, {1, 1, 1, 1, 1}, 0},
      {"35 ms after regular passes", {0, 10, 10, 35}, {1, 1, 1, 3}, 2},
      {"45 ms after regular passes", {0, 10, 10, 45}, {1, 1, 1, 4}, 3},
      {"a 5 ms pass produces nothing", {0, 5, 5}, {1, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log;
    AudioPumpClock clock("PlayThreadProcess");
    int64_t now = kStart;
    EXPECT_EQ(c.blocks, BlocksPerPass(&clock, &now, c.gaps)) << c.name;
    EXPECT_EQ(c.add_left_lines, log.Count("PlayThreadProcess: add left=")) << c.name;
  }
}

TEST(AudioPumpClockTest, AddLeftLineCountsDownTheExtraBlocks) {
  kiv_test::CapturingLogSink log;
  AudioPumpClock clock("RecThreadProcess");
  int64_t now = kStart;
  BlocksPerPass(&clock, &now, {0, 10, 10, 35});
  EXPECT_TRUE(log.Contains("RecThreadProcess: add left=25,times=2,index=4"));
  EXPECT_TRUE(log.Contains("RecThreadProcess: add left=25,times=1,index=5"));
}

TEST(AudioPumpClockTest, CatchesUpAfterAStallFourBlocksPerPass) {
  AudioPumpClock stalled("PlayThreadProcess");
  int64_t now = kStart;
  BlocksPerPass(&stalled, &now, {0, 10, 10});
  std::vector<int64_t> gaps = {1000};
  gaps.resize(60, 10);
  const std::vector<int> blocks = BlocksPerPass(&stalled, &now, gaps);
  // 1 s behind by 990 ms; each pass gains 30 ms: 33 passes of 4 blocks.
  size_t passes_of_four = 0;
  while (passes_of_four < blocks.size() && blocks[passes_of_four] == 4) ++passes_of_four;
  EXPECT_EQ(33u, passes_of_four);
  for (size_t i = passes_of_four + 1; i < blocks.size(); ++i) EXPECT_EQ(1, blocks[i]) << i;
  EXPECT_LE(now - stalled.production_time_ms(), 10);
  EXPECT_GE(now - stalled.production_time_ms(), -10);
}

TEST(AudioPumpClockTest, WindowRollKeepsProductionTimeAndMovesOneSecond) {
  AudioPumpClock clock("PlayThreadProcess");
  int64_t now = kStart;
  BlocksPerPass(&clock, &now, {0, 10, 10});
  const int64_t production_before = clock.production_time_ms();
  const int64_t window_before = clock.window_start_ms();
  // A pass 2.5 s after the window start rolls it by 1000 ms only.
  now = window_before + 2500;
  int produced = 0;
  clock.Pass(now, [&produced] { ++produced; });
  EXPECT_EQ(window_before + 1000, clock.window_start_ms());
  EXPECT_EQ(production_before + 10 * produced, clock.production_time_ms());
  EXPECT_EQ(4, produced);
  // The next pass rolls it again.
  now += 10;
  clock.Pass(now, [] {});
  EXPECT_EQ(window_before + 2000, clock.window_start_ms());
}

TEST(AudioPumpClockTest, RestartStartsTheBookkeepingAtTheNextPass) {
  AudioPumpClock clock("PlayThreadProcess");
  int64_t now = kStart;
  BlocksPerPass(&clock, &now, {0, 10, 10});
  clock.Restart();
  EXPECT_EQ((std::vector<int>{1}), BlocksPerPass(&clock, &now, {5000}));
  EXPECT_EQ(now + 10, clock.production_time_ms());
}

}  // namespace
}  // namespace webrtc
