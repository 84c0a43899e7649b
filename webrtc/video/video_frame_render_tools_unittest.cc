/*
 * Feeds a render-pacing logger with made-up RTP timestamps and clock values and compares the lines
 * it writes, caught by a capturing log sink. The fixture keeps one running timestamp and one
 * running time, so successive Render calls continue a single stream. The last test leaves the
 * logger out and drives an interval accumulator directly.
 */
#include "webrtc/video/video_frame_render_tools.h"

#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

constexpr char kPrefix[] = "ssrc::1234,track_id::quorix_video_camera";

class VideoFrameRenderToolsTest : public ::testing::Test {
 protected:
  VideoFrameRenderToolsTest() { tools_.SetTrackInfo("quorix_video_camera", 1234); }

  // Pictures `rtp_step` ticks and `time_step_ms` apart after the last one.
  void Render(int pictures, uint32_t rtp_step, int64_t time_step_ms) {
    // The step is added after each picture, so the last step of one call becomes the gap before
    // the first picture of the next call.
    for (int i = 0; i < pictures; ++i) {
      tools_.OnFrameRenderedAt(rtp_, now_ms_);
      rtp_ += rtp_step;
      now_ms_ += time_step_ms;
    }
  }

  std::string LineWith(const std::string& text) const {
    for (const std::string& line : log_.lines()) {
      if (line.find(text) != std::string::npos)
        return kiv_test::CapturingLogSink::TextOf(line);
    }
    // No match gives an empty string, which is why some tests only compare the result with "".
    return "";
  }

  kiv_test::CapturingLogSink log_;
  VideoFrameRenderTools tools_;
  uint32_t rtp_ = 90000;
  int64_t now_ms_ = 5000;
};

TEST_F(VideoFrameRenderToolsTest, SecondPictureWritesTheSummaryAndLevelsFirstNothing) {
  Render(1, 3000, 40);
  EXPECT_TRUE(log_.lines().empty());
  Render(1, 3000, 40);
  // 3000 ticks of the 90 kHz RTP clock are 33.3 ms, written as 33, while the clock moved by 40 ms.
  EXPECT_EQ(LineWith(",TIMEC count:"),
            std::string(kPrefix) +
                ",TIMEC count:1,TIMEC[Avg:33 min:33 max:33],TIMEC[Avg:40 Max:40 Min:40 HMin:40"
                " HMax:40 Local_Max_Count:0 His_Max_Count:0 Local_Min_Count:0 His_Min_Count:0]");
  for (const char* level : {"160:0]", "200:0]", "500:0]", "1000:0]"})
    EXPECT_EQ(log_.CountExact(std::string(kPrefix) + ",TIMEC [" + level), 1) << level;
  EXPECT_FALSE(log_.Contains("fps:"));
}

// An interval of zero is expected as 1 in both series, and it also counts as a low one.
TEST_F(VideoFrameRenderToolsTest, EqualTimestampsAndTimesCountAsOne) {
  Render(2, 0, 0);
  EXPECT_NE(LineWith(",TIMEC[Avg:1 min:1 max:1],TIMEC[Avg:1 Max:1 Min:1 HMin:1 HMax:1"
                     " Local_Max_Count:0 His_Max_Count:0 Local_Min_Count:1 His_Min_Count:1]"),
            "");
}

TEST_F(VideoFrameRenderToolsTest, SixHundredMillisecondsCountsBelowTheThousandLevel) {
  // 54000 ticks are 600 ms, the same as the clock step.
  Render(2, 54000, 600);
  EXPECT_NE(LineWith("Local_Max_Count:1 His_Max_Count:1 Local_Min_Count:0"), "");
  EXPECT_EQ(log_.CountExact(std::string(kPrefix) + ",TIMEC [160:1]"), 1);
  EXPECT_EQ(log_.CountExact(std::string(kPrefix) + ",TIMEC [200:1]"), 1);
  EXPECT_EQ(log_.CountExact(std::string(kPrefix) + ",TIMEC [500:1]"), 1);
  EXPECT_EQ(log_.CountExact(std::string(kPrefix) + ",TIMEC [1000:0]"), 1);
}

TEST_F(VideoFrameRenderToolsTest, RateLineCountsPicturesBetweenLinesAndShowsAPause) {
  Render(25, 3000, 40);   // The 26th picture comes 1000 ms after the first,
  Render(1, 3000, 1500);  // the 24 between them counted; then a pause.
  EXPECT_EQ(log_.CountExact(std::string(kPrefix) + ",TIMEC fps:24 use time:1000"), 1);
  // The 27th picture comes at 7500, 1500 ms after the 26th wrote its line; the one picture counted
  // is the 26th.
  Render(1, 3000, 40);
  EXPECT_EQ(log_.CountExact(std::string(kPrefix) + ",TIMEC fps:1 use time:1500"), 1);
}

TEST_F(VideoFrameRenderToolsTest, AverageCoversTheLastSixtyFourAndExtremesTheWholeLife) {
  Render(1, 9000, 200);   // One 200 ms interval, then 10 ms ones; summaries
  Render(128, 9000, 10);  // at the 2nd, the 66th and the 130th picture.
  log_.Clear();
  Render(1, 9000, 10);
  // 130 pictures make 129 intervals. The last 64 are all 10 ms, hence the average, while HMax
  // still holds the first 200.
  EXPECT_EQ(LineWith(",TIMEC count:"),
            std::string(kPrefix) +
                ",TIMEC count:129,TIMEC[Avg:100 min:100 max:100],TIMEC[Avg:10 Max:10 Min:10"
                " HMin:10 HMax:200 Local_Max_Count:0 His_Max_Count:1 Local_Min_Count:64"
                " His_Min_Count:128]");
}

TEST(IntervalAccumulatorTest, NinthLevelIsDroppedAndValuesCountAtEveryLevelBelow) {
  IntervalAccumulator accumulator;
  for (int level = 1; level <= 9; ++level)
    accumulator.AddLevel(level * 10);
  ASSERT_EQ(accumulator.level_count(), IntervalAccumulator::kMaxLevels);
  // 35 reaches the levels 10, 20 and 30, so indexes 0 to 2 have one hit.
  accumulator.AddSample(35);
  for (size_t i = 0; i < accumulator.level_count(); ++i)
    EXPECT_EQ(accumulator.level_hits(i), i < 3 ? 1 : 0) << accumulator.level(i);
}

}  // namespace
}  // namespace webrtc
