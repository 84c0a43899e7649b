/*
 * Checks that an OptionConfig answers defaults for options not set, and that setting a type twice
 * keeps only the second value.
 */
#include "webrtc/modules/audio_processing/option_config.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(OptionConfigTest, EmptySetAnswersTheDefaults) {
  OptionConfig options;
  EXPECT_FALSE(options.Get<ExtendedFilterOption>().enabled);
  EXPECT_FALSE(options.Get<DelayAgnosticOption>().enabled);
  EXPECT_FALSE(options.Get<AecReinitOption>().enabled);
  const ExperimentalAgcOption& agc = options.Get<ExperimentalAgcOption>();
  EXPECT_FALSE(agc.enabled);
  EXPECT_EQ(0, agc.startup_min_volume);
  EXPECT_EQ(170, agc.clipped_level_min);
  EXPECT_FALSE(options.Get<ExperimentalNsOption>().enabled);
  const BeamformingOption& beamforming = options.Get<BeamformingOption>();
  EXPECT_FALSE(beamforming.enabled);
  EXPECT_TRUE(beamforming.array_geometry.empty());
  EXPECT_FLOAT_EQ(1.5707964f, beamforming.target_direction.azimuth);
  EXPECT_FLOAT_EQ(0.f, beamforming.target_direction.elevation);
  EXPECT_FLOAT_EQ(1.f, beamforming.target_direction.radius);
  EXPECT_FALSE(options.Get<IntelligibilityOption>().enabled);
  EXPECT_FALSE(options.Get<RefinedAdaptiveFilterOption>().enabled);
}

// Counts its destructions, to show that a replaced value is destroyed.
struct CountedOption {
  // Differs from the ids of the real options, since the id alone selects the slot.
  static constexpr int kId = 99;
  explicit CountedOption(int v = 0) : value(v) {}
  ~CountedOption() { ++destroyed; }
  int value;
  static int destroyed;
};
int CountedOption::destroyed = 0;

TEST(OptionConfigTest, SecondSetReplacesAndDestroysTheFirst) {
  // The counter is static and outlives a test run, so it is reset for repeated runs.
  CountedOption::destroyed = 0;
  {
    OptionConfig options;
    options.Set(new CountedOption(1));
    options.Set(new CountedOption(2));
    // The first value dies as the second takes its slot, before the set itself goes away.
    EXPECT_EQ(1, CountedOption::destroyed);
    EXPECT_EQ(2, options.Get<CountedOption>().value);
    options.Set(new ExperimentalNsOption{true});
    EXPECT_TRUE(options.Get<ExperimentalNsOption>().enabled);
  }
  // The second value is destroyed with the set. Get found a stored value, so no default
  // CountedOption was built that could affect the count.
  EXPECT_EQ(2, CountedOption::destroyed);
}

}  // namespace
}  // namespace webrtc
