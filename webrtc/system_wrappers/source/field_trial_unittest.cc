/*
 * Checks lookup, the Enabled prefix rule and the refusal of malformed text. Trials are installed
 * through ScopedFieldTrials, whose effect ends with its scope, so a test leaves no trials behind
 * for the next. The first test depends on this, as it expects no trials at all.
 */
#include "webrtc/system_wrappers/include/field_trial.h"

#include "gtest/gtest.h"
#include "test/support/scoped_field_trials.h"

namespace webrtc {
namespace {

TEST(FieldTrialTest, EveryLookupIsEmptyWithoutConfiguration) {
  for (const char* name : {"WebRTC-ReducedJitterDelay", "", "WebRTC-Audio-Red"})
    EXPECT_EQ("", field_trial::FindFullName(name)) << name;
}

TEST(FieldTrialTest, TestHookInstallsAndRestoresTrials) {
  {
    kiv_test::ScopedFieldTrials trials(
        "WebRTC-ReducedJitterDelay/Enabled/WebRTC-Pacer/Group_2/");
    EXPECT_EQ("Enabled", field_trial::FindFullName("WebRTC-ReducedJitterDelay"));
    EXPECT_EQ("Group_2", field_trial::FindFullName("WebRTC-Pacer"));
    // Names match as a whole: neither the beginning of a name nor a group name finds anything.
    EXPECT_EQ("", field_trial::FindFullName("WebRTC-Pace"));
    EXPECT_EQ("", field_trial::FindFullName("Enabled"));
    EXPECT_EQ("", field_trial::FindFullName(""));
    {
      // The inner string replaces the outer one rather than adding to it, so the other trial is
      // gone until this scope ends.
      kiv_test::ScopedFieldTrials inner("WebRTC-Pacer/Disabled/");
      EXPECT_EQ("Disabled", field_trial::FindFullName("WebRTC-Pacer"));
      EXPECT_EQ("", field_trial::FindFullName("WebRTC-ReducedJitterDelay"));
    }
    EXPECT_EQ("Group_2", field_trial::FindFullName("WebRTC-Pacer"));
  }
  EXPECT_EQ("", field_trial::FindFullName("WebRTC-Pacer"));
  EXPECT_EQ("", field_trial::GetFieldTrialString());
}

TEST(FieldTrialTest, EnabledMeansTheGroupBeginsWithEnabled) {
  struct Case {
    const char* trials;
    bool enabled;
  } const kCases[] = {{"WebRTC-A/Enabled/", true},       {"WebRTC-A/Enabled-2/", true},
                      {"WebRTC-A/Enable/", false},       {"WebRTC-A/Disabled/", false},
                      {"WebRTC-A/xEnabled/", false},     {"", false}};
  for (const Case& c : kCases) {
    kiv_test::ScopedFieldTrials trials(c.trials);
    EXPECT_EQ(c.enabled, field_trial::IsEnabled("WebRTC-A")) << c.trials;
  }
}

TEST(FieldTrialTest, MalformedStringInstallsNothing) {
  // In order: no closing slash, a name without a group, two empty fields, and an empty group.
  for (const char* text : {"WebRTC-A/Enabled", "WebRTC-A/", "//", "WebRTC-A//"}) {
    kiv_test::ScopedFieldTrials trials(text);
    EXPECT_EQ("", field_trial::GetFieldTrialString()) << text;
    EXPECT_EQ("", field_trial::FindFullName("WebRTC-A")) << text;
  }
}

}  // namespace
}  // namespace webrtc
