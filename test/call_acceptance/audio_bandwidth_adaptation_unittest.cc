// Audio bandwidth adaptation as a deployment switches it: the room server's
// remote configuration gives "enable_audio_bw_adpt" to two applications of
// the engine library (production services) that publish through the
// forwarding stand-in, and alice pushes a tone that bob hears. With the
// switch on, alice's offer lists the transport-wide-cc extension (id 5) for
// audio; the stand-in answers without it, so her send path turns the switch
// off at its first packet and logs it; the audio goes on. With the switch off
// neither happens. Both offers carry Opus with transport-cc and nack.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/participation/participant_process.h"
#include "test/support/child_process.h"
#include "test/support/files_below.h"
#include "test/support/pump_until.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sdp_lines.h"
#include "test/support/test_ca.h"

namespace {

using kiv_test::ChildProcess;
using kiv_test::ParticipantProcess;
using kiv_test::RoomServerProcess;

// Every wait only bounds a hang: a loaded machine may need most of it.
constexpr int kStepMs = 60000;
constexpr char kTransportWideCc[] =
    "5 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01 v=1";
constexpr char kSwitchedOff[] =
    "#audio_twcc because sfu not support audio_twcc g_enable_audio_bw_adpt is change to 0";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The offers of the publish requests the room server recorded.
std::vector<std::string> PublishOffers(const RoomServerProcess& room) {
  std::vector<std::string> offers;
  for (const RoomServerProcess::Request& request : room.Requests("publish")) {
    const std::string sdp = kiv_test::JsepSdp(kiv_test::ParseJson(request.body));
    if (!sdp.empty()) offers.push_back(sdp);
  }
  return offers;
}

class AudioBandwidthAdaptationTest : public ::testing::TestWithParam<int> {};

TEST_P(AudioBandwidthAdaptationTest, FollowsTheRemoteConfiguration) {
  const int adaptation = GetParam();
  kiv_test::ScopedTempDir dir;
  const std::string tone = dir.File("tone.raw");
  ASSERT_EQ(0, kiv_test::RunCommand({"sox", "-n", "-r", "48000", "-b", "16", "-c", "1", "-e",
                                     "signed", "-t", "raw", tone, "synth", "3", "sine", "1000",
                                     "vol", "0.5"}));
  ChildProcess standin({"/usr/bin/python3", kiv_test::FixturePath("forwarding_standin.py"),
                        "--listen", "127.0.0.1:0"},
                       true);
  std::string port;
  ASSERT_TRUE(standin.WaitForLine("ready ", &port, kStepMs));
  RoomServerProcess room({"--hold", "1", "--standin", "127.0.0.1:" + port, "--standin-forwards"});
  ASSERT_TRUE(room.started());
  ASSERT_TRUE(room.Configure(R"({"adapt": {"config": {}, "user_specifed_group": {},
      "user_specified": {"enable_audio_bw_adpt": )" + std::to_string(adaptation) + "}}}"));

  ParticipantProcess alice, bob;
  for (ParticipantProcess* app : {&alice, &bob}) {
    ASSERT_TRUE(app->ready());
    // Host candidates on the loopback (connect mode 2), audio only.
    ASSERT_TRUE(app->SetJoinProfile(2, 1, 0, true));
    ASSERT_EQ(0, app->Call("source 48000 1"));
  }
  ASSERT_TRUE(alice.Join("adaptation", "alice", room.base_url()));
  ASSERT_TRUE(bob.Join("adaptation", "bob", room.base_url()));
  for (ParticipantProcess* app : {&alice, &bob}) ASSERT_TRUE(app->WaitForEvent("join:0", kStepMs));
  ASSERT_EQ(2u, room.WaitForRequests("publish", 2, kStepMs).size());
  const std::vector<std::string> offers = PublishOffers(room);
  ASSERT_EQ(2u, offers.size());
  for (const std::string& offer : offers) {
    // The audio section's own extensions (the rejected video section lists
    // the video engine's, transport-cc among them).
    const size_t audio = offer.find("m=audio");
    ASSERT_NE(std::string::npos, audio) << offer;
    const std::string audio_section = offer.substr(audio, offer.find("\nm=", audio) - audio);
    const std::vector<std::string> extensions = kiv_test::SdpAttributeValues(audio_section, "extmap");
    EXPECT_EQ(adaptation != 0, std::find(extensions.begin(), extensions.end(), kTransportWideCc) !=
                                   extensions.end())
        << offer;
    const std::vector<std::string> feedback = kiv_test::SdpAttributeValues(offer, "rtcp-fb");
    for (const char* kind : {"111 transport-cc", "111 nack"}) {
      EXPECT_NE(feedback.end(), std::find(feedback.begin(), feedback.end(), kind))
          << kind << "\n" << offer;
    }
  }
  for (ParticipantProcess* app : {&alice, &bob})
    ASSERT_TRUE(app->WaitForEvent("publish:0:1", kStepMs)) << offers[0];
  ASSERT_TRUE(bob.WaitForEvent("online:alice", kStepMs));
  // Bob's subscription to alice is connected.
  ASSERT_TRUE(kiv_test::PumpUntil(
      [&] { return Count(kiv_test::TextBelow(bob.log_path()), "OnIceConnectionChange 2") >= 2; },
      kStepMs));

  const std::string heard = dir.File("bob.heard.raw");
  ASSERT_EQ(0, bob.Call("record " + heard));
  ASSERT_EQ(0, alice.Call("push " + tone));
  ASSERT_FALSE(alice.WaitForEventPrefix("pushed:", 1, kStepMs).empty());
  ASSERT_FALSE(bob.WaitForEventPrefix("heard-start:", 1, kStepMs).empty());
  EXPECT_GT(bob.Call("stoprecord"), 0);
  // The line is written at alice's first packet, before bob heard it; the
  // log file may trail.
  if (adaptation != 0) {
    EXPECT_TRUE(kiv_test::PumpUntil(
        [&] { return Count(kiv_test::TextBelow(alice.log_path()), kSwitchedOff) > 0; }, kStepMs));
  }
  const std::string alice_log = kiv_test::TextBelow(alice.log_path());
  EXPECT_EQ(adaptation != 0 ? 1u : 0u, Count(alice_log, kSwitchedOff));
  // The service took the switch from the remote configuration.
  EXPECT_NE(std::string::npos,
            alice_log.find("enable_audio_bw_adpt = " + std::to_string(adaptation) + ","));

  for (ParticipantProcess* app : {&alice, &bob}) {
    EXPECT_TRUE(app->Leave());
    EXPECT_TRUE(app->WaitForEvent("leave:0", kStepMs));
    EXPECT_TRUE(app->Release());
  }
}

INSTANTIATE_TEST_SUITE_P(Switch, AudioBandwidthAdaptationTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param ? std::string("On") : std::string("Off");
                         });

}  // namespace
