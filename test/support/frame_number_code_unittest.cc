#include "test/support/frame_number_code.h"

#include <algorithm>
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

// A picture the decoder patched from two pushed ones (its macroblock columns
// or rows taken from either, as a concealed loss leaves it) reads as one of
// the two or as none, never as a third frame's number: for pairs of numbers
// a few frames to a few hundred apart, every split of the code's sixteen
// columns into a run from one picture and the rest from the other, and the
// lower row from the other.
TEST(FrameNumberCodeTest, APictureMixedFromTwoReadsAsOneOfThemOrNone) {
  constexpr int kWidth = 320, kHeight = 64;
  const size_t frame_bytes = kWidth * kHeight * 3 / 2;
  const int left = (kWidth - kFrameCodeWidth) / 2;
  std::vector<uint8_t> first(frame_bytes, 128), second(frame_bytes, 128);
  for (const auto& [a, b] : std::vector<std::pair<uint16_t, uint16_t>>{
           {60, 200}, {127, 128}, {255, 256}, {300, 301}, {17, 46}, {0, 511}, {1023, 1024}}) {
    StampFrameNumber(first.data(), kWidth, kHeight, a);
    StampFrameNumber(second.data(), kWidth, kHeight, b);
    for (int from = 0; from < 16; ++from) {
      for (int to = from + 1; to <= 16; ++to) {
        for (const bool lower_row_only : {false, true}) {
          // Columns [from, to) of the second picture, in both of the code's
          // rows or in the lower one alone.
          std::vector<uint8_t> mixed = first;
          for (int y = lower_row_only ? kFrameCodeCell : 0; y < kFrameCodeHeight; ++y) {
            const size_t x0 = y * kWidth + left + from * kFrameCodeCell;
            std::copy(second.begin() + x0, second.begin() + x0 + (to - from) * kFrameCodeCell,
                      mixed.begin() + x0);
          }
          const std::optional<uint16_t> read =
              ReadFrameNumber(mixed.data(), kWidth, kHeight, kWidth, kHeight);
          EXPECT_TRUE(!read || *read == a || *read == b)
              << a << " and " << b << ", columns " << from << "-" << to
              << (lower_row_only ? " of the lower row" : "") << " read as " << *read;
        }
      }
    }
  }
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
