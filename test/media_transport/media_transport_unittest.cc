// Our application publishes to and subscribes from an independent peer (the
// media server's stand-in: aiortc, or GStreamer's webrtcbin) across a veth
// pair between two network namespaces: relayed through coturn in connect
// mode 1, host to host in mode 2. Each run checks ICE on both sides, DTLS
// (certificates against the a=fingerprint lines), SRTP both ways, what
// tshark shows on the veth, the leave, that nothing is left behind and that
// no log holds a secret of the run.

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/poll_until.h"
#include "test/support/sdp_lines.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/sox_tools.h"
#include "test/support/test_ca.h"
#include "test/support/wav_file.h"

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

// One UDP packet on the veth as tshark dissects it (STUN and DTLS fields
// are empty where the packet has none).
struct Packet {
  std::string frame, source, source_port, destination_port;
  std::string stun_type, attribute_types, error_class, error_number;
  std::string handshake_types, srtp_profiles, certificates;
};

std::vector<Packet> ReadPackets(const TsharkCapture& capture) {
  std::vector<Packet> packets;
  for (const auto& row : capture.FieldTable(
           "udp && !icmp",
           {"frame.number", "ip.src", "udp.srcport", "udp.dstport", "stun.type", "stun.att.type",
            "stun.att.error.class", "stun.att.error", "dtls.handshake.type",
            "dtls.use_srtp.protection_profile", "dtls.handshake.certificate"})) {
    std::vector<std::string> f = row;
    f.resize(11);
    packets.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
  }
  return packets;
}

// (source address, (source port, destination port), decimal SSRC) of every
// RTP packet on |ports|, decoded as RTP there.
std::vector<std::tuple<std::string, std::pair<std::string, std::string>, std::string>> RtpSsrcs(
    const TsharkCapture& capture, const std::vector<std::string>& ports) {
  std::vector<std::string> rules;
  for (const std::string& port : ports) rules.push_back("udp.port==" + port + ",rtp");
  std::vector<std::tuple<std::string, std::pair<std::string, std::string>, std::string>> found;
  for (const auto& row :
       capture.FieldTable("rtp.version == 2 && !(rtp.p_type >= 72 && rtp.p_type <= 76)",
                          {"ip.src", "udp.srcport", "udp.dstport", "rtp.ssrc"}, rules)) {
    if (row.size() < 4) continue;
    found.emplace_back(row[0], std::make_pair(row[1], row[2]),
                       std::to_string(std::stoul(row[3], nullptr, 16)));
  }
  return found;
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
    // A service build without a local video source refuses every publish
    // (its publish always lists the video tracks, each needing a source):
    // the publish direction is then not checked, and says so.
    const bool refused_for_no_video =
        !published && rig.ServiceLogHas("video source is null");
    if (refused_for_no_video) {
      std::cout << "[ SKIPPED  ] the publish direction: this service build refuses to publish "
                   "without a local video source ("
                << rig.error() << ")\n";
    } else {
      EXPECT_TRUE(published) << rig.error() << "\n" << rig.Diagnosis();
    }
    if (published) {
      const Call call = {rig.publish_call(), rig.PublishOffer(), rig.PublishAnswer(), true};
      ASSERT_FALSE(call.ours.empty());
      ASSERT_FALSE(call.theirs.empty());
      calls.push_back(call);
      EXPECT_TRUE(rig.WaitForStandinState(call.id, "connected", kConnectMs)) << rig.Diagnosis();
      // aiortc counts the SRTP packets that passed its authentication;
      // webrtcbin lists no receive counter at all for our stream (what we
      // send is checked on the wire below), so its count is checked where
      // it gives one.
      EXPECT_TRUE(rig.WaitForOurSent(kFlowPackets, kConnectMs));
      // Our channel records its send stream as it starts sending, which can
      // be after the stand-in has seen the transport connect.
      const uint32_t our_ssrc = rig.OurSendSsrc();
      EXPECT_EQ(1u, SsrcsOf(call.ours).count(std::to_string(our_ssrc))) << call.ours;
      const bool counted = c.stand_in == StandIn::kAiortc ||
                           !rig.StandinStats(call.id)["received"].empty();
      if (counted) {
        EXPECT_TRUE(rig.WaitForStandinReceived(call.id, our_ssrc, kFlowPackets, kConnectMs));
        const uint64_t sent = rig.OurPacketsSent();
        EXPECT_TRUE(rig.WaitForStandinReceived(call.id, our_ssrc, sent, kConnectMs)) << sent;
      } else {
        std::cout << "[ SKIPPED  ] the stand-in's receive count: webrtcbin reports none for "
                     "our stream\n";
      }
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
    // leaves from our address too), read in one pass.
    const std::vector<Packet> packets = ReadPackets(*rig.capture());
    // Everything from our side leaves from the ports of our candidates:
    // coturn's relay ports in mode 1 (our TURN exchange with coturn stays on
    // this side), the service's host ports in mode 2.
    std::set<std::string> candidate_ports;
    for (const std::string& candidate : candidates)
      candidate_ports.insert(CandidateWords(candidate)[5]);
    size_t ours = 0;
    for (const Packet& packet : packets) {
      if (packet.source != kOurIp || packet.destination_port == "9") continue;  // 9: the end marker
      ++ours;
      EXPECT_EQ(1u, candidate_ports.count(packet.source_port))
          << "frame " << packet.frame << ", port " << packet.source_port << " to "
          << packet.destination_port;
    }
    EXPECT_GT(ours, 0u);
    for (const Call& call : calls) {
      const std::string port = std::to_string(StandinPort(call.theirs));
      ASSERT_NE("0", port) << call.id;
      std::vector<const Packet*> on_call;
      for (const Packet& packet : packets) {
        if (packet.source_port == port || packet.destination_port == port) on_call.push_back(&packet);
      }
      // Our side claims the controlling role in every binding request, as
      // answerer too, until the stand-in answers a conflict with 487: where
      // the stand-in offered it claims the controlling role as well, and the
      // larger tie-breaker keeps it (a 487 from the stand-in, after which we
      // turn controlled) or the stand-in turns controlled itself. The call
      // connected (above) after it.
      bool conflict_answered = false;
      size_t our_requests = 0;
      std::string their_last_request;
      for (const Packet* packet : on_call) {
        const bool from_us = packet->source == kOurIp;
        if (!from_us && packet->stun_type == "0x0111" && packet->error_class == "4" &&
            packet->error_number == "87")
          conflict_answered = true;
        if (packet->stun_type != "0x0001") continue;
        if (!from_us) {
          their_last_request = packet->attribute_types;
          continue;
        }
        ++our_requests;
        if (!conflict_answered) {
          EXPECT_NE(std::string::npos, packet->attribute_types.find("0x802a"))
              << "frame " << packet->frame;
        }
      }
      EXPECT_GT(our_requests, 0u) << call.id;
      if (!call.we_offered) {
        EXPECT_TRUE(conflict_answered || their_last_request.find("0x8029") != std::string::npos);
        std::cout << "[ INFO     ] the role conflict of call " << call.id << " was settled by "
                  << (conflict_answered ? "a 487 answer" : "the stand-in turning controlled")
                  << "\n";
      }
      // The ClientHello comes from the side whose a=setup is active, the
      // DTLS-SRTP profile is one of the AES-CM ones, and the certificates
      // are those of the a=fingerprint lines.
      const bool we_are_active = SdpAttributeValues(call.ours, "setup").at(0) == "active";
      size_t hellos = 0;
      size_t profiles = 0;
      std::string certificate_of_ours, certificate_of_theirs;
      for (const Packet* packet : on_call) {
        for (const std::string& type : Split(packet->handshake_types, ',')) {
          if (type != "1") continue;
          ++hellos;
          EXPECT_EQ(we_are_active ? kOurIp : kPeerIp, packet->source) << "frame " << packet->frame;
        }
        for (const std::string& profile : Split(packet->srtp_profiles, ',')) {
          ++profiles;
          EXPECT_TRUE(profile == "0x0001" || profile == "0x0002") << profile;
        }
        std::string& certificate = packet->source == kOurIp ? certificate_of_ours
                                                            : certificate_of_theirs;
        if (certificate.empty() && !packet->certificates.empty())
          certificate = Split(packet->certificates, ',')[0];
      }
      EXPECT_GT(hellos, 0u) << call.id;
      EXPECT_GT(profiles, 0u) << call.id;
      EXPECT_TRUE(SameText(FingerprintOf(call.ours), Sha256OfCertificate(certificate_of_ours, scratch)))
          << call.id;
      EXPECT_TRUE(
          SameText(FingerprintOf(call.theirs), Sha256OfCertificate(certificate_of_theirs, scratch)))
          << call.id;
    }
    // The RTP headers are in clear: each sender's SSRCs are those of its
    // a=ssrc lines (RTCP, also decoded as RTP here, is left out).
    std::vector<std::string> rtp_ports;
    for (const Call& call : calls) rtp_ports.push_back(std::to_string(StandinPort(call.theirs)));
    const auto rtp = RtpSsrcs(*rig.capture(), rtp_ports);
    for (const Call& call : calls) {
      const std::string port = std::to_string(StandinPort(call.theirs));
      const std::string sender = call.we_offered ? kOurIp : kPeerIp;
      const std::set<std::string> expected = SsrcsOf(call.we_offered ? call.ours : call.theirs);
      size_t seen = 0;
      for (const auto& [source, ports, ssrc] : rtp) {
        if (source != sender || (ports.first != port && ports.second != port)) continue;
        ++seen;
        EXPECT_EQ(1u, expected.count(ssrc)) << ssrc << " in call " << call.id;
      }
      EXPECT_GT(seen, 0u) << call.id;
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

// The payload types of the audio section's m= line of |sdp|.
std::set<std::string> AudioPayloadTypes(const std::string& sdp) {
  const size_t line = sdp.find("m=audio ");
  if (line == std::string::npos) return {};
  const std::vector<std::string> words =
      Split(sdp.substr(line, sdp.find_first_of("\r\n", line) - line), ' ');
  return std::set<std::string>(words.begin() + std::min<size_t>(3, words.size()), words.end());
}

// Starts the rig, joins, and waits until we answered the stand-in's audio
// and its call connected.
void ConnectTheStandinsAudio(MediaTransportRig* rig) {
  ASSERT_TRUE(rig->Start()) << rig->error();
  ASSERT_TRUE(rig->Join()) << rig->error() << "\n" << rig->Diagnosis();
  ASSERT_TRUE(rig->WaitForSubscribe(kConnectMs)) << rig->error() << "\n" << rig->Diagnosis();
  ASSERT_TRUE(rig->WaitForStandinState(rig->subscribe_call(), "connected", kConnectMs))
      << rig->Diagnosis();
}

// The plain service (production media: the voice engine on the virtual
// device behind the real call-level audio streams) answers aiortc's audio
// through coturn with a voice media channel of its own, and what tshark
// sees of that call's audio is SRTP under one payload type of our answer,
// with the SSRC of the stand-in's offer.
TEST(MediaTransportProductionTest, PlainServiceAnswersWithAVoiceChannelAndCarriesSrtpAudio) {
  MediaTransportRig::Options options;
  options.production_media = true;
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_NO_FATAL_FAILURE(ConnectTheStandinsAudio(&rig));
  const std::string call = rig.subscribe_call();
  ASSERT_TRUE(rig.WaitForStandinSent(call, 2 * kFlowPackets, kConnectMs)) << rig.Diagnosis();
  // The voice media channel's first info line, written as it is made.
  EXPECT_TRUE(rig.ServiceLogHas("Setting voice channel options: "));
  const std::string offer = rig.SubscribeOffer();
  const std::string answer = rig.SubscribeAnswer();
  const std::set<std::string> their_ssrcs = SsrcsOf(offer);
  ASSERT_EQ(1u, their_ssrcs.size()) << offer;
  const std::set<std::string> answered = AudioPayloadTypes(answer);
  ASSERT_FALSE(answered.empty()) << answer;
  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.StopCapture()) << rig.capture()->error();

  const std::string port = std::to_string(StandinPort(offer));
  ASSERT_NE("0", port);
  size_t audio = 0;
  std::set<std::string> used;
  for (const auto& row : rig.capture()->FieldTable(
           "rtp.version == 2 && !(rtp.p_type >= 72 && rtp.p_type <= 76) && udp.srcport == " + port,
           {"rtp.p_type", "rtp.ssrc"}, {"udp.port==" + port + ",rtp"})) {
    ASSERT_EQ(2u, row.size());
    ++audio;
    used.insert(row[0]);
    EXPECT_EQ(1u, answered.count(row[0])) << row[0] << " is not in our answer:\n" << answer;
    EXPECT_EQ(*their_ssrcs.begin(), std::to_string(std::stoul(row[1], nullptr, 16)));
  }
  EXPECT_GE(audio, 2 * kFlowPackets);
  EXPECT_EQ(1u, used.size());
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

// The service with the test-audio hook (the plain service's media, a WAV
// as its microphone, its device's subscribe tap recorded) subscribes to
// aiortc's 440 Hz tone through coturn: the tone reaches our playout tap at
// its frequency (sox).
TEST(MediaTransportProductionTest, AiortcsToneReachesOurPlayoutTapThroughCoturn) {
  ScopedTempDir sounds("kiv_media_transport_sounds_");
  WavAudio tone;
  tone.sample_rate = 48000;
  tone.channels = 1;
  tone.samples = SoxSine(48000, 440, 8192, 30);
  WavAudio microphone = tone;
  microphone.samples = SoxSine(48000, 1000, 8192, 30);
  ASSERT_FALSE(tone.samples.empty()) << "sox made no tone";
  MediaTransportRig::Options options;
  options.production_media = true;
  options.standin_audio = sounds.File("standin.wav");
  options.test_audio_microphone = sounds.File("microphone.wav");
  ASSERT_TRUE(WriteWavFile(options.standin_audio, tone));
  ASSERT_TRUE(WriteWavFile(options.test_audio_microphone, microphone));
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_NO_FATAL_FAILURE(ConnectTheStandinsAudio(&rig));
  ASSERT_TRUE(rig.WaitForTestAudioTone(1000, 2.0, kConnectMs)) << rig.Diagnosis();
  int rate = 0;
  const std::vector<int16_t> samples = rig.TestAudioTapSamples(&rate);
  const auto onset = std::find_if(samples.begin(), samples.end(),
                                  [](int16_t s) { return abs(s) > 1000; });
  WavAudio played;
  played.sample_rate = rate;
  played.channels = 1;
  // A second from half a second after the onset.
  played.samples.assign(onset + rate / 2, onset + rate / 2 + rate);
  const std::string wav = sounds.File("played.wav");
  ASSERT_TRUE(WriteWavFile(wav, played));
  const double peak_hz = SoxPeakFrequency(wav);
  RecordProperty("played_peak_hz", std::to_string(peak_hz));
  EXPECT_NEAR(440, peak_hz, 15);
  // Reported, not held: the figure includes aiortc's own conversion of the
  // file into the G.711 it sends, which this test cannot tell from ours.
  RecordProperty("played_minus_sent_db",
                 std::to_string(SoxStats(wav)["RMS lev dB"] - 20 * log10(8192 / sqrt(2.0) / 32768)));
  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

// Per 100 ms window from `from` (samples at `rate`): the level of the
// 440 Hz bin (one DFT bin, as Goertzel's) in dB and its margin over the
// bins at 340 and 540 Hz.
struct ToneWindows {
  std::vector<double> level_db;
  std::vector<double> margin_db;
};
ToneWindows ToneWindowsOf(const std::vector<int16_t>& samples, size_t from, int rate, int windows) {
  ToneWindows result;
  const size_t window = rate / 10;
  for (int w = 0; w < windows && from + (w + 1) * window <= samples.size(); ++w) {
    const int16_t* at = samples.data() + from + w * window;
    auto db = [&](double hz) { return 20 * log10(std::max(1e-3, ToneAmplitude(at, window, rate, hz))); };
    const double tone = db(440);
    result.level_db.push_back(tone);
    result.margin_db.push_back(tone - std::max(db(340), db(540)));
  }
  return result;
}

// Aiortc's 440 Hz, subscribed by the test-audio service through coturn,
// reaches the application's OnAudioDataReceived (16000/1, the SDK's tap 257
// across the IPC) as the receive channel's decoder wrote it (the service's
// decoders record their output): per 100 ms window after the onset, the
// 440 Hz bin stands 30 dB over its neighbours in 95 % of the windows of
// each, and the two levels agree within 0.5 dB on average and window by
// window in 95 % of the windows.
TEST(MediaTransportProductionTest, AiortcsToneReachesTheApplicationsAudioObserver) {
  constexpr double kAmplitude = 8192;
  constexpr int kWindows = 30;
  ScopedTempDir sounds("kiv_media_transport_sounds_");
  WavAudio tone;
  tone.sample_rate = 48000;
  tone.channels = 1;
  tone.samples = SoxSine(48000, 440, kAmplitude, 30);
  ASSERT_FALSE(tone.samples.empty()) << "sox made no tone";
  MediaTransportRig::Options options;
  options.production_media = true;
  options.standin_audio = sounds.File("standin.wav");
  options.record_decoder_output = true;
  ASSERT_TRUE(WriteWavFile(options.standin_audio, tone));
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_TRUE(rig.Start()) << rig.error();
  const std::string heard_path = sounds.File("heard.raw");
  ASSERT_EQ(0, rig.participant()->Call("record " + heard_path));
  ASSERT_TRUE(rig.Join()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForSubscribe(kConnectMs)) << rig.error() << "\n" << rig.Diagnosis();
  const std::string start = rig.participant()->WaitForEventPrefix("heard-start:", 1, kConnectMs);
  ASSERT_FALSE(start.empty()) << rig.Diagnosis();
  const int heard_rate = atoi(start.substr(start.rfind(':') + 1).c_str());
  EXPECT_EQ(16000, heard_rate);
  // From half a second after each onset (past the jitter buffer's start).
  const double seconds = 0.5 + kWindows / 10.0;
  auto onset_of = [](const std::vector<int16_t>& samples) {
    return static_cast<size_t>(std::find_if(samples.begin(), samples.end(),
                                            [](int16_t s) { return abs(s) > 1000; }) -
                               samples.begin());
  };
  auto holds_tone = [&](const std::vector<int16_t>& samples, int rate) {
    return rate > 0 && onset_of(samples) + seconds * rate < samples.size();
  };
  // The decoder that wrote the most, as its first channel.
  MediaTransportRig::CoderAudio decoder;
  std::vector<int16_t> decoded;
  std::vector<int16_t> heard;
  ASSERT_TRUE(PollUntil(
      [&] {
        for (MediaTransportRig::CoderAudio& output : rig.DecoderOutputs()) {
          if (output.channels > 0 && output.samples.size() > decoder.samples.size())
            decoder = std::move(output);
        }
        decoded.clear();
        for (size_t i = 0; decoder.channels > 0 && i < decoder.samples.size(); i += decoder.channels)
          decoded.push_back(decoder.samples[i]);
        const std::string bytes = ScopedTempDir::ReadFile(heard_path);
        heard = RawSamples(bytes);
        return holds_tone(decoded, decoder.sample_rate) && holds_tone(heard, heard_rate);
      },
      kConnectMs, 100))
      << "decoded " << decoded.size() << " samples at " << decoder.sample_rate << " Hz, heard "
      << heard.size() << "\n" << rig.Diagnosis();
  const ToneWindows at_observer = ToneWindowsOf(heard, onset_of(heard) + heard_rate / 2, heard_rate, kWindows);
  const ToneWindows at_decoder =
      ToneWindowsOf(decoded, onset_of(decoded) + decoder.sample_rate / 2, decoder.sample_rate, kWindows);
  ASSERT_EQ(static_cast<size_t>(kWindows), at_observer.level_db.size());
  ASSERT_EQ(static_cast<size_t>(kWindows), at_decoder.level_db.size());
  auto clear_share = [](const ToneWindows& windows) {
    return static_cast<double>(std::count_if(windows.margin_db.begin(), windows.margin_db.end(),
                                             [](double margin) { return margin >= 30; })) /
           windows.margin_db.size();
  };
  auto mean = [](const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) sum += value;
    return sum / values.size();
  };
  // Window by window in order from each onset: the level the observer got
  // beside the decoder's.
  double largest_gap_db = 0;
  int close_windows = 0;
  std::ostringstream levels;
  for (int w = 0; w < kWindows; ++w) {
    const double gap_db = fabs(at_observer.level_db[w] - at_decoder.level_db[w]);
    largest_gap_db = std::max(largest_gap_db, gap_db);
    close_windows += gap_db <= 0.5;
    levels << at_observer.level_db[w] << "/" << at_decoder.level_db[w] << " ";
  }
  RecordProperty("observer_clear_windows", std::to_string(clear_share(at_observer)));
  RecordProperty("decoder_clear_windows", std::to_string(clear_share(at_decoder)));
  RecordProperty("decoder_format",
                 std::to_string(decoder.sample_rate) + "/" + std::to_string(decoder.channels));
  RecordProperty("observer_level_db", std::to_string(mean(at_observer.level_db)));
  RecordProperty("observer_minus_decoder_db",
                 std::to_string(mean(at_observer.level_db) - mean(at_decoder.level_db)));
  RecordProperty("largest_window_gap_db", std::to_string(largest_gap_db));
  RecordProperty("window_levels_db", levels.str());
  EXPECT_GE(clear_share(at_observer), 0.95);
  EXPECT_GE(clear_share(at_decoder), 0.95);
  EXPECT_NEAR(mean(at_decoder.level_db), mean(at_observer.level_db), 0.5);
  EXPECT_GE(close_windows, 0.95 * kWindows) << levels.str();
  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
}

// The first 10 ms block of |samples| (|rate| Hz) at which a burst starts
// above |threshold| RMS after at least |quiet_s| below it: the onset of a
// whole gated burst, not of one cut by the start of the recording. -1 when
// there is none.
long GatedOnsetBlock(const std::vector<int16_t>& samples, int rate, double threshold,
                     double quiet_s) {
  const size_t block = rate / 100;
  const long quiet_blocks = static_cast<long>(quiet_s * 100);
  long quiet = 0;
  for (size_t b = 0; (b + 1) * block <= samples.size(); ++b) {
    double energy = 0;
    for (size_t i = b * block; i < (b + 1) * block; ++i) energy += double(samples[i]) * samples[i];
    if (sqrt(energy / block) <= threshold) {
      ++quiet;
    } else if (quiet >= quiet_blocks) {
      return static_cast<long>(b);
    } else {
      quiet = 0;
    }
  }
  return -1;
}

// Our gated 1 kHz tone, played as the microphone of the service with the
// test-audio hook, reaches aiortc through coturn on our audio-only publish:
// what the stand-in decoded of that call holds the tone at its frequency
// (sox) and level. The engine is web-compatible, as a deployment that
// serves browsers makes it.
TEST(MediaTransportProductionTest, OurGatedToneReachesAiortcThroughCoturn) {
  constexpr int kRate = 48000;
  constexpr double kAmplitude = 8192;
  constexpr double kSilenceS = 1.0;
  constexpr double kToneS = 2.0;
  ScopedTempDir sounds("kiv_media_transport_sounds_");
  WavAudio microphone;
  microphone.sample_rate = kRate;
  microphone.channels = 1;
  // Silence, then the tone; the hook loops the file.
  microphone.samples.assign(static_cast<size_t>(kSilenceS * kRate), 0);
  const std::vector<int16_t> tone = SoxSine(kRate, 1000, kAmplitude, kToneS);
  ASSERT_FALSE(tone.empty()) << "sox made no tone";
  microphone.samples.insert(microphone.samples.end(), tone.begin(), tone.end());
  MediaTransportRig::Options options;
  options.production_media = true;
  options.h5_mode = true;
  options.standin_records = true;
  options.test_audio_microphone = sounds.File("microphone.wav");
  ASSERT_TRUE(WriteWavFile(options.test_audio_microphone, microphone));
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_TRUE(rig.Start()) << rig.error();
  ASSERT_TRUE(rig.JoinAndPublish()) << rig.error() << "\n" << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForStandinState(rig.publish_call(), "connected", kConnectMs))
      << rig.Diagnosis();
  // Two periods of the loop hold a whole burst after a whole silence.
  double heard_t0 = 0;
  const std::string heard_path = rig.WaitForStandinHeard(
      rig.publish_call(), 2 * (kSilenceS + kToneS) + 1, &heard_t0, kConnectMs);
  ASSERT_FALSE(heard_path.empty()) << "the stand-in heard too little\n" << rig.Diagnosis();
  WavAudio heard;
  ASSERT_TRUE(ReadWavFile(heard_path, &heard));
  const double tone_rms = kAmplitude / sqrt(2.0);
  // 20 dB below the tone: its onset, well above what a codec leaves in the
  // silence.
  const long onset = GatedOnsetBlock(heard.samples, heard.sample_rate, tone_rms / 10,
                                     kSilenceS / 2);
  ASSERT_GE(onset, 0) << "no whole burst in what the stand-in heard";
  const size_t onset_sample = static_cast<size_t>(onset) * heard.sample_rate / 100;
  ASSERT_LE(onset_sample + heard.sample_rate * 3 / 2, heard.samples.size()) << "a late onset";
  // When the burst began after the first sample the stand-in heard.
  RecordProperty("onset_after_first_heard_ms", std::to_string(onset * 10));
  // The burst's first 100 ms against its steady level: a slow rise (a gain
  // ramping up, late playout of the first frames) shows here.
  WavAudio part;
  part.sample_rate = heard.sample_rate;
  part.channels = 1;
  part.samples.assign(heard.samples.begin() + onset_sample,
                      heard.samples.begin() + onset_sample + heard.sample_rate / 10);
  const std::string rise_wav = sounds.File("rise.wav");
  ASSERT_TRUE(WriteWavFile(rise_wav, part));
  // The steady part: a second from half a second after the onset.
  part.samples.assign(heard.samples.begin() + onset_sample + heard.sample_rate / 2,
                      heard.samples.begin() + onset_sample + heard.sample_rate * 3 / 2);
  const std::string steady_wav = sounds.File("steady.wav");
  ASSERT_TRUE(WriteWavFile(steady_wav, part));
  const double peak_hz = SoxPeakFrequency(steady_wav);
  RecordProperty("heard_peak_hz", std::to_string(peak_hz));
  EXPECT_NEAR(1000, peak_hz, 15);
  const double played_db = 20 * log10(tone_rms / 32768);
  const double heard_db = SoxStats(steady_wav)["RMS lev dB"];
  RecordProperty("heard_minus_played_db", std::to_string(heard_db - played_db));
  EXPECT_NEAR(played_db, heard_db, 3);
  RecordProperty("onset_100ms_minus_steady_db",
                 std::to_string(SoxStats(rise_wav)["RMS lev dB"] - heard_db));
  RecordProperty("answer_audio_payload_types", [&] {
    std::string types;
    for (const std::string& type : AudioPayloadTypes(rig.PublishAnswer())) types += type + " ";
    return types;
  }());
  ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
  rig.StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig.Leftovers());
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
