#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "webrtc/modules/audio_processing/vad/pitch_based_vad.h"
#include "webrtc/modules/audio_processing/vad/probability_ring.h"
#include "webrtc/modules/audio_processing/vad/standalone_vad.h"
#include "webrtc/modules/audio_processing/vad/voice_activity_detector.h"

namespace webrtc {
namespace {

// Fills the ring to `size` low values, then appends `values` (newest last).
ProbabilityRing RingOf(int size, const std::vector<double>& values) {
  ProbabilityRing ring(size);
  for (int i = 0; i < size; ++i) ring.Insert(0.05);
  for (double v : values) ring.Insert(v);
  return ring;
}

// A burst of up to seven high values that a low one closes is cleared, so
// it does not raise the mean; eight are kept.
TEST(ProbabilityRingTest, ShortBurstsAreRemoved) {
  struct Case {
    int burst;
    bool removed;
  };
  const Case cases[] = {{1, true}, {4, true}, {7, true}, {8, false}};
  for (const Case& c : cases) {
    std::vector<double> values(c.burst, 0.9);
    values.push_back(0.05);
    ProbabilityRing ring = RingOf(20, values);
    ASSERT_EQ(0, ring.RemoveTransient(7, 0.2)) << c.burst;
    if (c.removed) {
      EXPECT_LT(ring.Mean(), 0.06) << c.burst;
    } else {
      EXPECT_GT(ring.Mean(), 0.3) << c.burst;
    }
  }
  // A high newest value changes nothing; too short a history is left alone.
  ProbabilityRing high = RingOf(20, {0.9});
  const double before = high.Mean();
  EXPECT_EQ(0, high.RemoveTransient(7, 0.2));
  EXPECT_EQ(before, high.Mean());
  ProbabilityRing shorter(20);
  for (double v : {0.05, 0.9, 0.05}) shorter.Insert(v);
  EXPECT_EQ(0, shorter.RemoveTransient(7, 0.2));
  EXPECT_NEAR((0.05 + 0.9 + 0.05) / 3, shorter.Mean(), 1e-12);
}

TEST(ProbabilityRingTest, MeanOverTheHeldValues) {
  ProbabilityRing ring(4);
  EXPECT_EQ(0, ring.Mean());
  ring.Insert(0.2);
  ring.Insert(0.4);
  EXPECT_NEAR(0.3, ring.Mean(), 1e-12);
  for (double v : {0.6, 0.8, 1.0}) ring.Insert(v);  // 0.2 leaves
  EXPECT_NEAR(0.7, ring.Mean(), 1e-12);
}

// A strongly voiced chunk (log gain above -0.9, peak in 200..2000 Hz) ends
// at 0.99 when the core said speech and at 0.5 when it said none.
TEST(PitchBasedVadTest, StrongPitchOverridesThePrior) {
  struct Case {
    double core;
    double expected;
  };
  const Case cases[] = {{0.5, 0.99}, {0.01, 0.5}};
  for (const Case& c : cases) {
    PitchBasedVad vad;
    VadFeatures features;
    features.num_frames = 3;
    for (int i = 0; i < 3; ++i) {
      features.log_pitch_gain[i] = -0.5;
      features.spectral_peak[i] = 800;
      features.pitch_lag_hz[i] = 200;
      features.rms[i] = 1000;
    }
    double p[3] = {c.core, c.core, c.core};
    ASSERT_EQ(0, vad.VoicingProbability(features, p));
    for (double v : p) EXPECT_NEAR(c.expected, v, 1e-9) << c.core;
  }
  // Out of the voice ranges the noise model wins whatever the core said.
  PitchBasedVad vad;
  VadFeatures features;
  features.num_frames = 1;
  features.log_pitch_gain[0] = -3;
  features.spectral_peak[0] = 5000;
  features.pitch_lag_hz[0] = 100;
  double p[1] = {0.5};
  ASSERT_EQ(0, vad.VoicingProbability(features, p));
  EXPECT_NEAR(0.01, p[0], 1e-9);
}

TEST(StandaloneVadTest, BuffersUpToThreeFrames) {
  std::unique_ptr<StandaloneVad> vad = StandaloneVad::Create();
  ASSERT_NE(nullptr, vad);
  double p[3] = {-1, -1, -1};
  EXPECT_EQ(-1, vad->GetActivity(p, 3));  // nothing buffered
  const std::vector<int16_t> silence(160, 0);
  EXPECT_EQ(-1, vad->AddAudio(silence.data(), 159));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, vad->AddAudio(silence.data(), 160));
  EXPECT_EQ(-1, vad->GetActivity(p, 2));  // three frames, two places
  EXPECT_EQ(0, vad->GetActivity(p, 3));
  for (double v : p) EXPECT_EQ(0.01, v);
  EXPECT_EQ(-1, vad->GetActivity(p, 3));  // emptied
  // A fourth frame starts the buffer over rather than overflowing it.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(0, vad->AddAudio(silence.data(), 160));
  p[1] = -1;
  EXPECT_EQ(0, vad->GetActivity(p, 1));
  EXPECT_EQ(-1, p[1]);
}

TEST(VoiceActivityDetectorTest, SilentGroupsAreUnvoiced) {
  VoiceActivityDetector vad;
  const std::vector<int16_t> silence(160, 0);
  for (int frame = 0; frame < 3; ++frame) {
    vad.ProcessFrame(silence.data(), 160, 16000);
    if (frame < 2) {
      EXPECT_TRUE(vad.chunkwise_voice_probabilities().empty());
      EXPECT_EQ(1.0f, vad.last_voice_probability());
    }
  }
  ASSERT_EQ(3u, vad.chunkwise_voice_probabilities().size());
  for (double p : vad.chunkwise_voice_probabilities()) EXPECT_EQ(0.01, p);
  EXPECT_NEAR(0.01f, vad.last_voice_probability(), 1e-6);
}

// Speech reads as voiced far more often than noise of the same level, at
// 16 kHz and through the resampler at 8 and 32 kHz (espeak-ng and sox).
TEST(VoiceActivityDetectorTest, SpeechIsMoreVoicedThanNoise) {
  for (int rate : {8000, 16000, 32000}) {
    const std::vector<int16_t> speech = kiv_test::EspeakSpeech(
        rate, "the quick brown fox jumps over the lazy dog, then it rests in the shade");
    const std::vector<int16_t> noise = kiv_test::SoxPinkNoise(rate, -25, 3.0);
    ASSERT_FALSE(speech.empty());
    ASSERT_FALSE(noise.empty());
    auto mean_probability = [rate](const std::vector<int16_t>& audio) {
      VoiceActivityDetector vad;
      const size_t frame = rate / 100;
      double sum = 0;
      int count = 0;
      for (size_t n = 0; n + frame <= audio.size(); n += frame) {
        vad.ProcessFrame(audio.data() + n, frame, rate);
        for (double p : vad.chunkwise_voice_probabilities()) {
          sum += p;
          ++count;
        }
      }
      return count ? sum / count : 0.0;
    };
    const double voiced = mean_probability(speech), unvoiced = mean_probability(noise);
    printf("%d Hz: mean voice probability speech %.2f, pink noise %.2f\n", rate, voiced,
           unvoiced);
    EXPECT_GT(voiced, unvoiced + 0.15) << rate;
  }
}

}  // namespace
}  // namespace webrtc
