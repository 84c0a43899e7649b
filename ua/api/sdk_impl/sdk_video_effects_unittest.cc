// The SDK's beauty and watermark operations over the video process
// container, with scripted watermark drawers, down to the frames a camera
// source hands its publish sink.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/scripted_video_watermark.h"
#include "test/support/video_tools.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/device_manager/video_source/sdk_video_source_dispense.h"
#include "ua/video_process/video_process_container.h"

namespace sdk_test {
namespace {

// Keeps the picture of every frame it is handed, as packed yuv420p.
class PictureSink : public SdkVideoSink {
 public:
  // Copies row by row to drop the stride padding, so pictures compare byte for byte. A 320 x 240
  // frame gives 76800 luma bytes and two chroma planes of 19200, 115200 in all. Chroma sizes round
  // up: a width of 5 has 3 chroma columns.
  void OnFrame(const RawVideoFrame& frame) override {
    std::string picture;
    for (int i = 0; i < 3; ++i) {
      const int width = i ? (frame.width + 1) / 2 : frame.width;
      const int height = i ? (frame.height + 1) / 2 : frame.height;
      for (int row = 0; row < height; ++row)
        picture.append(reinterpret_cast<const char*>(frame.planes[i] + row * frame.strides[i]),
                       width);
    }
    // The copy is needed because the frame's planes belong to the caller, whose buffer may be gone
    // after the call.
    pictures.push_back(picture);
  }
  // Reports itself as a publish sink, so the camera source hands it what a published track would
  // get.
  int GetSinkKind() override { return kPublishSinkKind; }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  std::vector<std::string> pictures;
};

class SdkVideoEffectsTest : public SdkCoreTest {
 protected:
  void SetUp() override {
    SdkCoreTest::SetUp();
    ASSERT_NE(nullptr, Create());
  }

  // With `normalized` the four values are fractions of the frame, otherwise pixels: (100, 60, 64,
  // 32, false) covers columns 100 to 163 and rows 60 to 91.
  static SdkWatermarkConfig Placement(float x, float y, float w, float h, bool normalized) {
    SdkWatermarkConfig config;
    config.landscape_x = x;
    config.landscape_y = y;
    config.landscape_w = w;
    config.landscape_h = h;
    config.normalized = normalized;
    return config;
  }

  // Looks in the process-wide container under the default stream key, which here is the camera's.
  // Only whether a record exists matters; its content is dropped.
  static bool CameraHasWatermark() {
    EffectConfig record;
    return VideoProcessContainer::Instance()->watermark_control()->FindConfig(VideoStreamKey(),
                                                                              &record);
  }

  // As a member it is in place before SetUp creates the core, so watermarks added by a test use
  // scripted drawers.
  kiv_test::ScopedScriptedWatermarks watermarks_;
};

TEST_F(SdkVideoEffectsTest, WatermarksAreCheckedStoredAndCleared) {
  // A normalized width of 1.5 is wider than the frame, so the call is refused and stores nothing.
  EXPECT_EQ(-1, sdk_->AddVideoWatermark(0, "w.png", Placement(0, 0, 1.5f, 0.5f, true)));
  EXPECT_FALSE(CameraHasWatermark());
  // Any source type but 1 is the camera.
  EXPECT_EQ(0, sdk_->AddVideoWatermark(5, "w.png", Placement(0.1f, 0.1f, 0.5f, 0.5f, true)));
  EXPECT_TRUE(CameraHasWatermark());
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, sdk_->ClearVideoWatermark(0));
  EXPECT_FALSE(CameraHasWatermark());
  // Clearing twice is allowed: the second call finds no record, logs that and still returns 0.
  EXPECT_EQ(0, sdk_->ClearVideoWatermark(0));
  EXPECT_TRUE(log.Contains("ClearVideoWatermark No Find"));
  EXPECT_TRUE(log.Contains("ClearVideoWatermark  is_screen: 0"));
}

// Switching off needs a record to remove. With none the answer is -1; switching on creates it, and
// switching off deletes it, so the final lookup finds nothing.
TEST_F(SdkVideoEffectsTest, BeautyIsSwitchedOnBeforeItCanBeSwitchedOff) {
  EXPECT_EQ(-1, sdk_->SetBeautyEffect(false, 0.5f, 0.5f));
  EXPECT_EQ(0, sdk_->SetBeautyEffect(true, 0.5f, 0.5f));
  EXPECT_EQ(0, sdk_->SetBeautyEffect(false, 0.5f, 0.5f));
  EffectConfig record;
  EXPECT_FALSE(VideoProcessContainer::Instance()->beauty_control()->FindConfig(VideoStreamKey(),
                                                                               &record));
}

// Pushes three known pictures through a camera source, one each for a watermark given by bytes,
// one given by URL and none, and compares what the sink received with the input.
TEST_F(SdkVideoEffectsTest, AWatermarkChangesOnlyItsRectangleOfThePublishedFrames) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg is not installed";
  kiv_test::ScopedTempDir dir;
  const std::string png = dir.path() + "/w.png";
  const std::string frames = dir.path() + "/in.yuv";
  // The image is 64 x 32, the same size as the first rectangle it is placed in.
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "color=red:s=64x32", "-frames:v", "1", png});
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc2=size=320x240:rate=30", "-frames:v", "3", "-pix_fmt", "yuv420p",
                     "-f", "rawvideo", frames});
  const std::vector<uint8_t> image = kiv_test::ReadFileBytes(png);
  const std::vector<uint8_t> input = kiv_test::ReadFileBytes(frames);
  ASSERT_FALSE(image.empty());
  // Luma plus two quarter-size chroma planes: 115200 bytes. The check below makes sure that three
  // whole pictures exist before `push` slices them.
  const size_t picture_bytes = 320 * 240 * 3 / 2;
  ASSERT_EQ(3 * picture_bytes, input.size());

  SDKVideoSourceDispense camera(SDKVideoSourceDispense::kCameraKind);
  // The default key ties this separately built source to the watermark record that the SDK call
  // stores.
  camera.SetStreamInfo(VideoStreamKey());
  auto publish = std::make_shared<PictureSink>();
  camera.AddVideoSink(publish);
  // Delivers a private copy of picture `index` and returns the expected bytes from `input`, so
  // drawing into the delivered buffer cannot change what the test compares with. `bytes` has to
  // live until DeliverFrame returns.
  auto push = [&](int index) {
    std::vector<uint8_t> bytes(input.begin() + index * picture_bytes,
                               input.begin() + (index + 1) * picture_bytes);
    ProducedFrame frame;
    frame.data = bytes.data();
    frame.length = bytes.size();
    frame.width = 320;
    frame.height = 240;
    frame.strides[0] = 320;
    frame.strides[1] = frame.strides[2] = 160;
    frame.type = RawVideoType::kI420;
    camera.DeliverFrame(frame);
    return std::string(input.begin() + index * picture_bytes,
                       input.begin() + (index + 1) * picture_bytes);
  };

  // By bytes: the drawer decodes the PNG's own bytes, kept past the call.
  std::vector<uint8_t> caller_bytes = image;
  ASSERT_EQ(0, sdk_->AddVideoWatermark(0, caller_bytes.data(), static_cast<int>(caller_bytes.size()),
                                       Placement(100, 60, 64, 32, false)));
  // Overwrites the caller's buffer before a frame is pushed, so drawing cannot lean on the
  // caller's memory.
  caller_bytes.assign(caller_bytes.size(), 0);
  ASSERT_EQ(1u, watermarks_.script->decoded.size());
  EXPECT_EQ(std::string(image.begin(), image.end()), watermarks_.script->decoded[0]);
  const std::string original = push(0);
  ASSERT_EQ(1u, publish->pictures.size());
  // Refers into the sink's vector, which may reallocate on the next push, so it must not be used
  // after `push(1)`.
  const std::string& drawn = publish->pictures[0];
  for (int row = 0; row < 240; ++row) {
    for (int col = 0; col < 320; ++col) {
      // Half-open bounds: rows 60 to 91 and columns 100 to 163. The first marked byte is at 60 *
      // 320 + 100 = 19300.
      const bool inside = row >= 60 && row < 92 && col >= 100 && col < 164;
      const size_t at = row * 320 + col;
      if (inside)
        ASSERT_EQ(kiv_test::ScriptedVideoWaterMark::kLuma, static_cast<uint8_t>(drawn[at]));
      else
        ASSERT_EQ(original[at], drawn[at]) << row << "," << col;
    }
  }
  EXPECT_EQ(original.substr(320 * 240), drawn.substr(320 * 240));  // the drawer draws luma only

  // By URL: the second watermark moves the first.
  ASSERT_EQ(0, sdk_->AddVideoWatermark(0, png, Placement(0, 0, 0.1f, 0.1f, true)));
  EXPECT_EQ(png, watermarks_.script->decoded.back());
  push(1);
  // A tenth of 320 x 240 is a 32 x 24 rectangle at the origin, so the very first luma byte must be
  // marked.
  EXPECT_EQ(kiv_test::ScriptedVideoWaterMark::kLuma, static_cast<uint8_t>(publish->pictures[1][0]));

  ASSERT_EQ(0, sdk_->ClearVideoWatermark(0));
  const std::string unmarked = push(2);
  ASSERT_EQ(3u, publish->pictures.size());
  // Compared inside EXPECT_TRUE so that a failure does not print two raw pictures of 115200 bytes.
  EXPECT_TRUE(unmarked == publish->pictures[2]);
}

}  // namespace
}  // namespace sdk_test
