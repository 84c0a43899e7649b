/*
 * Drives the queue with a fake clock, so each wait and each refusal can be worked out to the
 * millisecond. Decoded frames exercise the timing rules, while access units add to a shared
 * counter when their holder is released, which shows who released what. The log sink confirms
 * which rule refused or evicted a frame, since the return value -1 is the same for all refusals.
 */
#include "webrtc/common_video/video_render_frames.h"

#include <atomic>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/common_video/render_test_frames.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

// The tests go as far as 5000 ms below this, and the result must stay above 0, where the queue's
// order mark starts.
constexpr int64_t kNowMs = 1000000;

// Frames rendered at a given time: decoded ones with a buffer, access
// units with a holder whose release `releases` counts.
class RenderFramesTest : public ::testing::Test {
 protected:
  // The clock takes nanoseconds, hence the factor of 1000000 from milliseconds.
  RenderFramesTest() { clock_.SetTimeNanos(kNowMs * 1000000); }


  rtc::ScopedFakeClock clock_;
  RenderTestFrames frames_;
  // Bound to a member of frames_, so it has to be declared after it.
  std::atomic<int>& releases_ = frames_.releases;
};

// 5 and 600 lie outside the range, while 10 and 500 are its bounds and are kept.
TEST_F(RenderFramesTest, RenderDelayOutsideItsRangeBecomesTenMs) {
  struct Case {
    int64_t configured, used;
  };
  for (const Case& c : {Case{5, 10}, Case{600, 10}, Case{10, 10}, Case{500, 500}, Case{42, 42}}) {
    EXPECT_EQ(c.used, VideoRenderFrames(c.configured).render_delay_ms()) << c.configured;
  }
}

TEST_F(RenderFramesTest, RefusesOldFutureAndOutOfOrderFramesButNotAnOldFirstOne) {
  VideoRenderFrames frames(10);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(1, frames.AddFrame(RenderTestFrames::Decoded(kNowMs - 5000, 1)));  // far past, but first
  // 501 ms late is one past the limit, and the frame before it keeps the queue non-empty, which
  // the age test requires.
  EXPECT_EQ(-1, frames.AddFrame(RenderTestFrames::Decoded(kNowMs - 501, 2)));
  EXPECT_TRUE(log.Contains("Too old frame, timestamp=2"));
  EXPECT_EQ(-1, frames.AddFrame(RenderTestFrames::Decoded(kNowMs + 10001, 3)));
  EXPECT_TRUE(log.Contains("Frame too long into the future, timestamp=3"));
  // The count of 2 also shows that the two refused frames were not stored.
  EXPECT_EQ(2, frames.AddFrame(RenderTestFrames::Decoded(kNowMs + 100, 4)));
  EXPECT_EQ(-1, frames.AddFrame(RenderTestFrames::Decoded(kNowMs + 50, 5)));
  EXPECT_TRUE(log.Contains("Frame scheduled out of order, render_time=" +
                           std::to_string(kNowMs + 50) +
                           ", latest=" + std::to_string(kNowMs + 100)));
  // The first is due at once.
  std::optional<VideoFrame> next = frames.NextFrameToRender();
  ASSERT_TRUE(next);
  EXPECT_EQ(1u, next->timestamp());
  // Frame 4 is now the head: 100 ms ahead less the delay of 10 leaves 90.
  EXPECT_EQ(90, frames.TimeToNextFrameRelease());
}

TEST_F(RenderFramesTest, DueDecodedFramesCollapseToTheLatest) {
  VideoRenderFrames frames(10);
  EXPECT_EQ(200, frames.TimeToNextFrameRelease());
  EXPECT_FALSE(frames.NextFrameToRender());
  frames.AddFrame(RenderTestFrames::Decoded(kNowMs + 20, 1));
  frames.AddFrame(RenderTestFrames::Decoded(kNowMs + 30, 2));
  frames.AddFrame(RenderTestFrames::Decoded(kNowMs + 100, 3));
  EXPECT_EQ(10, frames.TimeToNextFrameRelease());
  EXPECT_FALSE(frames.NextFrameToRender());
  // At +25 ms with a delay of 10, frames due up to +35 go: 1 and 2 are due, 3 is not. Frame 2
  // wins, and frame 3 has 100 - 25 - 10 = 65 ms left.
  clock_.AdvanceTimeMillis(25);
  std::optional<VideoFrame> next = frames.NextFrameToRender();
  ASSERT_TRUE(next);
  EXPECT_EQ(2u, next->timestamp());
  EXPECT_TRUE(frames.HasPendingFrames());
  EXPECT_EQ(65, frames.TimeToNextFrameRelease());
}

TEST_F(RenderFramesTest, AnAccessUnitAtTheHeadLeavesAtOnce) {
  VideoRenderFrames frames(10);
  // A decoded frame with this render time would be held for 4990 ms.
  frames.AddFrame(frames_.AccessUnit(kNowMs + 5000, 7));
  std::optional<VideoFrame> next = frames.NextFrameToRender();
  ASSERT_TRUE(next);
  EXPECT_EQ(7u, next->timestamp());
  ReleaseEncodedData(*next);
  EXPECT_EQ(1, releases_);
}

TEST_F(RenderFramesTest, ReleasesEveryAccessUnitItDropsOrHoldsAtItsEnd) {
  {
    VideoRenderFrames frames(10);
    // A due access unit behind a decoded head is collapsed away.
    frames.AddFrame(RenderTestFrames::Decoded(kNowMs, 1));
    frames.AddFrame(frames_.AccessUnit(kNowMs + 1, 2));
    frames.AddFrame(RenderTestFrames::Decoded(kNowMs + 2, 3));
    // Makes all three due, so frames 1 and 2 are dropped in favour of 3; the single release
    // counted is that of access unit 2.
    clock_.AdvanceTimeMillis(20);
    std::optional<VideoFrame> next = frames.NextFrameToRender();
    ASSERT_TRUE(next);
    EXPECT_EQ(3u, next->timestamp());
    EXPECT_EQ(1, releases_);
    // Left in the queue on purpose, one in each list, so that the end of the scope has to release
    // both: 1 + 2 = 3.
    frames.AddFrame(frames_.AccessUnit(kNowMs + 100, 4));
    frames.AddIgnoredFrame(frames_.AccessUnit(kNowMs + 50, 5));
  }
  EXPECT_EQ(3, releases_);
}

TEST_F(RenderFramesTest, IgnoredFramesWaitForALaterRenderTimeAndAreCapped) {
  VideoRenderFrames frames(10);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(1, frames.AddIgnoredFrame(frames_.AccessUnit(kNowMs + 40, 1)));
  EXPECT_TRUE(log.Contains("AddIgnoredFrame"));
  EXPECT_FALSE(frames.IgnoredFrameToRender(kNowMs + 39));
  std::optional<VideoFrame> ignored = frames.IgnoredFrameToRender(kNowMs + 40);
  ASSERT_TRUE(ignored);
  EXPECT_TRUE(log.Contains("IgnoredFrameToRender has ignored frame, frame time: " +
                           std::to_string(kNowMs + 40) + ", max time: " +
                           std::to_string(kNowMs + 40)));
  ReleaseEncodedData(*ignored);

  // Fills the list exactly to its cap, which must not evict anything; the count stays at the 1
  // released above.
  for (uint32_t i = 0; i < VideoRenderFrames::kMaxIgnoredFrames; ++i) {
    frames.AddIgnoredFrame(frames_.AccessUnit(kNowMs, i));
  }
  EXPECT_EQ(1, releases_);
  // One past the cap: timestamp 0 is evicted and released, so the next frame handed out has
  // timestamp 1.
  EXPECT_EQ(300, frames.AddIgnoredFrame(frames_.AccessUnit(kNowMs, 300)));
  EXPECT_EQ(2, releases_);
  EXPECT_TRUE(log.Contains("Too many ignored frames, releasing the oldest, timestamp=0"));
  EXPECT_TRUE(log.Contains("Stored ignored frames: 300"));
  ignored = frames.IgnoredFrameToRender(kNowMs);
  ASSERT_TRUE(ignored);
  EXPECT_EQ(1u, ignored->timestamp());
  ReleaseEncodedData(*ignored);
}

}  // namespace
}  // namespace webrtc
