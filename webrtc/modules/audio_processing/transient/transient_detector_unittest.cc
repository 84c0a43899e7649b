/*
 * Checks the detector and the two parts it is built on, the sliding moments and the wavelet packet
 * tree. The detector tests feed consecutive chunks to one object, because its start-up, moments
 * and hold depend on what came before. Seeded noise serves as the background on which single
 * clicks are placed.
 */
#include "webrtc/modules/audio_processing/transient/transient_detector.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/gaussian_noise.h"
#include "webrtc/modules/audio_processing/transient/sliding_moments.h"
#include "webrtc/modules/audio_processing/transient/wavelet_filters.h"
#include "webrtc/modules/audio_processing/transient/wavelet_packet_tree.h"

namespace webrtc {
namespace {

using kiv_test::GaussianNoise;

TEST(SlidingMomentsTest, MomentsOfTheLastWindow) {
  SlidingMoments moments(3);
  const float input[] = {3, 6, 9, 0, 0};
  float first[5], second[5];
  moments.Calculate(input, 5, first, second);
  // The window starts as zeros, so the first mean is 3 / 3 = 1. After the fourth value it holds 6,
  // 9, 0: mean 15 / 3 = 5, mean square 117 / 3 = 39.
  const float expected_first[] = {1, 3, 6, 5, 3};
  const float expected_second[] = {3, 15, 42, 39, 27};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(expected_first[i], first[i]) << i;
    EXPECT_FLOAT_EQ(expected_second[i], second[i]) << i;
  }
}

TEST(WaveletPacketTreeTest, RefusesWrongDataAndNodesOutsideTheTree) {
  WaveletPacketTree tree(160, kDaubechies8HighPass, kDaubechies8LowPass, kDaubechies8Taps, 3);
  const std::vector<float> data(160, 1.f);
  EXPECT_EQ(-1, tree.Update(nullptr, 160));
  EXPECT_EQ(-1, tree.Update(data.data(), 159));
  EXPECT_EQ(0, tree.Update(data.data(), 160));
  ASSERT_NE(nullptr, tree.NodeAt(3, 7));
  // Each level halves the length, so level 3 has eight nodes, 0 to 7, of 160 / 8 = 20 values.
  EXPECT_EQ(20u, tree.NodeAt(3, 7)->length());
  EXPECT_EQ(160u, tree.NodeAt(0, 0)->length());
  EXPECT_EQ(nullptr, tree.NodeAt(3, 8));
  EXPECT_EQ(nullptr, tree.NodeAt(4, 0));
  EXPECT_EQ(nullptr, tree.NodeAt(-1, 0));
  EXPECT_EQ(nullptr, tree.NodeAt(1, -1));
}

TEST(TransientDetectorTest, SilenceGivesZero) {
  for (int rate : {8000, 16000, 32000, 48000}) {
    TransientDetector detector(rate);
    const std::vector<float> silence(rate / 100, 0.f);
    for (int chunk = 0; chunk < 10; ++chunk) {
      // Exact equality holds because every deviation is 0 and the cosine mapping turns 0 into 0.
      EXPECT_EQ(0.f, detector.Detect(silence.data(), silence.size(), nullptr, 0)) << rate;
    }
  }
}

TEST(TransientDetectorTest, AClickHoldsForThreeChunks) {
  TransientDetector detector(16000);
  const std::vector<float> background = GaussianNoise(160 * 60, 30.f, 1);
  std::vector<float> values;
  for (size_t i = 0; i < background.size(); i += 160) {
    std::vector<float> chunk(&background[i], &background[i] + 160);
    // Chunk 40 comes long after start-up, when the moments have settled on the background.
    if (i / 160 == 40) {
      // The sign flips at every sample, which makes a short burst of ten large swings.
      for (size_t j = 60; j < 70; ++j) chunk[j] += (j % 2 ? 20000.f : -20000.f);
    }
    values.push_back(detector.Detect(chunk.data(), chunk.size(), nullptr, 0));
  }
  for (int chunk = 0; chunk < 3; ++chunk) EXPECT_EQ(0.f, values[chunk]) << "start-up";
  for (int chunk = 30; chunk < 40; ++chunk) EXPECT_LT(values[chunk], 0.5f) << chunk;
  EXPECT_EQ(1.f, values[40]);
  // Chunks 41 and 42 return the held result of chunk 40, which leaves the three-value history at
  // chunk 43.
  EXPECT_EQ(1.f, values[41]);
  EXPECT_EQ(1.f, values[42]);
  EXPECT_LT(values[43], 1.f);
  EXPECT_LT(values[50], 0.5f);
}

TEST(TransientDetectorTest, WrongLengthIsRefused) {
  TransientDetector detector(48000);
  const std::vector<float> chunk(480, 1.f);
  EXPECT_EQ(-1.f, detector.Detect(chunk.data(), 479, nullptr, 0));
  EXPECT_EQ(-1.f, detector.Detect(nullptr, 480, nullptr, 0));
  // The refused calls before this one do not keep a correct chunk from being accepted.
  EXPECT_GE(detector.Detect(chunk.data(), 480, nullptr, 0), 0.f);
}

TEST(TransientDetectorTest, ReferenceEnergyRiseWeighsTheResult) {
  struct Case {
    float reference_scale;  // of the reference's amplitude in the last chunk
    float low, high;        // bounds of the weighted result against the plain one
  };
  // Energy ×10 against a running value of 1 gives a weight of about 1; a
  // fall to a hundredth leaves only the quiet chunks before it.
  for (const Case& c : {Case{sqrtf(10.f), 0.99f, 1.01f}, Case{0.1f, 0.f, 0.1f}}) {
    // Both detectors get the same chunks, so any difference in their results comes from the
    // reference weight.
    TransientDetector plain(16000), weighted(16000);
    const std::vector<float> background = GaussianNoise(160 * 30, 30.f, 2);
    // A unit-energy reference keeps the running reference energy at 1.
    std::vector<float> reference(160, 0.f);
    // The energy sum starts at index 1, so a value at index 0 would not count.
    reference[1] = 1.f;
    float plain_value = 0, weighted_value = 0;
    for (size_t i = 0; i < background.size(); i += 160) {
      std::vector<float> chunk(&background[i], &background[i] + 160);
      const bool last = i + 160 == background.size();
      // The click sits in the last chunk only, so the values compared below are the ones it
      // produced.
      if (last) chunk[80] += 3000.f;
      std::vector<float> r = reference;
      // Scale 0.1 gives energy 0.01 and a weight of about 0.02; the square root of 10 gives energy
      // 10 and a weight of practically 1.
      if (last) r[1] = c.reference_scale;
      plain_value = plain.Detect(chunk.data(), 160, nullptr, 0);
      weighted_value = weighted.Detect(chunk.data(), 160, r.data(), 160);
      EXPECT_TRUE(weighted.UsesReference());
      EXPECT_FALSE(plain.UsesReference());
    }
    // The plain result must be clearly above zero, or the bounds below would prove little.
    ASSERT_GT(plain_value, 0.5f);
    EXPECT_GE(weighted_value, c.low * plain_value) << c.reference_scale;
    EXPECT_LE(weighted_value, c.high * plain_value) << c.reference_scale;
  }
}

}  // namespace
}  // namespace webrtc
