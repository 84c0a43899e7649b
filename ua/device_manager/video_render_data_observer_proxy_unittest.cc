/*
 * Checks the proxy with a real looper, a recording observer and ffmpeg's output as the reference
 * picture. Frames queued before Init stay queued, so tests that need a known backlog fill it first
 * and start the looper afterwards. Delivery happens on the looper thread, so the tests wait on the
 * recorder, a poll or a future before they read results. The last two tests cover letting an
 * observer go: while frames still arrive, from inside its own call, and from another thread during
 * a call.
 */
#include "ua/device_manager/video_render_data_observer_proxy.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/poll_until.h"
#include "test/support/recorded_lines.h"
#include "ua/device_manager/rgba_frames_test_support.h"
#include "ua/provider/test_support/test_picture.h"

namespace {

using Delivered = kiv_test::DeliveredRgba;
using RecordingObserver = kiv_test::RecordingRgbaObserver;
using kiv_test::LargestChannelDifference;

RawVideoFrame Frame(const std::string& bytes, int width, int height, int rotation) {
  return kiv_test::I420FrameOver(bytes, width, height, rotation);
}

TEST(VideoRenderDataObserverProxyTest, ThreeFramesWaitForTheLooper) {
  VideoRenderDataObserverProxy proxy;
  // The proxy overrides no GetSinkKind, so this -1 is the base sink's answer.
  EXPECT_EQ(-1, proxy.GetSinkKind());
  const SinkWants wants = proxy.GetWants();
  EXPECT_EQ(0, wants.width);
  EXPECT_EQ(SdkVideoFrame::kI420, wants.frame_type);
  kiv_test::CapturingLogSink log;
  const std::string bytes = TestPicture("testsrc2", 64, 32, "yuv420p");
  // Init has not run, so nothing takes frames off: three fill the queue to kMaxWaiting and the
  // next one finds it full.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, proxy.QueueFrame(Frame(bytes, 64, 32, 0))) << i;
  EXPECT_EQ(-1, proxy.QueueFrame(Frame(bytes, 64, 32, 0)));
  EXPECT_EQ(1, log.Count("Current frame size 3 , skip incoming frame"));

  // Frames the engine never makes are refused before any byte is read.
  RawVideoFrame huge = Frame(bytes, 64, 32, 0);
  // 46341 is the smallest side whose square (2147488281) no longer fits a signed 32-bit integer,
  // and it is also above kMaxSide, so the size has to be checked before any buffer size is
  // computed from it.
  huge.width = huge.height = 46341;
  RecordingObserver observer;
  // A second proxy is needed because the first is full and would answer -1 whatever the frame's
  // size.
  VideoRenderDataObserverProxy fresh;
  EXPECT_EQ(-1, fresh.QueueFrame(huge));
  EXPECT_EQ(1, log.Count("convert video frame size error, width: 46341 height: 46341"));
}

// It draws nothing and holds no textures: RenderFrame queues no frame (three
// can still wait after it) and the texture slots answer 0.
TEST(VideoRenderDataObserverProxyTest, RenderFrameAndTheTextureSlotsDoNothing) {
  VideoRenderDataObserverProxy proxy;
  const std::string bytes = TestPicture("testsrc2", 64, 32, "yuv420p");
  EXPECT_EQ(0, proxy.RenderFrame(Frame(bytes, 64, 32, 0)));
  proxy.SwitchBufferCallback(true);
  EXPECT_EQ(0, proxy.AddTextureObserver("call-7", 2, nullptr));
  EXPECT_EQ(0, proxy.RemoveTextureObserver(2, "call-7"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, proxy.QueueFrame(Frame(bytes, 64, 32, 0))) << i;
  EXPECT_EQ(-1, proxy.QueueFrame(Frame(bytes, 64, 32, 0)));
}

// Each case pairs proxy settings with the ffmpeg filter that should give the same picture.
// Flip(true) means no mirroring, so only the `flip` = false rows have hflip, and it stands before
// the transposes because the proxy mirrors before it turns. Rotations add up modulo 360: 270 + 180
// = 450 is one clockwise quarter turn, and 0 + 180 is two. An odd number of quarter turns swaps
// 640x360 to 360x640.
TEST(VideoRenderDataObserverProxyTest, FramesArriveTurnedMirroredAndAsFfmpegConvertsThem) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 360;
  const std::string bytes = TestPicture("testsrc2", kWidth, kHeight, "yuv420p");
  struct Case {
    int frame_rotation;
    int extra_rotation;
    bool flip;
    const char* filter;
    int width, height;
  } cases[] = {
      {90, 0, true, "transpose=clock", 360, 640},
      {90, 0, false, "hflip,transpose=clock", 360, 640},
      {270, 180, true, "transpose=clock", 360, 640},
      {0, 0, true, "null", 640, 360},
      {0, 180, false, "hflip,transpose=clock,transpose=clock", 640, 360},
  };
  int largest = 0;
  for (const Case& c : cases) {
    VideoRenderDataObserverProxy proxy;
    RecordingObserver observer;
    ASSERT_EQ(0, proxy.SetObserver("call-7", &observer));
    // Rotation and flip are posted as looper tasks ahead of the frame, so they are in force by the
    // time Init lets the frame be converted.
    if (c.extra_rotation) ASSERT_EQ(0, proxy.SetRotation(c.extra_rotation));
    proxy.Flip(c.flip);
    ASSERT_EQ(0, proxy.QueueFrame(Frame(bytes, kWidth, kHeight, c.frame_rotation)));
    ASSERT_EQ(0, proxy.Init(VideoRenderConfig()));
    ASSERT_TRUE(observer.frames.WaitForSize(1)) << c.filter;
    const Delivered got = observer.frames.All()[0];
    EXPECT_EQ("call-7", got.call_id);
    // In order: kRgbaFormat, width, height, pixels per row (equal to the width, as rows have no
    // padding) and the two reserved zeros.
    EXPECT_EQ((std::vector<int32_t>{5, c.width, c.height, c.width, 0, 0}), got.args) << c.filter;
    const std::string theirs =
        kiv_test::FfmpegRawVideo("yuv420p", kWidth, kHeight, bytes, c.filter, "rgba");
    ASSERT_EQ(theirs.size(), got.pixels.size());
    // The two converters may round differently, so channels are compared within a tolerance, not
    // byte for byte.
    const int difference = LargestChannelDifference(theirs, got.pixels);
    largest = std::max(largest, difference);
    EXPECT_LE(difference, kiv_test::kLargestRgbaRoundingDifference) << c.filter;
  }
  // Puts the worst difference of all cases in the test report, which shows how much of the
  // tolerance is used.
  RecordProperty("largest_rgba_channel_difference", largest);
}

TEST(VideoRenderDataObserverProxyTest, RefusedRotationsKeepTheOldOne) {
  VideoRenderDataObserverProxy proxy;
  RecordingObserver observer;
  proxy.SetObserver("c", &observer);
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, proxy.SetRotation(90));
  // One value just past a valid one, one negative and one between two valid ones; none may disturb
  // the 90 set before.
  for (int refused : {271, -90, 45}) EXPECT_EQ(-1, proxy.SetRotation(refused)) << refused;
  EXPECT_EQ(1, log.Count("VideoRenderDataObserverProxy, SetRotation error: 271"));
  EXPECT_EQ(1, log.Count("VideoRenderDataObserverProxy, SetRotation error: -90"));
  const std::string bytes = TestPicture("testsrc2", 64, 32, "yuv420p");
  proxy.QueueFrame(Frame(bytes, 64, 32, 0));
  proxy.QueueFrame(Frame(bytes, 64, 32, 0));
  proxy.Init(VideoRenderConfig());
  ASSERT_TRUE(observer.frames.WaitForSize(2));
  const std::vector<Delivered> got = observer.frames.All();
  // args[1] is the width: a 64x32 frame turned by 90 is 32 wide, while an unturned one would be
  // 64.
  EXPECT_EQ(32, got[0].args[1]);  // still turned by 90
  EXPECT_EQ(got[0].rgba, got[1].rgba);  // one buffer for one size
}

TEST(VideoRenderDataObserverProxyTest, AnObserverLetGoIsNotCalledAgain) {
  VideoRenderDataObserverProxy proxy;
  RecordingObserver observer;
  EXPECT_EQ(VideoRenderDataObserverProxy::kInvalidCallId, proxy.SetObserver(nullptr, &observer));
  ASSERT_EQ(0, proxy.SetObserver("mine", &observer));
  EXPECT_EQ(VideoRenderDataObserverProxy::kInvalidCallId, proxy.ClearObserver("other"));
  EXPECT_EQ(VideoRenderDataObserverProxy::kInvalidCallId, proxy.ClearObserver(nullptr));
  proxy.Init(VideoRenderConfig());
  const std::string bytes = TestPicture("testsrc2", 64, 32, "yuv420p");
  ASSERT_EQ(0, proxy.QueueFrame(Frame(bytes, 64, 32, 0)));
  ASSERT_TRUE(observer.frames.WaitForSize(1));  // still attached
  // Frames keep coming while the observer goes.
  for (int i = 0; i < 50; ++i) {
    // The result is ignored on purpose: this loop can outrun the looper, and a full queue then
    // refuses the frame.
    proxy.QueueFrame(Frame(bytes, 64, 32, 0));
    // The 24 frames queued after this point must not reach the observer.
    if (i == 25) ASSERT_EQ(0, proxy.ClearObserver("mine"));
  }
  // ClearObserver has returned, so the count is already final; reading it again after Uninit would
  // reveal a late call.
  const size_t seen = observer.frames.Size();
  proxy.Uninit();  // every queued task has run or never will
  EXPECT_EQ(seen, observer.frames.Size());
}

// Lets itself go inside its first call.
class SelfClearingObserver : public VideoRenderDataObserver {
 public:
  explicit SelfClearingObserver(VideoRenderDataObserverProxy* proxy) : proxy_(proxy) {}
  void OnRenderData(const std::string& call_id, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                    int32_t, int32_t) override {
    ++calls;
    // Runs on the looper thread, inside the very call that ClearObserver otherwise waits for;
    // waiting here would never end.
    cleared = proxy_->ClearObserver(call_id.c_str());
  }
  std::atomic<int> calls{0};
  // Starts at a value that is not 0, so polling for 0 cannot succeed before ClearObserver has
  // answered.
  std::atomic<int> cleared{-1};

 private:
  VideoRenderDataObserverProxy* const proxy_;
};

// Waits inside its call until released.
class BlockingObserver : public VideoRenderDataObserver {
 public:
  void OnRenderData(const std::string&, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t) override {
    // A promise can be set once, so this observer is good for a single call; a second would throw.
    entered.set_value();
    release.wait();
    // Set as the last step, so a true value seen after ClearObserver returns shows that the call
    // had finished first.
    returned = true;
  }
  std::promise<void> entered;
  std::shared_future<void> release;
  std::atomic<bool> returned{false};
};

TEST(VideoRenderDataObserverProxyTest, ClearObserverWaitsForTheCallInProgressWhichMayClearItself) {
  const std::string bytes = TestPicture("testsrc2", 64, 32, "yuv420p");
  {
    // The observer is called with no lock held: it may let itself go.
    VideoRenderDataObserverProxy proxy;
    SelfClearingObserver observer(&proxy);
    ASSERT_EQ(0, proxy.SetObserver("mine", &observer));
    // Three frames are waiting when the looper starts, so a count of 1 at the end shows that the
    // other two were not delivered.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, proxy.QueueFrame(Frame(bytes, 64, 32, 0)));
    proxy.Init(VideoRenderConfig());
    ASSERT_TRUE(kiv_test::PollUntil([&] { return observer.cleared.load() == 0; }, 5000));
    proxy.Uninit();
    EXPECT_EQ(1, observer.calls.load());
  }
  // Another thread's ClearObserver returns once the call in progress has.
  VideoRenderDataObserverProxy proxy;
  BlockingObserver observer;
  std::promise<void> release;
  observer.release = release.get_future().share();
  ASSERT_EQ(0, proxy.SetObserver("mine", &observer));
  proxy.Init(VideoRenderConfig());
  ASSERT_EQ(0, proxy.QueueFrame(Frame(bytes, 64, 32, 0)));
  // Makes sure the observer is inside its call before the other thread tries to clear it.
  observer.entered.get_future().wait();
  // launch::async forces a real thread; a deferred task would not start until get() and wait_for
  // would not report a timeout.
  std::future<int> cleared = std::async(std::launch::async, [&] { return proxy.ClearObserver("mine"); });
  EXPECT_EQ(std::future_status::timeout, cleared.wait_for(std::chrono::milliseconds(100)))
      << "ClearObserver returned while the observer ran";
  release.set_value();
  EXPECT_EQ(0, cleared.get());
  EXPECT_TRUE(observer.returned);
}

}  // namespace
