// Concealment: the analysis of the history and the per-call synthesis, on
// small fixtures whose integers follow from the formulas, and on tones and
// speech measured with the test audio tools (sox, espeak-ng).
#include "webrtc/modules/audio_coding/neteq/expand.h"

#include <cmath>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"

namespace webrtc {
namespace {

// Records seed increment changes.
class RecordingRandomVector : public RandomVector {
 public:
  void IncreaseSeedIncrement(int16_t amount) override {
    increases.push_back(amount);
    RandomVector::IncreaseSeedIncrement(amount);
  }
  std::vector<int16_t> increases;
};

// An Expand over a sync buffer holding `history` in every channel (channel 0
// only when `only_first` is set).
struct ExpandFixture {
  ExpandFixture(int fs_hz, size_t channels, const std::vector<int16_t>& history,
                bool only_first = false)
      : fs(fs_hz), bgn(channels), sync(channels, 360 * fs_hz / 1000) {
    AudioMultiVector input(channels);
    std::vector<int16_t> interleaved(history.size() * channels, 0);
    for (size_t i = 0; i < history.size(); ++i)
      for (size_t c = 0; c < channels; ++c)
        interleaved[i * channels + c] = (c == 0 || !only_first) ? history[i] : 0;
    input.PushBackInterleaved(interleaved.data(), interleaved.size());
    sync.PushBack(input);
    expand.reset(new Expand(&bgn, &sync, &random, &stats, fs_hz, channels));
  }
  // One call; its output is appended to the history as NetEq does.
  std::vector<int16_t> Run(size_t channel = 0) {
    AudioMultiVector out(sync.Channels());
    EXPECT_EQ(0, expand->Process(&out));
    std::vector<int16_t> samples(out.Size());
    out[channel].CopyTo(out.Size(), 0, samples.data());
    sync.PushBack(out);
    return samples;
  }
  int fs;
  BackgroundNoise bgn;
  SyncBuffer sync;
  RecordingRandomVector random;
  StatisticsCalculator stats;
  std::unique_ptr<Expand> expand;
};

std::vector<int16_t> Tone(int fs_hz, double hz, double amplitude, size_t length) {
  std::vector<int16_t> x(length);
  for (size_t i = 0; i < length; ++i)
    x[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / fs_hz)));
  return x;
}

TEST(ExpandTest, SilentHistoryTakesTheFirstCandidateAndMutesAtTheFloor) {
  for (int fs : {8000, 16000, 32000, 48000}) {
    SCOPED_TRACE(fs);
    const int fs_mult = fs / 8000;
    ExpandFixture f(fs, 1, std::vector<int16_t>(fs * 40 / 1000, 0));
    const std::vector<int16_t> out = f.Run();
    const Expand::ChannelParameters& p = f.expand->channel_parameters(0);
    // All correlations 0: candidate 0 at the smallest lag.
    const size_t lag = 20 * fs_mult;
    EXPECT_EQ(lag, f.expand->expand_lag(0));
    EXPECT_EQ(lag, f.expand->expand_lag(2));
    EXPECT_EQ(lag, out.size());
    EXPECT_EQ(0, p.voice_mix_factor);
    // e2 = 0 gives the amplitude ratio 4096 (0.5 in Q13): slope
    // (8192 - 4096)·128 / lag, at least 5243 / fs_mult.
    EXPECT_EQ(std::max(524288 / static_cast<int>(lag), 5243 / fs_mult), p.mute_slope);
    EXPECT_FALSE(p.onset);
    EXPECT_EQ(0, p.ar_gain);
    EXPECT_EQ(15, p.ar_gain_scale);
    for (int16_t v : out)
      EXPECT_EQ(0, v);
  }
}

TEST(ExpandTest, UsesTheLagsInTurnAndEqualLagsCoincide) {
  // A 310 Hz tone at 8 kHz (period 25.8): the distortion and correlation
  // lags differ, so the three lags do too.
  ExpandFixture f(8000, 1, Tone(8000, 310, 8000, 320));
  std::vector<size_t> sizes;
  for (int i = 0; i < 6; ++i)
    sizes.push_back(f.Run().size());
  const size_t l0 = f.expand->expand_lag(0), l1 = f.expand->expand_lag(1),
               l2 = f.expand->expand_lag(2);
  EXPECT_EQ((std::vector<size_t>{l0, l1, l2, l1, l0, l1}), sizes);
  EXPECT_EQ(f.expand->max_lag(), std::max(l0, std::max(l1, l2)));
  // A tone of period exactly 32 gives one lag three times.
  ExpandFixture g(8000, 1, Tone(8000, 250, 8000, 320));
  g.Run();
  EXPECT_EQ(g.expand->expand_lag(0), g.expand->expand_lag(1));
  EXPECT_EQ(g.expand->expand_lag(0), g.expand->expand_lag(2));
  EXPECT_EQ(32u, g.expand->expand_lag(0));
}

TEST(ExpandTest, AnOnsetIsNotMutedOnItsFirstCall) {
  // An exponentially rising tone: the last period is much louder than the
  // one before it.
  std::vector<int16_t> rising(320);
  for (size_t i = 0; i < rising.size(); ++i)
    rising[i] = static_cast<int16_t>(
        std::lround(30 * std::exp(i / 50.0) * std::sin(2 * M_PI * 250 * i / 8000.0)));
  ExpandFixture f(8000, 1, rising);
  f.Run();
  ASSERT_TRUE(f.expand->channel_parameters(0).onset);
  EXPECT_EQ(16384, f.expand->MuteFactor(0));
  f.Run();
  EXPECT_LT(f.expand->MuteFactor(0), 16384);
}

TEST(ExpandTest, StopMutingFreezesMuteAndMixAndClearsMuted) {
  ExpandFixture f(16000, 1, Tone(16000, 300, 6000, 640));
  for (int i = 0; i < 5; ++i)
    f.Run();
  f.expand->SetParametersForMergeAfterExpand();
  EXPECT_TRUE(f.expand->stop_muting());
  EXPECT_FALSE(f.expand->Muted());
  const int16_t mute = f.expand->MuteFactor(0);
  const int16_t mix = f.expand->channel_parameters(0).current_voice_mix_factor;
  // The merge restarts at lag 0.
  EXPECT_EQ(f.expand->expand_lag(0), f.Run().size());
  for (int i = 0; i < 4; ++i) {
    f.Run();
    EXPECT_EQ(mute, f.expand->MuteFactor(0));
    EXPECT_EQ(mix, f.expand->channel_parameters(0).current_voice_mix_factor);
  }
}

TEST(ExpandTest, MutingSlopeEscalatesAtTheFourthAndEighthCall) {
  // A steady tone is fully voiced with equal periods: no muting at first.
  for (int fs : {8000, 48000}) {
    SCOPED_TRACE(fs);
    const int fs_mult = fs / 8000;
    ExpandFixture f(fs, 1, Tone(fs, 250, 8000, 40 * fs / 1000));
    std::vector<int32_t> slopes;
    for (int i = 0; i < 9; ++i) {
      f.Run();
      slopes.push_back(f.expand->channel_parameters(0).mute_slope);
    }
    EXPECT_EQ(0, slopes[0]);
    EXPECT_EQ(0, slopes[2]);
    EXPECT_EQ(1049 / fs_mult, slopes[3]);
    EXPECT_EQ(1049 / fs_mult, slopes[6]);
    EXPECT_EQ(2097 / fs_mult, slopes[7]);
    EXPECT_EQ(2097 / fs_mult, slopes[8]);
  }
}

TEST(ExpandTest, CapsCallsAtTwoHundredAndFadesTheNoiseInFadeMode) {
  // Learn white noise first so that background noise is synthesised.
  std::vector<int16_t> noise(640);
  uint32_t seed = 1;
  for (auto& v : noise) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<int16_t>(static_cast<int>((seed >> 16) % 801) - 400);
  }
  ExpandFixture f(8000, 1, noise);
  PostDecodeVad vad;
  f.bgn.Update(f.sync, vad);
  ASSERT_TRUE(f.bgn.initialized());
  f.bgn.set_mode(NetEqConfig::kBgnFade);
  double level_at_200 = 0;
  for (int i = 0; i < 4000 && (i < 201 || f.bgn.MuteFactor(0) > 0); ++i) {
    const std::vector<int16_t> out = f.Run();
    if (i == 200)
      level_at_200 = kiv_test::Rms(out.data(), out.size());
  }
  EXPECT_EQ(200, f.expand->consecutive_expands());
  EXPECT_GT(level_at_200, 10.0);
  EXPECT_EQ(0, f.bgn.MuteFactor(0));
  const std::vector<int16_t> last = f.Run();
  EXPECT_EQ(0.0, kiv_test::Rms(last.data(), last.size()));
  // Far beyond two seconds of output, the duration stays at its cap.
  EXPECT_EQ(16000u, f.expand->expand_duration_samples());
}

TEST(ExpandTest, LongNoiseSegmentsDrawOnTheGenerator) {
  // 48 kHz, 200 Hz: a 240-sample distortion lag needs 270 noise samples.
  ExpandFixture f(48000, 1, Tone(48000, 200, 8000, 1920));
  f.Run();
  ASSERT_GE(f.expand->expand_lag(0), 227u);
  EXPECT_EQ(std::vector<int16_t>{2}, f.random.increases);
  // Later calls raise it by 2 before every piece of max_lag samples.
  f.Run();
  EXPECT_EQ((std::vector<int16_t>{2, 2}), f.random.increases);
}

TEST(ExpandTest, StereoParametersComeFromChannelZero) {
  ExpandFixture f(16000, 2, Tone(16000, 300, 6000, 640), /*only_first=*/true);
  f.Run();
  const Expand::ChannelParameters& a = f.expand->channel_parameters(0);
  const Expand::ChannelParameters& b = f.expand->channel_parameters(1);
  EXPECT_EQ(a.voice_mix_factor, b.voice_mix_factor);
  EXPECT_EQ(a.mute_slope, b.mute_slope);
  EXPECT_EQ(a.ar_gain, b.ar_gain);
  EXPECT_EQ(std::vector<int16_t>(a.ar_filter, a.ar_filter + 7),
            std::vector<int16_t>(b.ar_filter, b.ar_filter + 7));
  EXPECT_GT(kiv_test::Rms(f.Run(1).data(), f.expand->expand_lag(1)), 100.0);
}

TEST(ExpandTest, MutedOnlyWhileMutingGoesOn) {
  ExpandFixture f(8000, 1, std::vector<int16_t>(320, 0));
  EXPECT_FALSE(f.expand->Muted());  // Before the analysis.
  for (int i = 0; i < 60; ++i)
    f.Run();
  EXPECT_EQ(0, f.expand->MuteFactor(0));
  EXPECT_TRUE(f.expand->Muted());
  f.expand->SetParametersForNormalAfterExpand();
  EXPECT_FALSE(f.expand->Muted());
  f.expand->Reset();
  EXPECT_EQ(0u, f.expand->max_lag());
}

TEST(ExpandTest, ToneKeepsItsFrequencyAndNeverGrowsLouder) {
  for (int fs : {8000, 16000, 32000, 48000}) {
    SCOPED_TRACE(fs);
    const std::vector<int16_t> tone = kiv_test::SoxSine(fs, 1000, 10000, 0.1);
    ASSERT_FALSE(tone.empty());
    ExpandFixture f(fs, 1, tone);
    std::vector<int16_t> concealed;
    const size_t wanted = static_cast<size_t>(fs / 5);
    while (concealed.size() < wanted) {
      const std::vector<int16_t> out = f.Run();
      concealed.insert(concealed.end(), out.begin(), out.end());
    }
    concealed.resize(wanted);
    // Strongest of the 50 Hz bins up to 4 kHz (one-bin DFT).
    double best_hz = 0, best = -1;
    for (double hz = 50; hz <= 3950; hz += 50) {
      const double a = kiv_test::ToneAmplitude(concealed.data(), concealed.size(), fs, hz);
      if (a > best)
        best = a, best_hz = hz;
    }
    EXPECT_EQ(1000, best_hz);
    const size_t block = static_cast<size_t>(fs / 100);
    for (size_t b = 1; b < wanted / block; ++b) {
      EXPECT_LE(kiv_test::RmsDbfs(&concealed[b * block], block),
                kiv_test::RmsDbfs(&concealed[(b - 1) * block], block) + 0.5)
          << "block " << b;
    }
  }
}

TEST(ExpandTest, SpeechFadesTwentyDecibelsWithinTwoHundredMilliseconds) {
  for (int fs : {8000, 16000, 32000, 48000}) {
    SCOPED_TRACE(fs);
    const std::vector<int16_t> speech =
        kiv_test::EspeakSpeech(fs, "The quick brown fox jumps over the lazy dog");
    ASSERT_GT(speech.size(), static_cast<size_t>(fs));
    // Cut in the loudest 40 ms of the sentence.
    const size_t window = static_cast<size_t>(fs / 25);
    size_t cut = window;
    double loudest = -300;
    for (size_t end = window; end < speech.size(); end += window / 4) {
      const double level = kiv_test::RmsDbfs(&speech[end - window], window);
      if (level > loudest)
        loudest = level, cut = end;
    }
    ExpandFixture f(fs, 1, std::vector<int16_t>(speech.begin(), speech.begin() + cut));
    f.bgn.set_mode(NetEqConfig::kBgnOff);
    std::vector<int16_t> concealed;
    while (concealed.size() < static_cast<size_t>(fs / 5) + window) {
      const std::vector<int16_t> out = f.Run();
      concealed.insert(concealed.end(), out.begin(), out.end());
    }
    const double level = kiv_test::RmsDbfs(&concealed[fs / 5], window);
    EXPECT_LE(level, loudest - 20.0);
  }
}

}  // namespace
}  // namespace webrtc
