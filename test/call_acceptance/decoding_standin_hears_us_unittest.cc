// One application of ours (the production service) and the decoding
// stand-in, an independent aiortc peer whose answer accepts no RED (opus,
// PCMU, PCMA), through coturn in the media transport rig: we push one piece
// of the material on our publish, the stand-in plays the other in the call
// it offers us. Whether our offer carries RED (web-compatibility off) or not,
// our audio goes out plain. The stand-in writes what it decoded of our
// publish to WAV, we record what our observer hears; both are measured
// against what was pushed (call_audio_figures.py, and sox for the tone).
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/child_process.h"
#include "test/support/poll_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"

namespace kiv_test {
namespace {

constexpr int kStepMs = 60000;

// What we push (the tone, and the stand-in the speech, or the other way
// round) and whether we run at the library's defaults (web-compatibility
// off, so that our offer carries RED, which the answer refuses; audio
// processing on) or as the second case web-compatible with processing off
// by the application's switches. A steady tone is noise to the noise
// suppressor: at the defaults we push the speech.
struct DecodingCase {
  bool we_push_tone;
  bool defaults;
};

class DecodingStandinTest : public ::testing::TestWithParam<DecodingCase> {
 protected:
  // The bounds of a clean link on what was heard of |sent_is_tone| material.
  // |processed| (speech): what was heard went through our audio processing, whose
  // gain control may raise it up to its compression gain (9 dB), with the
  // speech's shape while the stand-in plays its tone to us (full duplex).
  void ExpectClean(const Json::Value& figures, bool sent_is_tone, const std::string& heard_wav,
                   const std::string& who, bool processed = false) {
    ASSERT_TRUE(figures.isObject()) << who;
    printf("%s: %s\n", who.c_str(), figures.toStyledString().c_str());
    if (processed) {
      EXPECT_GE(figures["level_db"].asDouble(), -3.0) << who;
      EXPECT_LE(figures["level_db"].asDouble(), 9.0) << who;
      EXPECT_GT(figures["delay_ms"].asDouble(), 0.0) << who;
      EXPECT_GE(figures["envelope_corr"].asDouble(), 0.9) << who;
      return;
    }
    EXPECT_NEAR(0.0, figures["level_db"].asDouble(), 2.0) << who;
    // A tone's alignment is ambiguous by its period: only the speech gives a
    // delay.
    if (sent_is_tone) {
      EXPECT_NEAR(1000.0, figures["frequency_hz"].asDouble(), 1.0) << who;
      EXPECT_NEAR(1000.0, SoxPeakFrequency(heard_wav), 15.0) << who;
      EXPECT_EQ(0, figures["gaps"].asInt()) << who;
      EXPECT_GE(figures["tone_present"].asDouble(), 0.95) << who;
    } else {
      EXPECT_GT(figures["delay_ms"].asDouble(), 0.0) << who;
      EXPECT_GE(figures["envelope_corr"].asDouble(), 0.9) << who;
    }
  }
};

TEST_P(DecodingStandinTest, HearsWhatWePushAndWeHearWhatItPlays) {
  const bool we_push_tone = GetParam().we_push_tone;
  ScopedTempDir material("kiv_call_material_");
  std::string speech, tone, made;
  ASSERT_TRUE(MakeCallMaterial(material, &speech, &tone, &made)) << made;
  const std::string ours = we_push_tone ? tone : speech;
  const std::string theirs = we_push_tone ? speech : tone;

  MediaTransportRig::Options options;
  options.production_media = true;
  options.capture = false;
  options.h5_mode = !GetParam().defaults;
  options.standin_records = true;
  options.standin_audio = theirs;
  options.standin_raised_priority = true;
  if (!GetParam().defaults) options.local_configuration = MeasuredAudioConfiguration();
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_TRUE(rig.Start()) << rig.error();
  ParticipantProcess* app = rig.participant();
  const std::string heard_raw = material.File("we.heard.raw");
  ASSERT_EQ(0, app->Call("source 48000 1"));
  ASSERT_EQ(0, app->Call("record " + heard_raw));
  ASSERT_TRUE(rig.JoinAndPublish()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForSubscribe(kStepMs)) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForStandinState(rig.publish_call(), "connected", kStepMs))
      << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForStandinState(rig.subscribe_call(), "connected", kStepMs))
      << rig.Diagnosis();

  const std::string push_raw = material.File("we.push.raw");
  RunCommand("sox -V1 '" + ours + "' -t raw -e signed -b 16 -c 1 '" + push_raw + "'");
  ASSERT_EQ(0, app->Call("push " + push_raw));
  const std::string pushed = app->WaitForEventPrefix("pushed:", 1, kStepMs);
  ASSERT_FALSE(pushed.empty());
  const double pushed_t0 = atof(pushed.c_str() + 7);
  const double material_s = SoxStats(ours)["Length s"];

  // What the stand-in decoded of our publish, a second past the material.
  double standin_heard_t0 = 0;
  ASSERT_FALSE(
      rig.WaitForStandinHeard(rig.publish_call(), 0.1, &standin_heard_t0, kStepMs).empty());
  const std::string standin_heard =
      rig.WaitForStandinHeard(rig.publish_call(), pushed_t0 + material_s + 1 - standin_heard_t0,
                              &standin_heard_t0, kStepMs);
  ASSERT_FALSE(standin_heard.empty()) << rig.Diagnosis();

  // What we heard of the stand-in's material, a second past its end.
  const std::string heard_start = app->WaitForEventPrefix("heard-start:", 1, kStepMs);
  ASSERT_FALSE(heard_start.empty());
  const double started_s = atof(heard_start.c_str() + 12);
  const long rate = atol(heard_start.c_str() + heard_start.find(':', 12) + 1);
  ASSERT_GT(rate, 0);
  const double their_t0 = rig.StandinStats(rig.subscribe_call())["sent_t0"].asDouble();
  ASSERT_GT(their_t0, 0);
  const double wanted_s = their_t0 + SoxStats(theirs)["Length s"] + 1 - started_s;
  EXPECT_TRUE(PollUntil(
      [&] { return ScopedTempDir::ReadFile(heard_raw).size() >= wanted_s * rate * 2; }, kStepMs));
  double heard_t0 = 0;
  ASSERT_GT(app->StopRecording(&heard_t0), 0);
  const std::string heard_wav = material.File("we.heard.wav");
  RunCommand("sox -V1 -t raw -r " + std::to_string(rate) + " -e signed -b 16 -c 1 '" + heard_raw +
             "' '" + heard_wav + "'");

  std::string why;
  ExpectClean(AudioFigures(ours, pushed_t0, standin_heard, standin_heard_t0,
                           we_push_tone ? 1000 : 0, material, &why),
              we_push_tone, standin_heard,
              "the stand-in hears our " + std::string(we_push_tone ? "tone" : "speech") + why,
              GetParam().defaults);
  ExpectClean(AudioFigures(theirs, their_t0, heard_wav, heard_t0, we_push_tone ? 0 : 1000,
                           material, &why),
              !we_push_tone, heard_wav, "we hear the stand-in's " +
                                            std::string(we_push_tone ? "speech" : "tone") + why);

  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

INSTANTIATE_TEST_SUITE_P(
    BothWays, DecodingStandinTest,
    ::testing::Values(DecodingCase{false, true}, DecodingCase{false, false},
                      DecodingCase{true, false}),
    [](const ::testing::TestParamInfo<DecodingCase>& info) {
      return std::string(info.param.we_push_tone ? "WePushTheTone" : "WePushTheSpeech") +
             (info.param.defaults ? "AtTheDefaults" : "ProcessingOff");
    });

}  // namespace
}  // namespace kiv_test
