#include "webrtc/modules/audio_processing/aec/aec_core.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/echo_scenario.h"
#include "webrtc/modules/audio_processing/aec/aec_instance.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

TEST(AecCoreTest, DelayMetricsOfAHistogram) {
  int histogram[kAecDelayHistogramBins] = {};
  histogram[20] = 2;
  histogram[21] = 1;
  histogram[30] = 1;
  // 16 kHz: 4 ms per block.
  const AecDelayMetrics m = ComputeAecDelayMetrics(histogram, 4, 15, 12, 2);
  EXPECT_EQ(24, m.median_ms);
  EXPECT_EQ(12, m.std_ms);
  EXPECT_FLOAT_EQ(0.25f, m.fraction_poor_delays);
  const AecDelayMetrics none = ComputeAecDelayMetrics(histogram, 0, 15, 12, 2);
  EXPECT_EQ(-1, none.median_ms);
  EXPECT_EQ(-1.f, none.fraction_poor_delays);
}

TEST(AecCoreTest, DelayMetricsNeedDelayLogging) {
  auto core = AecCore::Create();
  ASSERT_EQ(0, core->Init(16000));
  int median, std_ms;
  float fraction;
  EXPECT_EQ(-1, core->GetDelayMetrics(&median, &std_ms, &fraction));
  core->SetConfig(1, false, true);
  EXPECT_EQ(0, core->GetDelayMetrics(&median, &std_ms, &fraction));
  EXPECT_EQ(-1, median);  // nothing logged yet

  auto aec = AecInstance::Create();
  ASSERT_EQ(0, aec->Init(16000, 48000));
  EXPECT_EQ(kAecUnsupportedFunctionError, aec->GetDelayMetrics(&median, &std_ms, &fraction));
}

// Frames of silence through the core with the given known delay.
void ProcessSilence(AecCore* core, int bands, int samples, int known_delay) {
  std::vector<float> near(samples, 0.f), out(samples * bands);
  const float* near_bands[3] = {near.data(), near.data(), near.data()};
  float* out_bands[3] = {&out[0], &out[samples * (bands > 1)], &out[samples * (bands - 1)]};
  core->ProcessFrames(near_bands, bands, samples, known_delay, out_bands);
}

TEST(AecCoreTest, AKnownDelayJumpRewindsTheFarEnd) {
  metrics::Enable();
  for (int rate : {16000, 8000}) {
    metrics::Reset();
    auto core = AecCore::Create();
    ASSERT_EQ(0, core->Init(rate));
    const std::vector<float> block(kAecBlock, 1.f);
    for (int i = 0; i < 100; ++i) core->BufferFarEndBlock(block.data());
    core->set_system_delay(100 * kAecBlock);
    ProcessSilence(core.get(), 1, 80, 0);
    const int readable = core->far_blocks_readable();
    ProcessSilence(core.get(), 1, 80, 200);
    // (0 - 200 - 32) / 64 = -3 blocks back, then one block read.
    EXPECT_EQ(readable + 3 - 1, core->far_blocks_readable()) << rate;
    EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.AecDelayAdjustmentMsSystemValue",
                                    rate == 16000 ? -12 : -24))
        << rate;
  }
}

TEST(AecCoreTest, FourFramesMakeFiveBlocks) {
  auto core = AecCore::Create();
  ASSERT_EQ(0, core->Init(16000));
  // An empty ring at the first frame: the far end is rewound into zeros.
  ProcessSilence(core.get(), 1, 160, 0);
  ProcessSilence(core.get(), 1, 160, 0);
  EXPECT_EQ(5, core->blocks_processed());
  EXPECT_EQ(0.f, core->filter_energy());
}

TEST(AecCoreTest, DelayAgnosticModeWaitsFifteenHundredFrames) {
  metrics::Enable();
  metrics::Reset();
  kiv_test::EchoScenarioOptions options;
  options.seconds = 18;
  options.delay_ms = 200;  // far outside the 12 partitions
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  auto aec = AecInstance::Create();
  ASSERT_EQ(0, aec->Init(16000, 48000));
  aec->core()->enable_delay_agnostic(true);
  aec->core()->enable_extended_filter(false);
  AecConfig config;
  ASSERT_EQ(0, aec->SetConfig(config));
  float far[160], near[160], out[160];
  const float* near_bands[1] = {near};
  float* out_bands[1] = {out};
  for (size_t frame = 0; frame * 160 + 160 <= s.far.size(); ++frame) {
    for (int i = 0; i < 160; ++i) {
      far[i] = s.far[frame * 160 + i];
      near[i] = s.near[frame * 160 + i];
    }
    aec->BufferFarEnd(far, 160);
    aec->Process(near_bands, 1, out_bands, 160, 0, 0);
    if (frame + 1 == 1499) {
      EXPECT_EQ(0, metrics::NumSamples("WebRTC.Audio.AecDelayAdjustmentMsAgnosticValue"));
    }
  }
  // Afterwards the signal-based estimate moves the far end.
  EXPECT_GT(metrics::NumSamples("WebRTC.Audio.AecDelayAdjustmentMsAgnosticValue"), 0);
}

TEST(AecCoreTest, SilenceGetsComfortNoiseAndNoFilterUpdate) {
  auto core = AecCore::Create();
  ASSERT_EQ(0, core->Init(16000));
  std::vector<float> zeros(160, 0.f), out(160);
  const float* near_bands[1] = {zeros.data()};
  float* out_bands[1] = {out.data()};
  double energy = 0;
  for (int frame = 0; frame < 300; ++frame) {
    for (int b = 0; b < 3; ++b) core->BufferFarEndBlock(zeros.data());
    core->set_system_delay(1000);
    core->ProcessFrames(near_bands, 1, 160, 0, out_bands);
    for (float v : out) {
      ASSERT_TRUE(std::isfinite(v));
      energy += v * v;
    }
  }
  EXPECT_EQ(0.f, core->filter_energy());
  // No echo anywhere: the gains stay 1, so no comfort noise fills in either.
  EXPECT_EQ(0, energy);
}

// Trains on an echo (the far end 16 samples later at half amplitude), then
// feeds a ten times louder far end over a silent near end: within four
// blocks the linear output is more than 19.95 times the microphone's power.
float FilterEnergyAfterDivergence(bool extended) {
  auto core = AecCore::Create();
  EXPECT_EQ(0, core->Init(16000));
  core->enable_extended_filter(extended);
  std::mt19937 random(5);
  std::normal_distribution<float> noise(0.f, 3000.f);
  constexpr int kFrames = 404;
  std::vector<float> far(kFrames * 160 + 10 * 64);
  for (size_t t = 0; t < far.size(); ++t) far[t] = noise(random) * (t < 400 * 160 ? 1.f : 10.f);
  std::vector<float> near(160), out(160);
  const float* near_bands[1] = {near.data()};
  float* out_bands[1] = {out.data()};
  size_t far_pushed = 0;
  float trained = 0.f;
  for (int frame = 0; frame < kFrames; ++frame) {
    // The far end stays one block ahead of the near end.
    while (far_pushed < (frame + 1) * 160u + 64) {
      core->BufferFarEndBlock(&far[far_pushed]);
      far_pushed += 64;
    }
    for (int i = 0; i < 160; ++i) {
      const int t = frame * 160 + i;
      near[i] = frame < 400 && t >= 16 ? 0.5f * far[t - 16] : 0.f;
    }
    core->set_system_delay(static_cast<int>(far_pushed) - frame * 160);
    core->ProcessFrames(near_bands, 1, 160, 0, out_bands);
    if (frame == 399) trained = core->filter_energy();
  }
  EXPECT_GT(trained, 0.f);
  return core->filter_energy() / trained;
}

TEST(AecCoreTest, ExtremeDivergenceClearsOnlyTheNormalFilter) {
  // Cleared, and a silent near end gives it nothing to learn since.
  EXPECT_EQ(0.f, FilterEnergyAfterDivergence(false));
  EXPECT_GT(FilterEnergyAfterDivergence(true), 0.5f);
}

TEST(AecCoreTest, HighestBandIsThePreviousBlockTimesTheLowBandGain) {
  auto core = AecCore::Create();
  ASSERT_EQ(0, core->Init(48000));
  kiv_test::EchoScenarioOptions options;
  options.seconds = 3;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  const int frames = 250;
  std::vector<float> ramp(frames * 160), band2_out(frames * 160);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 1.f + i % 5000;
  std::vector<float> low(160), band1(160, 0.f), out0(160), out1(160);
  for (int frame = 0; frame < frames; ++frame) {
    for (int b = 0; b < 2; ++b) {
      std::vector<float> block(s.far.begin() + frame * 160 + b * 64,
                               s.far.begin() + frame * 160 + b * 64 + 64);
      core->BufferFarEndBlock(block.data());
    }
    for (int i = 0; i < 160; ++i) low[i] = s.near[frame * 160 + i];
    const float* near_bands[3] = {low.data(), band1.data(), &ramp[frame * 160]};
    float* out_bands[3] = {out0.data(), out1.data(), &band2_out[frame * 160]};
    core->set_system_delay(1000);
    core->ProcessFrames(near_bands, 3, 160, 0, out_bands);
  }
  // Output sample 48 + 64k + n is block k's: near block k - 1 times one gain.
  for (int k = 2; 48 + 64 * k + 64 <= frames * 160; ++k) {
    const float gain = band2_out[48 + 64 * k] / ramp[64 * (k - 1)];
    ASSERT_GE(gain, 0.f);
    ASSERT_LE(gain, 1.f);
    for (int n = 0; n < 64; ++n) {
      ASSERT_NEAR(gain * ramp[64 * (k - 1) + n], band2_out[48 + 64 * k + n], 0.05f)
          << "block " << k << " sample " << n;
    }
  }
}

TEST(AecCoreTest, HighSuppressionKeepsTheOverdriveAtFive) {
  kiv_test::EchoScenarioOptions options;
  options.seconds = 8;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  auto aec = AecInstance::Create();
  ASSERT_EQ(0, aec->Init(16000, 48000));
  aec->core()->enable_extended_filter(false);
  AecConfig config;
  config.nlp_mode = 2;
  ASSERT_EQ(0, aec->SetConfig(config));
  float far[160], near[160], out[160];
  const float* near_bands[1] = {near};
  float* out_bands[1] = {out};
  for (size_t frame = 0; frame * 160 + 160 <= s.far.size(); ++frame) {
    for (int i = 0; i < 160; ++i) {
      far[i] = s.far[frame * 160 + i];
      near[i] = s.near[frame * 160 + i];
    }
    aec->BufferFarEnd(far, 160);
    aec->Process(near_bands, 1, out_bands, 160, 60, 0);
    if (aec->core()->blocks_processed() > 0) {
      ASSERT_GE(aec->core()->overdrive(), 5.f) << frame;
    }
  }
}

}  // namespace
}  // namespace webrtc
