/*
 * Runs ParseAnswerConstraints over a table of mandatory and optional entries, comparing four
 * options and the return value, and once more with no constraints object at all. Options are
 * preset before each call, so that the checks can tell a value the parser wrote from one it left
 * alone.
 */
#include "webrtc/pc/answerconstraints.h"

#include <gtest/gtest.h>

#include "webrtc/api/mediaconstraints/fakeconstraints.h"

namespace webrtc {
namespace {

typedef std::vector<std::pair<std::string, std::string>> Entries;

TEST(AnswerConstraintsTest, OptionsAndUnderstoodTable) {
  struct Case {
    const char* name;
    Entries mandatory;
    Entries optional;
    bool receive_audio;
    bool receive_video;
    bool vad;
    bool bundle;
    // The expected return value. An unreadable value of a known mandatory key still counts as
    // understood, while an unknown mandatory key or a second entry of the same key does not.
    bool understood;
  };
  // The options start with both receive flags cleared, VAD on, BUNDLE off.
  const Case cases[] = {
      {"empty", {}, {}, true, true, true, true, true},
      {"optional video false",
       {},
       {{"OfferToReceiveVideo", "false"}},
       true,
       false,
       true,
       true,
       true},
      {"mandatory video unreadable",
       {{"OfferToReceiveVideo", "maybe"}},
       {},
       true,
       true,
       true,
       true,
       true},
      {"mandatory beats optional",
       {{"OfferToReceiveAudio", "false"}},
       {{"OfferToReceiveAudio", "true"}},
       false,
       true,
       true,
       true,
       true},
      {"vad off", {}, {{"VoiceActivityDetection", "false"}}, true, true, false, true, true},
      {"rtp mux off", {{"googUseRtpMUX", "false"}}, {}, true, true, true, false, true},
      {"rtp mux unreadable", {}, {{"googUseRtpMUX", "7"}}, true, true, true, true, true},
      {"ice restart counts, sets nothing",
       {{"IceRestart", "true"}},
       {},
       true,
       true,
       true,
       true,
       true},
      {"all five",
       {{"OfferToReceiveAudio", "true"},
        {"OfferToReceiveVideo", "false"},
        {"VoiceActivityDetection", "false"},
        {"googUseRtpMUX", "true"},
        {"IceRestart", "false"}},
       {},
       true,
       false,
       false,
       true,
       true},
      {"unknown mandatory key", {{"googDscp", "true"}}, {}, true, true, true, true, false},
      {"unknown optional key", {}, {{"googDscp", "true"}}, true, true, true, true, true},
      {"second mandatory entry of a key",
       {{"OfferToReceiveAudio", "false"}, {"OfferToReceiveAudio", "true"}},
       {},
       false,
       true,
       true,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConstraints constraints;
    // Table order is kept, which the repeated key case relies on: its first entry, "false", is the
    // one that takes effect.
    for (const auto& entry : c.mandatory)
      constraints.mandatory.emplace_back(entry.first, entry.second);
    for (const auto& entry : c.optional)
      constraints.optional.emplace_back(entry.first, entry.second);
    cricket::MediaSessionOptions options;
    // Both receive flags and bundle start as the opposite of what an empty request yields, so a
    // true afterwards was written by the call.
    options.receive_audio = false;
    options.receive_video = false;
    // Starts on, so a row expecting false shows that the constraint itself turned it off.
    options.voice_activity_detection = true;
    options.bundle = false;
    EXPECT_EQ(c.understood, ParseAnswerConstraints(&constraints, &options));
    EXPECT_EQ(c.receive_audio, options.receive_audio);
    EXPECT_EQ(c.receive_video, options.receive_video);
    EXPECT_EQ(c.vad, options.voice_activity_detection);
    EXPECT_EQ(c.bundle, options.bundle);
  }
}

TEST(AnswerConstraintsTest, NoConstraintsReceiveEverythingWithBundle) {
  cricket::MediaSessionOptions options;
  options.receive_audio = false;
  options.receive_video = false;
  // Starts off, the reverse of the table: with no constraint naming it, the parser must not switch
  // it on.
  options.voice_activity_detection = false;
  // Null counts as understood, since there is no mandatory entry to miss.
  EXPECT_TRUE(ParseAnswerConstraints(nullptr, &options));
  EXPECT_TRUE(options.receive_audio);
  EXPECT_TRUE(options.receive_video);
  EXPECT_TRUE(options.bundle);
  EXPECT_FALSE(options.voice_activity_detection);
}

}  // namespace
}  // namespace webrtc
