#include "sound_effect/effect_equalizer.h"

#include <math.h>
#include <stdio.h>

#include <map>
#include <sstream>
#include <vector>

#include "gtest/gtest.h"
#include "sound_effect/feedback_delay_effect.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"

namespace webrtc {
namespace {

struct EqualizerDeleter {
  void operator()(EffectEqualizer* eq) const { EffectEqualizer_Destroy(eq); }
};
using EqualizerPtr = std::unique_ptr<EffectEqualizer, EqualizerDeleter>;

std::vector<int16_t> RunBlocks(EffectEqualizer* eq, const std::vector<int16_t>& in, int block) {
  std::vector<int16_t> out(in.size());
  for (size_t at = 0; at + block <= in.size(); at += block) {
    int count = -1;
    EXPECT_EQ(0, EffectEqualizer_Process(eq, &in[at], block, &out[at], &count));
    EXPECT_EQ(block, count);
  }
  return out;
}

TEST(EffectEqualizerTest, CurveEqualsEachBandsGainAtTheBandCentres) {
  const float gains[10] = {0.1f, 0.9f, 0.3f, 0.7f, 0.2f, 1.0f, 0.4f, 0.8f, 0.6f, 0.5f};
  // 5 Hz bins put a bin on every centre.
  std::vector<float> curve(3201);
  EffectEqualizer_BuildCurve(gains, 10, 5.0f, 3200, curve.data());
  for (int j = 0; j < 10; ++j)
    EXPECT_FLOAT_EQ(gains[j], curve[static_cast<int>(kEqualizerBandCentres[j] / 5)]) << j;
  EXPECT_FLOAT_EQ(gains[0], curve[0]);
  EXPECT_FLOAT_EQ(gains[9], curve[3200]);
  // Half-way between two centres the crossfade gives their mean.
  EXPECT_NEAR((gains[5] + gains[6]) / 2, curve[300], 1e-6);
  // With fewer bands the last band in use holds to the top.
  EffectEqualizer_BuildCurve(gains, 6, 5.0f, 3200, curve.data());
  EXPECT_FLOAT_EQ(gains[5], curve[3200]);
}

TEST(EffectEqualizerTest, InterleavedCurveRepeatsTheInnerBins) {
  EqualizerPtr eq(EffectEqualizer_Create(16000, 10));
  EffectEqualizer_SetBandGains(eq.get(), kFeedbackDelayBandGains);
  EXPECT_FLOAT_EQ(16000.0f / 1024, eq->bin_width);
  EXPECT_FLOAT_EQ(eq->curve[0], eq->interleaved[0]);
  for (int k = 1; k < EffectEqualizer::kBins; ++k) {
    EXPECT_EQ(eq->curve[k], eq->interleaved[2 * k - 1]);
    EXPECT_EQ(eq->curve[k], eq->interleaved[2 * k]);
  }
  EXPECT_FLOAT_EQ(eq->curve[EffectEqualizer::kBins], eq->interleaved[2 * EffectEqualizer::kBins - 1]);
}

TEST(EffectEqualizerTest, OutputsZerosUntilABlockIsBuffered) {
  EqualizerPtr eq(EffectEqualizer_Create(16000, 10));
  const std::vector<int16_t> tone = kiv_test::SoxSine(16000, 1010, 16384, 1.0);
  const std::vector<int16_t> out = RunBlocks(eq.get(), tone, 160);
  for (int i = 0; i < 6 * 160; ++i)
    ASSERT_EQ(0, out[i]) << i;
  EXPECT_GT(kiv_test::Rms(&out[8000], 8000), 1000);
  int count = -1;
  std::vector<int16_t> big(1025);
  EXPECT_EQ(-2, EffectEqualizer_Process(eq.get(), big.data(), 1025, big.data(), &count));
  EXPECT_EQ(-1, count);
}

// Unit gains pass the voice through unchanged, only later: the windowed
// overlap-add joins its blocks exactly.
TEST(EffectEqualizerTest, UnitGainsReconstructTheInput) {
  EqualizerPtr eq(EffectEqualizer_Create(16000, 10));
  const std::vector<int16_t> speech = kiv_test::EspeakSpeech(16000, "seven eight nine");
  ASSERT_GT(speech.size(), 8000u);
  const std::vector<int16_t> out = RunBlocks(eq.get(), speech, 160);
  // Latency: output starts once a block and a 10 ms read wait (1280
  // samples in, 1120 still buffered after the read) plus the 512-sample hop.
  const size_t n = speech.size() - 2000;
  EXPECT_GT(kiv_test::SnrDb(&speech[0], &out[1632], n), 40);
  for (int i = 0; i < 1280; ++i)
    ASSERT_EQ(0, out[i]) << i;
}

// The steady tone's spectrum as sox measures it: power per frequency,
// summed over sox's analysis windows.
std::map<double, double> SoxSpectrum(const std::string& wav) {
  kiv_test::ChildProcess sox({"sox", wav, "-n", "stat", "-freq"}, /*merge_stderr=*/true);
  std::map<double, double> power;
  std::string line;
  while (sox.ReadLine(&line, 30000)) {
    std::istringstream fields(line);
    double frequency = 0, value = 0;
    if (fields >> frequency >> value)
      power[frequency] += value;
  }
  sox.Wait(30000);
  return power;
}

double PeakPower(const std::map<double, double>& power) {
  double peak = 0;
  for (const auto& entry : power)
    peak = std::max(peak, entry.second);
  return peak;
}

// Strongest power within ±2 bins of a frequency, relative to the peak, in dB.
double RelativeDb(const std::map<double, double>& power, double frequency, double peak) {
  double strongest = 0;
  for (const auto& [f, p] : power)
    if (fabs(f - frequency) <= 8.0)
      strongest = std::max(strongest, p);
  return 10 * log10(strongest / peak);
}

TEST(EffectEqualizerTest, SteadyToneLeavesAtItsBandsGainWithoutBlockRateSidebands) {
  EqualizerPtr eq(EffectEqualizer_Create(16000, 10));
  EffectEqualizer_SetBandGains(eq.get(), kFeedbackDelayBandGains);
  const std::vector<int16_t> tone = kiv_test::SoxSine(16000, 1010, 16384, 4.0);
  ASSERT_EQ(64000u, tone.size());
  const std::vector<int16_t> out = RunBlocks(eq.get(), tone, 160);
  const std::vector<int16_t> steady(out.begin() + 4000, out.end());
  const double gain = kiv_test::ToneAmplitude(steady.data(), steady.size(), 16000, 1010) /
                      kiv_test::ToneAmplitude(tone.data(), tone.size(), 16000, 1010);
  // The 1000 Hz band's gain is 0.5; 1010 Hz sits 1 % into the crossfade.
  EXPECT_NEAR(0.5, gain, 0.005);

  // A 512-sample hop is 31.25 Hz at 16 kHz: block-edge artefacts show at
  // multiples of it around the tone. The Hann-windowed 4096-point
  // periodogram leaks far below -50 dB that far from the tone.
  const std::vector<double> spectrum =
      kiv_test::PowerSpectrum(steady.data(), steady.size(), 4096);
  const double bin_hz = 16000.0 / 4096;
  auto band_db = [&](double centre) {
    double strongest = 0;
    for (size_t k = 0; k < spectrum.size(); ++k)
      if (fabs(k * bin_hz - centre) <= 2 * bin_hz)
        strongest = std::max(strongest, spectrum[k]);
    return 10 * log10(strongest);
  };
  const double tone_db = band_db(1010);
  for (int m = 1; m <= 4; ++m) {
    EXPECT_LT(band_db(1010 + 31.25 * m) - tone_db, -50) << "upper sideband " << m;
    EXPECT_LT(band_db(1010 - 31.25 * m) - tone_db, -50) << "lower sideband " << m;
  }

  // sox's own spectrum (stat -freq) of the output matches the input tone's
  // around the tone: its window leaks -24 dB at 31 Hz, so it can only show
  // that the equaliser adds nothing above its own floor.
  kiv_test::ScopedTempDir dir("kiv_equalizer_");
  const std::string out_path = dir.File("out.wav");
  const std::string in_path = dir.File("in.wav");
  const std::vector<int16_t> steady_in(tone.begin() + 4000, tone.end());
  ASSERT_TRUE(kiv_test::WriteWavFile(out_path, {16000, 1, steady}));
  ASSERT_TRUE(kiv_test::WriteWavFile(in_path, {16000, 1, steady_in}));
  const std::map<double, double> out_power = SoxSpectrum(out_path);
  const std::map<double, double> in_power = SoxSpectrum(in_path);
  ASSERT_FALSE(out_power.empty());
  const double out_peak = PeakPower(out_power), in_peak = PeakPower(in_power);
  for (int m = 1; m <= 4; ++m) {
    for (int sign : {1, -1}) {
      const double f = 1010 + sign * 31.25 * m;
      EXPECT_LT(RelativeDb(out_power, f, out_peak), RelativeDb(in_power, f, in_peak) + 1.0)
          << "sideband " << sign * m;
    }
  }
}

}  // namespace
}  // namespace webrtc
