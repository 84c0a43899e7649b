// Two applications hear each other across the namespaces of a veth pair, in
// both connect modes: through coturn (every candidate of ours relayed) and
// with host candidates. alice pushes espeak-ng speech, bob a 1 kHz tone; the
// figures come from call_audio_figures.py. After the call both leave and
// release: nothing of the run is left, and no log it wrote holds a secret of
// it.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/audio_figures.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/scoped_temp_dir.h"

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

std::string ModeName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 1 ? "ThroughCoturn" : "HostCandidates";
}

INSTANTIATE_TEST_SUITE_P(ConnectModes, TwoApplicationsAcrossNamespacesTest,
                         ::testing::Values(1, 2), ModeName);

}  // namespace
}  // namespace kiv_test
