/*
 * Feeds synthetic spectra to a far-end history and, some blocks later, to the near-end estimator,
 * then checks the delay found. In each round the far spectrum is added before the near one is
 * processed, so both sides describe the same block. Other tests cover a silent far end, moves of
 * the look-ahead and of the history, and refused arguments.
 */
#include "webrtc/modules/audio_processing/aec/spectral_delay_estimator.h"

#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

constexpr int kBins = 65;
// Far-end blocks kept, far more than the delays of 5 and 7 blocks to be found.
constexpr int kHistory = 125;

// Random magnitude spectra, one per block, the same on every run.
std::vector<std::vector<float>> RandomSpectra(int blocks, unsigned seed) {
  // A fixed seed keeps a failure repeatable.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> magnitude(1.f, 1000.f);
  std::vector<std::vector<float>> spectra(blocks, std::vector<float>(kBins));
  for (auto& spectrum : spectra) {
    for (float& bin : spectrum) bin = magnitude(random);
  }
  return spectra;
}

// One estimator setup and the delay it must report. The reported value includes the look-ahead in
// use, not the maximum: 5 blocks late with a look-ahead of 15 gives 20, whether the maximum is 125
// or 15.
struct Case {
  int max_lookahead;
  int lookahead;
  bool robust_validation;
  int expected;
};

TEST(SpectralDelayEstimatorTest, NearEndFiveBlocksLateGivesFivePlusTheLookAhead) {
  const Case cases[] = {
      {0, 0, false, 5},
      {0, 0, true, 5},
      {125, 15, true, 20},  // as the float canceller sets it up
      {15, 15, false, 20},
  };
  const auto spectra = RandomSpectra(400, 7);
  const std::vector<float> silence(kBins, 0.f);
  for (const Case& c : cases) {
    auto far = FarSpectrumHistory::Create(kBins, kHistory);
    auto estimator = SpectralDelayEstimator::Create(far.get(), c.max_lookahead);
    ASSERT_TRUE(far && estimator);
    far->Init();
    estimator->Init();
    ASSERT_EQ(c.lookahead, estimator->set_lookahead(c.lookahead));
    estimator->enable_robust_validation(c.robust_validation);
    int delay = -2;
    for (size_t t = 0; t < spectra.size(); ++t) {
      ASSERT_EQ(0, far->AddFarSpectrum(spectra[t].data(), kBins));
      // The near end has nothing to repeat during the first five blocks, so it gets silence; from
      // t = 5 on it carries the far spectrum of five blocks before.
      delay = estimator->ProcessNearSpectrum(t >= 5 ? spectra[t - 5].data() : silence.data(),
                                             kBins);
    }
    EXPECT_EQ(c.expected, delay) << c.max_lookahead << " " << c.robust_validation;
    EXPECT_EQ(c.expected, estimator->last_delay());
    EXPECT_GT(estimator->last_delay_quality(), 0.f);
  }
}

TEST(SpectralDelayEstimatorTest, FixedPointSpectraFindTheSameDelay) {
  std::mt19937 random(3);
  // Up to 30000, so each value fits the unsigned 16-bit bins.
  std::uniform_int_distribution<int> magnitude(1, 30000);
  std::vector<std::vector<uint16_t>> spectra(300, std::vector<uint16_t>(kBins));
  for (auto& spectrum : spectra) {
    for (uint16_t& bin : spectrum) bin = static_cast<uint16_t>(magnitude(random));
  }
  auto far = FarSpectrumHistory::Create(kBins, 100);
  auto estimator = SpectralDelayEstimator::Create(far.get(), 0);
  far->Init();
  estimator->Init();
  int delay = -2;
  // Starting at 7 keeps t - 7 a valid index. The near end first replays spectra 0 to 6, which the
  // far end never received, so true matches begin at t = 14.
  for (size_t t = 7; t < spectra.size(); ++t) {
    ASSERT_EQ(0, far->AddFarSpectrumFixed(spectra[t].data(), kBins, 3));
    delay = estimator->ProcessNearSpectrumFixed(spectra[t - 7].data(), kBins, 3);
  }
  EXPECT_EQ(7, delay);
}

TEST(SpectralDelayEstimatorTest, SilentFarEndNeverGivesADelay) {
  const auto spectra = RandomSpectra(300, 11);
  const std::vector<float> silence(kBins, 0.f);
  auto far = FarSpectrumHistory::Create(kBins, kHistory);
  auto estimator = SpectralDelayEstimator::Create(far.get(), 0);
  far->Init();
  estimator->Init();
  for (const auto& near : spectra) {
    far->AddFarSpectrum(silence.data(), kBins);
    // -2 means that no delay has been found yet, unlike -1 for refused input. Random near-end
    // spectra must not match a silent history by chance.
    EXPECT_EQ(-2, estimator->ProcessNearSpectrum(near.data(), kBins));
  }
}

TEST(SpectralDelayEstimatorTest, SoftResetMovesTheLookAheadWithinItsRange) {
  auto far = FarSpectrumHistory::Create(kBins, kHistory);
  auto estimator = SpectralDelayEstimator::Create(far.get(), 125);  // N = 126
  ASSERT_EQ(15, estimator->set_lookahead(15));
  EXPECT_EQ(3, estimator->SoftReset(3));
  EXPECT_EQ(12, estimator->lookahead());
  // 12 + 200 is clamped to the maximum of 125, and the return value is the actual fall: 12 - 125 =
  // -113.
  EXPECT_EQ(-113, estimator->SoftReset(-200));
  EXPECT_EQ(125, estimator->lookahead());
  ASSERT_EQ(15, estimator->set_lookahead(15));
  // The same clamp from 15: 15 - 125 = -110.
  EXPECT_EQ(-110, estimator->SoftReset(-200));
  EXPECT_EQ(-1, estimator->set_lookahead(126));
  EXPECT_EQ(-1, estimator->set_lookahead(-1));
  // The two refused values leave the look-ahead as it was.
  EXPECT_EQ(125, estimator->lookahead());
}

TEST(SpectralDelayEstimatorTest, FarHistorySoftResetShiftsEntries) {
  BinaryFarHistory history(4);
  for (uint32_t s : {0x1u, 0x3u, 0x7u, 0xFu}) history.Add(s);  // newest 0xF at 0
  // A positive shift moves entries towards older places, fills the front with zeros and drops the
  // oldest: F, 7, 3, 1 becomes 0, F, 7, 3.
  history.SoftReset(1);
  EXPECT_EQ(0u, history.spectrum(0));
  EXPECT_EQ(0xFu, history.spectrum(1));
  EXPECT_EQ(3, history.bit_count(2));
  // A negative shift drops the newest entries and fills the end with zeros: 0, F, 7, 3 becomes 7,
  // 3, 0, 0. The bit counts must move along with the spectra.
  history.SoftReset(-2);
  EXPECT_EQ(0x7u, history.spectrum(0));
  EXPECT_EQ(0u, history.spectrum(2));
  EXPECT_EQ(0, history.bit_count(3));
}

TEST(SpectralDelayEstimatorTest, RefusesBadShapesAndArguments) {
  // A spectrum of 55 bins is refused, as is a history of a single block.
  EXPECT_FALSE(FarSpectrumHistory::Create(55, kHistory));
  EXPECT_FALSE(FarSpectrumHistory::Create(kBins, 1));
  auto far = FarSpectrumHistory::Create(kBins, kHistory);
  EXPECT_FALSE(SpectralDelayEstimator::Create(far.get(), -1));
  auto estimator = SpectralDelayEstimator::Create(far.get(), 0);
  const std::vector<float> spectrum(kBins, 1.f);
  const std::vector<uint16_t> fixed(kBins, 1);
  EXPECT_EQ(-1, far->AddFarSpectrum(spectrum.data(), 64));
  EXPECT_EQ(-1, far->AddFarSpectrum(nullptr, kBins));
  // 15 is the largest Q accepted.
  EXPECT_EQ(-1, far->AddFarSpectrumFixed(fixed.data(), kBins, 16));
  EXPECT_EQ(-1, estimator->ProcessNearSpectrum(spectrum.data(), 66));
  EXPECT_EQ(-1, estimator->ProcessNearSpectrumFixed(fixed.data(), kBins, 16));
  EXPECT_EQ(-1, estimator->set_allowed_offset(-1));
  EXPECT_EQ(0, estimator->set_allowed_offset(6));
}

}  // namespace
}  // namespace webrtc
