#include "ua/video_process/video_effect.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scripted_video_watermark.h"
#include "ua/video_process/video_effect_manager.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

EffectConfig Config(int32_t kind) {
  EffectConfig config;
  config.kind = kind;
  config.enabled = true;
  return config;
}

EffectConfig Watermark(float l_x) {
  EffectConfig config = Config(EffectConfig::kWatermark);
  config.url = "w.png";
  config.l_x = l_x;
  config.l_w = 4;
  config.l_h = 2;
  return config;
}

// A small I420 frame in `bytes`.
RawVideoFrame I420(std::vector<uint8_t>* bytes, int32_t type = RawVideoType::kI420) {
  bytes->assign(16 * 8 * 3 / 2, 16);
  RawVideoFrame frame;
  frame.data = bytes->data();
  frame.data_length = bytes->size();
  frame.type = type;
  frame.width = 16;
  frame.height = 8;
  frame.planes[0] = bytes->data();
  frame.planes[1] = bytes->data() + 128;
  frame.planes[2] = bytes->data() + 160;
  frame.strides[0] = 16;
  frame.strides[1] = frame.strides[2] = 8;
  return frame;
}

TEST(VideoEffectTest, ConfigurationsApplyAsFilterThenBeautyThenWatermark) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  struct Case {
    std::vector<int32_t> added;
    std::vector<int32_t> expected;
  } cases[] = {
      {{EffectConfig::kExternalFilter, EffectConfig::kBeauty}, {2, 0}},
      {{EffectConfig::kBeauty, EffectConfig::kExternalFilter}, {2, 0}},
      {{EffectConfig::kWatermark, EffectConfig::kBeauty, EffectConfig::kExternalFilter}, {2, 0, 1}},
      {{EffectConfig::kBeauty, EffectConfig::kBeauty, EffectConfig::kWatermark,
        EffectConfig::kWatermark},
       {0, 1}},
  };
  for (const Case& c : cases) {
    VideoEffect effect;
    for (int32_t kind : c.added) EXPECT_EQ(0, effect.AddOrUpdate(Config(kind)));
    EXPECT_EQ(c.expected, effect.ConfigKinds());
  }
}

TEST(VideoEffectTest, ASecondWatermarkUpdatesTheFirst) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  VideoEffect effect;
  EXPECT_EQ(0, effect.AddOrUpdate(Watermark(1)));
  EffectConfig second = Watermark(7);
  second.url = "other.png";
  EXPECT_EQ(0, effect.AddOrUpdate(second));
  EXPECT_EQ(std::vector<int32_t>{EffectConfig::kWatermark}, effect.ConfigKinds());
  EffectConfig stored;
  ASSERT_TRUE(effect.FindConfig(EffectConfig::kWatermark, &stored));
  EXPECT_EQ(7, stored.l_x);
  EXPECT_EQ("w.png", stored.url);  // the placement changes, the record's image stays
  EXPECT_EQ((std::vector<std::string>{"w.png", "other.png"}), watermarks.script->decoded);
  // Without a record of its kind an update is refused.
  EXPECT_EQ(-1, effect.UpdateEffect(Config(EffectConfig::kBeauty)));
}

TEST(VideoEffectTest, ADirtyWatermarkStaysDirtyUntilAFrameDrawsIt) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  VideoEffect effect;
  ASSERT_EQ(0, effect.AddOrUpdate(Watermark(2)));
  std::vector<uint8_t> bytes;
  const RawVideoFrame frame = I420(&bytes);
  EffectConfig stored;
  effect.ProcessFrame(frame, /*draw_watermark=*/false, false);
  ASSERT_TRUE(effect.FindConfig(EffectConfig::kWatermark, &stored));
  EXPECT_TRUE(stored.dirty);
  EXPECT_EQ(0, watermarks.script->drawn);
  effect.ProcessFrame(frame, true, false);
  ASSERT_TRUE(effect.FindConfig(EffectConfig::kWatermark, &stored));
  EXPECT_FALSE(stored.dirty);
  EXPECT_EQ(1, watermarks.script->drawn);
  EXPECT_EQ(kiv_test::ScriptedVideoWaterMark::kLuma, bytes[2]);
  // A changed scale makes it dirty again and re-initialises the drawer.
  const float ratio = 2.0f;
  const WatermarkState state = effect.FollowWatermark(&ratio);
  EXPECT_TRUE(state.present);
  ASSERT_TRUE(effect.FindConfig(EffectConfig::kWatermark, &stored));
  EXPECT_TRUE(stored.dirty);
  EXPECT_EQ(2.0f, stored.scale);
  effect.ProcessFrame(frame, true, false);
  EXPECT_EQ(2.0f, watermarks.script->configs.back().scale);
}

TEST(VideoEffectTest, AFailingWatermarkLogsOncePerSecond) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  watermarks.script->draw_result = false;
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(5000);
  VideoEffect effect;
  ASSERT_EQ(0, effect.AddOrUpdate(Watermark(0)));
  std::vector<uint8_t> bytes;
  const RawVideoFrame frame = I420(&bytes);
  kiv_test::CapturingLogSink log;
  effect.ProcessFrame(frame, true, false);
  clock.AdvanceTimeMillis(1000);
  effect.ProcessFrame(frame, true, false);
  EXPECT_EQ(1, log.Count("error for watermark"));
  clock.AdvanceTimeMillis(1);
  effect.ProcessFrame(frame, true, false);
  EXPECT_EQ(2, log.Count("error for watermark"));
}

TEST(VideoEffectTest, FramesWithoutI420PlanesAreNotTouched) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  VideoEffect effect;
  ASSERT_EQ(0, effect.AddOrUpdate(Watermark(0)));
  for (int32_t type : {RawVideoType::kBGRA, RawVideoType::kHandle, RawVideoType::kHandleWithTuple}) {
    std::vector<uint8_t> bytes;
    RawVideoFrame frame = I420(&bytes, type);
    frame.planes[1] = frame.planes[2] = nullptr;
    effect.ProcessFrame(frame, true, false);
    EXPECT_EQ(std::vector<uint8_t>(bytes.size(), 16), bytes) << type;
  }
  EXPECT_EQ(0, watermarks.script->drawn);
}

TEST(VideoEffectTest, RemovingTheWatermarkEndsItsDrawer) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  kiv_test::CapturingLogSink log;
  VideoEffect effect;
  ASSERT_EQ(0, effect.AddOrUpdate(Watermark(0)));
  ASSERT_EQ(0, effect.AddOrUpdate(Config(EffectConfig::kBeauty)));
  EXPECT_EQ(0, effect.RemoveConfigs(EffectConfig::kWatermark));
  EXPECT_EQ(std::vector<int32_t>{EffectConfig::kBeauty}, effect.ConfigKinds());
  std::vector<uint8_t> bytes;
  effect.ProcessFrame(I420(&bytes), true, false);
  EXPECT_EQ(0, watermarks.script->drawn);
  EXPECT_FALSE(log.Contains("error for watermark"));
}

TEST(VideoEffectManagerTest, EffectsAreFoundByKeyAndRemovedWhateverTheMatchFlag) {
  VideoEffectManager manager;
  VideoStreamKey camera;
  VideoStreamKey screen;
  screen.is_screen = 1;
  const std::shared_ptr<VideoEffect> effect = manager.GetOrCreatEffect(camera);
  EXPECT_EQ(effect, manager.GetOrCreatEffect(camera));
  EXPECT_NE(effect, manager.GetOrCreatEffect(screen));
  EXPECT_EQ(effect, manager.FindLocalEffect(false));
  VideoStreamKey flagged = camera;
  flagged.match_flag = 1;
  EXPECT_EQ(nullptr, manager.FindEffectIter(flagged));
  EXPECT_EQ(0, manager.RemoveEffect(flagged));
  EXPECT_EQ(nullptr, manager.FindEffectIter(camera));
  EXPECT_NE(nullptr, manager.FindLocalEffect(true));
  // A holder keeps a removed effect usable.
  EXPECT_EQ(0, effect->AddOrUpdate(Config(EffectConfig::kBeauty)));
}

}  // namespace
