#include "webrtc/modules/video_coding/utility/frame_dropper.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

constexpr bool kDelta = true;
constexpr bool kKey = false;

// Bytes of a frame of `kbits` kilobits.
size_t KbitBytes(float kbits) {
  return static_cast<size_t>(kbits * 1000 / 8);
}

class FrameDropperTest : public ::testing::Test {
 protected:
  FrameDropperTest() : clock_(1000 * rtc::kNumNanosecsPerSec) {
    SetVideoQualityModeFlag(false);
    dropper_.SetRates(300, 30);
  }
  ~FrameDropperTest() override { SetVideoQualityModeFlag(false); }

  // Fills a run of frames over the last second so that the encoded bitrate
  // meter reads about `kbps`.
  void MeterAt(float kbps) {
    for (int i = 0; i < 10; ++i) {
      dropper_.Fill(KbitBytes(kbps / 10), kDelta);
      clock_.AdvanceTimeMillis(100);
    }
  }

  std::string DropPattern(int frames) {
    std::string pattern;
    for (int i = 0; i < frames; ++i)
      pattern += dropper_.DropFrame() ? 'D' : '.';
    return pattern;
  }

  rtc::ScopedFakeClock clock_;
  FrameDropper dropper_;
};

TEST_F(FrameDropperTest, EachLeakDrainsTheTargetOverTheFrameRate) {
  dropper_.Fill(KbitBytes(100), kDelta);
  EXPECT_FLOAT_EQ(dropper_.accumulator(), 100);
  dropper_.Leak(30);
  EXPECT_FLOAT_EQ(dropper_.accumulator(), 90);
  dropper_.Leak(0);  // No rate: nothing changes.
  EXPECT_FLOAT_EQ(dropper_.accumulator(), 90);
}

TEST_F(FrameDropperTest, KeyFramesAndLargeDeltaFramesAreSpreadOverTheNextLeaks) {
  struct Case {
    const char* name;
    bool delta;
  } cases[] = {{"key", kKey}, {"large delta", kDelta}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dropper_.Reset();
    dropper_.SetRates(300, 30);
    dropper_.Fill(KbitBytes(200), kDelta);  // Also the delta average: 200 kbit.
    dropper_.Leak(30);                  // Spread 15 at 30 fps.
    ASSERT_FLOAT_EQ(dropper_.accumulator(), 190);
    // 7500 bytes (60 kbit) as a key frame, or 3.1 x the delta average.
    dropper_.Fill(c.delta ? KbitBytes(620) : 7500, c.delta);
    EXPECT_FLOAT_EQ(dropper_.accumulator(), 190) << "nothing added at once";
    const float chunk = c.delta ? 620.0f / 15 : 4.0f;
    for (int i = 0; i < 15; ++i)
      dropper_.Leak(30);
    EXPECT_NEAR(dropper_.accumulator(), 190 - 15 * (10 - chunk), 1e-3);
    const float after_spread = dropper_.accumulator();
    dropper_.Leak(30);
    EXPECT_NEAR(dropper_.accumulator(), after_spread - 10, 1e-3) << "the spread is over";
  }
}

TEST_F(FrameDropperTest, AnOverfullBucketDropsTheNextFrame) {
  dropper_.Fill(KbitBytes(200), kDelta);
  dropper_.Leak(30);  // 190 over a maximum of 150.
  EXPECT_NEAR(dropper_.drop_ratio(), 0.1, 1e-6) << "one sample of 1";
  EXPECT_TRUE(dropper_.DropFrame());
}

TEST_F(FrameDropperTest, DropRunsAreBoundedByTheRatioCapAndTheMaximumDuration) {
  struct Case {
    float incoming_fps;
    int run;
  } cases[] = {{30, 24}, {5, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.incoming_fps);
    dropper_.Reset();
    dropper_.SetRates(300, c.incoming_fps);
    dropper_.Fill(KbitBytes(900), kDelta);
    for (int i = 0; i < 40; ++i)
      dropper_.Leak(30);
    ASSERT_GT(dropper_.accumulator(), dropper_.accumulator_max());
    EXPECT_FLOAT_EQ(dropper_.drop_ratio(), 0.96f) << "capped";
    EXPECT_EQ(DropPattern(c.run + 2), std::string(c.run, 'D') + ".D");
  }
}

TEST_F(FrameDropperTest, ALowDropRatioDropsOneFrameInACycle) {
  dropper_.Fill(KbitBytes(200), kDelta);
  for (int i = 0; i < 3; ++i)
    dropper_.Leak(30);  // 190, 180, 170: three samples of 1.
  ASSERT_NEAR(dropper_.drop_ratio(), 0.271, 1e-3);  // limit -3
  EXPECT_EQ(DropPattern(12), "D...D...D...");
}

TEST_F(FrameDropperTest, LoweringTheRateScalesTheBucket) {
  dropper_.Fill(KbitBytes(120), kDelta);
  dropper_.SetRates(100, 30);
  EXPECT_FLOAT_EQ(dropper_.accumulator_max(), 50);
  EXPECT_FLOAT_EQ(dropper_.accumulator(), 40);
  EXPECT_FLOAT_EQ(dropper_.target_bitrate(), 100);
  dropper_.SetRates(300, 30);  // Raising keeps the content.
  EXPECT_FLOAT_EQ(dropper_.accumulator(), 40);
}

TEST_F(FrameDropperTest, ADisabledDropperNeverDropsNorCounts) {
  dropper_.Enable(false);
  dropper_.Fill(KbitBytes(900), kDelta);
  for (int i = 0; i < 40; ++i)
    dropper_.Leak(30);
  EXPECT_FLOAT_EQ(dropper_.accumulator(), 0);
  EXPECT_EQ(DropPattern(5), ".....");
  dropper_.Enable(true);
  dropper_.Fill(KbitBytes(900), kDelta);
  dropper_.Leak(30);
  EXPECT_TRUE(dropper_.DropFrame());
}

TEST_F(FrameDropperTest, TheBucketBanksCreditOnlyInQualityMode) {
  struct Case {
    bool quality_mode;
    float floor;
  } cases[] = {{false, 0}, {true, -150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality_mode);
    SetVideoQualityModeFlag(c.quality_mode);
    dropper_.Reset();
    dropper_.SetRates(300, 30);
    for (int i = 0; i < 30; ++i)
      dropper_.Leak(30);
    EXPECT_FLOAT_EQ(dropper_.accumulator(), c.floor);
  }
}

TEST_F(FrameDropperTest, InQualityModeTheMeasuredBitrateDecides) {
  struct Case {
    bool quality_mode;
    float meter_kbps;
    float bucket_kbits;
    const char* pattern;
  } cases[] = {
      // A full bucket of frames older than the meter's second: at a
      // measured bitrate at or below the target nothing is dropped in
      // quality mode; without it the bucket alone decides.
      {true, 200, 400, "."},
      {false, 200, 400, "D"},
      // Above the target, half a bucket already counts as full.
      {true, 600, 100, "D"},
      {false, 600, 100, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quality_mode << " " << c.meter_kbps);
    SetVideoQualityModeFlag(false);
    dropper_.Reset();
    dropper_.SetRates(300, 30);
    if (c.meter_kbps <= 300) {
      dropper_.Fill(KbitBytes(c.bucket_kbits), kDelta);
      clock_.AdvanceTimeMillis(1100);
      MeterAt(c.meter_kbps);  // Adds to the bucket too.
    } else {
      MeterAt(c.meter_kbps);
      dropper_.Reset();  // The meter stays.
      dropper_.SetRates(300, 30);
      dropper_.Fill(KbitBytes(c.bucket_kbits), kDelta);
    }
    SetVideoQualityModeFlag(c.quality_mode);
    dropper_.Leak(30);
    EXPECT_EQ(DropPattern(1), c.pattern);
  }
}

TEST_F(FrameDropperTest, InQualityModeADropRunEndsWhereTheBucketWouldEmpty) {
  struct Case {
    bool quality_mode;
    int run;
  } cases[] = {{false, 24}, {true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality_mode);
    SetVideoQualityModeFlag(false);
    dropper_.Reset();
    dropper_.SetRates(300, 30);
    dropper_.Fill(KbitBytes(900), kDelta);
    for (int i = 0; i < 40; ++i)
      dropper_.Leak(30);
    ASSERT_FLOAT_EQ(dropper_.drop_ratio(), 0.96f);
    // 500 kbit left at 5000 kbps: three frames' worth.
    dropper_.SetRates(5000, 30);
    ASSERT_FLOAT_EQ(dropper_.accumulator(), 500);
    SetVideoQualityModeFlag(c.quality_mode);
    EXPECT_EQ(DropPattern(c.run + 2), std::string(c.run, 'D') + ".D");
  }
}

}  // namespace
}  // namespace webrtc
