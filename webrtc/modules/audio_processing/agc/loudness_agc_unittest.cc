/*
 * Checks the histogram's binning, weighting, transient removal and window on hand-made values,
 * then the whole loudness estimate on synthetic speech. The histogram tests call Update directly,
 * so they do not depend on the voice detector; only the last test runs Agc::Process.
 */
#include "webrtc/modules/audio_processing/agc/loudness_agc.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/modules/audio_processing/agc/level_histogram.h"

namespace webrtc {
namespace {

// 16 positive and 16 negative full-scale samples out of 160 give 0.2; 32766, one step below, does
// not count.
TEST(LoudnessAgcTest, ClippedRatioCountsFullScaleSamples) {
  Agc agc;
  std::vector<int16_t> frame(160, 1000);
  for (int i = 0; i < 16; ++i) {
    frame[i] = 32767;
    frame[100 + i] = -32768;
  }
  EXPECT_FLOAT_EQ(0.2f, agc.ClippedRatio(frame.data(), frame.size()));
  std::vector<int16_t> loud(160, 32766);
  EXPECT_EQ(0.f, agc.ClippedRatio(loud.data(), loud.size()));
}

TEST(LoudnessAgcTest, TargetLevelRange) {
  Agc agc;
  EXPECT_EQ(-18, agc.TargetLevelDbfs());
  EXPECT_EQ(-1, agc.SetTargetLevelDbfs(0));
  EXPECT_EQ(-1, agc.SetTargetLevelDbfs(-100));
  // The two rejected calls must have left the default target in place.
  EXPECT_EQ(-18, agc.TargetLevelDbfs());
  EXPECT_EQ(0, agc.SetTargetLevelDbfs(-1));
  EXPECT_EQ(0, agc.SetTargetLevelDbfs(-99));
  EXPECT_EQ(-99, agc.TargetLevelDbfs());
}

TEST(LevelHistogramTest, BinCentresFollowTheirRule) {
  EXPECT_NEAR(0.0759621091765857, LevelHistogram::BinCentre(0), 1e-15);
  // The last centre lies above any 16-bit RMS, so real audio stays within the table.
  EXPECT_NEAR(35664.7189489147, LevelHistogram::BinCentre(76), 1e-7);
  for (int n = 1; n < LevelHistogram::kBins; ++n) {
    // Neighbouring centres differ by a constant factor of about 1.19, or 1.49 dB.
    EXPECT_NEAR(exp(1 / 5.81954605750359),
                LevelHistogram::BinCentre(n) / LevelHistogram::BinCentre(n - 1), 1e-12);
  }
}

TEST(LevelHistogramTest, EntriesLandInTheirBins) {
  struct Case {
    double rms;
    int bin;
  };
  const Case cases[] = {{0, 0}, {LevelHistogram::BinCentre(0), 0}, {LevelHistogram::BinCentre(40), 40},
                        {1e6, 76}};
  for (const Case& c : cases) {
    // With one entry of weight 1, the mean is simply the centre of the bin it fell into.
    LevelHistogram histogram(0);
    histogram.Update(c.rms, 1.0);
    EXPECT_DOUBLE_EQ(LevelHistogram::BinCentre(c.bin), histogram.MeanRms()) << c.rms;
  }
  // Between two centres, the nearer half decides.
  LevelHistogram histogram(0);
  const double low = LevelHistogram::BinCentre(30), high = LevelHistogram::BinCentre(31);
  // The factor 1.001 puts the value just above the midpoint, so it must go to the upper bin.
  histogram.Update((low + high) / 2 * 1.001, 1.0);
  EXPECT_DOUBLE_EQ(high, histogram.MeanRms());
}

// 100 entries at 0.5 carry 50 units, enough for a report; at 0.3, 29.98.
TEST(LevelHistogramTest, ActivityIsCountedInQ10) {
  struct Case {
    double probability;
    int64_t content;
  };
  // Each probability is floored to Q10 before it is summed: 0.5 is 512, 0.3 is 307 and 0.2 is 204,
  // which is not above the activity limit and so counts as 0.
  const Case cases[] = {{0.5, 51200}, {0.3, 30700}, {0.2, 0}};
  for (const Case& c : cases) {
    LevelHistogram histogram(100);
    for (int i = 0; i < 100; ++i) histogram.Update(1000, c.probability);
    EXPECT_EQ(100, histogram.num_updates());
    EXPECT_EQ(c.content, histogram.audio_content()) << c.probability;
  }
}

// A run of one to seven active entries that ends is a transient and is
// taken out again; a run of eight stays.
TEST(LevelHistogramTest, ShortActiveRunsAreRemoved) {
  for (int run = 1; run <= 9; ++run) {
    LevelHistogram histogram(100);
    // The quiet entries weigh nothing, and at most 30 entries go into a window of 100, so only
    // transient removal can change the total.
    for (int i = 0; i < 20; ++i) histogram.Update(10, 0.1);
    for (int i = 0; i < run; ++i) histogram.Update(1000, 0.9);
    histogram.Update(10, 0.1);
    // 0.9 is stored as floor(921.6) = 921, so a run of 8 keeps 7368.
    const int64_t kept = run <= 7 ? 0 : run * 921;
    EXPECT_EQ(kept, histogram.audio_content()) << run;
  }
}

TEST(LevelHistogramTest, TheWindowForgetsOldEntries) {
  LevelHistogram histogram(100);
  for (int i = 0; i < 100; ++i) histogram.Update(LevelHistogram::BinCentre(20), 0.9);
  // The run is longer than 7 by now, so the first hundred entries leave by eviction alone, one for
  // each new entry.
  for (int i = 0; i < 100; ++i) histogram.Update(LevelHistogram::BinCentre(50), 0.9);
  EXPECT_DOUBLE_EQ(LevelHistogram::BinCentre(50), histogram.MeanRms());
  EXPECT_EQ(100 * 921, histogram.audio_content());
}

// The loudness error follows the speech level dB for dB (espeak-ng speech
// scaled by a known gain), and each report needs fresh audio.
TEST(LoudnessAgcTest, ErrorFollowsTheSpeechLevel) {
  const std::vector<int16_t> sentence = kiv_test::EspeakSpeech(
      16000, "we measure how loud the talker is and how far that is from the target");
  ASSERT_FALSE(sentence.empty());
  const double sentence_dbfs = kiv_test::RmsDbfs(sentence.data(), sentence.size());
  int errors[2];
  const double levels[2] = {-35, -15};
  for (int k = 0; k < 2; ++k) {
    Agc agc;
    // Brings the sentence to the wanted RMS level whatever level the synthesiser produced.
    const double gain = pow(10, (levels[k] - sentence_dbfs) / 20);
    std::vector<int> reports;
    for (size_t n = 0; n + 160 <= 3 * sentence.size(); n += 160) {
      int16_t frame[160];
      for (int i = 0; i < 160; ++i) {
        const double x = sentence[(n + i) % sentence.size()] * gain;
        // Samples that the gain pushes past 16 bits are clamped, since an out-of-range conversion
        // would be undefined.
        frame[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, x)));
      }
      ASSERT_EQ(0, agc.Process(frame, 160, 16000));
      int error;
      if (agc.RmsErrorDb(&error)) reports.push_back(error);
      // False in both cases: either there was too little audio before, or the report just above
      // emptied the histogram.
      EXPECT_FALSE(agc.RmsErrorDb(&error));  // a report restarts the histogram
    }
    // Two reports show that the estimate fills up again after a restart.
    ASSERT_GE(reports.size(), 2u) << levels[k];
    errors[k] = reports.back();
    printf("speech at %.0f dBFS: %zu reports, last error %d dB\n", levels[k], reports.size(),
           errors[k]);
  }
  // The error is target minus loudness, so the quieter speech has the larger error, by the 20 dB
  // between the two levels.
  EXPECT_NEAR(20, errors[0] - errors[1], 2);
}

}  // namespace
}  // namespace webrtc
