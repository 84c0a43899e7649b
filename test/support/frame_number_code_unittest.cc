#include "test/support/frame_number_code.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace kiv_test {
namespace {

// Every stamped number reads back from pictures that went through a lossy
// x264 encode at a low rate, a stretch to whole macroblocks and a crop to
// 4:3 scaled up (what our sender makes of 640x360 for its default 640x480),
// and an unstamped picture or one with a flipped cell reads as none.
TEST(FrameNumberCodeTest, ReadsBackThroughALossyEncodeAndARescale) {
  if (!HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  ScopedTempDir dir("kiv_frame_code_");
  constexpr int kFrames = 40, kWidth = 640, kHeight = 360;
  std::string why;
  const std::string raw =
      MakeNumberedVideo(dir.path(), "pattern.yuv", "testsrc2", kWidth, kHeight, kFrames, &why);
  ASSERT_FALSE(raw.empty()) << why;
  const std::vector<uint8_t> pushed = ReadFileBytes(raw);
  const size_t frame_bytes = kWidth * kHeight * 3 / 2;
  for (const auto& [filter, height] : std::vector<std::pair<std::string, int>>{
           {"null", kHeight}, {"scale=640:368", 368}, {"crop=480:360,scale=640:480", 480}}) {
    const std::string coded = dir.File("coded.h264");
    RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p",
             "-s", "640x360", "-i", raw, "-vf", filter, "-c:v", "libx264", "-b:v", "150k",
             coded});
    const std::string decoded = FfmpegDecode("h264", ScopedTempDir::ReadFile(coded), "yuv420p");
    const size_t size = static_cast<size_t>(kWidth) * height * 3 / 2;
    ASSERT_EQ(size * kFrames, decoded.size()) << filter;
    for (int i = 0; i < kFrames; ++i) {
      const auto* frame = reinterpret_cast<const uint8_t*>(decoded.data() + size * i);
      EXPECT_EQ(std::optional<uint16_t>(i), ReadFrameNumber(frame, kWidth, height, kWidth, kHeight))
          << filter << " frame " << i;
    }
  }
  std::vector<uint8_t> picture(pushed.begin(), pushed.begin() + frame_bytes);
  ASSERT_EQ(std::optional<uint16_t>(0), ReadFrameNumber(picture.data(), kWidth, kHeight, kWidth, kHeight));
  const int left = (kWidth - kFrameCodeWidth) / 2;
  for (int y = 0; y < kFrameCodeCell; ++y)
    for (int x = left; x < left + kFrameCodeCell; ++x) picture[y * kWidth + x] = 235;
  EXPECT_EQ(std::nullopt, ReadFrameNumber(picture.data(), kWidth, kHeight, kWidth, kHeight));
  std::vector<uint8_t> grey(frame_bytes, 128);
  EXPECT_EQ(std::nullopt, ReadFrameNumber(grey.data(), kWidth, kHeight, kWidth, kHeight));
}

// The part of a pushed 640x360 picture a received size shows: all of it when
// the sender only stretched the height to whole macroblocks (at full size or
// scaled down), the middle at 4:3 when it cropped for a 4:3 profile (its
// height too made whole macroblocks at some sizes).
TEST(FrameNumberCodeTest, VisibleRegionTellsAStretchFromACrop) {
  struct Case {
    int width, height;
    SentRegion region;
  };
  for (const Case& c : std::vector<Case>{{640, 360, {0, 0, 640, 360}},
                                         {640, 368, {0, 0, 640, 360}},
                                         {320, 192, {0, 0, 640, 360}},
                                         {160, 96, {0, 0, 640, 360}},
                                         {640, 480, {80, 0, 480, 360}},
                                         {320, 240, {80, 0, 480, 360}},
                                         {480, 368, {80, 0, 480, 360}},
                                         {240, 192, {80, 0, 480, 360}},
                                         {160, 128, {80, 0, 480, 360}}}) {
    const SentRegion region = VisibleRegion(c.width, c.height, 640, 360);
    EXPECT_EQ(c.region.x, region.x) << c.width << "x" << c.height;
    EXPECT_EQ(c.region.y, region.y) << c.width << "x" << c.height;
    EXPECT_EQ(c.region.width, region.width) << c.width << "x" << c.height;
    EXPECT_EQ(c.region.height, region.height) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace kiv_test
