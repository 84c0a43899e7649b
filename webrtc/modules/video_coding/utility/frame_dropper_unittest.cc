#include "webrtc/modules/video_coding/utility/frame_dropper.h"

#include <stdio.h>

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

// An encoder that keeps to a share of the target: every offered picture
// drains the bucket (the media optimiser's Leak at the input rate) before the
// dropper decides; a kept one is coded at `load` x the target's share of a
// picture, +-5 % from picture to picture (a fixed sequence), and fills the
// bucket once coded, so the encoded rate of the last second (15 pictures)
// crosses the target by a little as a real encoder's does.
class SteadyEncoder {
 public:
  static constexpr float kTargetKbps = 512;  // The default profile's maximum.
  static constexpr int kFps = 15;

  struct Figures {
    int offered = 0;
    int dropped = 0;
    float encoded_kbits = 0;
    float DropShare() const { return static_cast<float>(dropped) / offered; }
    float EncodedKbps(int seconds) const { return encoded_kbits / seconds; }
  };

  SteadyEncoder(rtc::ScopedFakeClock* clock, FrameDropper* dropper) : clock_(clock), dropper_(dropper) {
    dropper_->SetRates(kTargetKbps, kFps);
  }

  // A key frame of `pictures` pictures' worth at the target, as a call's
  // first picture is.
  void KeyFrame(float pictures) {
    dropper_->Leak(kFps);
    const bool dropped = dropper_->DropFrame();
    Encode();
    if (!dropped)
      dropper_->Fill(KbitBytes(pictures * kTargetKbps / kFps), kKey);
    Advance();
  }

  Figures Run(float load, int seconds) {
    Figures f;
    for (int i = 0; i < seconds * kFps; ++i) {
      dropper_->Leak(kFps);
      ++f.offered;
      const bool dropped = dropper_->DropFrame();
      Encode();
      if (dropped) {
        ++f.dropped;
      } else {
        // +-5 %: a fixed sequence of 17 steps, so no window of 15 pictures
        // sums to the same.
        const float wobble = 0.05f * static_cast<float>((picture_ * 7) % 17 - 8) / 8;
        const float kbits = load * kTargetKbps / kFps * (1 + wobble);
        dropper_->Fill(KbitBytes(kbits), kDelta);
        f.encoded_kbits += 8.0f * KbitBytes(kbits) / 1000;
      }
      ++picture_;
      Advance();
    }
    return f;
  }

 private:
  // The encoder's time for a picture: its size is measured that much after
  // the decision.
  static constexpr int kEncodeMs = 12;
  void Encode() { clock_->AdvanceTimeMillis(kEncodeMs); }
  // 15 pictures a second on a millisecond clock: 67, 67, 66 ms.
  void Advance() { clock_->AdvanceTimeMillis((picture_ % 3 == 2 ? 66 : 67) - kEncodeMs); }

  rtc::ScopedFakeClock* clock_;
  FrameDropper* dropper_;
  int picture_ = 0;
};

TEST_F(FrameDropperTest, InQualityModeAnEncoderAtItsTargetLosesNoPicture) {
  // The call's start: a key frame of six pictures' worth and a second over
  // the target fill the bucket (the dropper drops there), then the
  // encoder keeps below it for two seconds and the bucket empties. What
  // follows holds the target for a minute: the encoded rate of the last
  // second goes over it by a fraction of a picture now and then, with the
  // bucket nowhere near full.
  SetVideoQualityModeFlag(true);
  SteadyEncoder encoder(&clock_, &dropper_);
  encoder.KeyFrame(6);
  encoder.Run(1.5f, 1);
  encoder.Run(0.5f, 2);
  ASSERT_GT(dropper_.drop_ratio(), 0) << "the start's full moment still weighs";
  ASSERT_LT(dropper_.accumulator(), 0.5f * dropper_.accumulator_max());
  const SteadyEncoder::Figures at_target = encoder.Run(1.0f, 60);
  printf("at the target: %d of %d pictures dropped, %.1f kbit/s encoded\n", at_target.dropped,
         at_target.offered, at_target.EncodedKbps(60));
  EXPECT_EQ(at_target.dropped, 0);
}

TEST_F(FrameDropperTest, InQualityModeAnEncoderOverItsTargetLosesWhatBringsItBack) {
  // Held over the target, the dropper keeps the encoded rate at the target:
  // the share dropped is what brings `load` back to 1 (1 - 1 / load), within
  // what the bucket's content lets a minute's figures stray (the bucket over
  // half full counts as full while the rate is over: some half a second of
  // the target, 0.8 % of a minute's).
  struct Case {
    float load;
    float drop_share;
  } cases[] = {{1.1f, 1 - 1 / 1.1f}, {1.5f, 1 - 1 / 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    SetVideoQualityModeFlag(true);
    FrameDropper dropper;
    SteadyEncoder encoder(&clock_, &dropper);
    encoder.KeyFrame(6);
    encoder.Run(c.load, 5);
    const SteadyEncoder::Figures over = encoder.Run(c.load, 60);
    printf("at %.0f %% of the target: %d of %d pictures dropped (%.3f), %.1f kbit/s encoded\n",
           100 * c.load, over.dropped, over.offered, over.DropShare(), over.EncodedKbps(60));
    EXPECT_NEAR(over.DropShare(), c.drop_share, 0.01);
    EXPECT_NEAR(over.EncodedKbps(60), SteadyEncoder::kTargetKbps, 0.01 * SteadyEncoder::kTargetKbps);
  }
}

}  // namespace
}  // namespace webrtc
