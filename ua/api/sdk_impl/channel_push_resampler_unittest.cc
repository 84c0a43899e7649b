#include "ua/api/sdk_impl/channel_push_resampler.h"

#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(ChannelPushResamplerTest, ConfigurationAndBlockSizes) {
  ChannelPushResampler resampler;
  std::vector<int16_t> in(960, 1000), out(1920, 0);
  EXPECT_EQ(-1, resampler.Resample(in.data(), 480, out.data(), out.size()));  // not initialised
  EXPECT_EQ(-1, resampler.InitializeIfNeeded(48000, 16000, 3));
  EXPECT_EQ(0, resampler.InitializeIfNeeded(48000, 16000, 1));
  EXPECT_EQ(160, resampler.Resample(in.data(), 480, out.data(), out.size()));
  EXPECT_EQ(-1, resampler.Resample(in.data(), 441, out.data(), out.size()));  // not 10 ms
  EXPECT_EQ(-1, resampler.Resample(in.data(), 480, out.data(), 100));         // no room
  // Stereo 32 kHz to 48 kHz: 640 interleaved samples in, 960 out.
  EXPECT_EQ(0, resampler.InitializeIfNeeded(32000, 48000, 2));
  EXPECT_EQ(960, resampler.Resample(in.data(), 640, out.data(), out.size()));
  // Equal rates copy the block.
  std::vector<int16_t> ramp(160);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7);
  EXPECT_EQ(0, resampler.InitializeIfNeeded(16000, 16000, 1));
  EXPECT_EQ(160, resampler.Resample(ramp.data(), 160, out.data(), out.size()));
  EXPECT_EQ(ramp, std::vector<int16_t>(out.begin(), out.begin() + 160));
}

// A constant level comes out at the same level once the history is filled,
// in each channel of its own.
TEST(ChannelPushResamplerTest, KeepsLevelsPerChannel) {
  ChannelPushResampler resampler;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(16000, 48000, 2));
  std::vector<int16_t> in(320), out(960);
  for (size_t i = 0; i < 160; ++i) {
    in[2 * i] = 8000;
    in[2 * i + 1] = -3000;
  }
  for (int block = 0; block < 3; ++block) {
    ASSERT_EQ(960, resampler.Resample(in.data(), in.size(), out.data(), out.size()));
  }
  for (size_t i = 0; i < 480; ++i) {
    EXPECT_NEAR(8000, out[2 * i], 120) << i;
    EXPECT_NEAR(-3000, out[2 * i + 1], 50) << i;
  }
}

}  // namespace
