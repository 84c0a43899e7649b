/*
 * Draws marks into synthetic I420 frames and checks position, crop, blending, error handling,
 * chroma strides and use from two threads. The PNGs are made by the ffmpeg command-line tool in a
 * temporary directory, so the tests need it installed. The usual path is a PNG helper, DecodePNG,
 * SetConfig with a Placement, ProcessFrame on Frame::planes(), then a look at single luma samples
 * or at ChangedBox. ffmpeg's own overlay filter serves as the independent reference for blending.
 */
#include "ua/video_process/water_mark/png_video_watermark.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

// A PNG file made by ffmpeg from a lavfi colour ("color=red@0.5:s=200x100");
// the colour source has no alpha of its own until it is made RGBA.
std::string FfmpegPngFile(const kiv_test::ScopedTempDir& dir, const std::string& source) {
  // The name is fixed and -y overwrites, so a second call with the same directory replaces the
  // first file.
  const std::string path = dir.path() + "/mark.png";
  kiv_test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source + ",format=rgba",
                     "-frames:v", "1", "-pix_fmt", "rgba", path});
  return path;
}

// Returns the bytes instead of the path, so one test can make several PNGs in one directory
// although each overwrites the last.
std::vector<uint8_t> FfmpegPng(const kiv_test::ScopedTempDir& dir, const std::string& source) {
  return kiv_test::ReadFileBytes(FfmpegPngFile(dir, source));
}

// A PNG of raw RGBA bytes, made by ffmpeg.
std::vector<uint8_t> PngOfRgba(const kiv_test::ScopedTempDir& dir, int width, int height,
                               const std::string& rgba) {
  // Raw video has no header: ffmpeg learns the size from -s alone, and the string must hold width
  // * height * 4 bytes, 120000 for 300x100.
  const std::string raw = dir.path() + "/mark.rgba";
  const std::string path = dir.path() + "/mark.png";
  kiv_test::WriteFileBytes(raw, std::vector<uint8_t>(rgba.begin(), rgba.end()));
  kiv_test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
                     std::to_string(width) + "x" + std::to_string(height), "-i", raw, "-frames:v",
                     "1", path});
  return kiv_test::ReadFileBytes(path);
}

// A flat grey I420 frame the watermark is drawn into.
struct Frame {
  // Chroma sides round up for odd sizes: 15x64 takes 960 luma bytes and two planes of 8 * 32, 1472
  // in all. Chroma stays at 128, which is neutral, so only the luma argument sets the shade.
  Frame(int width, int height, uint8_t luma = 128)
      : width(width), height(height),
        bytes(static_cast<size_t>(width) * height + 2 * ((width + 1) / 2) * ((height + 1) / 2), 128) {
    std::fill(bytes.begin(), bytes.begin() + width * height, luma);
  }
  // The pointers lead into bytes, so they hold only while this Frame lives and its vector is not
  // resized.
  I420Planes planes() {
    I420Planes p;
    p.planes[0] = bytes.data();
    p.planes[1] = bytes.data() + width * height;
    p.planes[2] = p.planes[1] + ((width + 1) / 2) * ((height + 1) / 2);
    p.strides[0] = width;
    p.strides[1] = p.strides[2] = (width + 1) / 2;
    p.width = width;
    p.height = height;
    return p;
  }
  uint8_t luma(int x, int y) const { return bytes[y * width + x]; }
  // {x, y, w, h} of the luma that is no longer `background`; empty when none.
  std::vector<int> ChangedBox(uint8_t background = 128) const {
    // The box starts inverted, so the first changed pixel sets all four edges, and x1 still at -1
    // means none was found. A difference of up to 8 counts as unchanged, which hides conversion
    // rounding; opaque red, about 82 on a grey of 128, is well beyond it.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (abs(luma(x, y) - background) > 8) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
    if (x1 < 0) return {};
    // Both edges are inclusive, hence the + 1.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  int width, height;
  std::vector<uint8_t> bytes;
};

// Fills only the l_ rectangle, the one PngVideoWaterMark reads; the p_ fields keep their defaults.
EffectConfig Placement(bool normalized, float x, float y, float w, float h, float scale = 1) {
  EffectConfig config;
  config.kind = EffectConfig::kWatermark;
  config.normalized = normalized;
  config.scale = scale;
  config.l_x = x;
  config.l_y = y;
  config.l_w = w;
  config.l_h = h;
  return config;
}

TEST(PngVideoWaterMarkTest, TheMarkLandsWhereItsRectangleSays) {
  kiv_test::ScopedTempDir dir;
  const std::vector<uint8_t> red = FfmpegPng(dir, "color=red:s=200x100");
  ASSERT_FALSE(red.empty());
  struct Case {
    const char* what;
    EffectConfig config;
    bool mirror;
    int width, height;
    // The expected {x, y, w, h}; empty means that ProcessFrame must return false and leave the
    // luma alone. The normalized case gives 0.1 * 1280 = 128, 0.2 * 720 = 144 and 0.25 * 1280 =
    // 320, and its height 160 comes from the 200x100 image, not from the 0 passed. The cut case
    // has 720 - 701 = 19 rows left, drawn as 18. Mirrored past the edge, 1280 - 1200 - 100 = -20
    // leaves 80 columns from x 0.
    std::vector<int> box;
  } cases[] = {
      {"normalized", Placement(true, 0.1f, 0.2f, 0.25f, 0), false, 1280, 720, {128, 144, 320, 160}},
      {"pixels", Placement(false, 10, 10, 100, 50), false, 1280, 720, {10, 10, 100, 50}},
      {"pixels, small frame", Placement(false, 10, 10, 100, 50), false, 320, 240, {10, 10, 100, 50}},
      {"pixels times the scale", Placement(false, 10, 10, 100, 50, 2), false, 640, 360, {20, 20, 200, 100}},
      {"cut at the right and bottom, to even sides", Placement(false, 1250, 701, 100, 50), false, 1280, 720, {1250, 701, 30, 18}},
      {"mirrored past the left edge", Placement(false, 1200, 10, 100, 50), true, 1280, 720, {0, 10, 80, 50}},
      {"mirrored", Placement(false, 10, 10, 100, 50), true, 640, 360, {530, 10, 100, 50}},
      {"15 columns", Placement(false, 0, 0, 8, 8), false, 15, 64, {}},
      {"15 rows", Placement(false, 0, 0, 8, 8), false, 64, 15, {}},
      {"huge rectangle", Placement(false, 0, 0, 1e30f, 1e30f), false, 64, 64, {}},
      {"left of the frame", Placement(false, -5, 0, 8, 8), false, 64, 64, {}},
  };
  for (const Case& c : cases) {
    // A new mark for each case, so no placement or mirrored copy carries over from the case
    // before.
    PngVideoWaterMark mark;
    ASSERT_EQ(0, mark.DecodePNG(red.data(), static_cast<int>(red.size()), 1.0f));
    mark.SetConfig(c.config);
    Frame frame(c.width, c.height);
    EXPECT_EQ(!c.box.empty(), mark.ProcessFrame(c.mirror, frame.planes())) << c.what;
    EXPECT_EQ(c.box, frame.ChangedBox()) << c.what;
  }
}

TEST(PngVideoWaterMarkTest, AnImageOfAnotherAspectKeepsItsMiddle) {
  kiv_test::ScopedTempDir dir;
  // 300x100: red, green and blue thirds.
  std::string rgba;
  // The target below is square, so only columns 100 to 199 should survive: exactly the green
  // third. Squeezing the whole image instead would show red at x 0 and blue at x 99.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      const char third[3][4] = {{'\xff', 0, 0, '\xff'}, {0, '\xff', 0, '\xff'}, {0, 0, '\xff', '\xff'}};
      // The length is given because the pixels contain zero bytes, which would end a C string
      // early.
      rgba.append(third[x / 100], 4);
    }
  const std::vector<uint8_t> png = PngOfRgba(dir, 300, 100, rgba);
  PngVideoWaterMark mark;
  ASSERT_EQ(0, mark.DecodePNG(png.data(), static_cast<int>(png.size()), 1.0f));
  mark.SetConfig(Placement(false, 0, 0, 100, 100));
  // A black background, so a pixel left undrawn fails the check for 145.
  Frame frame(256, 256, 0);
  ASSERT_TRUE(mark.ProcessFrame(false, frame.planes()));
  // Green everywhere in it: ffmpeg's green is Y 145 (BT.601, full chroma).
  for (int y : {0, 50, 99})
    for (int x : {0, 50, 99}) EXPECT_NEAR(145, frame.luma(x, y), 3) << x << "," << y;
}

TEST(PngVideoWaterMarkTest, AlphaBlendsAndScales) {
  kiv_test::ScopedTempDir dir;
  const std::vector<uint8_t> clear = FfmpegPng(dir, "color=red@0.0:s=32x32");
  const std::vector<uint8_t> opaque = FfmpegPng(dir, "color=red:s=32x32");
  struct Case {
    const std::vector<uint8_t>* png;
    float alpha;
    int luma;  // in the mark, on a frame of luma 200
  } cases[] = {{&clear, 1.0f, 200}, {&opaque, 1.0f, 82}, {&opaque, 0.5f, 141}, {&opaque, 1.5f, 82}};
  // Opaque red has a luma of about 82. Alpha 0.5 lands halfway between that and the background,
  // (200 + 82) / 2 = 141, while 1.5 is outside [0, 1) and leaves the image opaque. The fully
  // transparent mark still counts as drawn, although the luma stays at 200.
  for (const Case& c : cases) {
    PngVideoWaterMark mark;
    ASSERT_EQ(0, mark.DecodePNG(c.png->data(), static_cast<int>(c.png->size()), c.alpha));
    mark.SetConfig(Placement(false, 16, 16, 32, 32));
    // The mark covers columns and rows 16 to 47, so (30, 30) lies in it and (5, 5) does not.
    Frame frame(64, 64, 200);
    ASSERT_TRUE(mark.ProcessFrame(false, frame.planes()));
    EXPECT_NEAR(c.luma, frame.luma(30, 30), 2) << c.alpha;
    EXPECT_EQ(200, frame.luma(5, 5));
  }
}

TEST(PngVideoWaterMarkTest, StampedFramesMeetFfmpegsOverlay) {
  kiv_test::ScopedTempDir dir;
  const std::string png_path = FfmpegPngFile(dir, "color=red@0.5:s=200x100");
  const std::string source_path = dir.path() + "/frame.yuv";
  const std::string source = [] {
    std::string yuv;
    // A horizontal ramp: 1280 columns divided by 5 run through each luma value from 0 to 255, so
    // the blend is compared over dark and bright backgrounds alike.
    for (int i = 0; i < 1280 * 720; ++i) yuv.push_back(static_cast<char>((i % 1280) / 5));
    // The two chroma planes are a quarter of the luma each, half of it together.
    yuv.append(1280 * 720 / 2, '\x80');
    return yuv;
  }();
  kiv_test::WriteFileBytes(source_path, std::vector<uint8_t>(source.begin(), source.end()));
  const std::string theirs_path = dir.path() + "/theirs.yuv";
  kiv_test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                     "1280x720", "-i", source_path, "-i", png_path, "-filter_complex",
                     "overlay=128:144", "-pix_fmt", "yuv420p", "-f", "rawvideo", theirs_path});
  const std::vector<uint8_t> theirs = kiv_test::ReadFileBytes(theirs_path);
  ASSERT_EQ(source.size(), theirs.size());

  PngVideoWaterMark mark;
  ASSERT_EQ(0, mark.DecodePNG(png_path, 1.0f));
  // The same spot as overlay=128:144. The width 200 / 1280 gives back the image's own 200 pixels,
  // and so its height of 100: nothing is scaled, and the comparison measures blending and colour
  // conversion only.
  mark.SetConfig(Placement(true, 0.1f, 0.2f, 200.0f / 1280, 0));
  Frame frame(1280, 720);
  std::copy(source.begin(), source.end(), frame.bytes.begin());
  ASSERT_TRUE(mark.ProcessFrame(false, frame.planes()));
  // The region's luma: PSNR of ours against theirs (RGB against YUV blending).
  double squared = 0;
  for (int y = 144; y < 244; ++y)
    for (int x = 128; x < 328; ++x) {
      const double d = frame.luma(x, y) - theirs[y * 1280 + x];
      squared += d * d;
    }
  const double mse = squared / (200 * 100);
  // Identical regions would divide by zero, so they count as 99 dB. The 30 dB asked for below
  // allows a mean squared error of about 65, or some 8 luma levels.
  const double psnr = mse == 0 ? 99 : 10 * log10(255.0 * 255.0 / mse);
  RecordProperty("region_psnr_db", static_cast<int>(psnr));
  EXPECT_GT(psnr, 30.0);
  // Outside the region nothing changed.
  EXPECT_EQ(source[0], static_cast<char>(frame.luma(0, 0)));
  // The last pixel of the frame. Both sides are compared as char, since the ramp ends at 255,
  // which is negative where char is signed.
  EXPECT_EQ(source[719 * 1280 + 1279], static_cast<char>(frame.luma(1279, 719)));
}

TEST(PngVideoWaterMarkTest, AFailedImageKeepsTheOldOneAndErrorsAreRateLimited) {
  kiv_test::ScopedTempDir dir;
  const std::vector<uint8_t> red = FfmpegPng(dir, "color=red:s=32x32");
  rtc::ScopedFakeClock clock;
  // The mark's last log time starts at 0, so the clock has to stand beyond 1000 ms for the very
  // first error to be logged.
  clock.SetTimeNanos(5000000000LL);
  kiv_test::CapturingLogSink log;
  PngVideoWaterMark mark;
  mark.SetConfig(Placement(false, 0, 0, 32, 32));
  Frame frame(64, 64);
  EXPECT_FALSE(mark.ProcessFrame(false, frame.planes()));  // no image yet
  // The fake clock has not moved, so this failure must add no second log line.
  EXPECT_FALSE(mark.ProcessFrame(false, frame.planes()));
  EXPECT_EQ(1, log.Count("find no rgb data"));
  // One more than the interval, because the limit lets a line through only after more than 1000
  // ms.
  clock.AdvanceTimeMillis(1001);
  EXPECT_FALSE(mark.ProcessFrame(false, frame.planes()));
  EXPECT_EQ(2, log.Count("find no rgb data"));

  ASSERT_EQ(0, mark.DecodePNG(red.data(), static_cast<int>(red.size()), 1.0f));
  const uint8_t garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  // Both ways of decoding fail here, from memory and from a missing file. The last check then
  // shows that the red mark is still installed.
  EXPECT_EQ(-1, mark.DecodePNG(garbage, sizeof(garbage), 1.0f));
  EXPECT_EQ(-1, mark.DecodePNG(dir.path() + "/none.png", 1.0f));
  EXPECT_TRUE(log.Contains("read png head failed:"));
  EXPECT_TRUE(mark.ProcessFrame(false, frame.planes()));
}

TEST(PngVideoWaterMarkTest, UnequalChromaStridesAreEachKept) {
  kiv_test::ScopedTempDir dir;
  const std::vector<uint8_t> red = FfmpegPng(dir, "color=red:s=16x16");
  PngVideoWaterMark mark;
  ASSERT_EQ(0, mark.DecodePNG(red.data(), static_cast<int>(red.size()), 1.0f));
  mark.SetConfig(Placement(false, 0, 0, 16, 16));
  // 32x32 with a U stride of 16 and a V stride of 40 (in a buffer sized
  // for them only): V rows written with U's stride land elsewhere.
  std::vector<uint8_t> y(32 * 32, 128), u(16 * 16, 128), v(40 * 16, 128);
  // Set by hand because Frame gives U and V the same stride.
  I420Planes planes;
  planes.planes[0] = y.data();
  planes.planes[1] = u.data();
  planes.planes[2] = v.data();
  planes.strides[0] = 32;
  planes.strides[1] = 16;
  planes.strides[2] = 40;
  planes.width = planes.height = 32;
  ASSERT_TRUE(mark.ProcessFrame(false, planes));
  // Red's V (about 240) in each of the mark's 8 chroma rows at their stride.
  for (int row = 0; row < 8; ++row) EXPECT_GT(v[row * 40], 200) << row;
  // The mark's 16 luma rows are 8 chroma rows, 0 to 7, so row 8 is the first one below it and must
  // still be neutral.
  EXPECT_EQ(128, v[8 * 40]);
}

// ThreadSanitizer's case: configurations and images change while frames
// are drawn on another thread.
TEST(PngVideoWaterMarkTest, ChangesWhileFramesAreDrawn) {
  kiv_test::ScopedTempDir dir;
  const std::vector<uint8_t> red = FfmpegPng(dir, "color=red:s=32x16");
  PngVideoWaterMark mark;
  ASSERT_EQ(0, mark.DecodePNG(red.data(), static_cast<int>(red.size()), 1.0f));
  mark.SetConfig(Placement(false, 4, 4, 32, 16));
  std::atomic<bool> done{false};
  std::atomic<int> drawn{0};
  // The frame belongs to this thread and the counters are atomic, so the mark is the only object
  // left to its own locking. The mirror flag flips after each successful draw, which exercises
  // both copies of the mark.
  std::thread frames([&] {
    Frame frame(128, 64);
    while (!done) drawn += mark.ProcessFrame(drawn % 2 == 0, frame.planes()) ? 1 : 0;
  });
  for (int i = 0; i < 200; ++i) {
    // Odd rounds place a 32x16 pixel rectangle at (4, 4). Even rounds use fractions, where a y of
    // 4 means 4 * 64 = 256, below the 64-row frame, so their draws return false. The last round,
    // 199, is odd and leaves a placement that can be drawn, which the wait below depends on.
    mark.SetConfig(Placement(i % 2 == 0, i % 2 ? 4.0f : 0.1f, 4, i % 2 ? 32.0f : 0.25f, 16));
    if (i % 10 == 0) mark.DecodePNG(red.data(), static_cast<int>(red.size()), 0.5f);
  }
  // Bounded: a mark that never draws fails below instead of hanging.
  for (int spins = 0; drawn == 0 && spins < 10000000; ++spins) std::this_thread::yield();
  // Set before the join, since the drawing loop ends only on this flag.
  done = true;
  frames.join();
  EXPECT_GT(drawn.load(), 0);
}

}  // namespace
