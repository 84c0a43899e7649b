#include "webrtc/modules/audio_processing/vad/vad_feature_extractor.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"

namespace webrtc {
namespace {

TEST(VadFeatureExtractorTest, FeaturesComeEveryThirdFrame) {
  VadFeatureExtractor extractor;
  VadFeatures features;
  const std::vector<int16_t> tone = kiv_test::SoxSine(16000, 300, 3000, 0.1);
  ASSERT_GE(tone.size(), 1600u);
  for (int frame = 0; frame < 9; ++frame) {
    ASSERT_EQ(0, extractor.ExtractFeatures(tone.data() + 160 * frame, 160, &features));
    EXPECT_EQ(frame % 3 == 2 ? 3u : 0u, features.num_frames) << frame;
  }
  EXPECT_FALSE(features.silence);
  for (int i = 0; i < 3; ++i) {
    // RMS of a 3000-peak sine after the 60 Hz high-pass: 3000 / sqrt(2).
    EXPECT_NEAR(2121, features.rms[i], 60);
    EXPECT_NEAR(300, features.spectral_peak[i], 40);
  }
}

// Silence is any chunk below RMS 5, measured after the high-pass.
TEST(VadFeatureExtractorTest, ABlockWithAQuietChunkIsSilence) {
  struct Case {
    int16_t quiet_amplitude;  // of the middle chunk; ±A at 8 kHz
    bool silence;
  };
  const Case cases[] = {{4, true}, {6, false}};
  for (const Case& c : cases) {
    VadFeatureExtractor extractor;
    VadFeatures features;
    std::vector<int16_t> loud(160), quiet(160);
    for (int i = 0; i < 160; ++i) {
      loud[i] = static_cast<int16_t>(i % 2 ? 300 : -300);
      quiet[i] = static_cast<int16_t>(i % 2 ? c.quiet_amplitude : -c.quiet_amplitude);
    }
    ASSERT_EQ(0, extractor.ExtractFeatures(loud.data(), 160, &features));
    ASSERT_EQ(0, extractor.ExtractFeatures(quiet.data(), 160, &features));
    ASSERT_EQ(0, extractor.ExtractFeatures(loud.data(), 160, &features));
    ASSERT_EQ(3u, features.num_frames);
    EXPECT_EQ(c.silence, features.rms[1] < 5.0) << features.rms[1];
    EXPECT_EQ(c.silence, features.silence) << c.quiet_amplitude;
  }
}

TEST(VadFeatureExtractorTest, AFrameOfTheWrongLengthChangesNothing) {
  VadFeatureExtractor a, b;
  VadFeatures fa, fb;
  const std::vector<int16_t> tone = kiv_test::SoxSine(16000, 500, 3000, 0.03);
  ASSERT_EQ(480u, tone.size());
  EXPECT_EQ(-1, a.ExtractFeatures(tone.data(), 159, &fa));
  EXPECT_EQ(0u, fa.num_frames);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(0, a.ExtractFeatures(tone.data() + 160 * frame, 160, &fa));
    ASSERT_EQ(0, b.ExtractFeatures(tone.data() + 160 * frame, 160, &fb));
  }
  ASSERT_EQ(3u, fa.num_frames);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fb.rms[i], fa.rms[i]);
    EXPECT_EQ(fb.spectral_peak[i], fa.spectral_peak[i]);
    EXPECT_EQ(fb.pitch_lag_hz[i], fa.pitch_lag_hz[i]);
  }
}

}  // namespace
}  // namespace webrtc
