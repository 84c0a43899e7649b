// Our application publishes to and subscribes from an independent peer (the
// media server's stand-in: aiortc, or GStreamer's webrtcbin) across a veth
// pair between two network namespaces: relayed through coturn in connect
// mode 1, host to host in mode 2. Each run checks ICE on both sides, DTLS
// (certificates against the a=fingerprint lines), SRTP both ways, what
// tshark shows on the veth, the leave, that nothing is left behind and that
// no log holds a secret of the run.

#include <algorithm>
#include <iostream>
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

// Texts (fingerprints, transports) compare without regard to case.
bool SameText(std::string a, std::string b) {
  std::transform(a.begin(), a.end(), a.begin(), ::tolower);
  std::transform(b.begin(), b.end(), b.begin(), ::tolower);
  return !a.empty() && a == b;
}

// The words of a candidate line ("candidate:F 1 udp P IP PORT typ T ...").
std::vector<std::string> CandidateWords(const std::string& line) { return Split(line, ' '); }

// The port of the stand-in's candidate on its veth address in |sdp|.
int StandinPort(const std::string& sdp) {
  for (const std::string& candidate : SdpAttributeValues(sdp, "candidate")) {
    const std::vector<std::string> words = CandidateWords(candidate);
    // webrtcbin writes the transport in capitals.
    if (words.size() > 5 && words[4] == kPeerIp && SameText(words[2], "udp"))
      return std::stoi(words[5]);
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

// One call as both descriptions show it.
struct Call {
  std::string id;
  std::string ours;    // our description (offer or answer)
  std::string theirs;  // the stand-in's
  bool we_offered;     // our publish; else the stand-in's audio
};

std::string FingerprintOf(const std::string& sdp) {
  const std::vector<std::string> values = SdpAttributeValues(sdp, "fingerprint");
  return values.empty() ? std::string() : values[0];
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
    std::vector<Call> calls = {{subscribe, our_answer, their_offer, false}};
    const bool published = rig.Publish();
    EXPECT_TRUE(published) << rig.error() << "\n" << rig.Diagnosis();
    if (published) {
      const Call call = {rig.publish_call(), rig.PublishOffer(), rig.PublishAnswer(), true};
      ASSERT_FALSE(call.ours.empty());
      ASSERT_FALSE(call.theirs.empty());
      calls.push_back(call);
      EXPECT_TRUE(rig.WaitForStandinState(call.id, "connected", kConnectMs)) << rig.Diagnosis();
      const uint32_t our_ssrc = rig.OurSendSsrc();
      EXPECT_EQ(1u, SsrcsOf(call.ours).count(std::to_string(our_ssrc))) << call.ours;
      EXPECT_TRUE(rig.WaitForStandinReceived(call.id, our_ssrc, kFlowPackets, kConnectMs));
      const uint64_t sent = rig.OurPacketsSent();
      EXPECT_TRUE(rig.WaitForStandinReceived(call.id, our_ssrc, sent, kConnectMs)) << sent;
    }

    // DTLS: each side verified the certificate of the other's a=fingerprint
    // (the stand-in's report of both certificates).
    for (const Call& call : calls) {
      const Json::Value stats = rig.StandinStats(call.id);
      EXPECT_TRUE(SameText(FingerprintOf(call.ours), stats["remote_fingerprint"].asString()))
          << call.id << stats.toStyledString();
      EXPECT_TRUE(SameText(FingerprintOf(call.theirs), stats["local_fingerprint"].asString()))
          << call.id << stats.toStyledString();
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
    // Coturn allocated for us in mode 1 only.
    EXPECT_EQ(c.connect_mode == 1,
              rig.CoturnOutput().find("ALLOCATE processed, success") != std::string::npos);

    // The leave: our peer connections close, the stand-in sees the end.
    ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
    EXPECT_TRUE(rig.OurPeerConnectionsClosed());
    ASSERT_TRUE(rig.StopCapture()) << rig.capture()->error();

    // On the wire (coturn is on our side of the veth: what it relays for us
    // leaves from our address too).
    TsharkCapture& wire = *rig.capture();
    const std::string from_us = std::string("ip.src == ") + kOurIp;
    const std::string from_them = std::string("ip.src == ") + kPeerIp;
    // Everything from our side leaves from the ports of our candidates:
    // coturn's relay ports in mode 1 (our TURN exchange with coturn stays on
    // this side), the service's host ports in mode 2.
    std::set<std::string> candidate_ports;
    for (const std::string& candidate : candidates) candidate_ports.insert(CandidateWords(candidate)[5]);
    const auto our_ports = wire.FieldTable("udp && !icmp && " + from_us + " && udp.dstport != 9",
                                           {"udp.srcport"});
    EXPECT_FALSE(our_ports.empty());
    for (const auto& row : our_ports) EXPECT_EQ(1u, candidate_ports.count(row.at(0))) << row[0];
    for (const Call& call : calls) {
      const int port = StandinPort(call.theirs);
      ASSERT_NE(0, port) << call.id;
      const std::string on_call = " && udp.port == " + std::to_string(port);
      // Our side claims the controlling role in every binding request, as
      // answerer too, until the stand-in answers a conflict with 487: where
      // the stand-in offered it claims the controlling role as well, and the
      // larger tie-breaker keeps it (a 487 from the stand-in, after which we
      // turn controlled) or the stand-in turns controlled itself. The call
      // connected (above) after it.
      const auto conflicts = wire.FieldTable(
          "stun.type == 0x0111 && stun.att.error.class == 4 && stun.att.error == 87 && " +
              from_them + on_call,
          {"frame.number"});
      const long first_conflict = conflicts.empty() ? -1 : std::stol(conflicts[0].at(0));
      const auto our_requests = wire.FieldTable("stun.type == 0x0001 && " + from_us + on_call,
                                                {"frame.number", "stun.att.type"});
      ASSERT_FALSE(our_requests.empty()) << call.id;
      for (const auto& row : our_requests) {
        if (first_conflict >= 0 && std::stol(row.at(0)) > first_conflict) break;
        EXPECT_NE(std::string::npos, row.at(1).find("0x802a")) << "frame " << row[0];
      }
      if (!call.we_offered) {
        const auto their_requests = wire.FieldTable(
            "stun.type == 0x0001 && " + from_them + on_call, {"stun.att.type"});
        ASSERT_FALSE(their_requests.empty());
        const bool turned_controlled =
            their_requests.back().at(0).find("0x8029") != std::string::npos;
        EXPECT_TRUE(first_conflict >= 0 || turned_controlled);
        std::cout << "[ INFO     ] the role conflict of call " << call.id << " was settled by "
                  << (first_conflict >= 0 ? "a 487 answer" : "the stand-in turning controlled")
                  << "\n";
      }
      // The ClientHello comes from the side whose a=setup is active.
      const bool we_are_active = SdpAttributeValues(call.ours, "setup").at(0) == "active";
      const auto hellos = wire.FieldTable("dtls.handshake.type == 1" + on_call, {"ip.src"});
      ASSERT_FALSE(hellos.empty()) << "no ClientHello in call " << call.id;
      for (const auto& row : hellos) EXPECT_EQ(we_are_active ? kOurIp : kPeerIp, row.at(0));
      // The DTLS-SRTP profile is one of the AES-CM ones.
      const auto profiles = wire.FieldTable("dtls.use_srtp.protection_profile" + on_call,
                                            {"dtls.use_srtp.protection_profile"});
      EXPECT_FALSE(profiles.empty()) << call.id;
      for (const auto& row : profiles) {
        for (const std::string& profile : Split(row.at(0), ','))
          EXPECT_TRUE(profile == "0x0001" || profile == "0x0002") << profile;
      }
      // The certificates on the wire are those of the a=fingerprint lines.
      for (const auto& [from, sdp] :
           {std::make_pair(from_us, call.ours), std::make_pair(from_them, call.theirs)}) {
        const auto certificates = wire.FieldTable("dtls.handshake.certificate && " + from + on_call,
                                                  {"dtls.handshake.certificate"});
        ASSERT_FALSE(certificates.empty()) << from << on_call;
        EXPECT_TRUE(SameText(FingerprintOf(sdp), Sha256OfCertificate(
                                                     Split(certificates[0].at(0), ',')[0], scratch)))
            << from << on_call;
      }
      // The RTP headers are in clear: the sender's SSRCs are those of its
      // a=ssrc lines (RTCP, also decoded as RTP here, is left out).
      const std::string& sender_sdp = call.we_offered ? call.ours : call.theirs;
      std::set<std::string> seen;
      for (const auto& row : wire.FieldTable(
               "rtp.version == 2 && !(rtp.p_type >= 72 && rtp.p_type <= 76) && " +
                   (call.we_offered ? from_us : from_them) + on_call,
               {"rtp.ssrc"}, {"udp.port==" + std::to_string(port) + ",rtp"})) {
        seen.insert(std::to_string(std::stoul(row.at(0), nullptr, 16)));
      }
      EXPECT_FALSE(seen.empty()) << call.id;
      const std::set<std::string> expected = SsrcsOf(sender_sdp);
      for (const std::string& ssrc : seen)
        EXPECT_EQ(1u, expected.count(ssrc)) << ssrc << " in call " << call.id;
    }

    // No log of the run holds a secret of it.
    const std::vector<std::string> secrets = rig.Secrets();
    EXPECT_FALSE(secrets.empty());
    rig.StopAll();
    const std::vector<std::string>& turn_users = rig.turn_users();
    for (const FileText& log : rig.RunLogs()) {
      for (const std::string& secret : secrets) {
        if (secret.size() < 6) continue;  // too short to tell from other text
        // Coturn names the user of each of its sessions in its own log: the
        // TURN server's record, which it keeps whatever the client does.
        if (log.path == "coturn output" &&
            std::find(turn_users.begin(), turn_users.end(), secret) != turn_users.end())
          continue;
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
