/*
 * Feeds hand-filled connection, channel and certificate records to the transport-side stats
 * producers and checks the objects they add to a report. A test fills its records, passes them
 * with a timestamp to one Produce function, and then looks the results up by id. Those ids are
 * built from candidate ids, transport names with a component number, or fingerprints, and objects
 * refer to each other by the same strings. Changing a name in the input therefore means changing
 * the matching ids in the expectations. No collector or message loop takes part, so results can be
 * read as soon as the producer returns.
 */
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/stats/rtcstats_objects.h"
#include "webrtc/pc/opensslfingerprint.h"
#include "webrtc/pc/rtcstatscollector_producers.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace webrtc {
namespace {

// The type is the cricket name, which the producer translates: "local" is reported as "host" and
// "stun" as "srflx", while "relay" and "prflx" keep their names. The id becomes part of the report
// id, so two candidates with the same id share one object.
cricket::Candidate MakeCandidate(const std::string& id, const std::string& ip,
                                 int port, const std::string& type,
                                 uint32_t priority) {
  cricket::Candidate candidate;
  candidate.set_id(id);
  candidate.set_address(rtc::SocketAddress(ip, port));
  candidate.set_protocol("udp");
  candidate.set_type(type);
  candidate.set_priority(priority);
  return candidate;
}

// Sets just the members passed in; state, ping counts and round trip times keep the defaults of
// ConnectionInfo. A test that checks one of those sets it afterwards on the returned value, before
// handing it to MakeChannel.
cricket::ConnectionInfo MakeConnection(const cricket::Candidate& local,
                                       const cricket::Candidate& remote,
                                       size_t sent, size_t received,
                                       bool best) {
  cricket::ConnectionInfo info;
  info.local_candidate = local;
  info.remote_candidate = remote;
  info.sent_total_bytes = sent;
  info.recv_total_bytes = received;
  info.best_connection = best;
  return info;
}

// Takes the connections by value, so a record named in a braced list is copied here and later
// changes to the test's own variable don't reach the channel.
cricket::TransportChannelStats MakeChannel(
    int component, cricket::DtlsTransportState state,
    std::vector<cricket::ConnectionInfo> connections) {
  cricket::TransportChannelStats channel;
  channel.component = component;
  channel.dtls_state = state;
  channel.connection_infos = std::move(connections);
  return channel;
}

// Uses EXPECT because gtest's fatal ASSERT macros can't be used in a function that returns a
// value. The id must be in the report, as the pointer is used right after the checks. The returned
// reference points to the report's own object, so the report has to outlive it.
template <typename T>
const T& Get(const RTCStatsReport& report, const std::string& id) {
  const RTCStats* stats = report.Find(id);
  EXPECT_NE(nullptr, stats) << id;
  EXPECT_STREQ(T::kType, stats->type_name()) << id;
  return stats->cast_to<T>();
}

TEST(RTCStatsCandidatePairs, PairsCarryTheirConnectionAndCandidates) {
  // The four candidates cover the four type names the producer has to translate. The highest
  // priority, 2130706431, is still below 2147483647, so it fits the int32_t that the report is
  // compared with.
  const auto local = MakeCandidate("L1", "192.168.1.2", 5000, "local", 2130706431);
  const auto remote = MakeCandidate("R1", "10.0.0.9", 6000, "stun", 1694498815);
  const auto relayed = MakeCandidate("R2", "fe80::1", 7000, "relay", 16777215);
  const auto peer_reflexive = MakeCandidate("R3", "10.0.0.10", 7001, "prflx", 1);

  cricket::ConnectionInfo best = MakeConnection(local, remote, 1000, 2000, true);
  best.state = cricket::IceCandidatePairState::SUCCEEDED;
  // Wider than 32 bits, so a pair priority cut to 32 bits on the way would show as 0.
  best.priority = 0x7effffff00000000ull;
  best.nominated = true;
  best.writable = true;
  // Milliseconds here, seconds in the report: 1500 becomes 1.5 and 40 becomes 0.04.
  best.total_round_trip_time_ms = 1500;
  best.current_round_trip_time_ms = 40;
  best.recv_ping_requests = 5;
  // The total is split at the first response: the 2 requests before it are reported as
  // requests_sent, and the remaining 9 - 2 = 7 as consent_requests_sent.
  best.sent_ping_requests_total = 9;
  best.sent_ping_requests_before_first_response = 2;
  best.recv_ping_responses = 7;
  best.sent_ping_responses = 4;
  cricket::ConnectionInfo other = MakeConnection(local, relayed, 1, 2, false);
  other.state = cricket::IceCandidatePairState::IN_PROGRESS;
  cricket::ConnectionInfo third =
      MakeConnection(local, peer_reflexive, 0, 0, false);
  third.state = cricket::IceCandidatePairState::FAILED;

  TransportStatsMap transports;
  transports["audio"].channel_stats.push_back(
      MakeChannel(1, cricket::DTLS_TRANSPORT_CONNECTED, {best, other, third}));
  auto report = RTCStatsReport::Create(42);
  // The two bitrates belong to the call as a whole, outgoing first. The producer puts them on the
  // best connection's pair alone.
  ProduceIceCandidatePairStats(42, transports, 300000, 500000, report.get());

  // Three pairs; the shared local candidate once.
  EXPECT_EQ(3u + 4u, report->size());
  const auto& pair = Get<RTCIceCandidatePairStats>(*report, "RTCIceCandidatePair_L1_R1");
  EXPECT_EQ(42, pair.timestamp_us());
  EXPECT_EQ("RTCTransport_audio_1", *pair.transport_id);
  EXPECT_EQ("RTCIceCandidate_L1", *pair.local_candidate_id);
  EXPECT_EQ("RTCIceCandidate_R1", *pair.remote_candidate_id);
  EXPECT_EQ("succeeded", *pair.state);
  EXPECT_EQ(0x7effffff00000000ull, *pair.priority);
  EXPECT_TRUE(*pair.nominated);
  EXPECT_TRUE(*pair.writable);
  // Undefined is not the same as false: a pair says nothing about readability, even when it is the
  // best one.
  EXPECT_FALSE(pair.readable.is_defined());
  EXPECT_EQ(1000u, *pair.bytes_sent);
  EXPECT_EQ(2000u, *pair.bytes_received);
  EXPECT_EQ(1.5, *pair.total_round_trip_time);
  EXPECT_EQ(0.04, *pair.current_round_trip_time);
  EXPECT_EQ(300000.0, *pair.available_outgoing_bitrate);
  EXPECT_EQ(500000.0, *pair.available_incoming_bitrate);
  EXPECT_EQ(5u, *pair.requests_received);
  EXPECT_EQ(2u, *pair.requests_sent);
  EXPECT_EQ(7u, *pair.responses_received);
  EXPECT_EQ(4u, *pair.responses_sent);
  EXPECT_EQ(7u, *pair.consent_requests_sent);
  // Going through the common member interface lets one loop check them all, and name() tells which
  // one failed.
  for (const auto* never :
       std::vector<const RTCStatsMemberInterface*>{
           &pair.retransmissions_received, &pair.retransmissions_sent,
           &pair.consent_requests_received, &pair.consent_responses_received,
           &pair.consent_responses_sent}) {
    EXPECT_FALSE(never->is_defined()) << never->name();
  }

  const auto& not_best =
      Get<RTCIceCandidatePairStats>(*report, "RTCIceCandidatePair_L1_R2");
  EXPECT_EQ("in-progress", *not_best.state);
  // Both bitrates were passed to the producer, so they are absent here because this connection
  // isn't the best one.
  EXPECT_FALSE(not_best.available_outgoing_bitrate.is_defined());
  EXPECT_FALSE(not_best.available_incoming_bitrate.is_defined());
  // No round trip time was set on this connection. The current time then stays undefined, whereas
  // the total is a running sum and is reported as a defined 0.
  EXPECT_FALSE(not_best.current_round_trip_time.is_defined());
  EXPECT_TRUE(not_best.total_round_trip_time.is_defined());
  EXPECT_EQ(0.0, *not_best.total_round_trip_time);
  EXPECT_EQ("failed",
            *Get<RTCIceCandidatePairStats>(*report, "RTCIceCandidatePair_L1_R3").state);

  // One row per candidate. The type column follows from the side of the connection the candidate
  // was on, and candidate_type from the translated cricket name.
  struct CandidateCase {
    std::string id;
    const char* type;
    std::string ip;
    int32_t port;
    const char* candidate_type;
    int32_t priority;
  } candidates[] = {
      {"RTCIceCandidate_L1", "local-candidate", "192.168.1.2", 5000, "host",
       2130706431},
      {"RTCIceCandidate_R1", "remote-candidate", "10.0.0.9", 6000, "srflx",
       1694498815},
      {"RTCIceCandidate_R2", "remote-candidate", "fe80::1", 7000, "relay",
       16777215},
      {"RTCIceCandidate_R3", "remote-candidate", "10.0.0.10", 7001, "prflx", 1},
  };
  for (const CandidateCase& c : candidates) {
    // Adds the id to each failure message below, as the checks themselves don't print it.
    SCOPED_TRACE(c.id);
    // Looked up directly instead of through Get, since the rows mix local and remote type names
    // and are read through their shared base type.
    const RTCStats* stats = report->Find(c.id);
    ASSERT_NE(nullptr, stats);
    EXPECT_STREQ(c.type, stats->type_name());
    const auto& candidate = stats->cast_to<RTCIceCandidateStats>();
    EXPECT_EQ("RTCTransport_audio_1", *candidate.transport_id);
    EXPECT_EQ(c.ip, *candidate.ip);
    EXPECT_EQ(c.port, *candidate.port);
    EXPECT_EQ("udp", *candidate.protocol);
    EXPECT_EQ(c.candidate_type, *candidate.candidate_type);
    EXPECT_EQ(c.priority, *candidate.priority);
    EXPECT_FALSE(candidate.url.is_defined());
    EXPECT_FALSE(*candidate.deleted);
  }
}

// Both connections are marked best, so the bitrates are left out because of their values: 0 and -1
// alike count as no estimate.
TEST(RTCStatsCandidatePairs, BandwidthsOfZeroAndSharedCandidates) {
  const auto local = MakeCandidate("L", "10.0.0.1", 1, "local", 1);
  // A remote candidate whose own type is "local". It must still come out as a remote candidate
  // object, because the side of the connection decides that.
  const auto remote = MakeCandidate("R", "10.0.0.2", 2, "local", 1);
  TransportStatsMap transports;
  transports["a"].channel_stats.push_back(MakeChannel(
      1, cricket::DTLS_TRANSPORT_NEW, {MakeConnection(local, remote, 0, 0, true)}));
  // The same candidates again on another transport: kept with the first
  // transport's id.
  transports["b"].channel_stats.push_back(MakeChannel(
      1, cricket::DTLS_TRANSPORT_NEW, {MakeConnection(local, remote, 0, 0, true)}));
  auto report = RTCStatsReport::Create(0);
  ProduceIceCandidatePairStats(0, transports, 0, -1, report.get());
  // One pair and two candidates. Pair and candidate ids don't contain the transport name, so the
  // records of "b" map to ids that "a" has already taken.
  EXPECT_EQ(3u, report->size());
  const auto& pair = Get<RTCIceCandidatePairStats>(*report, "RTCIceCandidatePair_L_R");
  EXPECT_FALSE(pair.available_outgoing_bitrate.is_defined());
  EXPECT_FALSE(pair.available_incoming_bitrate.is_defined());
  EXPECT_EQ("RTCTransport_a_1", *pair.transport_id);
  EXPECT_EQ("RTCTransport_a_1",
            *Get<RTCRemoteIceCandidateStats>(*report, "RTCIceCandidate_R").transport_id);
}

// With 1 request in total but 3 before the first response, the difference 1 - 3 is no valid count,
// and in unsigned arithmetic it would wrap to a huge number. The producer leaves that member
// undefined and still reports the 3.
TEST(RTCStatsCandidatePairs, InconsistentRequestCountsLeaveConsentUndefined) {
  cricket::ConnectionInfo info = MakeConnection(
      MakeCandidate("L", "10.0.0.1", 1, "local", 1),
      MakeCandidate("R", "10.0.0.2", 2, "local", 1), 0, 0, false);
  info.sent_ping_requests_total = 1;
  info.sent_ping_requests_before_first_response = 3;
  TransportStatsMap transports;
  transports["a"].channel_stats.push_back(
      MakeChannel(1, cricket::DTLS_TRANSPORT_NEW, {info}));
  auto report = RTCStatsReport::Create(0);
  ProduceIceCandidatePairStats(0, transports, 0, 0, report.get());
  const auto& pair = Get<RTCIceCandidatePairStats>(*report, "RTCIceCandidatePair_L_R");
  EXPECT_FALSE(pair.consent_requests_sent.is_defined());
  EXPECT_EQ(3u, *pair.requests_sent);
}

// Builds the chain from its end, so each record can take ownership of its issuer. For {"A", "B",
// "C"} it makes C without an issuer, then B owning C, then A owning B, and returns A. An empty
// list gives null.
std::unique_ptr<rtc::SSLCertificateStats> Chain(
    std::vector<std::string> fingerprints) {
  std::unique_ptr<rtc::SSLCertificateStats> head;
  for (auto it = fingerprints.rbegin(); it != fingerprints.rend(); ++it) {
    // The certificate text is derived from the fingerprint, so a check can tell whose text an
    // object carries: "A" gives "B64A".
    std::unique_ptr<rtc::SSLCertificateStats> record(
        new rtc::SSLCertificateStats(*it, "sha-256", "B64" + *it));
    // The chain so far has to move into the new record before head is overwritten, or it would be
    // destroyed.
    record->issuer = std::move(head);
    head = std::move(record);
  }
  return head;
}

TEST(RTCStatsTransports, OneObjectPerComponentWithSumsStatesAndCertificates) {
  // The audio byte counts are chosen so that the sums show both records were added: 10 + 1 = 11
  // sent and 20 + 2 = 22 received.
  const auto l1 = MakeCandidate("L1", "10.0.0.1", 1, "local", 1);
  const auto r1 = MakeCandidate("R1", "10.0.0.2", 2, "local", 1);
  const auto r2 = MakeCandidate("R2", "10.0.0.3", 3, "local", 1);
  TransportStatsMap transports;
  // Two best records: the last wins.
  transports["audio"].channel_stats.push_back(
      MakeChannel(1, cricket::DTLS_TRANSPORT_CONNECTED,
                  {MakeConnection(l1, r1, 10, 20, true),
                   MakeConnection(l1, r2, 1, 2, true)}));
  // A second component under the same name. It gets an object of its own, which the first
  // component refers to as its RTCP transport.
  transports["audio"].channel_stats.push_back(
      MakeChannel(2, cricket::DTLS_TRANSPORT_CONNECTING,
                  {MakeConnection(l1, r1, 5, 6, false)}));
  // A channel without connections still yields a transport object. These three also cover the
  // remaining DTLS states.
  transports["video"].channel_stats.push_back(
      MakeChannel(1, cricket::DTLS_TRANSPORT_FAILED, {}));
  transports["data"].channel_stats.push_back(
      MakeChannel(1, cricket::DTLS_TRANSPORT_CLOSED, {}));
  transports["new"].channel_stats.push_back(
      MakeChannel(1, cricket::DTLS_TRANSPORT_NEW, {}));

  // Keyed by transport name, not by component, so both audio components report the same two
  // certificates. "AA" serves audio and video alike, as a certificate id depends on the
  // fingerprint alone.
  TransportCertificates certificates;
  certificates["audio"].local = Chain({"AA"});
  certificates["audio"].remote = Chain({"BB"});
  certificates["video"].local = Chain({"AA"});

  auto report = RTCStatsReport::Create(9);
  ProduceTransportStats(9, transports, certificates, report.get());
  // Two audio components plus video, data and new. The transports name pairs and certificates by
  // id, but this producer doesn't add those objects itself.
  EXPECT_EQ(5u, report->size());

  const auto& rtp = Get<RTCTransportStats>(*report, "RTCTransport_audio_1");
  EXPECT_EQ(11u, *rtp.bytes_sent);
  EXPECT_EQ(22u, *rtp.bytes_received);
  EXPECT_EQ("connected", *rtp.dtls_state);
  EXPECT_EQ("RTCIceCandidatePair_L1_R2", *rtp.selected_candidate_pair_id);
  EXPECT_EQ("RTCTransport_audio_2", *rtp.rtcp_transport_stats_id);
  EXPECT_EQ("RTCCertificate_AA", *rtp.local_certificate_id);
  EXPECT_EQ("RTCCertificate_BB", *rtp.remote_certificate_id);

  const auto& rtcp = Get<RTCTransportStats>(*report, "RTCTransport_audio_2");
  EXPECT_EQ(5u, *rtcp.bytes_sent);
  EXPECT_EQ("connecting", *rtcp.dtls_state);
  // The reference goes from component 1 to component 2 and not back.
  EXPECT_FALSE(rtcp.rtcp_transport_stats_id.is_defined());
  // Its single connection isn't the best one, so nothing is selected, yet its 5 bytes are still
  // counted.
  EXPECT_FALSE(rtcp.selected_candidate_pair_id.is_defined());
  EXPECT_EQ("RTCCertificate_BB", *rtcp.remote_certificate_id);

  const auto& video = Get<RTCTransportStats>(*report, "RTCTransport_video_1");
  // Without connections the sums are a defined 0, unlike the selected pair, which stays undefined.
  EXPECT_TRUE(video.bytes_sent.is_defined());
  EXPECT_EQ(0u, *video.bytes_sent);
  EXPECT_EQ(0u, *video.bytes_received);
  EXPECT_EQ("failed", *video.dtls_state);
  EXPECT_FALSE(video.selected_candidate_pair_id.is_defined());
  EXPECT_FALSE(video.rtcp_transport_stats_id.is_defined());
  EXPECT_EQ("RTCCertificate_AA", *video.local_certificate_id);
  EXPECT_FALSE(video.remote_certificate_id.is_defined());

  const auto& data = Get<RTCTransportStats>(*report, "RTCTransport_data_1");
  EXPECT_EQ("closed", *data.dtls_state);
  EXPECT_FALSE(data.local_certificate_id.is_defined());
  EXPECT_EQ("new", *Get<RTCTransportStats>(*report, "RTCTransport_new_1").dtls_state);
}

TEST(RTCStatsCertificates, ChainsLinkIssuersAndStopAtKnownIds) {
  auto report = RTCStatsReport::Create(1);
  // The chain is a temporary that is gone after this statement, so what follows reads nothing but
  // the report.
  ProduceCertificateStats(1, *Chain({"A", "B", "C"}), report.get());
  ASSERT_EQ(3u, report->size());
  const auto& a = Get<RTCCertificateStats>(*report, "RTCCertificate_A");
  EXPECT_EQ("A", *a.fingerprint);
  EXPECT_EQ("sha-256", *a.fingerprint_algorithm);
  EXPECT_EQ("B64A", *a.base64_certificate);
  EXPECT_EQ("RTCCertificate_B", *a.issuer_certificate_id);
  EXPECT_EQ("RTCCertificate_C",
            *Get<RTCCertificateStats>(*report, "RTCCertificate_B").issuer_certificate_id);
  // The end of a chain has no issuer to name.
  EXPECT_FALSE(Get<RTCCertificateStats>(*report, "RTCCertificate_C")
                   .issuer_certificate_id.is_defined());

  // A second chain that reaches a known certificate stops there: its last
  // new object names no issuer.
  ProduceCertificateStats(1, *Chain({"D", "B", "E"}), report.get());
  // The first three plus D. B is already known, so the walk ends there and never gets to E.
  EXPECT_EQ(4u, report->size());
  EXPECT_FALSE(Get<RTCCertificateStats>(*report, "RTCCertificate_D")
                   .issuer_certificate_id.is_defined());
  EXPECT_EQ(nullptr, report->Find("RTCCertificate_E"));
  // The same chain again adds nothing.
  ProduceCertificateStats(1, *Chain({"A", "B", "C"}), report.get());
  EXPECT_EQ(4u, report->size());
}

// The Base64 certificate of a real identity, decoded and read by openssl,
// has the fingerprint the object reports.
TEST(RTCStatsCertificates, Base64CertificateMatchesItsFingerprintInOpenssl) {
  // A new key is generated on each run, so the fingerprint isn't known in advance and the id below
  // is built from the chain itself.
  std::unique_ptr<rtc::SSLIdentity> identity(
      rtc::SSLIdentity::Generate("rtcstats", rtc::KeyParams::ECDSA()));
  ASSERT_TRUE(identity);
  auto chain = identity->certificate().GetStats();
  ASSERT_TRUE(chain);
  auto report = RTCStatsReport::Create(1);
  ProduceCertificateStats(1, *chain, report.get());
  const auto& stats =
      Get<RTCCertificateStats>(*report, "RTCCertificate_" + chain->fingerprint);
  // The comparison below computes SHA-256, so it means something only if the object used that
  // algorithm too.
  EXPECT_EQ("sha-256", *stats.fingerprint_algorithm);

  // The right side comes from the certificate statistics, the left side from the reported Base64
  // text, so a wrong encoding or a mismatched certificate makes them differ.
  EXPECT_EQ(OpensslSha256Fingerprint(*stats.base64_certificate), *stats.fingerprint);
}

}  // namespace
}  // namespace webrtc
