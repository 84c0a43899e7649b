#include "webrtc/modules/audio_processing/aec/echo_presence.h"

#include <math.h>
#include <stdlib.h>

#include <random>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Speech-like magnitudes (Q0): a level that moves by tens of dB from block
// to block and a per-bin spread, as a talker's spectrum does.
class Talker {
 public:
  explicit Talker(unsigned seed) : random_(seed) {}
  void Next(uint16_t* magnitudes) {
    std::normal_distribution<double> level_db(0, 8), bin_db(0, 4);
    level_db_ = 0.8 * level_db_ + level_db(random_);
    for (int i = 0; i < kMobileAecBins; ++i) {
      const double db = 50 + level_db_ + bin_db(random_) - i * 0.3;
      magnitudes[i] = static_cast<uint16_t>(std::min(65535.0, pow(10, db / 20)));
    }
  }

 private:
  std::mt19937 random_;
  double level_db_ = 0;
};

TEST(EchoPresenceTest, AnEchoWeighsFullyAndAnIndependentTalkerNotAtAll) {
  struct Case {
    const char* name;
    bool echo;
  };
  for (const Case& c : {Case{"the far end at -6 dB", true}, Case{"another talker", false}}) {
    EchoPresence presence;
    Talker far_talker(1), near_talker(2);
    uint16_t far[kMobileAecBins], near[kMobileAecBins];
    int full = 0, none = 0, talker_bins = 0;
    constexpr int kBlocks = 2000;
    for (int block = 0; block < kBlocks; ++block) {
      far_talker.Next(far);
      near_talker.Next(near);
      // The near end in Q2, as the controller's spectra come scaled.
      for (int i = 0; i < kMobileAecBins; ++i) {
        const int value = c.echo ? far[i] / 2 : near[i];
        near[i] = static_cast<uint16_t>(std::min(65535, value) >> 2);
      }
      presence.Update(far, 0, far, 0, near, -2);
      // The averages' quarter of a second first, and an echo's hold made sure of.
      if (block < 1000) continue;
      full += presence.weight_q14() == 16384;
      none += presence.weight_q14() == 0;
      for (int i = 0; i < kMobileAecBins; ++i) talker_bins += presence.near_talker(i);
    }
    printf("%s: correlation %.2f, full weight in %d, none in %d of %d blocks\n", c.name,
           presence.correlation(), full, none, kBlocks - 1000);
    if (c.echo) {
      EXPECT_EQ(kBlocks - 1000, full) << c.name;
      EXPECT_EQ(0, talker_bins) << c.name;
    } else {
      EXPECT_GE(none, (kBlocks - 1000) * 95 / 100) << c.name;
      EXPECT_GT(talker_bins, 0) << c.name;
    }
  }
}

// A tone's magnitude in |bin| when it lies at |centre|: a main lobe of three
// bins and leakage that falls away from it.
uint16_t Lobe(int bin, int centre) {
  const int distance = abs(bin - centre);
  return static_cast<uint16_t>(distance <= 1 ? 20000 : 20000 / (distance * distance * distance));
}

// Two tones that start and stop together, 300 ms on and off (75 blocks):
// their timing is an echo's, their spectra are not. The same far tone
// through a path is an echo.
TEST(EchoPresenceTest, ATalkerAtOtherFrequenciesInStepWithTheFarEndIsNoEcho) {
  for (bool echo : {false, true}) {
    EchoPresence presence;
    uint16_t far[kMobileAecBins], near[kMobileAecBins];
    int weighted = 0;
    for (int block = 0; block < 2000; ++block) {
      const bool on = (block / 75) % 2 == 0;
      for (int i = 0; i < kMobileAecBins; ++i) {
        far[i] = on ? Lobe(i, 5) : 0;
        near[i] = echo ? far[i] / 4 : on ? Lobe(i, 8) : 0;
      }
      presence.Update(far, 0, far, 0, near, 0);
      if (block >= 500) weighted += presence.weight_q14() > 0;
    }
    printf("%s: correlation %.2f, weighed in %d of 1500 blocks\n",
           echo ? "the far tone's echo" : "a tone beside the far one", presence.correlation(),
           weighted);
    EXPECT_EQ(echo ? 1500 : 0, weighted) << echo;
  }
}

TEST(EchoPresenceTest, ABinLouderThanAnyEchoIsANearTalkers) {
  EchoPresence presence;
  uint16_t far[kMobileAecBins], near[kMobileAecBins] = {};
  std::fill(far, far + kMobileAecBins, 1000);
  near[10] = 1900;  // within twice the far end: an echo may be that loud
  near[20] = 2100;  // beyond it
  presence.Update(far, 0, far, 0, near, 0);
  for (int i = 0; i < kMobileAecBins; ++i) EXPECT_EQ(i == 20, presence.near_talker(i)) << i;
  // The far end stops; its loudest stands for the delays an echo can have,
  // falling slowly (0.5 dB takes 11 blocks).
  std::fill(far, far + kMobileAecBins, 0);
  int blocks = 0;
  while (blocks < 100 && !presence.near_talker(10)) {
    presence.Update(far, 0, far, 0, near, 0);
    ++blocks;
  }
  EXPECT_EQ(11, blocks);
}

TEST(EchoPresenceTest, ASteadyFarEndIsNoEvidenceAndResetForgets) {
  EchoPresence presence;
  Talker talker(3);
  uint16_t far[kMobileAecBins], near[kMobileAecBins];
  std::fill(far, far + kMobileAecBins, 3000);
  for (int block = 0; block < 1000; ++block) {
    talker.Next(near);
    presence.Update(far, 0, far, 0, near, 0);
    ASSERT_EQ(0, presence.weight_q14()) << block;
    ASSERT_EQ(0.0f, presence.correlation()) << block;
  }
  for (int block = 0; block < 300; ++block) {
    talker.Next(far);
    presence.Update(far, 0, far, 0, far, 0);
  }
  ASSERT_EQ(16384, presence.weight_q14());
  presence.Reset();
  EXPECT_EQ(0, presence.weight_q14());
  EXPECT_EQ(0.0f, presence.correlation());
}

}  // namespace
}  // namespace webrtc
