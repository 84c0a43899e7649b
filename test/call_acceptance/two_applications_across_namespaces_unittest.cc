// Two applications hear each other across the namespaces of a veth pair (at
// the library's defaults through a server that accepts no RED, and with
// their processing off in both connect modes): through coturn (every
// candidate of ours relayed) and with host candidates. alice pushes espeak-ng
// speech, bob a 1 kHz tone; the figures come from call_audio_figures.py.
// After the call both leave and release: nothing of the run is left, and no
// log it wrote holds a secret of it.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"

namespace kiv_test {
namespace {

class TwoApplicationsAcrossNamespacesTest : public ::testing::TestWithParam<int> {};

TEST_P(TwoApplicationsAcrossNamespacesTest, HearEachOtherThenLeaveNothingBehind) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_call_material_");
  std::string speech, tone, made;
  ASSERT_TRUE(MakeCallMaterial(material, &speech, &tone, &made)) << made;
  std::string peer_namespace;
  {
    TwoApplicationCall call({GetParam(), 0, MeasuredAudioConfiguration()});
    if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
    peer_namespace = call.network().peer_namespace();
    ASSERT_TRUE(call.Start()) << call.error();
    ASSERT_TRUE(call.JoinAndConnect()) << call.error();
    // Through coturn every candidate of ours is relayed, else each is a host's.
    const std::vector<std::string> types = call.OurCandidateTypes();
    EXPECT_FALSE(types.empty());
    for (const std::string& type : types) EXPECT_EQ(GetParam() == 1 ? "relay" : "host", type);
    ASSERT_TRUE(call.PushAndRecord(speech, tone)) << call.error();
    const Json::Value heard_tone = call.Figures(TwoApplicationCall::kAlice, 1000);
    const Json::Value heard_speech = call.Figures(TwoApplicationCall::kBob);
    ASSERT_TRUE(heard_tone.isObject() && heard_speech.isObject()) << call.error();
    printf("connect mode %d: alice hears bob's tone: %s\nbob hears alice's speech: %s\n",
           GetParam(), heard_tone.toStyledString().c_str(),
           heard_speech.toStyledString().c_str());
    EXPECT_NEAR(0.0, heard_tone["level_db"].asDouble(), 2.0);
    EXPECT_NEAR(1000.0, heard_tone["frequency_hz"].asDouble(), 1.0);
    EXPECT_EQ(0, heard_tone["gaps"].asInt());
    EXPECT_NEAR(0.0, heard_speech["level_db"].asDouble(), 2.0);
    EXPECT_GE(heard_speech["envelope_corr"].asDouble(), 0.9);
    EXPECT_GT(heard_speech["delay_ms"].asDouble(), 0.0);

    ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
    const std::vector<std::string> secrets = call.Secrets();
    // Both tokens, at least two ice-pwd values of each side and the SRTP
    // keys of four calls in four forms each.
    EXPECT_GE(secrets.size(), 6u + 4 * 2 * 4);
    call.StopAll();
    EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
    const std::vector<std::string>& turn_users = call.turn_users();
    for (const FileText& log : call.RunLogs()) {
      for (const std::string& secret : secrets) {
        if (secret.size() < 6) continue;  // too short to tell from other text
        EXPECT_EQ(std::string::npos, log.content.find(secret))
            << log.path << " holds a secret of the run: " << secret;
      }
      // Coturn names the user of each session in its own log: the server's
      // record. Nothing else of ours may.
      if (log.path == "coturn output") continue;
      for (const std::string& user : turn_users)
        EXPECT_EQ(std::string::npos, log.content.find(user)) << log.path << " names " << user;
    }
  }
  EXPECT_FALSE(TwoNamespaceNetwork::NamespaceExists(peer_namespace));
}

// At the library's defaults (web-compatibility off, audio processing on,
// the parameter true; false: processing off by the applications' switches)
// through a stand-in that answers as a standards-conformant server does (no
// RED): alice and bob speak at once, alice the espeak-ng speech, bob the
// same reversed (speech-like, not the same words), both at -20 dBFS (peaks
// at -0.8 dBFS). Each hears the other no more than 3 dB below his level;
// with processing on no more above than the gain control's compression
// gain (9 dB), with it off within 2 dB; both with the speech's shape: an
// envelope of at least 0.9 with processing off, 0.85 with it on (0.96-0.97
// on 10 s of material, 0.89-0.90 under ASan on 4 s, with processing off
// 0.975 there; before the mobile echo controller weighed its suppression by
// the echo it finds, it learnt the near talker as echo with no echo path:
// 0.66 and 0.73). The peak is printed, not bounded:
// Opus alone takes the material's -0.8 dBFS peaks to full scale now and
// then (seen with processing off and on).
class TwoApplicationsAtTheDefaultsTest : public ::testing::TestWithParam<bool> {};

TEST_P(TwoApplicationsAtTheDefaultsTest, DoubleTalkThroughAServerWithoutRedArrivesAtItsLevel) {
  const std::string missing = TwoApplicationCall::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ScopedTempDir material("kiv_call_material_");
  std::string speech, tone, made;
  ASSERT_TRUE(MakeCallMaterial(material, &speech, &tone, &made)) << made;
  const std::string alice_wav = material.File("alice.wav");
  const std::string bob_wav = material.File("bob.wav");
  const std::string gain = std::to_string(-20.0 - SoxStats(speech)["RMS lev dB"]);
  RunCommand("sox -V1 '" + speech + "' '" + alice_wav + "' gain " + gain + " 2>&1");
  RunCommand("sox -V1 '" + speech + "' '" + bob_wav + "' reverse gain " + gain + " 2>&1");
  TwoApplicationCall::Options options;
  options.connect_mode = 2;
  options.server_accepts_red = false;
  if (!GetParam()) options.local_configuration = MeasuredAudioConfiguration();
  TwoApplicationCall call(options);
  if (!call.network_ok()) GTEST_SKIP() << "no namespaces here: " << call.error();
  ASSERT_TRUE(call.Start()) << call.error();
  ASSERT_TRUE(call.JoinAndConnect()) << call.error();
  ASSERT_TRUE(call.PushAndRecord(alice_wav, bob_wav)) << call.error();
  for (TwoApplicationCall::Name listener : {TwoApplicationCall::kAlice, TwoApplicationCall::kBob}) {
    const char* who = listener == TwoApplicationCall::kAlice ? "alice hears bob" : "bob hears alice";
    const Json::Value heard = call.Figures(listener);
    ASSERT_TRUE(heard.isObject()) << call.error();
    printf("%s: %s\n", who, heard.toStyledString().c_str());
    EXPECT_GE(heard["level_db"].asDouble(), -3.0) << who;
    EXPECT_LE(heard["level_db"].asDouble(), GetParam() ? 9.0 : 2.0) << who;
    EXPECT_GE(heard["envelope_corr"].asDouble(), GetParam() ? 0.85 : 0.9) << who;
    EXPECT_GT(heard["delay_ms"].asDouble(), 0.0) << who;
  }
  for (const char* heard : {"alice.heard.wav", "bob.heard.wav"})
    printf("%s peaks at %.2f dBFS\n", heard, SoxStats(call.dir().File(heard))["Pk lev dB"]);
  ASSERT_TRUE(call.LeaveAndRelease()) << call.error();
  call.StopAll();
  EXPECT_EQ(std::vector<std::string>(), call.Leftovers());
}

INSTANTIATE_TEST_SUITE_P(Processing, TwoApplicationsAtTheDefaultsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "On" : "Off");
                         });

std::string ModeName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 1 ? "ThroughCoturn" : "HostCandidates";
}

INSTANTIATE_TEST_SUITE_P(ConnectModes, TwoApplicationsAcrossNamespacesTest,
                         ::testing::Values(1, 2), ModeName);

}  // namespace
}  // namespace kiv_test
