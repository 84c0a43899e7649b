/*
 * The tests feed hand-filled mandatory and optional lists to the lookup and to both copy
 * functions. They pin down which entry wins, what counts as readable text, and what happens to a
 * target when its key is absent or unreadable. Targets are often preset to the opposite of the
 * expected result, so that an overwritten value can be told from an untouched one.
 */
#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"

#include <gtest/gtest.h>

#include "webrtc/api/mediaconstraints/fakeconstraints.h"

namespace webrtc {
namespace {

TEST(MediaConstraintsTest, MandatoryBeforeOptionalAndParsing) {
  // |value| is what the output holds after the call, also when nothing was found, and |counted| is
  // the number of mandatory hits.
  struct Case {
    std::vector<std::pair<std::string, std::string>> mandatory;
    std::vector<std::pair<std::string, std::string>> optional;
    bool found;
    bool value;
    size_t counted;
  } bool_cases[] = {
      {{{"k", "true"}}, {{"k", "false"}}, true, true, 1},
      {{{"k", "yes"}}, {{"k", "true"}}, false, false, 1},  // mandatory is final
      {{}, {{"k", "false"}, {"k", "true"}}, true, false, 0},
      {{{"k", "True"}}, {}, false, false, 1},
      {{{"k", " true!"}}, {}, true, true, 1},
      {{{"K", "true"}}, {}, false, true, 0},  // keys are case-sensitive
      {{}, {}, false, true, 0},
  };
  for (const Case& c : bool_cases) {
    FakeConstraints constraints;
    for (const auto& e : c.mandatory) constraints.mandatory.emplace_back(e.first, e.second);
    for (const auto& e : c.optional) constraints.optional.emplace_back(e.first, e.second);
    // Starts as true, so a false in a row that is not found shows that a failed parse wrote to it,
    // while a true shows that a missing key did not.
    bool value = true;
    size_t counted = 0;
    EXPECT_EQ(c.found, FindConstraint(&constraints, "k", &value, &counted));
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(c.counted, counted);
  }
  // Covers trailing text, a sign, text without digits, a number beyond the int range and leading
  // blanks.
  struct IntCase {
    const char* text;
    bool found;
    int value;
  } int_cases[] = {{"12px", true, 12}, {"-7", true, -7}, {"abc", false, 0},
                   {"99999999999", false, 0}, {"  42", true, 42}};
  for (const IntCase& c : int_cases) {
    FakeConstraints constraints;
    constraints.optional.emplace_back("n", c.text);
    int value = 0;
    EXPECT_EQ(c.found, FindConstraint(&constraints, "n", &value, nullptr)) << c.text;
    // The value is compared only on success, because the overflowing row leaves the largest int
    // behind, not the 0 in its table entry.
    if (c.found) EXPECT_EQ(c.value, value) << c.text;
  }
  bool untouched = true;
  EXPECT_FALSE(FindConstraint(nullptr, "k", &untouched, nullptr));
  EXPECT_TRUE(untouched);
}

TEST(MediaConstraintsTest, CopyIntoRtcConfiguration) {
  FakeConstraints constraints;
  // The mandatory "yes" does not parse and is final, so the optional "true" behind it is never
  // reached.
  constraints.mandatory.emplace_back("googDscp", "yes");
  constraints.optional.emplace_back("googDscp", "true");
  constraints.optional.emplace_back("googIPv6", "false");
  constraints.optional.emplace_back("googCpuOveruseDetection", "false");
  constraints.optional.emplace_back("RtpDataChannels", "true");
  constraints.optional.emplace_back("googSuspendBelowMinBitrate", "true");
  constraints.optional.emplace_back("googScreencastMinBitrate", "300kbps");
  constraints.optional.emplace_back("googCombinedAudioVideoBwe", "true");
  constraints.optional.emplace_back("DtlsSrtpKeyAgreement", "false");
  RTCConfiguration configuration;
  // Preset to true to show that the unreadable entry actively resets the field to false.
  configuration.enable_dscp = true;
  CopyConstraintsIntoRtcConfiguration(&constraints, &configuration);
  EXPECT_FALSE(configuration.enable_dscp);
  EXPECT_TRUE(configuration.disable_ipv6);
  EXPECT_FALSE(configuration.enable_cpu_overuse_detection);
  EXPECT_TRUE(configuration.enable_rtp_data_channel);
  EXPECT_TRUE(configuration.suspend_below_min_bitrate);
  // Parsing stops at the "k" of "300kbps".
  EXPECT_EQ(300, configuration.screencast_min_bitrate);
  EXPECT_EQ(true, configuration.combined_audio_video_bwe);
  EXPECT_EQ(false, configuration.enable_dtls_srtp);

  // Here the one entry is unreadable and the other keys are absent, so preset and default values
  // must survive.
  FakeConstraints sparse;
  sparse.optional.emplace_back("googScreencastMinBitrate", "abc");
  RTCConfiguration kept;
  kept.disable_ipv6 = true;
  CopyConstraintsIntoRtcConfiguration(&sparse, &kept);
  EXPECT_TRUE(kept.disable_ipv6);
  EXPECT_TRUE(kept.enable_cpu_overuse_detection);
  // An optional converts to whether it is set, so this and the next line check for unset, not for
  // a value of 0 or false.
  EXPECT_FALSE(kept.screencast_min_bitrate);
  EXPECT_FALSE(kept.enable_dtls_srtp);
  CopyConstraintsIntoRtcConfiguration(nullptr, &kept);
  EXPECT_TRUE(kept.disable_ipv6);
}

TEST(MediaConstraintsTest, CopyIntoAudioOptions) {
  // The keys are spelled out instead of taken from the constants, so a changed key string or a key
  // paired with the wrong member fails here.
  struct Case {
    const char* key;
    std::optional<bool> cricket::AudioOptions::*option;
  } cases[] = {
      {"googEchoCancellation", &cricket::AudioOptions::echo_cancellation},
      {"googEchoCancellation2", &cricket::AudioOptions::extended_filter_aec},
      {"googDAEchoCancellation", &cricket::AudioOptions::delay_agnostic_aec},
      {"googAutoGainControl", &cricket::AudioOptions::auto_gain_control},
      {"googAutoGainControl2", &cricket::AudioOptions::experimental_agc},
      {"googNoiseSuppression", &cricket::AudioOptions::noise_suppression},
      {"googNoiseSuppression2", &cricket::AudioOptions::experimental_ns},
      {"intelligibilityEnhancer", &cricket::AudioOptions::intelligibility_enhancer},
      {"levelControl", &cricket::AudioOptions::level_control},
      {"googHighpassFilter", &cricket::AudioOptions::highpass_filter},
      {"googTypingNoiseDetection", &cricket::AudioOptions::typing_detection},
      {"googAudioMirroring", &cricket::AudioOptions::stereo_swapping},
  };
  for (const Case& c : cases) {
    FakeConstraints constraints;
    constraints.optional.emplace_back(c.key, "false");
    cricket::AudioOptions options;
    CopyConstraintsIntoAudioOptions(&constraints, &options);
    // An unset optional does not equal false, so this proves that the option was really set.
    EXPECT_EQ(false, options.*c.option) << c.key;
    // The capital T makes the text unreadable, and the preset true must survive, unlike in a plain
    // bool field.
    constraints.optional[0].value = "True";
    cricket::AudioOptions previous;
    previous.*c.option = true;
    CopyConstraintsIntoAudioOptions(&constraints, &previous);
    EXPECT_EQ(true, previous.*c.option) << c.key;
  }
  FakeConstraints constraints;
  constraints.optional.emplace_back("levelControlInitialPeakLevelDBFS", "-12.5");
  // An empty config is still a config: it is stored and turns the adaptor on.
  constraints.optional.emplace_back("googAudioNetworkAdaptorConfig", "");
  cricket::AudioOptions options;
  CopyConstraintsIntoAudioOptions(&constraints, &options);
  EXPECT_EQ(-12.5f, options.level_control_initial_peak_level_dbfs);
  EXPECT_EQ(std::string(), options.audio_network_adaptor_config);
  EXPECT_EQ(true, options.audio_network_adaptor);

  cricket::AudioOptions untouched;
  const FakeConstraints empty;
  CopyConstraintsIntoAudioOptions(nullptr, &untouched);
  CopyConstraintsIntoAudioOptions(&empty, &untouched);
  EXPECT_FALSE(untouched.audio_network_adaptor);
  // With the config already in place, even empty constraints must turn the adaptor on.
  untouched.audio_network_adaptor_config = "{}";
  CopyConstraintsIntoAudioOptions(&empty, &untouched);
  EXPECT_EQ(true, untouched.audio_network_adaptor);
}

}  // namespace
}  // namespace webrtc
