/*
 * Checks the frame pool's growth and shrinking through its counters, and the scheduler's period
 * arithmetic on a fake clock. The two classes are tested independently of each other.
 */
#include "webrtc/modules/audio_conference_mixer/audio_frame_pool.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_conference_mixer/mix_time_scheduler.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

// The 51st Pop() finds the stack empty and adds a second batch of 50, of which 49 stay free.
TEST(AudioFramePoolTest, GrowsByItsInitialSizeWhenEmpty) {
  AudioFramePool pool(50);
  EXPECT_EQ(50, pool.created());
  std::vector<AudioFrame*> frames(51, nullptr);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(0, pool.Pop(&frames[i]));
  EXPECT_EQ(50, pool.created());
  ASSERT_EQ(0, pool.Pop(&frames[50]));
  ASSERT_NE(nullptr, frames[50]);
  EXPECT_EQ(100, pool.created());
  EXPECT_EQ(51, pool.outstanding());
  EXPECT_EQ(49, pool.free_count());
  // Taken by reference because Push() clears the caller's pointer.
  for (AudioFrame*& frame : frames) {
    EXPECT_EQ(0, pool.Push(&frame));
    EXPECT_EQ(nullptr, frame);
  }
  EXPECT_EQ(0, pool.outstanding());
}

TEST(AudioFramePoolTest, DeletesReturnedFramesBeyondTwiceTheInitialSize) {
  AudioFramePool pool(50);
  std::vector<AudioFrame*> frames(102, nullptr);
  // Three growths: 150 frames exist, 48 stay free.
  for (AudioFrame*& frame : frames) ASSERT_EQ(0, pool.Pop(&frame));
  ASSERT_EQ(150, pool.created());
  // Adds 52 frames to the 48 free ones, which brings the pool exactly to the limit of 100.
  for (int i = 0; i < 52; ++i) pool.Push(&frames[i]);
  ASSERT_EQ(100, pool.free_count());
  // With exactly 100 free the frame is kept; with 101 free it is deleted.
  pool.Push(&frames[52]);
  EXPECT_EQ(101, pool.free_count());
  EXPECT_EQ(150, pool.created());
  pool.Push(&frames[53]);
  EXPECT_EQ(101, pool.free_count());
  EXPECT_EQ(149, pool.created());
  // The pool stays at 101 free, so these 48 frames are all deleted: 149 - 48 = 101.
  for (int i = 54; i < 102; ++i) pool.Push(&frames[i]);
  EXPECT_EQ(0, pool.outstanding());
  EXPECT_EQ(101, pool.created());
}

// A refused frame must not lower the count of outstanding ones.
TEST(AudioFramePoolTest, RefusesANullFrame) {
  AudioFramePool pool(2);
  AudioFrame* none = nullptr;
  EXPECT_EQ(-1, pool.Push(&none));
  EXPECT_EQ(0, pool.outstanding());
}

// A late caller gets a wait of 0 until the owed cycles are worked off; these do not move the mark.
TEST(MixTimeSchedulerTest, WorksOffMissedPeriodsOneCycleAtATime) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  MixTimeScheduler scheduler(10);
  int64_t wait_ms = -1;
  scheduler.UpdateScheduler();  // Starts: the mark is now.
  scheduler.TimeToNextUpdate(&wait_ms);
  EXPECT_EQ(10, wait_ms);

  clock.AdvanceTimeMillis(35);
  scheduler.UpdateScheduler();  // Three periods passed: mark +30 ms, two owed.
  EXPECT_EQ(2, scheduler.missed_periods());
  for (int owed = 2; owed > 0; --owed) {
    scheduler.TimeToNextUpdate(&wait_ms);
    EXPECT_EQ(0, wait_ms) << owed << " periods owed";
    scheduler.UpdateScheduler();
  }
  EXPECT_EQ(0, scheduler.missed_periods());
  // 5 ms after the mark at +30 ms.
  scheduler.TimeToNextUpdate(&wait_ms);
  EXPECT_EQ(5, wait_ms);
}

// Each call counts as at least one period, so two early calls put the mark at 20 ms and the wait
// becomes 10 - (2 - 20) = 28 ms.
TEST(MixTimeSchedulerTest, EarlyCallsStillAdvanceTheMarkByOnePeriod) {
  rtc::ScopedFakeClock clock;
  MixTimeScheduler scheduler(10);
  scheduler.UpdateScheduler();
  clock.AdvanceTimeMillis(2);
  scheduler.UpdateScheduler();
  scheduler.UpdateScheduler();
  int64_t wait_ms = -1;
  scheduler.TimeToNextUpdate(&wait_ms);
  EXPECT_EQ(28, wait_ms) << "the mark is 20 ms ahead, the clock 2 ms";
  EXPECT_EQ(0, scheduler.missed_periods());
}

}  // namespace
}  // namespace webrtc
