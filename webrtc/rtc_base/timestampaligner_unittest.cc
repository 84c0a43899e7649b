/*
 * Checks TimestampAligner through its returned times and its log lines. Each result depends on the
 * offset, frame count and previous result left by earlier calls, so a test feeds one aligner a run
 * of frames. The log text pins down state that the times alone do not show.
 */
#include "webrtc/rtc_base/timestampaligner.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace rtc {
namespace {

TEST(TimestampAlignerTest, FirstFrameResetsTheOffset) {
  kiv_test::CapturingLogSink log(LS_INFO);
  TimestampAligner aligner;
  EXPECT_EQ(5000000, aligner.TranslateTimestamp(1000000, 5000000));
  EXPECT_EQ(1, log.CountExact(
                   "Resetting timestamp translation after averaging 0 frames. "
                   "Old offset: 0, new offset: 4000000"));
}

TEST(TimestampAlignerTest, CameraJumpResetsAtOnce) {
  kiv_test::CapturingLogSink log(LS_INFO);
  TimestampAligner aligner;
  int64_t system = 10000000;
  for (int i = 0; i < 10; ++i, system += 33000)
    aligner.TranslateTimestamp(system - 1000000, system);
  // The camera clock jumps forward by 2 s.
  EXPECT_EQ(system, aligner.TranslateTimestamp(system + 1000000, system));
  // The first frame also caused a reset, but with other text (0 frames, old offset 0), so this
  // exact match counts only the 2 s jump.
  EXPECT_EQ(1, log.CountExact(
                   "Resetting timestamp translation after averaging 10 frames. "
                   "Old offset: 1000000, new offset: -1000000"));
  system += 33000;
  EXPECT_EQ(system, aligner.TranslateTimestamp(system + 1000000, system));
}

TEST(TimestampAlignerTest, OffsetAveragesOverAtMostHundredFrames) {
  TimestampAligner aligner;
  const int64_t offset = 50000;
  int64_t camera = 0;
  for (int i = 0; i < 150; ++i, camera += 33000)
    EXPECT_EQ(camera + offset, aligner.TranslateTimestamp(camera, camera + offset));

  // From now on each frame moves the offset by a hundredth of its
  // difference, truncated: 99 us moves nothing, 250 us moves 2 us.
  camera += 33000;
  EXPECT_EQ(camera + offset, aligner.TranslateTimestamp(camera, camera + offset + 99));
  camera += 33000;
  // 250 / 100 truncates to 2, while a divisor still growing with the frame count would give 250 /
  // 152 = 1.
  EXPECT_EQ(camera + offset + 2,
            aligner.TranslateTimestamp(camera, camera + offset + 250));
}

TEST(TimestampAlignerTest, ResultsNeverExceedSystemTimeAndStepAtLeastOneMs) {
  TimestampAligner aligner;
  int64_t system = 1000000;
  int64_t previous = aligner.TranslateTimestamp(0, system);
  // Camera frames evenly spaced, system arrival jittering by up to 12 ms.
  for (int i = 1; i < 300; ++i) {
    // 7919 leaves 19 modulo 25, so any 25 steps in a row take each jitter from -12 to 12 ms once.
    // The jitter sums to zero and arrivals do not drift from the camera's 33 ms spacing.
    system += 33000 + ((i * 7919) % 25 - 12) * 1000;
    const int64_t translated = aligner.TranslateTimestamp(i * 33000, system);
    EXPECT_LE(translated, system);
    EXPECT_GE(translated, previous + 1000);
    previous = translated;
  }
}

TEST(TimestampAlignerTest, FramesLessThanOneMsApartClipToSystemTime) {
  ScopedFakeClock clock;
  kiv_test::CapturingLogSink log(LS_INFO);
  TimestampAligner aligner;
  EXPECT_EQ(2000000, aligner.TranslateTimestamp(1000000, 2000000));
  // Same system time: no 1 ms step possible; no warning within 60 s.
  EXPECT_EQ(2000000, aligner.TranslateTimestamp(1000000, 2000000));
  EXPECT_EQ(0, log.Count("too short translated timestamp interval"));

  clock.AdvanceTimeMillis(60001);
  // A 1 ms step would give 2001000, past the arrival time, so the arrival time itself is returned.
  EXPECT_EQ(2000300, aligner.TranslateTimestamp(1000200, 2000300));
  // The count of 2 takes in the earlier short frame, which was clipped without a warning.
  EXPECT_EQ(1, log.CountExact(
                   "too short translated timestamp interval: system time (us) = "
                   "2000300, interval (us) = 300 last_print_clip_cnt_  2"));
}

}  // namespace
}  // namespace rtc
