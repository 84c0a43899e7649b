/*
 * Runs the noise suppression core on synthetic noise, silence and hand-filled state, then checks
 * both the output samples and the fields of AnsCore. Tests usually take a core from MakeCore,
 * which initialises it for a rate, and then may switch policy or extended mode. Audio goes through
 * one block at a time, NsAnalyze before NsProcess, because processing reads the noise estimate and
 * block index that analysis updates. In extended mode at 16 kHz a block is 320 samples in a
 * 512-sample buffer, so many expectations come from the 192 samples that carry over between
 * blocks.
 */
#include "webrtc/modules/audio_processing/ns/ans_core.h"

#include <math.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/gaussian_noise.h"
#include "webrtc/modules/audio_processing/ns/ans_spectrum.h"

namespace webrtc {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so an empty CorePtr does not reach
// NsFree.
struct CoreDeleter {
  void operator()(AnsCore* core) const { NsFree(core); }
};
using CorePtr = std::unique_ptr<AnsCore, CoreDeleter>;

// EXPECT is needed here because gtest's ASSERT macros return without a value. A failed init is
// therefore reported, but the test still gets the core.
CorePtr MakeCore(uint32_t rate) {
  CorePtr core(NsCreate());
  EXPECT_EQ(0, NsInit(core.get(), rate));
  return core;
}

using kiv_test::GaussianNoise;

TEST(AnsCoreTest, BlockLengthsFollowRateAndExtendedMode) {
  struct Case {
    uint32_t rate;
    int extended;
    size_t block, n, bins;
  };
  // In each row n is 8/5 of block and bins is n / 2 + 1: a block of 320 gives 512 and 257.
  const Case cases[] = {
      {16000, 1, 320, 512, 257}, {16000, 0, 160, 256, 129}, {48000, 1, 320, 512, 257},
      {32000, 0, 160, 256, 129}, {8000, 1, 160, 256, 129},  {8000, 0, 80, 128, 65},
  };
  for (const Case& c : cases) {
    CorePtr core = MakeCore(c.rate);
    // Init must leave the extended sizes in place: 320 * 2 / 2 = 320 samples, or 320 * 1 / 2 = 160
    // at 8000. The rows with extended 0 then show the setter halving them.
    EXPECT_EQ(320u * (c.rate == 8000 ? 1 : 2) / 2, core->block_length) << "after init";
    WebRtcNs_set_extended(core.get(), c.extended);
    EXPECT_EQ(c.block, core->block_length) << c.rate << " " << c.extended;
    EXPECT_EQ(c.n, core->analysis_length);
    EXPECT_EQ(c.bins, core->num_bins);
    EXPECT_EQ(AnsWindow(c.n), core->window);
  }
}

TEST(AnsCoreTest, WindowSquaresSumToOneOverOverlappingBlocks) {
  for (size_t n : {128u, 256u, 512u}) {
    // A block is 5/8 of the window, 320 of 512, so only its first 192 samples overlap the previous
    // block; past them `next` is 0 and the window itself must be 1. The window is applied on
    // analysis and again on synthesis, so the squares must sum to 1 for a unity gain to give back
    // the input level.
    const size_t block = n * 5 / 8;
    const float* w = AnsWindow(n);
    ASSERT_NE(nullptr, w);
    for (size_t i = 0; i < block; ++i) {
      // Sample i of a block overlaps sample i + block of the previous one.
      const double next = i + block < n ? static_cast<double>(w[i + block]) : 0.0;
      EXPECT_NEAR(1.0, w[i] * w[i] + next * next, 1e-6) << n << " " << i;
    }
    // Starts at 1 because w[0] would pair with w[n], one past the end.
    for (size_t i = 1; i < n; ++i) EXPECT_FLOAT_EQ(w[i], w[n - i]) << n << " " << i;
  }
  EXPECT_EQ(nullptr, AnsWindow(1024));
}

TEST(AnsCoreTest, RefusesBadRatesAndPolicies) {
  CorePtr core(NsCreate());
  // The refused rate leaves the core created but not initialised, and the getters below must
  // answer -1 and null in that state.
  EXPECT_EQ(-1, NsInit(core.get(), 44100));
  EXPECT_EQ(-1, NsInit(nullptr, 16000));
  EXPECT_FLOAT_EQ(-1.f, NsPriorSpeechProbability(core.get()));
  EXPECT_EQ(nullptr, NsNoiseEstimate(core.get()));
  EXPECT_FLOAT_EQ(-1.f, NsPriorSpeechProbability(nullptr));

  ASSERT_EQ(0, NsInit(core.get(), 16000));
  struct Policy {
    float overdrive, floor;
    int gain_map, flatten;
  };
  const Policy policies[] = {{1.0f, 0.5f, 0, 0}, {1.0f, 0.25f, 1, 0}, {1.1f, 0.125f, 1, 0},
                             {1.25f, 0.09f, 1, 0}, {1.1f, 0.125f, 1, 1}};
  for (int p = 0; p < 5; ++p) {
    ASSERT_EQ(0, NsSetPolicy(core.get(), p));
    EXPECT_FLOAT_EQ(policies[p].overdrive, core->overdrive) << p;
    EXPECT_FLOAT_EQ(policies[p].floor, core->gain_floor) << p;
    EXPECT_EQ(policies[p].gain_map, core->gain_map) << p;
    EXPECT_EQ(policies[p].flatten, core->flatten_noise) << p;
  }
  // Policy 2 replaces the flattening left on by policy 4. The two refused calls must then change
  // nothing, neither the policy number nor the values it set.
  ASSERT_EQ(0, NsSetPolicy(core.get(), 2));
  EXPECT_EQ(-1, NsSetPolicy(core.get(), 5));
  EXPECT_EQ(-1, NsSetPolicy(core.get(), -1));
  EXPECT_EQ(2, core->policy);
  EXPECT_EQ(0, core->flatten_noise);
}

TEST(AnsCoreTest, PolicyFourFlattensBinsThreeToNinetyNine) {
  for (int policy : {2, 4}) {
    CorePtr core = MakeCore(16000);
    NsSetPolicy(core.get(), policy);
    float lmagn[kAnsMaxBins];
    // 37 and 101 share no factor, so bins 3 to 99 get 97 different inputs between 7 and 9. Equal
    // estimates under policy 4 cannot then come from equal inputs.
    for (size_t k = 0; k < kAnsMaxBins; ++k) lmagn[k] = 7.f + 0.02f * ((k * 37) % 101);
    float noise[kAnsMaxBins];
    for (int block = 0; block < 5; ++block) AnsQuantileNoise(core.get(), lmagn, noise);
    float smallest = noise[3];
    for (size_t k = 3; k < 100; ++k) smallest = std::min(smallest, noise[k]);
    int equal = 0;
    // Comparing with the smallest value tests flatness: the count reaches 100 - 3 = 97 only when
    // every bin in the range holds the same number.
    for (size_t k = 3; k < 100; ++k) equal += noise[k] == smallest;
    if (policy == 4) {
      EXPECT_EQ(97, equal);
      EXPECT_NE(noise[100], smallest);
    } else {
      EXPECT_LT(equal, 97);
    }
  }
}

TEST(AnsCoreTest, SilentBlocksKeepTheBlockIndex) {
  CorePtr core = MakeCore(16000);
  const std::vector<float> zeros(320, 0.f);
  NsAnalyze(core.get(), zeros.data());
  // A null block counts as a block of zeros, so it must leave the index at its initial -1 too.
  NsAnalyze(core.get(), nullptr);
  EXPECT_EQ(-1, core->block_index);
  const std::vector<float> noise = GaussianNoise(320, 300.f, 1);
  NsAnalyze(core.get(), noise.data());
  EXPECT_EQ(0, core->block_index);
  // Two more blocks to push the noise out of the analysis buffer.
  for (int i = 0; i < 4; ++i) NsAnalyze(core.get(), zeros.data());
  // Only the first of the four zero blocks still has noise in its buffer, the 512 - 320 = 192
  // samples carried over. It moves the index from 0 to 1; the other three see all zeros and leave
  // it.
  EXPECT_EQ(1, core->block_index);
  // Digital silence is the quietest noise: the quantile trackers, and the
  // noise spectrum with them, go down on it from a loud noise's; the speech
  // features stay.
  const std::vector<float> loud = GaussianNoise(320 * 10, 3000.f, 2);
  for (int i = 0; i < 10; ++i) NsAnalyze(core.get(), &loud[320 * i]);
  for (int i = 0; i < 2; ++i) NsAnalyze(core.get(), zeros.data());  // the noise leaves the buffer
  // The snapshot is taken once the buffer holds only zeros, so a later change in index or flatness
  // could come only from silent blocks.
  const int index = core->block_index;
  const std::vector<float> before(core->noise, core->noise + core->num_bins);
  const float flatness = core->feature_flatness;
  for (int i = 0; i < 20; ++i) NsAnalyze(core.get(), zeros.data());
  EXPECT_EQ(index, core->block_index);
  EXPECT_EQ(flatness, core->feature_flatness);
  for (size_t k = 0; k < core->num_bins; ++k) EXPECT_LT(core->noise[k], before[k]) << k;
}

// The windows of 500 blocks are simulated by filling the histograms and
// letting the next block end the window.
TEST(AnsCoreTest, LearnsThresholdsFromTheFeatureHistograms) {
  struct Case {
    int lrt_bins_used;  // the LRT counts spread over this many bins
    float lrt_threshold;
    float difference_weight;
  };
  for (const Case& c : {Case{1, 1.0f, 0.f}, Case{20, 0.6f, 0.5f}}) {
    CorePtr core = MakeCore(16000);
    // Spread over 20 bins, the 499 counts put 25 in each of bins 0 to 18 and 24 in bin 19.
    for (int i = 0; i < 499; ++i) core->histogram_lrt[i % c.lrt_bins_used] += 1;
    core->histogram_flatness[4] = 499;   // position 0.225: below 0.6, flatness unused
    core->histogram_difference[3] = 499;  // position 0.35
    // The block analysed below is the 500th entry after the 499 filled in, and a countdown of 1
    // makes it close the window.
    core->countdown = 1;
    const std::vector<float> noise = GaussianNoise(320, 300.f, 2);
    NsAnalyze(core.get(), noise.data());
    // Spread: the centres up to 1.0 average 0.5, times 1.2.
    EXPECT_FLOAT_EQ(c.lrt_threshold, core->prior_model.lrt_threshold);
    // The difference histogram is the same in both cases, so the weight of 0 comes from the LRT
    // counts sitting in one bin.
    EXPECT_FLOAT_EQ(c.difference_weight, core->prior_model.difference_weight);
    EXPECT_FLOAT_EQ(1.2f * 0.35f, core->prior_model.difference_threshold);
    EXPECT_FLOAT_EQ(0.f, core->prior_model.flatness_weight);
    // Closing the window must also start the next one: the countdown is reloaded and the LRT
    // counts are cleared.
    EXPECT_EQ(500, core->countdown);
    EXPECT_EQ(0, core->histogram_lrt[0]);
  }
}

// Analyse-then-process of each block, as the submodule runs them.
std::vector<float> RunCore(AnsCore* core, const std::vector<float>& input) {
  const size_t b = core->block_length;
  std::vector<float> output(input.size());
  // A last partial block is not run, and its output samples stay zero.
  for (size_t i = 0; i + b <= input.size(); i += b) {
    NsAnalyze(core, &input[i]);
    const float* in[] = {&input[i]};
    float* out[] = {&output[i]};
    NsProcess(core, in, 1, out);
  }
  return output;
}

TEST(AnsCoreTest, SilenceAfterSpeechEmitsTheSynthesisTail) {
  CorePtr core = MakeCore(16000);
  std::vector<float> input = GaussianNoise(320 * 60, 2000.f, 3);
  input.resize(input.size() + 320 * 4, 0.f);
  const std::vector<float> output = RunCore(core.get(), input);
  auto block_energy = [&](size_t block) {
    double e = 0;
    for (size_t i = 0; i < 320; ++i) e += output[block * 320 + i] * output[block * 320 + i];
    return e;
  };
  // Block 61 is the first with a silent process buffer: it still carries the
  // overlap of block 60; from block 62 on the output is silent.
  EXPECT_GT(block_energy(61), 0.0);
  // Block 60 still holds 192 noise samples and leaves an overlap of the same length, so the tail
  // in block 61 ends at sample 192.
  for (size_t i = 192; i < 320; ++i) EXPECT_EQ(0.f, output[61 * 320 + i]);
  EXPECT_EQ(0.0, block_energy(62));
  EXPECT_EQ(0.0, block_energy(63));
}

TEST(AnsCoreTest, FirstBlockUsesTheParametricGain) {
  CorePtr core = MakeCore(16000);
  NsSetPolicy(core.get(), 2);
  const std::vector<float> input = GaussianNoise(320, 500.f, 4);
  RunCore(core.get(), input);
  ASSERT_EQ(0, core->block_index);
  // At block index 0 the start-up blend weighs the regular gain by 0 and the parametric gain by 50
  // / 50. The stored gain must therefore equal the parametric formula alone, clamped to the floor
  // and 1.
  for (size_t k = 0; k < core->num_bins; ++k) {
    float t = (core->startup_magn_sum[k] - core->overdrive * core->parametric_noise[k]) /
              (core->startup_magn_sum[k] + 0.0001f);
    t = std::min(1.f, std::max(core->gain_floor, t));
    EXPECT_NEAR(t, core->gain_memory[k], 1e-6) << k;
  }
}

TEST(AnsCoreTest, GainFloorBoundsTheAttenuation) {
  struct Case {
    int policy;
    float floor;
  };
  for (const Case& c : {Case{0, 0.5f}, Case{3, 0.09f}}) {
    CorePtr core = MakeCore(16000);
    NsSetPolicy(core.get(), c.policy);
    RunCore(core.get(), GaussianNoise(320 * 300, 1000.f, 5));
    float smallest = 1.f;
    for (size_t k = 0; k < core->num_bins; ++k) smallest = std::min(smallest, core->gain_memory[k]);
    EXPECT_GE(smallest, c.floor) << c.policy;
    // Checks the other side of the clamp: the lowest gain must come under 0.75 for policy 0 and
    // under 0.135 for policy 3.
    EXPECT_LT(smallest, c.floor * 1.5f) << "steady noise reaches the floor, policy " << c.policy;
  }
}

TEST(AnsCoreTest, UpperBandsShareOneGainAndTheLowerBandsDelay) {
  CorePtr core = MakeCore(48000);
  const size_t b = 320, delay = 512 - 320;
  const std::vector<float> low = GaussianNoise(b * 80, 1000.f, 6);
  const std::vector<float> high1 = GaussianNoise(b * 80, 500.f, 7);
  const std::vector<float> high2 = GaussianNoise(b * 80, 200.f, 8);
  std::vector<float> out0(low.size()), out1(low.size()), out2(low.size());
  for (size_t i = 0; i + b <= low.size(); i += b) {
    NsAnalyze(core.get(), &low[i]);
    const float* in[] = {&low[i], &high1[i], &high2[i]};
    float* out[] = {&out0[i], &out1[i], &out2[i]};
    NsProcess(core.get(), in, 3, out);
    // The first block has no earlier input to compare with: i + 5 - delay would wrap below zero.
    if (i < b) continue;
    // The gain is read from one sample of the first upper band, then must explain every sample of
    // both bands in this block.
    const float gain = out1[i + 5] / high1[i + 5 - delay];
    EXPECT_GE(gain, core->gain_floor);
    EXPECT_LE(gain, 1.f);
    for (size_t j = 0; j < b; ++j) {
      EXPECT_NEAR(gain * high1[i + j - delay], out1[i + j], 0.01f) << i + j;
      EXPECT_NEAR(gain * high2[i + j - delay], out2[i + j], 0.01f) << i + j;
    }
  }
}

// With no analysis run, the noise estimate and the analysis magnitudes are still zero, so this
// covers the divisions by them in NsProcess. isfinite rejects both NaN and infinity.
TEST(AnsCoreTest, ProcessBeforeAnyAnalysisGivesFiniteOutput) {
  CorePtr core = MakeCore(32000);
  const std::vector<float> low = GaussianNoise(320, 3000.f, 9), high = GaussianNoise(320, 3000.f, 10);
  std::vector<float> out0(320), out1(320);
  for (int block = 0; block < 3; ++block) {
    const float* in[] = {low.data(), high.data()};
    float* out[] = {out0.data(), out1.data()};
    NsProcess(core.get(), in, 2, out);
    for (size_t i = 0; i < 320; ++i) {
      ASSERT_TRUE(std::isfinite(out0[i]) && std::isfinite(out1[i])) << block << " " << i;
    }
  }
}

TEST(AnsCoreTest, LimitsOutputToSixteenBits) {
  CorePtr core = MakeCore(16000);
  // Policy 0 has the highest floor, 0.5, and no gain map, so enough of the 60000 square wave is
  // left to reach both limits. The limits differ by one, as in signed 16-bit samples.
  NsSetPolicy(core.get(), 0);
  std::vector<float> input(320 * 20);
  for (size_t i = 0; i < input.size(); ++i) input[i] = (i / 7) % 2 ? 60000.f : -60000.f;
  const std::vector<float> output = RunCore(core.get(), input);
  float high = 0, low = 0;
  for (float s : output) {
    high = std::max(high, s);
    low = std::min(low, s);
  }
  EXPECT_EQ(32767.f, high);
  EXPECT_EQ(-32768.f, low);
}

// The start-up noise model learns from the blocks near the quietest one seen:
// noise that opens the stream is taken down from its first blocks; noise
// after digital silence is far above that floor and is left to the quantile
// trackers, about a second later; a loud opening forgotten at the first
// pause.
TEST(AnsCoreTest, StartupModelLearnsOnlyNearTheQuietestBlock) {
  // The attenuation of each quarter second, in dB.
  auto attenuation = [](size_t silent_blocks) {
    CorePtr core = MakeCore(16000);
    NsSetPolicy(core.get(), 2);
    std::vector<float> input = GaussianNoise(16000 * 3, 300.f, 7);
    std::fill(input.begin(), input.begin() + silent_blocks * 320, 0.f);
    const std::vector<float> output = RunCore(core.get(), input);
    std::vector<double> quarters;
    for (size_t s = 0; s + 4000 <= input.size(); s += 4000) {
      double in = 0, out = 0;
      for (size_t i = s; i < s + 4000; ++i) {
        in += input[i] * input[i];
        out += output[i] * output[i];
      }
      // The added 1 keeps the ratio and its logarithm finite when a quarter is silent on either
      // side.
      quarters.push_back(10 * log10((in + 1) / (out + 1)));
    }
    return quarters;
  };
  const std::vector<double> from_start = attenuation(0);
  EXPECT_GE(from_start[0], 10.0);  // 11.9 dB
  const std::vector<double> after_silence = attenuation(1);
  EXPECT_LT(after_silence[0], 3.0);  // 0.6 dB
  // Quarter 6 starts at 1.5 s; by then the quantile trackers must have taken over. 15 dB is an
  // energy ratio of about 32.
  for (size_t q = 6; q < after_silence.size(); ++q) EXPECT_GE(after_silence[q], 15.0) << q;

  CorePtr core = MakeCore(16000);
  RunCore(core.get(), GaussianNoise(320 * 5, 3000.f, 8));
  EXPECT_EQ(5, core->startup_learned_blocks);
  // The second zero block is the first with an all-zero buffer. Its magnitudes are all |X| + 1 =
  // 1, hence the mean of exactly 1 below, and the five learned blocks are dropped.
  RunCore(core.get(), std::vector<float>(320 * 2, 0.f));
  EXPECT_EQ(0, core->startup_learned_blocks);
  EXPECT_EQ(1.f, core->quietest_mean_magn);
  for (size_t k = 0; k < core->num_bins; ++k) EXPECT_EQ(0.f, core->parametric_noise[k]) << k;
}

}  // namespace
}  // namespace webrtc
