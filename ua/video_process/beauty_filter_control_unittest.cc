/*
 * Runs the beauty control inside a real VideoProcessContainer, so the stored record and the
 * effect's copy can both be checked. GetEffectForStream is what gives the camera an effect: a test
 * that calls it first sees updates reach the effect at once, the others see what is kept without
 * one.
 */
#include "ua/video_process/beauty_filter_control.h"

#include "gtest/gtest.h"
#include "ua/video_process/video_process_container.h"

namespace {

class BeautyFilterControlTest : public ::testing::Test {
 protected:
  void SetUp() override { container_.Create(); }

  BeautyFilterControl& control() { return *container_.beauty_control(); }

  static EffectConfig Beauty(bool enabled) {
    EffectConfig record;
    record.enabled = enabled;
    record.whitening = 0.5f;
    record.smoothness = 0.5f;
    record.smooth_ratio = 0.8f;
    return record;
  }
  static EffectConfig Texture(bool enabled) {
    EffectConfig record;
    record.texture_enabled = enabled;
    record.texture_update = true;
    // A made-up non-null address: the tests only have the observer stored and copied, and it must
    // not be called.
    record.texture_observer = enabled ? reinterpret_cast<VideoTextureObserver*>(0x10) : nullptr;
    return record;
  }

  VideoProcessContainer container_;
  // Left at its defaults, it equals the key UpdateBeautyConfig uses.
  VideoStreamKey camera_;
};

TEST_F(BeautyFilterControlTest, SwitchingOffWhatIsNotOnIsRefused) {
  EXPECT_EQ(-1, control().UpdateBeautyConfig(Beauty(false)));
  EXPECT_EQ(-1, control().UpdateBeautyConfig(Texture(false)));
}

TEST_F(BeautyFilterControlTest, BeautyStoredBeforeTheCameraIsAppliedWhenItBinds) {
  EXPECT_EQ(0, control().UpdateBeautyConfig(Beauty(true)));
  const std::shared_ptr<VideoEffect> effect = container_.GetEffectForStream(camera_);
  EffectConfig applied;
  ASSERT_TRUE(effect->FindConfig(EffectConfig::kBeauty, &applied));
  EXPECT_TRUE(applied.enabled);
  EXPECT_EQ(0.5f, applied.whitening);
}

TEST_F(BeautyFilterControlTest, TheRecordStaysWhileEitherPartIsOn) {
  const std::shared_ptr<VideoEffect> effect = container_.GetEffectForStream(camera_);
  EXPECT_EQ(0, control().UpdateBeautyConfig(Beauty(true)));
  EXPECT_EQ(0, control().UpdateBeautyConfig(Texture(true)));
  // false || texture_enabled keeps the record, now with beauty off.
  EXPECT_EQ(0, control().UpdateBeautyConfig(Beauty(false)));
  EffectConfig stored;
  ASSERT_TRUE(control().FindConfig(camera_, &stored));
  EXPECT_FALSE(stored.enabled);
  EXPECT_TRUE(stored.texture_enabled);
  // Overwrites stored with the effect's copy, so the next check is about the effect.
  ASSERT_TRUE(effect->FindConfig(EffectConfig::kBeauty, &stored));
  EXPECT_FALSE(stored.enabled);
  EXPECT_EQ(0, control().UpdateBeautyConfig(Texture(false)));
  EXPECT_FALSE(control().FindConfig(camera_, &stored));
  EXPECT_FALSE(effect->FindConfig(EffectConfig::kBeauty, &stored));
}

TEST_F(BeautyFilterControlTest, AChangeWithoutACameraEffectIsStoredButAnswersMinusOne) {
  EXPECT_EQ(0, control().UpdateBeautyConfig(Beauty(true)));
  EffectConfig changed = Beauty(true);
  changed.whitening = 0.9f;
  // The first call added the record and gave 0 without an effect; this one takes the update path,
  // which needs one.
  EXPECT_EQ(-1, control().UpdateBeautyConfig(changed));
  EffectConfig stored;
  ASSERT_TRUE(control().FindConfig(camera_, &stored));
  EXPECT_EQ(0.9f, stored.whitening);
}

}  // namespace
