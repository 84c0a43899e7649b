#include "webrtc/media/engine/webrtcvideocapturer.h"

#include <atomic>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/recording_frame_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/modules/video_capture/video_capture_factory.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"
#include "webrtc/modules/video_capture/virtual_camera/virtual_camera_pattern.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace cricket {
namespace {

constexpr int64_t kInterval30 = 33333333;
constexpr int kWaitMs = 10000;

// A module that starts as the provider's do (or refuses, when told) and
// records the capability it was started with.
class ScriptedCaptureModule : public webrtc::VideoCaptureImpl {
 public:
  int32_t BeginCapture(const webrtc::VideoCaptureCapability& capability) override {
    VideoCaptureImpl::BeginCapture(capability);
    started_with = capability;
    started = accept;
    return accept ? 0 : -1;
  }
  int32_t EndCapture() override {
    started = false;
    ++end_count;
    return 0;
  }
  bool CaptureStarted() override { return started; }

  bool accept = true;
  std::atomic<bool> started{false};
  webrtc::VideoCaptureCapability started_with;
  int end_count = 0;
};

rtc::scoped_refptr<ScriptedCaptureModule> MakeModule() {
  return new rtc::RefCountedObject<ScriptedCaptureModule>();
}

webrtc::VideoCaptureCapability I420Frame(int width, int height) {
  webrtc::VideoCaptureCapability capability;
  capability.width = width;
  capability.height = height;
  capability.set_source_width(width);
  capability.video_type = static_cast<int32_t>(webrtc::VideoType::kI420);
  return capability;
}

TEST(WebRtcVideoCapturerTest, InitBindsOneModuleOnce) {
  kiv_test::CapturingLogSink log;
  WebRtcVideoCapturer capturer;
  EXPECT_FALSE(capturer.Init(nullptr));
  EXPECT_TRUE(log.Contains("Invalid VCM supplied"));
  rtc::scoped_refptr<ScriptedCaptureModule> first = MakeModule();
  EXPECT_TRUE(capturer.Init(first));
  EXPECT_FALSE(capturer.Init(MakeModule()));
  EXPECT_TRUE(log.Contains("The capturer is already initialized"));
  ASSERT_EQ(CS_STARTING, capturer.Start(VideoFormat(640, 480, kInterval30, MakeFourCC('I', '4', '2', '0'))));
  EXPECT_TRUE(first->started) << "the first module stays bound";
  capturer.Stop();
}

TEST(WebRtcVideoCapturerTest, StartRefusesWhatItCannotStartAndLeavesTheCapturerStopped) {
  kiv_test::CapturingLogSink log;
  WebRtcVideoCapturer capturer;
  capturer.set_id("cam");
  const VideoFormat i420(640, 480, kInterval30, MakeFourCC('I', '4', '2', '0'));
  EXPECT_EQ(CS_FAILED, capturer.Start(i420));
  EXPECT_TRUE(log.Contains("The capturer has not been initialized"));

  rtc::scoped_refptr<ScriptedCaptureModule> module = MakeModule();
  ASSERT_TRUE(capturer.Init(module));
  EXPECT_EQ(CS_FAILED, capturer.Start(VideoFormat(640, 480, kInterval30, MakeFourCC('B', 'G', 'R', 'A'))));
  EXPECT_TRUE(log.Contains("Invalid capture format specified"));
  EXPECT_FALSE(capturer.GetCaptureFormat());

  module->accept = false;
  EXPECT_EQ(CS_FAILED, capturer.Start(i420));
  EXPECT_TRUE(log.Contains("Camera 'cam' failed to start"));
  EXPECT_FALSE(capturer.GetCaptureFormat());
  EXPECT_EQ(CS_STOPPED, capturer.capture_state());

  module->accept = true;
  EXPECT_EQ(CS_STARTING, capturer.Start(i420));
  EXPECT_EQ(CS_RUNNING, capturer.capture_state());
  EXPECT_TRUE(capturer.IsRunning());
  EXPECT_TRUE(log.Contains("Camera 'cam' started with format I420 640x480x30, elapsed time "));
  EXPECT_EQ(CS_FAILED, capturer.Start(i420));
  EXPECT_TRUE(log.Contains("The capturer is already running"));
  capturer.Stop();
  EXPECT_EQ(1, module->end_count);
  EXPECT_EQ(CS_STOPPED, capturer.capture_state());
  capturer.Stop();
  EXPECT_TRUE(log.Contains("The capturer is already stopped"));
  EXPECT_EQ(1, module->end_count);
}

TEST(WebRtcVideoCapturerTest, EveryTableFourccStartsWithItsModuleLayout) {
  struct Case {
    uint32_t fourcc;
    webrtc::VideoType type;
  };
  const Case cases[] = {{MakeFourCC('I', '4', '2', '0'), webrtc::VideoType::kI420},
                        {MakeFourCC('Y', 'V', '1', '2'), webrtc::VideoType::kYV12},
                        {MakeFourCC('Y', 'U', 'Y', '2'), webrtc::VideoType::kYUY2},
                        {MakeFourCC('U', 'Y', 'V', 'Y'), webrtc::VideoType::kUYVY},
                        {MakeFourCC('N', 'V', '1', '2'), webrtc::VideoType::kNV12},
                        {MakeFourCC('N', 'V', '2', '1'), webrtc::VideoType::kNV21},
                        {MakeFourCC('M', 'J', 'P', 'G'), webrtc::VideoType::kMJPEG},
                        {MakeFourCC('A', 'R', 'G', 'B'), webrtc::VideoType::kARGB},
                        {MakeFourCC('2', '4', 'B', 'G'), webrtc::VideoType::kRGB24}};
  WebRtcVideoCapturer capturer;
  rtc::scoped_refptr<ScriptedCaptureModule> module = MakeModule();
  ASSERT_TRUE(capturer.Init(module));
  std::vector<uint32_t> preferred;
  ASSERT_TRUE(capturer.GetPreferredFourccs(&preferred));
  ASSERT_EQ(std::size(cases), preferred.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.fourcc, preferred[i]) << i;
    ASSERT_EQ(CS_STARTING, capturer.Start(VideoFormat(640, 480, kInterval30, c.fourcc))) << i;
    EXPECT_EQ(static_cast<int32_t>(c.type), module->started_with.video_type) << i;
    EXPECT_EQ(640, module->started_with.width);
    EXPECT_EQ(480, module->started_with.height);
    EXPECT_EQ(30, module->started_with.max_fps);
    EXPECT_EQ(0, module->started_with.source_width());
    EXPECT_FALSE(module->started_with.interlaced);
    capturer.Stop();
  }
  EXPECT_FALSE(capturer.GetPreferredFourccs(nullptr));
}

TEST(WebRtcVideoCapturerTest, EmptyFormatListAnswersTheDesiredSizeInI420) {
  kiv_test::CapturingLogSink log;
  WebRtcVideoCapturer capturer;
  VideoFormat best;
  EXPECT_FALSE(capturer.GetBestCaptureFormat(VideoFormat(), nullptr));
  ASSERT_TRUE(capturer.GetBestCaptureFormat(
      VideoFormat(1280, 720, kInterval30, MakeFourCC('N', 'V', '1', '2')), &best));
  EXPECT_EQ(VideoFormat(1280, 720, kInterval30, MakeFourCC('I', '4', '2', '0')), best);
  EXPECT_TRUE(log.Contains("Failed to find best capture format, fall back to the requested "
                           "format I420 1280x720x30"));
}

TEST(WebRtcVideoCapturerTest, LogsTheFirstFrameOfEachStartAndTheFramesAtStop) {
  kiv_test::CapturingLogSink log;
  WebRtcVideoCapturer capturer;
  capturer.set_id("cam");
  rtc::scoped_refptr<ScriptedCaptureModule> module = MakeModule();
  ASSERT_TRUE(capturer.Init(module));
  kiv_test::RecordingFrameSink sink;
  capturer.AddOrUpdateSink(&sink, rtc::VideoSinkWants());
  std::string frame(64 * 48 * 3 / 2, '\x10');
  for (int frames : {120, 3}) {
    ASSERT_EQ(CS_STARTING, capturer.Start(VideoFormat(64, 48, kInterval30, MakeFourCC('I', '4', '2', '0'))));
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(0, module->IncomingFrame(reinterpret_cast<uint8_t*>(&frame[0]), frame.size(),
                                         I420Frame(64, 48), i));
    }
    capturer.Stop();
  }
  EXPECT_EQ(2, log.Count("Captured frame size 64x48. Expected format I420 64x48x30"));
  EXPECT_TRUE(log.Contains("Camera 'cam' stopped after capturing 120 frames and dropping 0%"));
  EXPECT_TRUE(log.Contains("Camera 'cam' stopped after capturing 3 frames and dropping 0%"));
  EXPECT_EQ(123u, sink.count());
}

TEST(WebRtcVideoCapturerTest, SinkWantingRotationTurnsTheModulesRotationOnUnlessTheTrialIsOff) {
  for (const char* trials : {"", "WebRTC-CVO/Disabled/"}) {
    kiv_test::ScopedFieldTrials field_trials(trials);
    WebRtcVideoCapturer capturer;
    rtc::scoped_refptr<ScriptedCaptureModule> module = MakeModule();
    ASSERT_TRUE(capturer.Init(module));
    kiv_test::RecordingFrameSink sink;
    rtc::VideoSinkWants wants;
    wants.rotation_applied = true;
    capturer.AddOrUpdateSink(&sink, wants);
    const bool on = std::string(trials).empty();
    EXPECT_EQ(on, capturer.apply_rotation()) << trials;
    EXPECT_EQ(on, module->GetApplyRotation()) << trials;
  }
}

// A frame path that a running call holds on to: once warm, a converted,
// rotated and downscaled frame reaches the sink without an allocation.
TEST(WebRtcVideoCapturerTest, SteadyStateFramePathAllocatesNothing) {
  struct HoldingSink : rtc::VideoSinkInterface<webrtc::VideoFrame> {
    void OnFrame(const webrtc::VideoFrame& frame) override { held = frame.video_frame_buffer(); }
    rtc::scoped_refptr<webrtc::VideoFrameBuffer> held;
  } sink;
  WebRtcVideoCapturer capturer;
  rtc::scoped_refptr<ScriptedCaptureModule> module = MakeModule();
  ASSERT_TRUE(capturer.Init(module));
  rtc::VideoSinkWants wants;
  wants.max_pixel_count = 640 * 360;
  capturer.AddOrUpdateSink(&sink, wants);
  ASSERT_EQ(CS_STARTING, capturer.Start(VideoFormat(1280, 720, kInterval30, MakeFourCC('N', 'V', '1', '2'))));
  module->SetCaptureRotation(90);
  std::string frame(1280 * 720 * 3 / 2, '\x40');
  webrtc::VideoCaptureCapability nv12 = I420Frame(1280, 720);
  nv12.video_type = static_cast<int32_t>(webrtc::VideoType::kNV12);
  auto push = [&](int i) {
    return module->IncomingFrame(reinterpret_cast<uint8_t*>(&frame[0]), frame.size(), nv12, i);
  };
  for (int i = 0; i < 3; ++i) push(i);
  {
    kiv_test::ScopedAllocationCounter allocations;
    for (int i = 3; i < 33; ++i) ASSERT_EQ(0, push(i));
    EXPECT_EQ(0, allocations.count());
  }
  ASSERT_NE(nullptr, sink.held);
  EXPECT_EQ(640, sink.held->width());
  EXPECT_EQ(368, sink.held->height());
  capturer.Stop();
}

// The virtual camera through module, capturer and broadcaster: what the
// sink records is ffmpeg's conversion of the camera's pictures, turned
// or scaled by the rows the sink asked for.
TEST(WebRtcVideoCapturerTest, VirtualCameraFramesReachTheSinkAsFfmpegConvertsThem) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  constexpr size_t kFrames = 10;
  struct Case {
    const char* what;
    int degrees;
    bool rotation_applied;
    int max_pixels;
    const char* filter;
    int out_width, out_height;
  };
  const Case cases[] = {{"as captured", 0, false, kWidth * kHeight, "", kWidth, kHeight},
                        {"turned upright", 90, true, kWidth * kHeight, "transpose=clock", kHeight, kWidth},
                        {"halved for a small sink", 0, false, 320 * 240, "scale=320:240:flags=area", 320, 240}};
  std::string pictures;
  std::string picture(webrtc::CalcBufferSize(webrtc::VideoType::kNV12, kWidth, kHeight), 0);
  for (size_t i = 0; i < kFrames; ++i) {
    webrtc::FillVirtualCameraFrame(static_cast<int>(i), webrtc::VideoType::kNV12, kWidth, kHeight,
                                   reinterpret_cast<uint8_t*>(&picture[0]));
    pictures += picture;
  }
  for (const Case& c : cases) {
    const std::string converted =
        kiv_test::FfmpegRawVideo("nv12", kWidth, kHeight, pictures, c.filter, "yuv420p");
    const std::vector<std::string> reference =
        kiv_test::FfmpegFrameMd5("yuv420p", c.out_width, c.out_height, converted);
    ASSERT_EQ(kFrames, reference.size()) << c.what;

    WebRtcVideoCapturer capturer;
    rtc::scoped_refptr<webrtc::VideoCaptureModule> module =
        webrtc::VideoCaptureFactory::Create("kiv-virtual-camera-0");
    ASSERT_TRUE(capturer.Init(module));
    module->SetCaptureRotation(c.degrees);
    kiv_test::RecordingFrameSink sink;
    rtc::VideoSinkWants wants;
    wants.rotation_applied = c.rotation_applied;
    wants.max_pixel_count = c.max_pixels;
    capturer.AddOrUpdateSink(&sink, wants);
    ASSERT_EQ(CS_STARTING, capturer.Start(VideoFormat(kWidth, kHeight, kInterval30,
                                                      MakeFourCC('N', 'V', '1', '2'))));
    ASSERT_TRUE(sink.WaitForFrames(kFrames, kWaitMs)) << c.what;
    capturer.Stop();
    const auto records = sink.records();
    for (size_t i = 0; i < kFrames; ++i) {
      EXPECT_EQ(c.out_width, records[i].width) << c.what;
      EXPECT_EQ(webrtc::kVideoRotation_0, records[i].rotation) << c.what;
      EXPECT_EQ(reference[i], kiv_test::Md5Hex(records[i].bytes)) << c.what << " frame " << i;
    }
  }
}

}  // namespace
}  // namespace cricket
