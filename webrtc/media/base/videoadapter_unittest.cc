/*
 * Checks the sizes, the frame-rate gate, the request handling and the log lines of VideoAdapter.
 * Sizes and capture times are fed in through one helper, so no pictures or waiting are needed.
 * Time counts in two separate ways: the gate looks at the capture times passed in, whereas the
 * time between size changes comes from the clock, which one test replaces with a fake.
 */
#include "webrtc/media/base/videoadapter.h"

#include <stdint.h>

#include <atomic>
#include <limits>
#include <optional>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace cricket {
namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();
// 64 bits wide, so that a frame index times this constant does not overflow int.
constexpr int64_t kNanosPerSecond = 1000000000;

struct Output {
  bool kept;
  int cropped_width, cropped_height, width, height;
};

Output Adapt(VideoAdapter* adapter, int width, int height, int64_t timestamp_ns = 0) {
  // Zeroed because the adapter leaves its outputs unwritten for a dropped frame.
  Output out{};
  out.kept = adapter->AdaptFrameResolution(width, height, timestamp_ns, &out.cropped_width,
                                           &out.cropped_height, &out.width, &out.height);
  return out;
}

// How many of `frames` frames at `input_fps` pass.
int KeptFrames(VideoAdapter* adapter, int input_fps, int frames) {
  int kept = 0;
  // Each time is computed from the index, so the rounding of one division does not build up over
  // the frames.
  for (int i = 0; i < frames; ++i)
    kept += Adapt(adapter, 640, 480, i * kNanosPerSecond / input_fps).kept;
  return kept;
}

TEST(VideoAdapterTest, ScalesByTheSeriesAndRoundsUpToMultiplesOf16) {
  struct Case {
    int in_width, in_height;
    std::optional<int> target;
    int max_pixels;
    int cropped_width, cropped_height, width, height;
  };
  // For 1366x768 with target 172800, 1/2 gives 262272 pixels and 3/8 gives 147528, which is
  // nearer; 1360 / 8 * 3 = 510 then goes up to 512.
  const Case cases[] = {
      {1280, 720, std::nullopt, kNoLimit, 1280, 720, 1280, 720},
      {1366, 768, std::nullopt, kNoLimit, 1366, 768, 1376, 768},
      {352, 290, std::nullopt, kNoLimit, 352, 290, 352, 304},
      {1280, 720, 307200, 307200, 1280, 720, 640, 368},   // 1/2
      {1280, 720, 172800, 307200, 1280, 720, 480, 272},   // 3/8
      {1280, 720, 230400, 307200, 1280, 720, 640, 368},   // 1/2 is nearer than 3/8
      {1366, 768, 172800, 307200, 1360, 768, 512, 288},   // the crop makes 3/8 divide
  };
  for (const Case& c : cases) {
    VideoAdapter adapter;
    // The cases without a limit send no request and so run on the adapter's initial state.
    if (c.max_pixels != kNoLimit) adapter.OnResolutionFramerateRequest(c.target, c.max_pixels, 30);
    const Output out = Adapt(&adapter, c.in_width, c.in_height);
    ASSERT_TRUE(out.kept);
    EXPECT_EQ(c.cropped_width, out.cropped_width) << c.in_width << " " << c.max_pixels;
    EXPECT_EQ(c.cropped_height, out.cropped_height) << c.in_width << " " << c.max_pixels;
    EXPECT_EQ(c.width, out.width) << c.in_width << " " << c.max_pixels;
    EXPECT_EQ(c.height, out.height) << c.in_width << " " << c.max_pixels;
  }
}

TEST(VideoAdapterTest, FrameRateGateKeepsTheFirstFrameThenEverySecondOne) {
  VideoAdapter adapter;
  adapter.OnResolutionFramerateRequest(std::nullopt, kNoLimit, 15);
  // The input spacing, half the gate's own interval of 1/15 s.
  const int64_t interval = kNanosPerSecond / 30;
  // The gate opens half an interval after the first frame, then every
  // interval: frames 0, 1, 3, 5, ... pass.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(i == 0 || i % 2 == 1, Adapt(&adapter, 640, 480, i * interval).kept) << i;
  // A jump back by more than two of the gate's intervals restarts it; a
  // frame right after the restart waits for the gate again.
  EXPECT_TRUE(Adapt(&adapter, 640, 480, 0).kept);
  // The restart at 0 set the gate to 33333333 ns, and this frame comes at 11111111 ns.
  EXPECT_FALSE(Adapt(&adapter, 640, 480, interval / 3).kept);
}

TEST(VideoAdapterTest, ServerProfileCapsTheRequestedFrameRate) {
  struct Case {
    int profile;
    int kept_of_60;
  };
  for (const Case& c : {Case{0, 30}, Case{2, 20}, Case{3, 15}, Case{5, 18}, Case{6, 15},
                        Case{4, 30}}) {
    // Declared before the adapter, which keeps a pointer to it.
    std::atomic<int> profile{c.profile};
    VideoAdapter adapter(&profile);
    adapter.OnResolutionFramerateRequest(std::nullopt, kNoLimit, 30);
    // One second of input. Frame 0 passes ahead of the schedule, so the count can come out one
    // above the rate, such as 31 for 30.
    EXPECT_NEAR(c.kept_of_60, KeptFrames(&adapter, 60, 60), 1) << "profile " << c.profile;
  }
}

TEST(VideoAdapterTest, RequestWithoutPixelsOrFrameRateIsRefusedAndTheOldOneStays) {
  kiv_test::CapturingLogSink log;
  VideoAdapter adapter;
  adapter.OnResolutionFramerateRequest(307200, 307200, 30);
  adapter.OnResolutionFramerateRequest(std::nullopt, 0, 30);
  adapter.OnResolutionFramerateRequest(std::nullopt, 307200, 0);
  // Neither refused request gives a target, so the logged one is the maximum still in force from
  // the first request.
  EXPECT_EQ(1, log.Count(" max_pixel_count 0 max_framerate_fps 30 target_pixel_count 307200"));
  EXPECT_EQ(1, log.Count(" max_pixel_count 307200 max_framerate_fps 0 target_pixel_count 307200"));
  const Output out = Adapt(&adapter, 1280, 720);
  ASSERT_TRUE(out.kept);
  EXPECT_EQ(640, out.width);
  EXPECT_EQ(368, out.height);
}

TEST(VideoAdapterTest, DropsAreLoggedEveryNinetyFrames) {
  kiv_test::CapturingLogSink log;
  VideoAdapter adapter;
  // Without a finite rate the gate would let all the frames through.
  adapter.OnResolutionFramerateRequest(std::nullopt, kNoLimit, 30);
  // Frames with one capture time: the first passes, the gate refuses the rest.
  for (int i = 0; i < 181; ++i) Adapt(&adapter, 640, 480, 5);
  // 180 of the 181 frames are dropped, which gives lines at drops 90 and 180; at the first, 91
  // frames have come in.
  EXPECT_EQ(2, log.Count("VAdapt Drop Frame: scaled "));
  EXPECT_TRUE(log.Contains("VAdapt Drop Frame: scaled 0 / out 1 / in 91 Changes: 0 Input: "
                           "640x480 timestamp: 5 Output: i0"));
}

TEST(VideoAdapterTest, SizeChangesLogTheTimeSinceThePreviousChange) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  kiv_test::CapturingLogSink log;
  VideoAdapter adapter;
  Adapt(&adapter, 1280, 720, 0);
  adapter.OnResolutionFramerateRequest(307200, 307200, 30);
  // The capture times lie a second apart, far beyond two gate intervals, so the frames pass.
  Adapt(&adapter, 1280, 720, kNanosPerSecond);
  clock.AdvanceTimeMillis(500);
  adapter.OnResolutionFramerateRequest(172800, 307200, 30);
  Adapt(&adapter, 1280, 720, 2 * kNanosPerSecond);
  // The time is 0 since no earlier change was recorded; the first frame only set the size to
  // compare with.
  EXPECT_TRUE(log.Contains("Frame size changed: scaled 1 / out 2 / in 2 Changes: 1 Input: "
                           "1280x720 continue time 0 Scale: 1/2 Output: 640x368 i0"));
  EXPECT_TRUE(log.Contains("Frame size changed: scaled 2 / out 3 / in 3 Changes: 2 Input: "
                           "1280x720 continue time 500 Scale: 3/8 Output: 480x272 i0"));
}

}  // namespace
}  // namespace cricket
