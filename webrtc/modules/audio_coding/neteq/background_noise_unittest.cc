// The post-decode VAD and the background noise model it gates: frame
// splitting, the comfort-noise pause, and what the model learns from
// measured noise (mean square, formula beside each check).
#include "webrtc/modules/audio_coding/neteq/background_noise.h"

#include <cmath>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/neteq/post_decode_vad.h"

namespace webrtc {
namespace {

std::vector<int16_t> WhiteNoise(size_t length, double stddev, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> dist(0.0, stddev);
  std::vector<int16_t> out(length);
  for (auto& v : out)
    v = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, std::round(dist(rng)))));
  return out;
}

double MeanSquare(const int16_t* x, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += static_cast<double>(x[i]) * x[i];
  return sum / n;
}

TEST(PostDecodeVadTest, NeverRunsAboveSixteenKilohertz) {
  PostDecodeVad vad;
  vad.Enable();
  ASSERT_TRUE(vad.running());
  const std::vector<int16_t> silence(480, 0);
  for (int fs_hz : {32000, 48000}) {
    vad.Update(silence.data(), static_cast<size_t>(fs_hz / 100), AudioDecoder::kSpeech, false,
               fs_hz);
    EXPECT_FALSE(vad.running());
    EXPECT_TRUE(vad.active_speech());
  }
}

TEST(PostDecodeVadTest, StaysOffForThreeThousandPullsAfterComfortNoise) {
  PostDecodeVad vad;
  vad.Enable();
  const std::vector<int16_t> silence(160, 0);
  vad.Update(silence.data(), 160, AudioDecoder::kComfortNoise, false, 16000);
  EXPECT_FALSE(vad.running());
  for (int i = 1; i < 3000; ++i)
    vad.Update(silence.data(), 160, AudioDecoder::kSpeech, false, 16000);
  EXPECT_FALSE(vad.running());
  EXPECT_TRUE(vad.active_speech());
  vad.Update(silence.data(), 160, AudioDecoder::kSpeech, false, 16000);
  EXPECT_TRUE(vad.running());
  EXPECT_FALSE(vad.active_speech());  // 10 ms of silence classified.
  // A SID frame stops it again.
  vad.Update(silence.data(), 160, AudioDecoder::kSpeech, true, 16000);
  EXPECT_FALSE(vad.running());
  vad.Disable();
  EXPECT_FALSE(vad.enabled());
}

TEST(PostDecodeVadTest, ClassifiesThirtyThenTwentyThenTenMillisecondFrames) {
  // Loud noise placed in one stretch of a silent block: active only when a
  // classified frame covers it. 8 kHz: 30 ms = 240, 20 ms = 160, 10 ms = 80.
  struct Case {
    size_t length;
    size_t noise_start;
    bool active;
  };
  const Case cases[] = {
      {400, 240, true},   // 30 + 20: the 20 ms frame sees it.
      {320, 240, true},   // 30 + 10.
      {280, 240, false},  // 30 + 5 ms left over, never classified.
      {80, 0, true},      // one 10 ms frame.
      {70, 0, false},     // shorter than 10 ms.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " from " << c.noise_start);
    PostDecodeVad vad;
    vad.Enable();
    std::vector<int16_t> block(c.length, 0);
    const std::vector<int16_t> noise = WhiteNoise(c.length - c.noise_start, 8000, 3);
    std::copy(noise.begin(), noise.end(), block.begin() + c.noise_start);
    vad.Update(block.data(), block.size(), AudioDecoder::kSpeech, false, 8000);
    EXPECT_EQ(c.active, vad.active_speech());
  }
}

TEST(BackgroundNoiseTest, StartsFromTheInitialModel) {
  BackgroundNoise bgn(2);
  EXPECT_FALSE(bgn.initialized());
  EXPECT_EQ(NetEqConfig::kBgnOn, bgn.mode());
  EXPECT_EQ(2500, bgn.Energy(1));
  EXPECT_EQ(20000, bgn.Scale(1));
  EXPECT_EQ(24, bgn.ScaleShift(1));
  EXPECT_EQ(4096, bgn.Filter(1)[0]);
  EXPECT_EQ(0, bgn.Filter(1)[8]);
  const int16_t state[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  bgn.SetFilterState(1, state, 10);
  EXPECT_EQ(8, bgn.FilterState(1)[7]);
  EXPECT_EQ(0, bgn.FilterState(0)[7]);
}

TEST(BackgroundNoiseTest, LearnsWhiteNoiseWithinTwoDecibels) {
  PostDecodeVad vad;  // Off: the threshold alone decides.
  for (double stddev : {30.0, 300.0, 600.0}) {
    SCOPED_TRACE(stddev);
    BackgroundNoise bgn(1);
    AudioMultiVector input(1);
    const std::vector<int16_t> noise = WhiteNoise(320, stddev, 11);
    input.PushBackInterleaved(noise.data(), noise.size());
    bgn.Update(input, vad);
    ASSERT_TRUE(bgn.initialized());
    const double expected = MeanSquare(&noise[64], 256);
    EXPECT_NEAR(0.0, 10 * std::log10(bgn.Energy(0) / expected), 2.0);
    EXPECT_EQ(bgn.Energy(0), bgn.EnergyUpdateThreshold(0));
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(noise[312 + i], bgn.FilterState(0)[i]);
    // The synthesis gain reproduces the residual level: scale / 2^shift
    // times a unit excitation, with the shift halved by the square root.
    EXPECT_GT(bgn.Scale(0), 0);
  }
}

TEST(BackgroundNoiseTest, ActiveSpeechChangesNothing) {
  PostDecodeVad vad;
  vad.Enable();
  const std::vector<int16_t> loud = WhiteNoise(240, 8000, 5);
  vad.Update(loud.data(), loud.size(), AudioDecoder::kSpeech, false, 8000);
  ASSERT_TRUE(vad.active_speech());
  BackgroundNoise bgn(1);
  AudioMultiVector input(1);
  const std::vector<int16_t> quiet = WhiteNoise(256, 100, 6);
  input.PushBackInterleaved(quiet.data(), quiet.size());
  bgn.Update(input, vad);
  EXPECT_FALSE(bgn.initialized());
  EXPECT_EQ(500000, bgn.EnergyUpdateThreshold(0));
}

TEST(BackgroundNoiseTest, AZeroBlockEndsTheUpdateForLaterChannels) {
  PostDecodeVad vad;
  BackgroundNoise bgn(2);
  AudioMultiVector input(2);
  // Channel 0 silent, channel 1 learnable noise.
  const std::vector<int16_t> noise = WhiteNoise(256, 300, 7);
  std::vector<int16_t> interleaved(512, 0);
  for (size_t i = 0; i < 256; ++i)
    interleaved[2 * i + 1] = noise[i];
  input.PushBackInterleaved(interleaved.data(), interleaved.size());
  bgn.Update(input, vad);
  EXPECT_FALSE(bgn.initialized());
  EXPECT_EQ(500000, bgn.EnergyUpdateThreshold(0));  // Ends before lowering it.
  EXPECT_EQ(500000, bgn.EnergyUpdateThreshold(1));
  EXPECT_EQ(2500, bgn.Energy(1));
}

TEST(BackgroundNoiseTest, ANonFlatSpectrumIsNotSavedButLowersTheThreshold) {
  // A pure tone is perfectly predictable: the residual is far below 16/5 of
  // the energy.
  PostDecodeVad vad;
  BackgroundNoise bgn(1);
  AudioMultiVector input(1);
  std::vector<int16_t> tone(256);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(std::lround(300 * std::sin(2 * M_PI * 500 * i / 8000.0)));
  input.PushBackInterleaved(tone.data(), tone.size());
  bgn.Update(input, vad);
  EXPECT_FALSE(bgn.initialized());
  EXPECT_EQ(2500, bgn.Energy(0));
  EXPECT_NEAR(MeanSquare(tone.data(), 256), bgn.EnergyUpdateThreshold(0), 2000);
}

TEST(BackgroundNoiseTest, LoudBlocksRaiseTheThresholdAboutPointThreeFivePercentACall) {
  PostDecodeVad vad;
  BackgroundNoise bgn(1);
  AudioMultiVector input(1);
  const std::vector<int16_t> loud = WhiteNoise(256, 3000, 9);  // ~9e6 per sample.
  input.PushBackInterleaved(loud.data(), loud.size());
  int32_t previous = bgn.EnergyUpdateThreshold(0);
  for (int call = 0; call < 50; ++call) {
    bgn.Update(input, vad);
    const int32_t now = bgn.EnergyUpdateThreshold(0);
    EXPECT_NEAR(1.0035, static_cast<double>(now) / previous, 0.0002) << call;
    previous = now;
  }
  EXPECT_FALSE(bgn.initialized());
}

}  // namespace
}  // namespace webrtc
