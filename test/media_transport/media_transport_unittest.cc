// Our application publishes to and subscribes from an independent peer (the
// media server's stand-in: aiortc, or GStreamer's webrtcbin) across a veth
// pair between two network namespaces: relayed through coturn in connect
// mode 1, host to host in mode 2. Each run checks ICE on both sides, DTLS
// (certificates against the a=fingerprint lines), SRTP both ways, what
// tshark shows on the veth, the leave, that nothing is left behind and that
// no log holds a secret of the run.

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/media_transport/sdp_lines.h"
#include "test/support/test_ca.h"

namespace kiv_test {
namespace {

using StandIn = MediaTransportRig::StandIn;

constexpr int kConnectMs = 60000;
// Packets each way before the counts are compared (a second of audio).
constexpr uint64_t kFlowPackets = 50;
constexpr const char* kOurIp = TwoNamespaceNetwork::kLocalIp;
constexpr const char* kPeerIp = TwoNamespaceNetwork::kPeerIp;

struct Case {
  int connect_mode;
  StandIn stand_in;
  const char* name;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// The words of a candidate line ("candidate:F 1 udp P IP PORT typ T ...").
std::vector<std::string> CandidateWords(const std::string& line) { return Split(line, ' '); }

// The port of the stand-in's candidate on its veth address in |sdp|.
int StandinPort(const std::string& sdp) {
  for (const std::string& candidate : SdpAttributeValues(sdp, "candidate")) {
    const std::vector<std::string> words = CandidateWords(candidate);
    if (words.size() > 5 && words[4] == kPeerIp && words[2] == "udp") return std::stoi(words[5]);
  }
  return 0;
}

// The SSRCs named by the a=ssrc lines of |sdp|.
std::set<std::string> SsrcsOf(const std::string& sdp) {
  std::set<std::string> ssrcs;
  for (const std::string& value : SdpAttributeValues(sdp, "ssrc")) ssrcs.insert(Split(value, ' ')[0]);
  return ssrcs;
}

// "sha-256 AB:CD:..." of a DER certificate given in hex.
std::string Sha256OfCertificate(const std::string& der_hex, const ScopedTempDir& dir) {
  std::string der;
  for (size_t i = 0; i + 1 < der_hex.size(); i += 2)
    der += static_cast<char>(std::stoi(der_hex.substr(i, 2), nullptr, 16));
  const std::string file = dir.Write("certificate.der", der);
  std::string output;
  RunCommand({"openssl", "x509", "-inform", "DER", "-in", file, "-noout", "-fingerprint",
              "-sha256"},
             &output);
  const size_t at = output.find('=');
  if (at == std::string::npos) return "";
  std::string digest = output.substr(at + 1);
  while (!digest.empty() && (digest.back() == '\n' || digest.back() == '\r')) digest.pop_back();
  return "sha-256 " + digest;
}

class MediaTransportTest : public ::testing::TestWithParam<Case> {};

TEST_P(MediaTransportTest, PublishesAndSubscribesThroughTheTransportEndToEnd) {
  const Case c = GetParam();
  MediaTransportRig::Options options;
  options.connect_mode = c.connect_mode;
  options.stand_in = c.stand_in;
  std::string peer_namespace;
  ScopedTempDir scratch("kiv_media_transport_check_");
  {
    MediaTransportRig rig(options);
    if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
    const std::string missing = rig.MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    peer_namespace = rig.network().peer_namespace();
    ASSERT_TRUE(rig.Start()) << rig.error();
    ASSERT_TRUE(rig.Join()) << rig.error() << "\n" << rig.Diagnosis();

    // The stand-in's audio: it offers, we answer; ICE connects on both
    // sides, and its audio reaches our channel with the SSRC of its a=ssrc
    // line (it passed our SRTP).
    ASSERT_TRUE(rig.WaitForSubscribe(kConnectMs)) << rig.error() << "\n" << rig.Diagnosis();
    const std::string subscribe = rig.subscribe_call();
    EXPECT_TRUE(rig.WaitForStandinState(subscribe, "connected", kConnectMs)) << rig.Diagnosis();
    EXPECT_TRUE(rig.WaitForOurIceState("connected", kConnectMs)) << rig.Diagnosis();
    const std::string their_offer = rig.SubscribeOffer();
    const std::string our_answer = rig.SubscribeAnswer();
    ASSERT_FALSE(their_offer.empty());
    ASSERT_FALSE(our_answer.empty());
    const std::set<std::string> their_ssrcs = SsrcsOf(their_offer);
    ASSERT_EQ(1u, their_ssrcs.size()) << their_offer;
    const uint32_t their_ssrc = static_cast<uint32_t>(std::stoul(*their_ssrcs.begin()));
    EXPECT_TRUE(rig.WaitForOurReceived(their_ssrc, kFlowPackets, kConnectMs)) << rig.Diagnosis();
    for (const auto& [ssrc, count] : rig.OurReceivedSsrcs())
      EXPECT_EQ(their_ssrc, ssrc) << count << " packets of an unknown SSRC reached our channel";

    // Our audio: we offer, the stand-in answers; what our channel sent
    // passed the stand-in's SRTP: its count grows by all of it (a lossless
    // veth).
    ASSERT_TRUE(rig.Publish()) << rig.error() << "\n" << rig.Diagnosis();
    const std::string publish = rig.publish_call();
    EXPECT_TRUE(rig.WaitForStandinState(publish, "connected", kConnectMs)) << rig.Diagnosis();
    const std::string offer = rig.PublishOffer();
    const std::string answer = rig.PublishAnswer();
    ASSERT_FALSE(offer.empty());
    ASSERT_FALSE(answer.empty());
    const uint32_t our_ssrc = rig.OurSendSsrc();
    EXPECT_EQ(1u, SsrcsOf(offer).count(std::to_string(our_ssrc))) << offer;
    EXPECT_TRUE(rig.WaitForStandinReceived(publish, our_ssrc, kFlowPackets, kConnectMs));
    const uint64_t sent = rig.OurPacketsSent();
    EXPECT_TRUE(rig.WaitForStandinReceived(publish, our_ssrc, sent, kConnectMs)) << sent;

    // DTLS: each side verified the certificate of the other's a=fingerprint
    // (the stand-in's report of both certificates), in both calls.
    auto same = [](std::string a, std::string b) {
      std::transform(a.begin(), a.end(), a.begin(), ::tolower);
      std::transform(b.begin(), b.end(), b.begin(), ::tolower);
      return a == b;
    };
    const std::vector<std::string> our_fingerprints = SdpAttributeValues(offer, "fingerprint");
    const std::vector<std::string> their_fingerprints = SdpAttributeValues(answer, "fingerprint");
    ASSERT_FALSE(our_fingerprints.empty());
    ASSERT_FALSE(their_fingerprints.empty());
    for (const auto& [call, ours_sdp, theirs_sdp] :
         {std::make_tuple(publish, offer, answer),
          std::make_tuple(subscribe, our_answer, their_offer)}) {
      const Json::Value stats = rig.StandinStats(call);
      EXPECT_TRUE(same(SdpAttributeValues(ours_sdp, "fingerprint").at(0),
                       stats["remote_fingerprint"].asString()))
          << stats.toStyledString();
      EXPECT_TRUE(same(SdpAttributeValues(theirs_sdp, "fingerprint").at(0),
                       stats["local_fingerprint"].asString()))
          << stats.toStyledString();
    }

    // Candidates: relay only through coturn in mode 1, host ones on the veth
    // in mode 2.
    const std::vector<std::string> candidates = rig.OurCandidates();
    ASSERT_FALSE(candidates.empty());
    for (const std::string& candidate : candidates) {
      const std::vector<std::string> words = CandidateWords(candidate);
      ASSERT_GT(words.size(), 7u) << candidate;
      EXPECT_EQ(c.connect_mode == 1 ? "relay" : "host", words[7]) << candidate;
      EXPECT_EQ(kOurIp, words[4]) << candidate;
    }
    if (c.connect_mode == 1) {
      EXPECT_NE(std::string::npos, rig.CoturnOutput().find("ALLOCATE processed, success"));
    }

    // The leave: our peer connections close, the stand-in sees the end.
    ASSERT_TRUE(rig.Leave()) << rig.error();
    EXPECT_TRUE(rig.WaitForOurIceState("closed", kConnectMs));
    ASSERT_TRUE(rig.StopCapture()) << rig.capture()->error();

    // On the wire.
    TsharkCapture& wire = *rig.capture();
    const std::string ours = std::string("ip.src == ") + kOurIp;
    const std::string theirs = std::string("ip.src == ") + kPeerIp;
    // Every binding request from our side claims the controlling role.
    const auto requests =
        wire.FieldTable("stun.type == 0x0001 && " + ours, {"stun.att.type"});
    EXPECT_FALSE(requests.empty());
    for (const auto& row : requests) {
      const std::vector<std::string> types = Split(row[0], ',');
      EXPECT_NE(types.end(), std::find(types.begin(), types.end(), "0x802a")) << row[0];
    }
    if (c.connect_mode == 1) {
      EXPECT_TRUE(wire.Fields("udp.port == 3478 && stun", {"frame.number"}).size() > 0);
    } else {
      EXPECT_TRUE(wire.Fields("udp.port == 3478", {"frame.number"}).empty());
    }
    // Where the stand-in offered it is controlling too: the role conflict
    // is settled by a 487 answer, and the call connected after it (above).
    EXPECT_FALSE(wire.Fields("stun.att.error.class == 4 && stun.att.error == 87",
                             {"frame.number"})
                     .empty());
    // The ClientHello comes from the active side of each call.
    for (const auto& [sdp, active_is_ours] :
         {std::make_pair(answer, SdpAttributeValues(answer, "setup")[0] == "passive"),
          std::make_pair(our_answer, SdpAttributeValues(our_answer, "setup")[0] == "active")}) {
      const int port = StandinPort(sdp == answer ? answer : their_offer);
      ASSERT_NE(0, port);
      const auto hellos = wire.FieldTable(
          "dtls.handshake.type == 1 && udp.port == " + std::to_string(port), {"ip.src"});
      ASSERT_FALSE(hellos.empty()) << "no ClientHello on port " << port;
      for (const auto& row : hellos) EXPECT_EQ(active_is_ours ? kOurIp : kPeerIp, row[0]);
    }
    for (const auto& row : wire.FieldTable("dtls.use_srtp.protection_profile",
                                           {"dtls.use_srtp.protection_profile"})) {
      for (const std::string& profile : Split(row[0], ','))
        EXPECT_TRUE(profile == "0x0001" || profile == "0x0002") << profile;
    }
    EXPECT_FALSE(wire.Fields("dtls.use_srtp.protection_profile", {"frame.number"}).empty());
    // The certificates on the wire are those of the a=fingerprint lines.
    for (const auto& [from, fingerprint] :
         {std::make_pair(ours, our_fingerprints[0]), std::make_pair(theirs, their_fingerprints[0])}) {
      const auto certificates =
          wire.FieldTable("dtls.handshake.certificate && " + from, {"dtls.handshake.certificate"});
      ASSERT_FALSE(certificates.empty()) << from;
      EXPECT_TRUE(same(fingerprint, Sha256OfCertificate(Split(certificates[0][0], ',')[0], scratch)))
          << from;
    }
    // The RTP headers are in clear: the SSRCs are those of the a=ssrc lines.
    for (const auto& [port, from, expected] :
         {std::make_tuple(StandinPort(answer), ours, SsrcsOf(offer)),
          std::make_tuple(StandinPort(their_offer), theirs, their_ssrcs)}) {
      std::set<std::string> seen;
      for (const auto& row : wire.FieldTable(
               "rtp.version == 2 && !(rtp.p_type >= 72 && rtp.p_type <= 76) && " + from,
               {"rtp.ssrc"}, {"udp.port==" + std::to_string(port) + ",rtp"})) {
        seen.insert(std::to_string(std::stoul(row[0], nullptr, 16)));
      }
      EXPECT_FALSE(seen.empty()) << from;
      for (const std::string& ssrc : seen) EXPECT_EQ(1u, expected.count(ssrc)) << ssrc << " from " << from;
    }

    // No log of the run holds a secret of it.
    const std::vector<std::string> secrets = rig.Secrets();
    EXPECT_FALSE(secrets.empty());
    rig.StopAll();
    for (const FileText& log : rig.RunLogs()) {
      for (const std::string& secret : secrets) {
        if (secret.size() < 6) continue;  // too short to tell from other text
        EXPECT_EQ(std::string::npos, log.content.find(secret))
            << log.path << " holds a secret of the run: " << secret;
      }
    }
    EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
  }
  EXPECT_FALSE(TwoNamespaceNetwork::NamespaceExists(peer_namespace));
}

INSTANTIATE_TEST_SUITE_P(
    BothModesAgainstBothStandIns, MediaTransportTest,
    ::testing::Values(Case{1, StandIn::kAiortc, "RelayedThroughCoturnToAiortc"},
                      Case{2, StandIn::kAiortc, "HostToHostWithAiortc"},
                      Case{1, StandIn::kWebrtcbin, "RelayedThroughCoturnToWebrtcbin"},
                      Case{2, StandIn::kWebrtcbin, "HostToHostWithWebrtcbin"}),
    CaseName);

}  // namespace
}  // namespace kiv_test
