/*
 * Checks the percent gain table, both volume scalers, saturating mixing and the remix-and-resample
 * path. Scaling and mixing use literal arrays with hand-computed results, while resampling is fed
 * 10 ms sine blocks from Tone. Where source and destination rates are equal, the output can be
 * compared sample by sample; across different rates only counts and the muted state are checked.
 */
#include "webrtc/audio/utility/remix_and_scale.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(VoiceUtilityTest, PercentGainTableRisesToItsEnds) {
  EXPECT_EQ(13, kPercentGainTable[0]);
  EXPECT_EQ(31073, kPercentGainTable[99]);
  EXPECT_EQ(32767, kPercentGainTable[100]);
  // The comparison is strict, so two equal neighbours fail as well: each percent step must be
  // louder than the one before.
  for (int i = 1; i <= 100; ++i) EXPECT_LT(kPercentGainTable[i - 1], kPercentGainTable[i]) << i;
}

TEST(VoiceUtilityTest, ScaleWithPercentGainTable) {
  struct Case {
    int percent;
    double gain;
  } cases[] = {{0, 13.0 / 32768},          {1, 13.0 / 32768},
               {50, 2769.0 / 32768},        {101, 1 + 13.0 / 32768},      // about 1.0004
               {200, 1 + 31073.0 / 32768},  {400, 3 + 31073.0 / 32768}};  // 1.948, 3.948
  for (const Case& c : cases) {
    int16_t samples[1] = {8000};
    ScaleWithPercent(samples, 1, c.percent);
    // The tolerance of 1 covers the fraction dropped by the shift: at 1 percent 8000 x 13 / 32768
    // is 3.17 and the stored sample is 3.
    EXPECT_NEAR(8000 * c.gain, samples[0], 1.0) << c.percent;
  }
  int16_t loud[2] = {20000, -20000};
  // A gain of about 3.948 takes 20000 to nearly 79000, far past both limits.
  ScaleWithPercent(loud, 2, 400);
  EXPECT_EQ(32767, loud[0]);
  EXPECT_EQ(-32768, loud[1]);
  int16_t negative[1] = {-1};
  // -13 >> 15 is -1, so a small negative sample does not fade to zero even at the lowest gain.
  ScaleWithPercent(negative, 1, 0);
  EXPECT_EQ(-1, negative[0]);  // arithmetic shift rounds toward minus infinity

  int16_t below[2] = {32767, -32768};
  // Both ends of the sample range go through the largest gain allowed here and come out as 31072
  // and -31073 without a clamp.
  ScaleBelowHundredPercent(below, 2, 100);
  EXPECT_EQ((32767 * 31073) >> 15, below[0]);
  EXPECT_EQ((-32768 * 31073) >> 15, below[1]);
}

TEST(VoiceUtilityTest, MixWithSatTable) {
  {
    int16_t target[2] = {30000, -30000};
    const int16_t source[2] = {10000, -10000};
    MixWithSat(target, 1, source, 1, 2);
    EXPECT_EQ(32767, target[0]);
    EXPECT_EQ(-32768, target[1]);
  }
  {
    int16_t target[4] = {1, 2, 3, 4};
    const int16_t source[2] = {10, 20};
    // Two mono samples fill two stereo pairs: 10 is added to 1 and 2, then 20 to 3 and 4.
    MixWithSat(target, 2, source, 1, 2);
    EXPECT_EQ((std::vector<int16_t>{11, 12, 23, 24}), std::vector<int16_t>(target, target + 4));
  }
  {
    int16_t target[2] = {1, 2};
    const int16_t source[4] = {10, 21, -3, -4};
    // The length 4 counts values, so there are two pairs. Their averages are 15 and -4, which turn
    // 1 and 2 into 16 and -2.
    MixWithSat(target, 1, source, 2, 4);
    EXPECT_EQ((std::vector<int16_t>{16, -2}), std::vector<int16_t>(target, target + 2));
  }
}

// Builds one 10 ms interleaved block, rate / 100 samples per channel. Channel c has amplitude
// 10000 x (c + 1), so the channels differ and a mix-up would show; more than three channels would
// exceed the 16-bit range.
std::vector<int16_t> Tone(int rate, size_t channels, double frequency) {
  std::vector<int16_t> samples(rate / 100 * channels);
  for (size_t i = 0; i < samples.size() / channels; ++i) {
    for (size_t c = 0; c < channels; ++c) {
      samples[i * channels + c] =
          static_cast<int16_t>(10000 * std::sin(2 * M_PI * frequency * i / rate) * (c + 1));
    }
  }
  return samples;
}

TEST(VoiceUtilityTest, RemixAndResampleTable) {
  struct Case {
    int src_rate;
    size_t src_channels;
    int dst_rate;
    size_t dst_channels;
    size_t expected_samples_per_channel;
  } cases[] = {
      {48000, 2, 16000, 1, 160},
      {16000, 1, 16000, 2, 160},
      {16000, 1, 48000, 1, 480},
      {32000, 2, 32000, 2, 320},
  };
  for (const Case& c : cases) {
    // A new resampler for each row keeps one row's rates and history out of the next.
    ChannelPushResampler resampler;
    AudioFrame dst;
    // Rate and channel count are inputs in dst, so they must be set before the call; the sample
    // count is an output.
    dst.sample_rate_hz_ = c.dst_rate;
    dst.num_channels_ = c.dst_channels;
    const std::vector<int16_t> src = Tone(c.src_rate, c.src_channels, 500);
    RemixAndResample(src.data(), c.src_rate / 100, c.src_channels, c.src_rate, &resampler, &dst);
    EXPECT_EQ(c.expected_samples_per_channel, dst.samples_per_channel_) << c.src_rate;
    EXPECT_EQ(c.dst_channels, dst.num_channels_);
    EXPECT_FALSE(dst.muted());
  }
}

TEST(VoiceUtilityTest, MonoIntoStereoGivesEqualChannelsAndStereoIsDownMixedFirst) {
  ChannelPushResampler resampler;
  AudioFrame dst;
  dst.sample_rate_hz_ = 16000;
  dst.num_channels_ = 2;
  const std::vector<int16_t> mono = Tone(16000, 1, 500);
  RemixAndResample(mono.data(), 160, 1, 16000, &resampler, &dst);
  for (size_t i = 0; i < 160; ++i) {
    ASSERT_EQ(dst.data()[2 * i], dst.data()[2 * i + 1]);
    ASSERT_EQ(mono[i], dst.data()[2 * i]);  // equal rates: a plain copy
  }

  // Left a, right 2a: the down-mix (a + 2a) >> 1 reaches the output.
  ChannelPushResampler same_rate;
  AudioFrame mixed;
  mixed.sample_rate_hz_ = 16000;
  mixed.num_channels_ = 1;
  const std::vector<int16_t> stereo = Tone(16000, 2, 500);
  RemixAndResample(stereo.data(), 160, 2, 16000, &same_rate, &mixed);
  for (size_t i = 0; i < 160; ++i) {
    // With equal rates the resampler adds no change of its own, so the down-mix can be checked
    // exactly.
    ASSERT_EQ((stereo[2 * i] + stereo[2 * i + 1]) >> 1, mixed.data()[i]);
  }
}

TEST(VoiceUtilityTest, FrameFormCarriesTheTimesAndReadsAMutedFrameAsSilence) {
  // No samples are ever written to src, so it stays muted although its counts describe a full
  // block.
  AudioFrame src;
  src.sample_rate_hz_ = 16000;
  src.num_channels_ = 1;
  src.samples_per_channel_ = 160;
  src.timestamp_ = 1234;
  src.elapsed_time_ms_ = 55;
  src.ntp_time_ms_ = 66;
  AudioFrame dst;
  dst.sample_rate_hz_ = 16000;
  dst.num_channels_ = 1;
  // Writing 99 first proves that silence is really copied over old data, and not merely that dst
  // began as zeros.
  dst.mutable_data()[3] = 99;
  ChannelPushResampler resampler;
  RemixAndResample(src, &resampler, &dst);
  EXPECT_EQ(1234u, dst.timestamp_);
  EXPECT_EQ(55, dst.elapsed_time_ms_);
  EXPECT_EQ(66, dst.ntp_time_ms_);
  EXPECT_EQ(0, dst.data()[3]);
}

}  // namespace
}  // namespace webrtc
