#include "webrtc/modules/audio_processing/three_band_filter_bank.h"

#include <math.h>

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/common_audio/audio_converter/dual_channel_buffer.h"
#include "webrtc/modules/audio_processing/splitting_filter.h"

namespace webrtc {
namespace {

constexpr size_t kFrame = 480;
constexpr size_t kBand = 160;

// Runs the samples through analysis and synthesis frame by frame.
std::vector<int16_t> RoundTrip(const std::vector<int16_t>& in) {
  ThreeBandFilterBank bank(kFrame);
  std::vector<int16_t> out;
  float frame[kFrame];
  float bands[3][kBand];
  float* band_pointers[3] = {bands[0], bands[1], bands[2]};
  float merged[kFrame];
  for (size_t start = 0; start + kFrame <= in.size(); start += kFrame) {
    for (size_t i = 0; i < kFrame; ++i) frame[i] = in[start + i];
    bank.Analysis(frame, kFrame, band_pointers);
    bank.Synthesis(band_pointers, kBand, merged);
    for (float x : merged) {
      out.push_back(static_cast<int16_t>(std::max(-32768.f, std::min(32767.f, roundf(x)))));
    }
  }
  return out;
}

TEST(ThreeBandFilterBankTest, ConstantSettlesInTheLowestBand) {
  ThreeBandFilterBank bank(kFrame);
  std::vector<float> frame(kFrame, 1000.f);
  float bands[3][kBand];
  float* band_pointers[3] = {bands[0], bands[1], bands[2]};
  for (int i = 0; i < 10; ++i) bank.Analysis(frame.data(), kFrame, band_pointers);
  for (size_t k = 0; k < kBand; ++k) {
    EXPECT_GT(fabsf(bands[0][k]), 300.f) << k;
    EXPECT_LT(fabsf(bands[1][k]), 1.f) << k;
    EXPECT_LT(fabsf(bands[2][k]), 1.f) << k;
  }
}

// sox makes the sweep; every third octave from 100 Hz to 20 kHz comes back
// within 1 dB (the 4096-point periodogram of both signals), except the two
// beside the 8 kHz crossover of bands 0 and 1. There the prototype itself
// falls short: the bank's distortion response, computed in double precision
// from these coefficients, is -7.2 dB at 8 kHz (and at 16 kHz), which the two
// third octaves average to -1.32 and -0.88 dB, as measured here.
TEST(ThreeBandFilterBankTest, SoxSweepReturnsWithinOneDecibelPerThirdOctave) {
  const std::vector<int16_t> sweep = kiv_test::SoxSweep(48000, 20, 23500, 16000, 4);
  ASSERT_GT(sweep.size(), 48000u * 3);
  const std::vector<int16_t> out = RoundTrip(sweep);
  for (double low = 100; low < 20000; low *= pow(2.0, 1.0 / 3)) {
    const double high = low * pow(2.0, 1.0 / 3);
    const double before = kiv_test::BandEnergyDb(sweep.data(), out.size(), 48000, low, high);
    const double after = kiv_test::BandEnergyDb(out.data(), out.size(), 48000, low, high);
    const bool beside_crossover = low < 8000 && high > 6500;
    EXPECT_NEAR(after, before, beside_crossover ? 1.4 : 1.0) << low << " Hz";
  }
}

TEST(ThreeBandFilterBankTest, ConsecutiveFramesFilterAsOneStream) {
  const std::vector<int16_t> tone = kiv_test::SoxSine(48000, 1000, 16384, 0.5);
  ASSERT_FALSE(tone.empty());
  const std::vector<int16_t> out = RoundTrip(tone);
  // After the filter delay the tone comes back with no seams at frame edges.
  const size_t skip = 4800;
  EXPECT_NEAR(kiv_test::ToneAmplitude(out.data() + skip, out.size() - skip, 48000, 1000),
              kiv_test::ToneAmplitude(tone.data() + skip, out.size() - skip, 48000, 1000),
              0.02 * 16384);
  double largest_step = 0;
  for (size_t i = skip + 1; i < out.size(); ++i) {
    largest_step = std::max(largest_step, fabs(double(out[i]) - out[i - 1]));
  }
  EXPECT_LT(largest_step, 16384 * 2 * M_PI * 1000 / 48000 * 1.1);
}

TEST(SplittingFilterTest, TwoBandsOfThirtyTwoKilohertzFramesGoThroughTheQmfPair) {
  DualChannelBuffer full(320, 1);
  DualChannelBuffer bands(320, 1, 2);
  SplittingFilter filter(1, 2, 320);
  const std::vector<int16_t> tone = kiv_test::SoxSine(32000, 12000, 16384, 0.2);
  ASSERT_GE(tone.size(), 3200u);
  double low_energy = 0, high_energy = 0;
  std::vector<int16_t> merged;
  for (size_t frame = 0; frame < 10; ++frame) {
    std::copy(tone.begin() + frame * 320, tone.begin() + (frame + 1) * 320,
              full.Int16Data()->channels()[0]);
    filter.Analysis(&full, &bands);
    if (frame > 2) {
      low_energy += kiv_test::Rms(bands.Int16DataConst()->bands(0)[0], 160);
      high_energy += kiv_test::Rms(bands.Int16DataConst()->bands(0)[1], 160);
    }
    filter.Synthesis(&bands, &full);
    const int16_t* out = full.Int16DataConst()->channels()[0];
    merged.insert(merged.end(), out, out + 320);
  }
  // A 12 kHz tone lies in the upper band.
  EXPECT_GT(high_energy, 20 * low_energy);
  EXPECT_NEAR(kiv_test::RmsDbfs(merged.data() + 960, 2240),
              kiv_test::RmsDbfs(tone.data() + 960, 2240), 0.5);
}

}  // namespace
}  // namespace webrtc
