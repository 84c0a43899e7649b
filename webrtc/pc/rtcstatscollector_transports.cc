/*
 * Turns transport statistics into certificate, candidate, candidate-pair and transport objects.
 * The objects refer to each other by id strings only, so ids used in more than one place are built
 * by a shared helper: a pair's own id and a transport's selected pair id both come from
 * CandidatePairId. The pair producer adds the candidates it refers to, but the transport producer
 * adds neither pairs nor certificates; for its links to resolve, the other producers must fill the
 * same report. Members are left undefined where the input has no value.
 */
#include <utility>

#include "webrtc/api/stats/rtcstats_objects.h"
#include "webrtc/pc/rtcstatscollector_producers.h"

namespace webrtc {
namespace {

// Any type other than the three compared here, an unknown one included, is reported as relay.
const char* CandidateTypeToRTCIceCandidateType(const std::string& type) {
  if (type == cricket::LOCAL_PORT_TYPE)
    return RTCIceCandidateType::kHost;
  if (type == cricket::STUN_PORT_TYPE)
    return RTCIceCandidateType::kSrflx;
  if (type == cricket::PRFLX_PORT_TYPE)
    return RTCIceCandidateType::kPrflx;
  return RTCIceCandidateType::kRelay;
}

// The switch has no default, so a compiler can warn when an enumerator is added but not handled.
// The return after it covers a value outside the enumeration, which is reported as failed.
const char* IceCandidatePairStateToText(cricket::IceCandidatePairState state) {
  switch (state) {
    case cricket::IceCandidatePairState::WAITING:
      return RTCIceCandidatePairState::kWaiting;
    case cricket::IceCandidatePairState::IN_PROGRESS:
      return RTCIceCandidatePairState::kInProgress;
    case cricket::IceCandidatePairState::SUCCEEDED:
      return RTCIceCandidatePairState::kSucceeded;
    case cricket::IceCandidatePairState::FAILED:
      return RTCIceCandidatePairState::kFailed;
  }
  return RTCIceCandidatePairState::kFailed;
}

const char* DtlsTransportStateToText(cricket::DtlsTransportState state) {
  switch (state) {
    case cricket::DTLS_TRANSPORT_NEW:
      return RTCDtlsTransportState::kNew;
    case cricket::DTLS_TRANSPORT_CONNECTING:
      return RTCDtlsTransportState::kConnecting;
    case cricket::DTLS_TRANSPORT_CONNECTED:
      return RTCDtlsTransportState::kConnected;
    case cricket::DTLS_TRANSPORT_CLOSED:
      return RTCDtlsTransportState::kClosed;
    case cricket::DTLS_TRANSPORT_FAILED:
      return RTCDtlsTransportState::kFailed;
  }
  return RTCDtlsTransportState::kFailed;
}

// Order matters: local "a" with remote "b" gives "RTCIceCandidatePair_a_b", a different id from
// the reverse pair.
std::string CandidatePairId(const cricket::ConnectionInfo& info) {
  return "RTCIceCandidatePair_" + info.local_candidate.id() + "_" +
         info.remote_candidate.id();
}

// A null record gives an empty string, which ProduceTransportStats takes to mean that there is no
// certificate to name.
std::string CertificateId(const rtc::SSLCertificateStats* chain) {
  return chain ? "RTCCertificate_" + chain->fingerprint : std::string();
}

}  // namespace

std::string RTCTransportStatsIdFromTransportName(
    const std::string& transport_name, int component) {
  return "RTCTransport_" + transport_name + "_" + std::to_string(component);
}

// Walks from the given certificate towards its issuers. An issuer's id is only known one step
// later, so the object added last is remembered and completed on the next step.
void ProduceCertificateStats(int64_t timestamp_us,
                             const rtc::SSLCertificateStats& chain,
                             RTCStatsReport* report) {
  RTCCertificateStats* previous = nullptr;
  for (const rtc::SSLCertificateStats* record = &chain; record;
       record = record->issuer.get()) {
    const std::string id = CertificateId(record);
    // The same certificate can be reached more than once, for instance through two transports.
    // Stopping here keeps its id unique, and also ends the walk if a chain repeats a fingerprint.
    if (report->Find(id))
      break;
    std::unique_ptr<RTCCertificateStats> stats(
        new RTCCertificateStats(id, timestamp_us));
    stats->fingerprint = record->fingerprint;
    stats->fingerprint_algorithm = record->fingerprint_algorithm;
    stats->base64_certificate = record->base64_certificate;
    // The previous object is owned by the report already; its issuer id is
    // set before anything reads the report.
    if (previous)
      previous->issuer_certificate_id = id;
    // Taken before the move, after which |stats| is null. The object itself stays where it is, so
    // the pointer remains valid while the report holds it.
    previous = stats.get();
    report->Add(std::move(stats));
  }
}

std::string ProduceIceCandidateStats(int64_t timestamp_us,
                                     const cricket::Candidate& candidate,
                                     bool is_local,
                                     const std::string& transport_id,
                                     RTCStatsReport* report) {
  const std::string id = "RTCIceCandidate_" + candidate.id();
  // Several pairs can share a candidate. The id is returned even when nothing is added, so the
  // later pair can still link to the existing object.
  if (report->Find(id))
    return id;
  std::unique_ptr<RTCIceCandidateStats> stats;
  // The class chosen here decides whether the object is reported as a local or a remote candidate;
  // the members filled in below are the same for both.
  if (is_local)
    stats.reset(new RTCLocalIceCandidateStats(id, timestamp_us));
  else
    stats.reset(new RTCRemoteIceCandidateStats(id, timestamp_us));
  stats->transport_id = transport_id;
  stats->ip = candidate.address().ipaddr().ToString();
  stats->port = static_cast<int32_t>(candidate.address().port());
  stats->protocol = candidate.protocol();
  stats->candidate_type = CandidateTypeToRTCIceCandidateType(candidate.type());
  stats->priority = static_cast<int32_t>(candidate.priority());
  report->Add(std::move(stats));
  return id;
}

void ProduceIceCandidatePairStats(int64_t timestamp_us,
                                  const TransportStatsMap& transport_stats,
                                  int available_send_bandwidth_bps,
                                  int available_receive_bandwidth_bps,
                                  RTCStatsReport* report) {
  for (const auto& transport : transport_stats) {
    for (const cricket::TransportChannelStats& channel :
         transport.second.channel_stats) {
      const std::string transport_id = RTCTransportStatsIdFromTransportName(
          transport.first, channel.component);
      for (const cricket::ConnectionInfo& info : channel.connection_infos) {
        std::unique_ptr<RTCIceCandidatePairStats> pair(
            new RTCIceCandidatePairStats(CandidatePairId(info), timestamp_us));
        pair->transport_id = transport_id;
        // Adds the candidate as a side effect and returns its id, so the link is valid by the time
        // the pair itself is added.
        pair->local_candidate_id = ProduceIceCandidateStats(
            timestamp_us, info.local_candidate, true, transport_id, report);
        pair->remote_candidate_id = ProduceIceCandidateStats(
            timestamp_us, info.remote_candidate, false, transport_id, report);
        pair->state = IceCandidatePairStateToText(info.state);
        pair->priority = info.priority;
        pair->nominated = info.nominated;
        pair->writable = info.writable;
        pair->bytes_sent = static_cast<uint64_t>(info.sent_total_bytes);
        pair->bytes_received = static_cast<uint64_t>(info.recv_total_bytes);
        // Milliseconds to seconds: 1500 becomes 1.5. The cast and the 1000.0 keep the fraction
        // that integer division would drop.
        pair->total_round_trip_time =
            static_cast<double>(info.total_round_trip_time_ms) / 1000.0;
        // Without a measured value the member stays undefined; a measured 0 is still reported as
        // 0.0.
        if (info.current_round_trip_time_ms) {
          pair->current_round_trip_time =
              static_cast<double>(*info.current_round_trip_time_ms) / 1000.0;
        }
        // The estimates are passed in once for the whole call and not per connection, so only the
        // connection in use carries them. A value of 0 or below is treated as no estimate and
        // leaves the member undefined.
        if (info.best_connection) {
          if (available_send_bandwidth_bps > 0) {
            pair->available_outgoing_bitrate =
                static_cast<double>(available_send_bandwidth_bps);
          }
          if (available_receive_bandwidth_bps > 0) {
            pair->available_incoming_bitrate =
                static_cast<double>(available_receive_bandwidth_bps);
          }
        }
        pair->requests_received = static_cast<uint64_t>(info.recv_ping_requests);
        // Counts only the checks sent before the first response; later ones are reported as
        // consent requests. With 10 sent in total and 4 before the first response, this is 4 and
        // the consent count is 6. With totals of 3 and 4 the consent count is left undefined.
        pair->requests_sent = static_cast<uint64_t>(
            info.sent_ping_requests_before_first_response);
        pair->responses_received =
            static_cast<uint64_t>(info.recv_ping_responses);
        pair->responses_sent = static_cast<uint64_t>(info.sent_ping_responses);
        // Counts read from a connection mid-update may disagree; an
        // underflow would report an absurd number of consent requests.
        if (info.sent_ping_requests_total >=
            info.sent_ping_requests_before_first_response) {
          pair->consent_requests_sent = static_cast<uint64_t>(
              info.sent_ping_requests_total -
              info.sent_ping_requests_before_first_response);
        }
        report->Add(std::move(pair));
      }
    }
  }
}

// Makes two passes over the components of a transport: the first finds out whether there is an
// RTCP component, the second builds the objects. With a single pass, a component listed before the
// RTCP one could not name it.
void ProduceTransportStats(int64_t timestamp_us,
                           const TransportStatsMap& transport_stats,
                           const TransportCertificates& certificates,
                           RTCStatsReport* report) {
  for (const auto& transport : transport_stats) {
    const std::string& name = transport.first;
    std::string rtcp_id;
    for (const cricket::TransportChannelStats& channel :
         transport.second.channel_stats) {
      // Component 2 is RTCP. If a transport "t" has components 1 and 2, the object
      // "RTCTransport_t_1" names "RTCTransport_t_2"; with component 1 alone the id stays empty and
      // no link is set.
      if (channel.component == 2)
        rtcp_id = RTCTransportStatsIdFromTransportName(name, 2);
    }
    std::string local_certificate_id;
    std::string remote_certificate_id;
    auto certificate = certificates.find(name);
    // A transport missing from the map is treated like one with two null records: both ids stay
    // empty and the members undefined.
    if (certificate != certificates.end()) {
      local_certificate_id = CertificateId(certificate->second.local.get());
      remote_certificate_id = CertificateId(certificate->second.remote.get());
    }
    for (const cricket::TransportChannelStats& channel :
         transport.second.channel_stats) {
      std::unique_ptr<RTCTransportStats> stats(new RTCTransportStats(
          RTCTransportStatsIdFromTransportName(name, channel.component),
          timestamp_us));
      // The totals are set to 0 first so that a component without connections reports 0 bytes
      // instead of undefined members.
      stats->bytes_sent = 0;
      stats->bytes_received = 0;
      stats->dtls_state = DtlsTransportStateToText(channel.dtls_state);
      for (const cricket::ConnectionInfo& info : channel.connection_infos) {
        // Sums over all connections, not just the selected one: two that sent 100 and 50 bytes
        // give 150.
        stats->bytes_sent.Mutable() += info.sent_total_bytes;
        stats->bytes_received.Mutable() += info.recv_total_bytes;
        if (info.best_connection)
          stats->selected_candidate_pair_id = CandidatePairId(info);
      }
      // The RTCP component must not name itself as its own RTCP transport, so it is excluded even
      // though |rtcp_id| is set.
      if (channel.component != 2 && !rtcp_id.empty())
        stats->rtcp_transport_stats_id = rtcp_id;
      if (!local_certificate_id.empty())
        stats->local_certificate_id = local_certificate_id;
      if (!remote_certificate_id.empty())
        stats->remote_certificate_id = remote_certificate_id;
      report->Add(std::move(stats));
    }
  }
}

}  // namespace webrtc
