// The video figures' reading of a made run: a viewer's decoded pictures of a
// numbered push, with the timing files the applications write.
#include "test/call_acceptance/video_figures.h"

#include <stdint.h>

#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/frame_number_code.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace kiv_test {
namespace {

// A lead-in's picture that comes after the measured push began (through
// loss, repaired late) counts with the lead-in, not as a measured picture
// seen before it was pushed: the run stays in order, its delays positive.
TEST(VideoFiguresTest, ALateLeadInPictureCountsWithTheLeadIn) {
  if (!HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  ScopedTempDir dir("kiv_video_figures_");
  constexpr int kWidth = 640, kHeight = 360, kFrames = 20;
  constexpr int64_t kFrameNs = 33'333'333, kStartNs = 100'000'000'000;
  std::string why;
  VideoRun run;
  run.name = "viewer";
  run.width = kWidth;
  run.height = kHeight;
  run.lead_in = true;
  run.pushed_raw = MakeNumberedVideo(dir.path(), "pushed.yuv", "testsrc2", kWidth, kHeight,
                                     kFrames, &why);
  ASSERT_FALSE(run.pushed_raw.empty()) << why;
  const std::vector<uint8_t> pushed = ReadFileBytes(run.pushed_raw);
  const size_t picture = pushed.size() / kFrames;
  run.push_times = dir.File("pushed.txt");
  run.received_raw = dir.File("received.yuv");
  run.received_index = dir.File("received.txt");
  std::ofstream push_times(run.push_times), index(run.received_index);
  std::string received;
  auto receive = [&](int number, int64_t ns) {
    received.append(reinterpret_cast<const char*>(pushed.data()) + picture * number, picture);
    index << ns << " " << picture << " 0 sender\n";
  };
  // The lead-in's first five pictures a second before the measured push,
  // then every measured picture 100 ms after its push, and the lead-in's
  // picture 15 between the measured 3 and 4.
  for (int i = 0; i < 5; ++i) receive(i, kStartNs - 1'000'000'000 + i * kFrameNs);
  for (int i = 0; i < kFrames; ++i) {
    push_times << i << " " << kStartNs + i * kFrameNs << "\n";
    receive(i, kStartNs + i * kFrameNs + 100'000'000);
    if (i == 3) receive(15, kStartNs + 4 * kFrameNs + 90'000'000);
  }
  push_times.close();
  index.close();
  ASSERT_TRUE(WriteFileBytes(run.received_raw,
                             std::vector<uint8_t>(received.begin(), received.end())));
  Json::Value frames;
  const Json::Value seen = VideoFigures(run, dir, &why, &frames);
  ASSERT_TRUE(why.empty()) << why;
  EXPECT_EQ(6, seen["lead_in"].asInt());
  EXPECT_EQ(kFrames, seen["received"].asInt());
  EXPECT_EQ(0, seen["out_of_order"].asInt());
  EXPECT_NEAR(100.0, seen["delay_ms"]["min"].asDouble(), 0.01);
  EXPECT_NEAR(100.0, seen["delay_ms"]["max"].asDouble(), 0.01);
}

}  // namespace
}  // namespace kiv_test
