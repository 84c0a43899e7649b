/*
 * Tests the virtual camera through VideoCaptureFactory, from device listing to delivered frames.
 * The listed modes must start, modes outside the camera's limits must be refused, and captured
 * frames must match an independent conversion by ffmpeg. That comparison works because
 * FillVirtualCameraFrame can recreate the captured pictures from their indices.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/recording_frame_sink.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/modules/video_capture/video_capture_factory.h"
#include "webrtc/modules/video_capture/virtual_camera/virtual_camera_pattern.h"

namespace webrtc {
namespace {

// An upper bound for slow machines; the wait is meant to end as soon as enough frames have
// arrived.
constexpr int kWaitMs = 10000;
const char kCamera[] = "kiv-virtual-camera-0";

// Source width is left unset, since the camera replaces it with the width when capture begins.
VideoCaptureCapability Mode(VideoType type, int width, int height, int fps) {
  VideoCaptureCapability capability;
  capability.width = width;
  capability.height = height;
  capability.max_fps = fps;
  capability.video_type = static_cast<int32_t>(type);
  return capability;
}

TEST(VirtualDeviceInfoTest, ListsTheVirtualCameraAndItsModes) {
  std::unique_ptr<VirtualDeviceInfo> info = VideoCaptureFactory::CreateDeviceInfo();
  ASSERT_EQ(1u, info->NumberOfDevices());
  std::string name, unique_id;
  ASSERT_EQ(0, info->GetDeviceName(0, &name, &unique_id));
  EXPECT_EQ("KivRTC virtual camera", name);
  EXPECT_EQ(kCamera, unique_id);
  EXPECT_EQ(-1, info->GetDeviceName(1, &name, &unique_id));
  const int32_t modes = info->NumberOfCapabilities(kCamera);
  ASSERT_GT(modes, 0);
  // Each mode gets its own module, so a capture left running by one mode could not make the next
  // one fail.
  for (int32_t i = 0; i < modes; ++i) {
    VideoCaptureCapability mode;
    ASSERT_EQ(0, info->GetCapability(kCamera, i, &mode));
    EXPECT_EQ(mode.width, mode.source_width());
    EXPECT_TRUE(VirtualCameraSupportsType(static_cast<VideoType>(mode.video_type)));
    rtc::scoped_refptr<VideoCaptureModule> module = VideoCaptureFactory::Create(kCamera);
    EXPECT_EQ(0, module->BeginCapture(mode)) << "every listed mode starts";
    EXPECT_EQ(0, module->EndCapture());
  }
  VideoCaptureCapability mode;
  // Valid indices run from 0 to modes - 1, so modes itself is the first one refused.
  EXPECT_EQ(-1, info->GetCapability(kCamera, modes, &mode));
  EXPECT_EQ(-1, info->NumberOfCapabilities("no-such-camera"));
  EXPECT_EQ(nullptr, VideoCaptureFactory::Create("no-such-camera"));
}

TEST(VirtualCaptureModuleTest, RefusesWhatItCannotMakeAndASecondStart) {
  rtc::scoped_refptr<VideoCaptureModule> module = VideoCaptureFactory::Create(kCamera);
  ASSERT_NE(nullptr, module);
  EXPECT_STREQ(kCamera, module->CurrentDeviceName());
  // Each entry breaks one rule: layout, width, rate below 1, rate above 60 and a bottom-up height.
  // The rest of the entry is valid, so a refusal points to that rule.
  const VideoCaptureCapability refused[] = {Mode(VideoType::kYUY2, 640, 480, 30),
                                            Mode(VideoType::kNV12, 0, 480, 30),
                                            Mode(VideoType::kNV12, 640, 480, 0),
                                            Mode(VideoType::kNV12, 640, 480, 61),
                                            Mode(VideoType::kNV12, 640, -480, 30)};
  for (const VideoCaptureCapability& mode : refused) {
    EXPECT_EQ(-1, module->BeginCapture(mode)) << mode.video_type << " " << mode.width;
    EXPECT_FALSE(module->CaptureStarted());
  }
  VideoCaptureCapability settings;
  // Settings exist only while capturing, even after earlier refused starts.
  EXPECT_EQ(-1, module->CaptureSettings(&settings));
  ASSERT_EQ(0, module->BeginCapture(Mode(VideoType::kNV12, 320, 240, 30)));
  EXPECT_TRUE(module->CaptureStarted());
  // The mode is the one already running, so it is refused only because capture is active. The
  // first capture must carry on, as the settings read next show.
  EXPECT_EQ(-1, module->BeginCapture(Mode(VideoType::kNV12, 320, 240, 30)));
  ASSERT_EQ(0, module->CaptureSettings(&settings));
  EXPECT_EQ(320, settings.width);
  EXPECT_EQ(0, module->EndCapture());
  EXPECT_FALSE(module->CaptureStarted());
}

// The camera's frames, converted by the module, are ffmpeg's conversion of
// the same pattern pictures.
TEST(VirtualCaptureModuleTest, FeedsItsPatternThroughIncomingFrame) {
  for (VideoType type : {VideoType::kNV12, VideoType::kNV21, VideoType::kI420}) {
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    constexpr size_t kFrames = 6;
    rtc::scoped_refptr<VideoCaptureModule> module = VideoCaptureFactory::Create(kCamera);
    kiv_test::RecordingFrameSink sink;
    // The sink is registered before capture begins; otherwise the first pictures could be missed
    // and record i would no longer be picture i.
    module->RegisterCaptureDataCallback(&sink);
    ASSERT_EQ(0, module->BeginCapture(Mode(type, kWidth, kHeight, 60)));
    ASSERT_TRUE(sink.WaitForFrames(kFrames, kWaitMs));
    // Stopping before reading keeps the record list from growing. It may already hold more than
    // six frames, and the loops below use the first six.
    module->EndCapture();

    std::string pictures;
    std::string picture(CalcBufferSize(type, kWidth, kHeight), 0);
    for (size_t i = 0; i < kFrames; ++i) {
      // The camera counts its pictures from 0 on each start, so the same indices recreate its
      // input.
      FillVirtualCameraFrame(static_cast<int>(i), type, kWidth, kHeight,
                             reinterpret_cast<uint8_t*>(&picture[0]));
      pictures += picture;
    }
    const char* pix_fmt = type == VideoType::kNV12 ? "nv12" : type == VideoType::kNV21 ? "nv21" : "yuv420p";
    // The raw bytes carry no header, so ffmpeg needs the format and size to split them into
    // pictures of 115200 bytes. Comparing with its I420 output checks the module's conversion
    // against separate code.
    const std::vector<std::string> reference = kiv_test::FfmpegFrameMd5(pix_fmt, kWidth, kHeight, pictures);
    ASSERT_EQ(kFrames, reference.size());
    const auto records = sink.records();
    for (size_t i = 0; i < kFrames; ++i)
      EXPECT_EQ(reference[i], kiv_test::Md5Hex(records[i].bytes)) << pix_fmt << " frame " << i;
    // The square moves: consecutive pictures differ.
    EXPECT_NE(records[0].bytes, records[1].bytes);
  }
}

}  // namespace
}  // namespace webrtc
