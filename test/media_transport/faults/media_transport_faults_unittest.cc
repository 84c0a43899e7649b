// The media transport against a stand-in that misbehaves: descriptions we
// must refuse, a profile that must not make us send RTP unprotected, a peer
// that goes silent and a TURN server that dies mid-call. In every case the
// failure is told, nothing hangs and the service leaves cleanly.
#include <signal.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/impaired/media_transport_impaired_readings.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/pump_until.h"

namespace kiv_test {
namespace {

// Bounds a wait for our service to log something; a loaded machine may
// need most of it.
constexpr int kLogWaitMs = 30000;
// The provider's code for a remote answer the peer connection refused.
constexpr int32_t kAnswerNotApplied = 0x01010112;

MediaTransportRig::Options InMode(int connect_mode) {
  MediaTransportRig::Options options;
  options.connect_mode = connect_mode;
  return options;
}

// Empty when the rig could start; else why the test cannot run here.
std::string SkipReason(MediaTransportRig* rig) {
  if (!rig->network_ok()) return rig->error();
  return rig->MissingTools();
}

// Makes the stand-in write every later description with |fault|.
bool SetStandinFault(MediaTransportRig* rig, const std::string& fault) {
  const std::string answer =
      rig->room()->Control("POST", "standin", R"({"op":"fault","fault":")" + fault + R"("})");
  return answer.find(R"("fault")") != std::string::npos;
}

bool WaitForOurLog(const MediaTransportRig& rig, const std::string& text,
                   int timeout_ms = kLogWaitMs) {
  return PumpUntil([&] { return LogsHold(rig.RunLogs(), text); }, timeout_ms);
}

bool Holds(const std::vector<std::string>& states, const std::string& state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

std::string StatesText(const std::vector<std::string>& states) {
  std::string text = "ICE states:";
  for (const std::string& state : states) text += " " + state;
  return text;
}

// Leaves, stops everything and checks that nothing is left behind.
void LeaveCleanly(MediaTransportRig* rig) {
  EXPECT_TRUE(rig->Leave()) << rig->error();
  rig->StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig->Leftovers());
}

// What our service logs when it refuses a stand-in description with |fault|:
// its subscribe offer, and its answer to our publish. Our publish offer has
// no data section, so an answer's SCTP section makes the m-lines differ; a
// subscribe offer carrying one needs a data channel, which a session
// without SCTP cannot create.
struct Refusal {
  const char* fault;
  std::vector<const char*> of_offer;
  std::vector<const char*> of_answer;
};
const Refusal kRefusals[] = {
    {"no-fingerprint",
     {"Session description must have DTLS fingerprint if DTLS enabled.",
      "Failed to set remote offer sdp: Called with SDP without DTLS fingerprint."},
     {"Failed to set remote answer sdp: Called with SDP without DTLS fingerprint."}},
    {"sctp",
     {"Failed to set remote offer sdp: Failed to create channels."},
     {"Failed to set remote answer sdp: Offer and answer descriptions m-lines are not "
      "matching. Rejecting answer."}},
};

// Nothing of the refused calls connected.
void ExpectNothingConnected(const MediaTransportRig& rig) {
  const std::vector<FileText> logs = rig.RunLogs();
  EXPECT_EQ(CountInLogs(logs, "DTLS handshake complete."), 0u);
  EXPECT_FALSE(Holds(OurIceStates(logs, ""), "connected")) << StatesText(OurIceStates(logs, ""));
}

// The stand-in's offer for our subscription breaks the rules: we refuse it
// with the reason in our log and never connect the call.
TEST(MediaTransportFaultsTest, RefusesOffersWithoutFingerprintOrWithSctp) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.fault);
    MediaTransportRig rig(InMode(1));
    const std::string skip = SkipReason(&rig);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(rig.Start()) << rig.error();
    ASSERT_TRUE(SetStandinFault(&rig, c.fault));
    ASSERT_TRUE(rig.Join()) << rig.error();
    for (const char* text : c.of_offer) EXPECT_TRUE(WaitForOurLog(rig, text)) << text;
    ExpectNothingConnected(rig);
    LeaveCleanly(&rig);
  }
}

// The stand-in's answer to our publish breaks the rules: we refuse it with
// the reason in our log, our peer-connection client reports the refusal of
// that call, the application hears its code, and nothing connects.
TEST(MediaTransportFaultsTest, RefusesAnswersWithoutFingerprintOrWithSctp) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.fault);
    MediaTransportRig rig(InMode(1));
    const std::string skip = SkipReason(&rig);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(rig.Start()) << rig.error();
    ASSERT_TRUE(SetStandinFault(&rig, c.fault));
    ASSERT_TRUE(rig.Join()) << rig.error();
    ASSERT_TRUE(rig.participant()->Publish());
    rig.participant()->WaitForEventPrefix("publish:");
    const std::string unavailable = PublishUnavailable(rig.participant()->events());
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    for (const char* text : c.of_answer) EXPECT_TRUE(WaitForOurLog(rig, text)) << text;
    const std::vector<RoomServerProcess::Request> publishes = rig.room()->Requests("publish");
    ASSERT_FALSE(publishes.empty());
    const std::string call = publishes.back().params.at("callid");
    EXPECT_TRUE(WaitForOurLog(rig, "remote answer refused, call_id:" + call + ", error:"));
    // The application is told: the publish it heard as sent did not connect.
    EXPECT_TRUE(rig.participant()->WaitForEvent("error:" + std::to_string(kAnswerNotApplied),
                                                kLogWaitMs));
    ExpectNothingConnected(rig);
    LeaveCleanly(&rig);
  }
}

// An answer that names the plain RTP profile still carries a fingerprint:
// we keep to DTLS-SRTP, so every RTP packet of ours on the wire is longer
// than the packet our channel made by its authentication tag, and the
// stand-in authenticates what it gets.
TEST(MediaTransportFaultsTest, SendsNoUnprotectedRtpToAPlainRtpAnswer) {
  MediaTransportRig::Options options = InMode(1);
  options.script = {50, 150, 111};
  MediaTransportRig rig(options);
  const std::string skip = SkipReason(&rig);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(rig.Start()) << rig.error();
  ASSERT_TRUE(SetStandinFault(&rig, "plain-rtp"));
  ASSERT_TRUE(rig.Join()) << rig.error();
  if (!rig.Publish()) {
    const std::string unavailable = PublishUnavailable(rig.participant()->events());
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    FAIL() << rig.error();
  }
  ASSERT_TRUE(rig.WaitForStandinState(rig.publish_call(), "connected"));
  ASSERT_TRUE(PumpUntil([&rig] { return rig.OurPacketsSent() >= 150; }, 30000));
  const uint32_t ssrc = rig.OurSendSsrc();
  EXPECT_TRUE(rig.WaitForStandinReceived(rig.publish_call(), ssrc, 100));
  LeaveCleanly(&rig);
  ASSERT_TRUE(rig.StopCapture());

  std::map<int, int> plain_sizes;  // by sequence number
  for (const ScriptedMediaRecord& record : rig.OurMediaRecords())
    if (record.event == "rtp_sent") plain_sizes[record.seq] = record.size;
  const std::vector<std::pair<int, int>> on_wire = RtpSizesOnWire(rig.capture()->file(), ssrc);
  EXPECT_GE(on_wire.size(), 100u);
  for (const auto& [seq, size] : on_wire) {
    const auto plain = plain_sizes.find(seq);
    ASSERT_NE(plain, plain_sizes.end()) << "seq " << seq;
    EXPECT_GE(size, plain->second + 4) << "seq " << seq << " went out unprotected";
  }
}

// The call loses its peer mid-way: ICE leaves connected as its checks go
// unanswered, the SDK hears of it, and leaving still ends everything. The
// call is our subscription to the stand-in's audio.
TEST(MediaTransportFaultsTest, TellsOfALostPeerAndLeavesCleanly) {
  struct Case {
    const char* name;
    void (*fault)(MediaTransportRig* rig);
  };
  const Case cases[] = {
      {"stand-in silent",
       [](MediaTransportRig* rig) {
         const std::string answer = rig->room()->Control(
             "POST", "standin", R"({"op":"silence","id":")" + rig->subscribe_call() + R"("})");
         EXPECT_NE(answer.find("silenced"), std::string::npos) << answer;
       }},
      {"coturn killed",
       [](MediaTransportRig* rig) { EXPECT_EQ(kill(rig->coturn_pid(), SIGKILL), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaTransportRig rig(InMode(1));
    const std::string skip = SkipReason(&rig);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(rig.Start()) << rig.error();
    ASSERT_TRUE(rig.Join()) << rig.error();
    ASSERT_TRUE(rig.WaitForSubscribe()) << rig.error();
    const std::string call = rig.subscribe_call();
    ASSERT_TRUE(rig.WaitForStandinState(call, "connected"));
    ASSERT_TRUE(PumpUntil([&] { return Holds(OurIceStates(rig.RunLogs(), call), "connected"); },
                          kLogWaitMs));

    c.fault(&rig);
    // Unanswered checks make the pair unwritable: ICE goes disconnected
    // (and failed once nothing can be written any more).
    auto lost = [&rig, &call] {
      const std::vector<std::string> states = OurIceStates(rig.RunLogs(), call);
      return Holds(states, "disconnected") || Holds(states, "failed");
    };
    EXPECT_TRUE(PumpUntil(lost, 60000)) << StatesText(OurIceStates(rig.RunLogs(), call));
    // The SDK hears it on its own thread, a moment after the peer connection.
    auto heard = [&rig, &call] {
      const std::vector<FileText> logs = rig.RunLogs();
      return LogsHold(logs, "OnConnectionChange---call_id=" + call + ",new_state=5") ||
             LogsHold(logs, "OnConnectionChange---call_id=" + call + ",new_state=4");
    };
    EXPECT_TRUE(PumpUntil(heard, kLogWaitMs)) << "the SDK was not told";
    LeaveCleanly(&rig);
  }
}

}  // namespace
}  // namespace kiv_test
