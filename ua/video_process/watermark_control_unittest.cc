/*
 * Runs the control inside a VideoProcessContainer, with scripted watermarks that note each image
 * load and return a chosen result. A stream's effect comes into being through GetEffectForStream,
 * so calling it before or after AddWaterMark decides whether the image is loaded by the add itself
 * or later from the stored record. The tests compare the control's record, the effect's own config
 * and the script's list of loads.
 */
#include "ua/video_process/watermark_control.h"

#include <math.h>

#include <limits>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scripted_video_watermark.h"
#include "ua/video_process/video_process_container.h"

namespace {

class WaterMarkControlTest : public ::testing::Test {
 protected:
  void SetUp() override { container_.Create(); }

  WaterMarkControl& control() { return *container_.watermark_control(); }

  // A config that passes in either form: half by half when normalized, 64 by 32 otherwise. Tests
  // then spoil or replace single fields.
  static EffectConfig Watermark(bool normalized) {
    EffectConfig config;
    config.url = "w.png";
    config.normalized = normalized;
    config.l_w = normalized ? 0.5f : 64;
    config.l_h = normalized ? 0.5f : 32;
    return config;
  }

  // Declared ahead of container_, so it is constructed first and destroyed last, and the script
  // covers the container's whole life.
  kiv_test::ScopedScriptedWatermarks watermarks_;
  VideoProcessContainer container_;
  VideoStreamKey camera_;
};

// Normalized values may reach 1.0 but not 1.2, while the other form takes 5000 and refuses -1. NaN
// needs its own rows because every ordered comparison with it is false, so a plain "less than
// zero" test would let it pass.
TEST_F(WaterMarkControlTest, RectanglesAreCheckedByTheirForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    bool normalized;
    float EffectConfig::*field;
    float value;
    int expected;
  } cases[] = {
      {true, &EffectConfig::p_w, 1.2f, -1},  {true, &EffectConfig::l_h, 1.5f, -1},
      {true, &EffectConfig::l_x, 1.0f, 0},   {false, &EffectConfig::l_x, -1, -1},
      {false, &EffectConfig::l_x, 5000, 0},  {false, &EffectConfig::p_x, 0, 0},
      {false, &EffectConfig::l_y, nan, -1},  {true, &EffectConfig::l_w, nan, -1},
      {false, &EffectConfig::l_w, inf, -1},
  };
  for (const Case& c : cases) {
    // A new sink for each row, so that a message from an earlier refusal cannot satisfy this one.
    kiv_test::CapturingLogSink log;
    EffectConfig config = Watermark(c.normalized);
    config.*(c.field) = c.value;
    EXPECT_EQ(c.expected, control().AddWaterMark(camera_, config)) << c.value;
    EXPECT_EQ(c.expected != 0, log.Contains("error config normalized:")) << c.value;
  }
  kiv_test::CapturingLogSink log;
  EffectConfig wide = Watermark(true);
  wide.p_w = 1.2f;
  control().AddWaterMark(camera_, wide);
  EXPECT_TRUE(log.Contains("error config normalized:1,error config px:0,error config py:0,"
                           "error config pw:1.2,error config ph:0,error config lx:0,"
                           "error config ly:0,error config lw:0.5,error config lh:0.5"));
}

TEST_F(WaterMarkControlTest, AWatermarkAddedBeforeAnySourceReachesTheFirstCamera) {
  ASSERT_EQ(0, control().AddWaterMark(camera_, Watermark(false)));
  EXPECT_TRUE(watermarks_.script->decoded.empty());  // no effect yet
  const std::shared_ptr<VideoEffect> effect = container_.GetEffectForStream(camera_);
  EffectConfig applied;
  ASSERT_TRUE(effect->FindConfig(EffectConfig::kWatermark, &applied));
  EXPECT_EQ(64, applied.l_w);
  // Exactly one load, made when the effect was created from the stored record.
  EXPECT_EQ(std::vector<std::string>{"w.png"}, watermarks_.script->decoded);
  // The screen has none.
  VideoStreamKey screen;
  // Only is_screen differs from camera_, which is enough to make it another stream.
  screen.is_screen = 1;
  EXPECT_FALSE(container_.GetEffectForStream(screen)->FindConfig(EffectConfig::kWatermark, &applied));
}

// The caller's bytes last only for its call: the record keeps its own.
TEST_F(WaterMarkControlTest, ImageBytesOutliveTheCallersBuffer) {
  const std::string png = "\x89PNG image bytes";
  {
    // Freed at the closing brace, before the effect exists, so the later load finds the bytes only
    // if the record has a copy.
    std::unique_ptr<std::vector<uint8_t>> bytes(new std::vector<uint8_t>(png.begin(), png.end()));
    EffectConfig config = Watermark(false);
    config.url.clear();
    config.image_data = *bytes;
    ASSERT_EQ(0, control().AddWaterMark(camera_, config));
  }
  container_.GetEffectForStream(camera_);
  EXPECT_EQ(std::vector<std::string>{png}, watermarks_.script->decoded);
}

TEST_F(WaterMarkControlTest, AnImageThatDoesNotLoadIsReturnedAndNotStored) {
  // Made first so that AddWaterMark loads the image at once and has an error to return.
  const std::shared_ptr<VideoEffect> effect = container_.GetEffectForStream(camera_);
  watermarks_.script->decode_result = 5;
  EXPECT_EQ(5, control().AddWaterMark(camera_, Watermark(false)));
  EffectConfig stored;
  EXPECT_FALSE(control().FindConfig(camera_, &stored));
  // The effect keeps it; a later good image loads again.
  EXPECT_TRUE(effect->FindConfig(EffectConfig::kWatermark, &stored));
  watermarks_.script->decode_result = 0;
  // The effect already holds an equal config from the failed try; the repeat must still load, and
  // now the record is stored.
  EXPECT_EQ(0, control().AddWaterMark(camera_, Watermark(false)));
  EXPECT_TRUE(control().FindConfig(camera_, &stored));
}

TEST_F(WaterMarkControlTest, ClearingRemovesTheWatermarkAndASecondClearFindsNothing) {
  const std::shared_ptr<VideoEffect> effect = container_.GetEffectForStream(camera_);
  ASSERT_EQ(0, control().AddWaterMark(camera_, Watermark(false)));
  // Both clears return 0, so the log is what tells a removal from a clear that found nothing.
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, control().ClearVideoWatermark(camera_));
  EffectConfig stored;
  EXPECT_FALSE(effect->FindConfig(EffectConfig::kWatermark, &stored));
  EXPECT_FALSE(control().FindConfig(camera_, &stored));
  EXPECT_FALSE(log.Contains("ClearVideoWatermark No Find"));
  EXPECT_EQ(0, control().ClearVideoWatermark(camera_));
  EXPECT_TRUE(log.Contains("ClearVideoWatermark No Find"));
}

TEST_F(WaterMarkControlTest, TheLocalFlipReachesPresentAndLaterWatermarks) {
  // No record exists yet, so the flip has to be remembered by the control and put into the
  // watermark added next.
  EXPECT_EQ(0, control().SetLocalFlip(true));
  ASSERT_EQ(0, control().AddWaterMark(camera_, Watermark(false)));
  EffectConfig stored;
  ASSERT_TRUE(control().FindConfig(camera_, &stored));
  EXPECT_TRUE(stored.flipped);
  const std::shared_ptr<VideoEffect> effect = container_.GetEffectForStream(camera_);
  EXPECT_TRUE(effect->FollowWatermark(nullptr).flipped);
  // Record and effect both exist now, and one call has to change the two of them.
  control().SetLocalFlip(false);
  EXPECT_FALSE(effect->FollowWatermark(nullptr).flipped);
  ASSERT_TRUE(control().FindConfig(camera_, &stored));
  EXPECT_FALSE(stored.flipped);
}

}  // namespace
