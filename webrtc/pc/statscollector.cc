/*
 * Gathers figures of the session, its transports, media channels and data channels into one
 * collection of reports and hands out pointers to them. A refresh first passes StartRefresh, which
 * records the time put on the reports built next. The session step precedes the media steps
 * because it fills proxy_to_transport_, through which voice and video find their transport's
 * report. The blocking refresh asks the source directly; the other reads double buffers that
 * RunNetworkCycle and RunWorkerCycle fill on their own threads. A cycle posts its own successor,
 * so stopping one means going to its thread, as the destructor and OnSessionClosed do.
 */
#include "webrtc/pc/statscollector.h"

#include <memory>

#include "webrtc/api/datachannelinterface.h"
#include "webrtc/call/call.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/pc/datachannel.h"
#include "webrtc/pc/jseptransport.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/sslstreamadapter.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

namespace {

// The network cycle's payload: the channel names to fetch statistics of.
struct ChannelNamesData : public rtc::MessageData {
  explicit ChannelNamesData(const ChannelNamePairs& names) : names(names) {}
  // A copy owned by the message, so the network thread reads names that the signalling thread
  // cannot change under it.
  ChannelNamePairs names;
};

// The result is a string literal here and in AdapterTypeToStatsType. It lives as long as the
// program, which is what lets AddCandidateReport pass it to AddStaticString.
const char* IceCandidateTypeToStatsType(const std::string& candidate_type) {
  if (candidate_type == cricket::LOCAL_PORT_TYPE)
    return "host";
  if (candidate_type == cricket::STUN_PORT_TYPE)
    return "serverreflexive";
  if (candidate_type == cricket::PRFLX_PORT_TYPE)
    return "peerreflexive";
  if (candidate_type == cricket::RELAY_PORT_TYPE)
    return "relayed";
  return "unknown";
}

const char* AdapterTypeToStatsType(rtc::AdapterType type) {
  switch (type) {
    case rtc::ADAPTER_TYPE_UNKNOWN:
      return "unknown";
    case rtc::ADAPTER_TYPE_ETHERNET:
      return "lan";
    case rtc::ADAPTER_TYPE_WIFI:
      return "wlan";
    case rtc::ADAPTER_TYPE_CELLULAR:
      return "wwan";
    case rtc::ADAPTER_TYPE_VPN:
      return "vpn";
    case rtc::ADAPTER_TYPE_LOOPBACK:
      return "loopback";
    // A value outside the listed ones gives an empty string, which differs from the "unknown" of
    // ADAPTER_TYPE_UNKNOWN.
    default:
      return "";
  }
}

void ExtractBweStats(const cricket::BandwidthEstimationInfo& info,
                     double timestamp, StatsReport* report) {
  report->set_timestamp(timestamp);
  // Brace initialisation rejects narrowing, so a field wider than int cannot join this table
  // without a cast. The bucket delay is therefore added on its own below, through AddInt64.
  const struct {
    StatsReport::StatsValueName name;
    int value;
  } ints[] = {
      {StatsReport::kStatsValueNameAvailableSendBandwidth,
       info.available_send_bandwidth},
      {StatsReport::kStatsValueNameAvailableReceiveBandwidth,
       info.available_recv_bandwidth},
      {StatsReport::kStatsValueNameTargetEncBitrate, info.target_enc_bitrate},
      {StatsReport::kStatsValueNameActualEncBitrate, info.actual_enc_bitrate},
      {StatsReport::kStatsValueNameRetransmitBitrate, info.retransmit_bitrate},
      {StatsReport::kStatsValueNameTransmitBitrate, info.transmit_bitrate},
      {StatsReport::kStatsValueNameTwccLossRate, info.twcc_loss_rate},
      {StatsReport::kStatsValueNameTwccRtt, info.twcc_rtt},
      {StatsReport::kStatsValueNameTwccRttMax, info.twcc_rtt_max},
  };
  for (const auto& entry : ints)
    report->AddInt(entry.name, entry.value);
  report->AddInt64(StatsReport::kStatsValueNameBucketDelay, info.bucket_delay);
}

}  // namespace

// The handler merely stores the pointer to this collector, so passing it before construction has
// finished is harmless: nothing is posted until StartCycles.
StatsCollector::StatsCollector(std::shared_ptr<StatsCollectorSource> source)
    : source_(std::move(source)), cycle_handler_(this) {}

void StatsCollector::CycleHandler::OnMessage(rtc::Message* message) {
  // Not a virtual call: the collector's own virtual table is rewritten while
  // it is destroyed, and a cycle may be dispatched on its thread meanwhile.
  collector_->StatsCollector::OnMessage(message);
}

StatsCollector::~StatsCollector() {
  // Without cycles the two thread pointers are still null, and there is nothing to remove.
  if (!cycles_started_)
    return;
  // Runs on each cycle's own thread: no cycle of ours can be running there
  // meanwhile, and none is queued afterwards (only a running cycle posts
  // the next one).
  network_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    // No message id is given, so whatever is pending for this handler goes. Invoke returns after
    // the lambda has run, so the members the cycles use outlive them.
    network_thread_->Clear(&cycle_handler_);
  });
  worker_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    worker_thread_->Clear(&cycle_handler_);
  });
}

double StatsCollector::GetTimeNow() {
  // Dividing by a floating-point 1000.0 keeps the fraction: 1500 microseconds become 1.5 ms, not
  // 1.
  return rtc::TimeUTCMicros() / 1000.0;
}

void StatsCollector::AddStream(MediaStreamInterface* stream) {
  std::vector<std::string> track_ids;
  for (const auto& track : stream->GetAudioTracks())
    track_ids.push_back(track->id());
  for (const auto& track : stream->GetVideoTracks())
    track_ids.push_back(track->id());
  for (const std::string& track_id : track_ids) {
    // Replacing discards an earlier report of the same id, so the pointer in track_reports_ has to
    // be renewed in the same pass. If an id occurs twice, the later report is the one kept in both
    // places.
    StatsReport* report = reports_.ReplaceOrAddNew(
        StatsReport::NewTypedId(StatsReport::kStatsReportTypeTrack, track_id));
    report->AddString(StatsReport::kStatsValueNameTrackId, track_id);
    track_reports_[track_id] = report;
  }
}

void StatsCollector::AddLocalAudioTrack(AudioTrackInterface* audio_track,
                                        uint32_t ssrc) {
  // The same pair may be registered more than once; no duplicate check is made here, and removal
  // takes out all equal entries.
  local_audio_tracks_.emplace_back(audio_track, ssrc);
  const StatsReport::Id id = StatsReport::NewTypedId(
      StatsReport::kStatsReportTypeTrack, audio_track->id());
  // Unlike AddStream, this keeps an existing report: track_reports_ may point to it, and a
  // replacement would leave that pointer dangling.
  if (!reports_.Find(id)) {
    StatsReport* report = reports_.InsertNew(id);
    report->AddString(StatsReport::kStatsValueNameTrackId, audio_track->id());
  }
}

void StatsCollector::RemoveLocalAudioTrack(AudioTrackInterface* audio_track,
                                           uint32_t ssrc) {
  const std::pair<AudioTrackInterface*, uint32_t> entry(audio_track, ssrc);
  // The loop runs to the end instead of stopping at the first match, and continues from the
  // iterator erase returns because the erased one is no longer valid.
  for (auto it = local_audio_tracks_.begin();
       it != local_audio_tracks_.end();) {
    if (*it == entry)
      it = local_audio_tracks_.erase(it);
    else
      ++it;
  }
}

bool StatsCollector::IsValidTrack(const std::string& track_id) {
  return reports_.Find(StatsReport::NewTypedId(
             StatsReport::kStatsReportTypeTrack, track_id)) != nullptr;
}

void StatsCollector::GetStats(MediaStreamTrackInterface* track,
                              StatsReports* reports) {
  // A null track asks for the whole collection.
  if (!track) {
    reports->reserve(reports_.size());
    for (const StatsReport* report : reports_)
      reports->push_back(report);
    return;
  }
  // For one track the order is the session report, the track report, then the SSRC reports that
  // name the track.
  if (source_->has_session()) {
    if (const StatsReport* report = reports_.Find(StatsReport::NewTypedId(
            StatsReport::kStatsReportTypeSession, source_->session_id())))
      reports->push_back(report);
  }
  const std::string track_id = track->id();
  const StatsReport* track_report = reports_.Find(
      StatsReport::NewTypedId(StatsReport::kStatsReportTypeTrack, track_id));
  // A track that has no report yields at most the session report.
  if (!track_report)
    return;
  reports->push_back(track_report);
  for (const StatsReport* report : reports_) {
    if (report->type() != StatsReport::kStatsReportTypeSsrc)
      continue;
    const StatsReport::Value* value =
        report->FindValue(StatsReport::kStatsValueNameTrackId);
    // An SSRC report without a track id value belongs to no known track here and is passed over.
    if (value && value->ToString() == track_id)
      reports->push_back(report);
  }
}

bool StatsCollector::StartRefresh() {
  const double now = GetTimeNow();
  // With a last refresh at 1000 ms, a call at 1049 is refused because 1050 > 1049, while one at
  // 1050 goes through. The zero test lets the first refresh pass whatever the clock says.
  if (last_refresh_time_ != 0 &&
      last_refresh_time_ + kMinRefreshIntervalMs > now)
    return false;
  // Recorded before the session check, so an attempt without a session also starts a new interval.
  // The steps that follow use this value as their timestamp and do not read the clock again.
  last_refresh_time_ = now;
  if (!source_->has_session())
    return false;
  // Read once per refresh, so the later steps of that refresh decide on the same state unless
  // OnSessionClosed changes it.
  session_closed_ = source_->session_closed();
  return true;
}

void StatsCollector::UpdateStatsBlocking(
    PeerConnectionInterface::StatsOutputLevel /* level */) {
  if (!StartRefresh())
    return;
  // Has to come first: ExtractVoiceInfo and ExtractVideoInfo look up their transport in the map
  // this step fills, and give up when the content is not in it.
  ExtractSessionInfo();
  ExtractBweInfo();
  ExtractVoiceInfo();
  ExtractVideoInfo();
  ExtractSenderInfo();
  ExtractDataInfo();
  UpdateTrackReports();
}

void StatsCollector::UpdateStats(
    PeerConnectionInterface::StatsOutputLevel /* level */) {
  if (!StartRefresh())
    return;
  // Written before the cycles start, because PostNetworkCycle reads this buffer when it posts. In
  // the other order the first network cycle would carry no names and fetch nothing.
  channel_names_buffer_.Write(source_->GetChannelNamePairs());
  if (session_stats_buffer_.empty() && !cycles_started_)
    StartCycles();

  // Built from the source directly, so a session report exists even while the cycles have
  // delivered nothing.
  MakeSessionReport();
  // The transport reports are replaced without certificate ids, so ids that an earlier blocking
  // refresh put on them are gone afterwards.
  if (std::optional<SessionStats> stats = session_stats_buffer_.Read())
    ExtractSessionStats(*stats, /*with_certificates=*/false);

  if (session_closed_) {
    RTC_LOG(LS_WARNING) << "rtc session is closed";
    return;
  }
  // The first refresh may well find nothing here, since the cycles have only just been posted.
  // Each early return from here on leaves the reports of earlier refreshes as they were, with
  // their old timestamps.
  std::optional<cricket::BandwidthEstimationInfo> bandwidth =
      bandwidth_buffer_.Read();
  if (!bandwidth) {
    RTC_LOG(LS_WARNING) << "there is no bwe info yet";
    return;
  }
  // Checked separately from the bandwidth, because the worker thread fills the three buffers one
  // after another and this read may fall in between.
  std::optional<cricket::VoiceMediaInfo> voice = voice_buffer_.Read();
  if (!voice) {
    RTC_LOG(LS_WARNING) << "there is no voice info yet";
    return;
  }
  std::optional<cricket::VideoMediaInfo> video = video_buffer_.Read();
  if (!video) {
    RTC_LOG(LS_WARNING) << "there is no video info yet";
    return;
  }

  // Reached once all three results are present, so a bandwidth report is not renewed on the
  // strength of a partial first cycle.
  ExtractBweStats(*bandwidth, last_refresh_time_,
                  reports_.FindOrAddNew(StatsReport::NewBandwidthEstimationId()));

  // The buffers may hold figures of a channel the session has dropped
  // since: there is no transport to name, so the refresh ends as when the
  // transport is missing.
  cricket::VoiceChannel* voice_channel = source_->voice_channel();
  cricket::VideoChannel* video_channel = source_->video_channel();
  if (!voice_channel || !video_channel) {
    RTC_LOG(LS_WARNING) << "Stats of a channel that no longer exists";
    return;
  }
  const StatsReport::Id voice_transport_id =
      GetTransportIdFromProxy(voice_channel->content_name());
  // The map is empty until the network cycle has delivered session statistics, so worker results
  // can be ready before any transport can be named.
  if (!voice_transport_id) {
    RTC_LOG(LS_ERROR) << "Failed to get transport name for proxy "
                      << voice_channel->content_name();
    return;
  }
  ExtractVoiceReports(*voice, voice_transport_id);
  // Looked up after the voice reports are built: a missing video transport ends the refresh with
  // the voice part already renewed.
  const StatsReport::Id video_transport_id =
      GetTransportIdFromProxy(video_channel->content_name());
  if (!video_transport_id) {
    RTC_LOG(LS_ERROR) << "Failed to get transport name for proxy "
                      << video_channel->content_name();
    return;
  }
  ExtractVideoReports(*video, video_transport_id);

  ExtractSenderInfo();
  ExtractDataInfo();
  UpdateTrackReports();
}

void StatsCollector::MakeSessionReport() {
  // Callers must have passed StartRefresh, which establishes that the source has a session to ask
  // for an id.
  StatsReport* report = reports_.ReplaceOrAddNew(StatsReport::NewTypedId(
      StatsReport::kStatsReportTypeSession, source_->session_id()));
  report->set_timestamp(last_refresh_time_);
  report->AddBoolean(StatsReport::kStatsValueNameInitiator,
                     source_->initial_offerer());
}

void StatsCollector::ExtractSessionInfo() {
  MakeSessionReport();
  std::unique_ptr<SessionStats> stats = source_->GetStats_s();
  // When the source returns nothing, the transport map and reports of the previous refresh stay in
  // place.
  if (stats)
    ExtractSessionStats(*stats, /*with_certificates=*/true);
}

void StatsCollector::ExtractSessionStats(const SessionStats& stats,
                                         bool with_certificates) {
  // The whole map is replaced, so a content that the new statistics no longer list stops resolving
  // to a transport.
  proxy_to_transport_ = stats.proxy_to_transport;
  for (const auto& transport : stats.transport_stats) {
    const std::string& transport_name = transport.first;
    // Both ids start out null and stay so when there is no certificate or no chain;
    // AddTransportChannelReports then leaves the matching value out.
    StatsReport::Id local_cert_id, remote_cert_id;
    if (with_certificates) {
      rtc::scoped_refptr<rtc::RTCCertificate> certificate;
      // Success alone is not enough: the pointer is tested as well before it is dereferenced.
      if (source_->GetLocalCertificate(transport_name, &certificate) &&
          certificate) {
        if (StatsReport* report =
                AddCertificateReports(&certificate->ssl_certificate()))
          local_cert_id = report->id();
      }
      std::unique_ptr<rtc::SSLCertificate> remote_certificate =
          source_->GetRemoteSSLCertificate(transport_name);
      if (remote_certificate) {
        if (StatsReport* report =
                AddCertificateReports(remote_certificate.get()))
          remote_cert_id = report->id();
      }
    }
    // The components of one transport get the same two certificate ids, which is why the
    // certificates are handled once, outside this loop.
    for (const cricket::TransportChannelStats& channel_stats :
         transport.second.channel_stats) {
      AddTransportChannelReports(transport_name, channel_stats, local_cert_id,
                                 remote_cert_id);
    }
  }
}

void StatsCollector::AddTransportChannelReports(
    const std::string& transport_name,
    const cricket::TransportChannelStats& stats,
    const StatsReport::Id& local_cert_id,
    const StatsReport::Id& remote_cert_id) {
  const StatsReport::Id id =
      StatsReport::NewComponentId(transport_name, stats.component);
  // Candidate pairs refer back to this report by its id, and GetTransportIdFromProxy builds the
  // same id for component 1.
  StatsReport* report = reports_.ReplaceOrAddNew(id);
  report->set_timestamp(last_refresh_time_);
  report->AddInt(StatsReport::kStatsValueNameComponent, stats.component);
  if (local_cert_id)
    report->AddId(StatsReport::kStatsValueNameLocalCertificateId,
                  local_cert_id);
  if (remote_cert_id)
    report->AddId(StatsReport::kStatsValueNameRemoteCertificateId,
                  remote_cert_id);
  // A suite of 0 is left out, and so is one for which the library has no name.
  if (stats.srtp_crypto_suite != 0) {
    const std::string name = rtc::SrtpCryptoSuiteToName(stats.srtp_crypto_suite);
    if (!name.empty())
      report->AddString(StatsReport::kStatsValueNameSrtpCipher, name);
  }
  if (stats.ssl_cipher_suite != 0) {
    const std::string name =
        rtc::SSLStreamAdapter::SslCipherSuiteToName(stats.ssl_cipher_suite);
    if (!name.empty())
      report->AddString(StatsReport::kStatsValueNameDtlsCipher, name);
  }
  // Pair ids are positional: three connections get 0, 1 and 2 in list order. The same id may
  // therefore stand for another connection in the next refresh.
  int index = 0;
  for (const cricket::ConnectionInfo& info : stats.connection_infos) {
    StatsReport* pair = AddConnectionInfoReport(transport_name, stats.component,
                                                index++, id, info);
    if (info.best_connection)
      report->AddId(StatsReport::kStatsValueNameSelectedCandidatePairId,
                    pair->id());
  }
  // These records do not become reports. Pending ones go to the source, the others are skipped.
  for (const cricket::PortServerReportRecord& allocation :
       stats.relay_port_infos) {
    if (allocation.pending)
      source_->ReportAllocation(allocation);
  }
}

StatsReport* StatsCollector::AddConnectionInfoReport(
    const std::string& content_name, int component, int connection_id,
    const StatsReport::Id& channel_report_id,
    const cricket::ConnectionInfo& info) {
  // This pointer is used again after AddCandidateReport has inserted further reports, so the code
  // relies on the collection not moving existing reports when it grows.
  StatsReport* report = reports_.ReplaceOrAddNew(
      StatsReport::NewCandidatePairId(content_name, component, connection_id));
  report->set_timestamp(last_refresh_time_);
  report->AddBoolean(StatsReport::kStatsValueNameActiveConnection,
                     info.best_connection);
  // The readable flag takes its value from the connection's receiving state.
  report->AddBoolean(StatsReport::kStatsValueNameReadable, info.receiving);
  report->AddBoolean(StatsReport::kStatsValueNameWritable, info.writable);
  report->AddId(StatsReport::kStatsValueNameChannelId, channel_report_id);
  // AddCandidateReport returns either the existing report or the one just inserted, so its id can
  // be taken without a null test.
  report->AddId(StatsReport::kStatsValueNameLocalCandidateId,
                AddCandidateReport(info.local_candidate, true)->id());
  report->AddId(StatsReport::kStatsValueNameRemoteCandidateId,
                AddCandidateReport(info.remote_candidate, false)->id());

  // The casts bring counters of differing types to one signed 64-bit type; the braces would
  // otherwise refuse a conversion that might narrow.
  const struct {
    StatsReport::StatsValueName name;
    int64_t value;
  } int64s[] = {
      {StatsReport::kStatsValueNameBytesReceived,
       static_cast<int64_t>(info.recv_total_bytes)},
      {StatsReport::kStatsValueNameBytesReceivedSecond,
       static_cast<int64_t>(info.recv_bytes_second)},
      {StatsReport::kStatsValueNameBytesSent,
       static_cast<int64_t>(info.sent_total_bytes)},
      {StatsReport::kStatsValueNameBytesSentSecond,
       static_cast<int64_t>(info.sent_bytes_second)},
      {StatsReport::kStatsValueNamePacketsSent,
       static_cast<int64_t>(info.sent_total_packets)},
      {StatsReport::kStatsValueNameRtt, static_cast<int64_t>(info.rtt)},
      {StatsReport::kStatsValueNamePacketsDiscardedOnSend,
       static_cast<int64_t>(info.sent_discarded_packets)},
      {StatsReport::kStatsValueNameRequestsSent,
       static_cast<int64_t>(info.sent_ping_requests_total)},
      {StatsReport::kStatsValueNameConsentRequestsSent,
       static_cast<int64_t>(info.sent_ping_requests_before_first_response)},
      {StatsReport::kStatsValueNameResponsesSent,
       static_cast<int64_t>(info.sent_ping_responses)},
      {StatsReport::kStatsValueNameRequestsReceived,
       static_cast<int64_t>(info.recv_ping_requests)},
      {StatsReport::kStatsValueNameResponsesReceived,
       static_cast<int64_t>(info.recv_ping_responses)},
  };
  for (const auto& entry : int64s)
    report->AddInt64(entry.name, entry.value);

  report->AddString(StatsReport::kStatsValueNameLocalAddress,
                    info.local_candidate.address().ToString());
  report->AddString(StatsReport::kStatsValueNameLocalCandidateType,
                    info.local_candidate.type());
  report->AddString(StatsReport::kStatsValueNameRemoteAddress,
                    info.remote_candidate.address().ToString());
  report->AddString(StatsReport::kStatsValueNameRemoteCandidateType,
                    info.remote_candidate.type());
  // The protocol is taken from the local candidate and stands for the whole pair.
  report->AddString(StatsReport::kStatsValueNameTransportType,
                    info.local_candidate.protocol());
  report->AddString(StatsReport::kStatsValueNameRelayUDPAddress,
                    info.relay_udp_addresses);
  report->AddString(StatsReport::kStatsValueNameRelayTCPAddress,
                    info.relay_tcp_addresses);
  report->AddInt(StatsReport::kStatsValueNameTurnPortRefreshRtt,
                 info.turn_refresh_rtt_ms);
  return report;
}

StatsReport* StatsCollector::AddCandidateReport(
    const cricket::Candidate& candidate, bool local) {
  const StatsReport::Id id = StatsReport::NewCandidateId(local, candidate.id());
  // Several pairs can share a candidate, so it is reported once and then left alone. One first
  // seen at 5000 ms keeps that timestamp and its first values in later refreshes.
  if (StatsReport* existing = reports_.Find(id))
    return existing;
  StatsReport* report = reports_.InsertNew(id);
  report->set_timestamp(last_refresh_time_);
  // The adapter type is given for local candidates only; a remote report has no such value.
  if (local)
    report->AddStaticString(StatsReport::kStatsValueNameNetworkType,
                            AdapterTypeToStatsType(candidate.network_type()));
  report->AddString(StatsReport::kStatsValueNameIpAddress,
                    candidate.address().ipaddr().ToString());
  report->AddString(StatsReport::kStatsValueNamePortNumber,
                    candidate.address().PortAsString());
  report->AddInt(StatsReport::kStatsValueNamePriority,
                 static_cast<int>(candidate.priority()));
  report->AddStaticString(StatsReport::kStatsValueNameCandidateType,
                          IceCandidateTypeToStatsType(candidate.type()));
  report->AddString(StatsReport::kStatsValueNameTransport,
                    candidate.protocol());
  return report;
}

StatsReport* StatsCollector::AddCertificateReports(
    const rtc::SSLCertificate* cert) {
  // The statistics form a linked list in which each entry owns its issuer, so this pointer must
  // live until the loop has finished.
  std::unique_ptr<rtc::SSLCertificateStats> chain = cert->GetStats();
  if (!chain)
    return nullptr;
  std::vector<StatsReport::Id> chain_ids;
  StatsReport* previous = nullptr;
  for (const rtc::SSLCertificateStats* stats = chain.get(); stats;
       stats = stats->issuer.get()) {
    // The id comes from the fingerprint, so a certificate met again in another transport maps to
    // the same report id.
    const StatsReport::Id id = StatsReport::NewTypedId(
        StatsReport::kStatsReportTypeCertificate, stats->fingerprint);
    // A chain naming one certificate twice would replace a report this loop
    // still points to: it ends at the repeat.
    bool repeated = false;
    for (const StatsReport::Id& seen : chain_ids)
      repeated = repeated || seen->Equals(*id);
    // For a chain A, B, A the loop makes A, then B as the issuer of A, and stops; B gets no issuer
    // id.
    if (repeated)
      break;
    chain_ids.push_back(id);
    StatsReport* report = reports_.ReplaceOrAddNew(id);
    report->set_timestamp(last_refresh_time_);
    report->AddString(StatsReport::kStatsValueNameFingerprint,
                      stats->fingerprint);
    report->AddString(StatsReport::kStatsValueNameFingerprintAlgorithm,
                      stats->fingerprint_algorithm);
    report->AddString(StatsReport::kStatsValueNameDerBase64,
                      stats->base64_certificate);
    // An issuer's id is known one step later than the certificate it issued, hence the look back.
    // In a chain A, B the second pass gives A the id of B, and B, being last, gets none.
    if (previous)
      previous->AddId(StatsReport::kStatsValueNameIssuerId, id);
    previous = report;
  }
  // The first certificate cannot be a repeat, so chain_ids has at least one entry and the front is
  // the certificate passed in.
  return reports_.Find(chain_ids.front());
}

cricket::BandwidthEstimationInfo StatsCollector::BuildBandwidthInfo(
    CallStatsCursor* cursor) {
  // Runs on the signalling thread for a blocking refresh and on the worker thread for a cycle.
  // Each passes its own cursor, so neither shortens the span over which the other's RTT maximum is
  // taken.
  const Call::Stats call_stats = source_->GetCallStats(cursor);
  cricket::BandwidthEstimationInfo info;
  info.available_send_bandwidth = call_stats.send_bandwidth_bps;
  info.available_recv_bandwidth = call_stats.recv_bandwidth_bps;
  info.bucket_delay = call_stats.pacer_delay_ms;
  info.twcc_loss_rate = call_stats.twcc_loss_rate;
  info.twcc_rtt = static_cast<int32_t>(call_stats.twcc_rtt_ms);
  info.twcc_rtt_max = static_cast<int32_t>(call_stats.twcc_rtt_max_ms);
  // Without a video channel the bitrate fields keep the values a new record starts with.
  if (cricket::VideoChannel* video_channel = source_->video_channel())
    video_channel->FillBitrateInfo(&info);
  return info;
}

void StatsCollector::ExtractBweInfo() {
  // After closing, the bandwidth report keeps its last values and timestamp.
  if (session_closed_)
    return;
  const cricket::BandwidthEstimationInfo info =
      BuildBandwidthInfo(&refresh_call_cursor_);
  ExtractBweStats(info, last_refresh_time_,
                  reports_.FindOrAddNew(StatsReport::NewBandwidthEstimationId()));
  if (info.twcc_rtt > 0) {
    RTC_LOG(LS_VERBOSE) << "twcc_lass_rate "
                        << static_cast<int>(info.twcc_loss_rate)
                        << " twcc_rtt " << info.twcc_rtt << "twcc_rtt_max"
                        << info.twcc_rtt_max;
  }
}

template <class Info, class Channel>
void StatsCollector::ExtractChannelInfo(
    Channel* (StatsCollectorSource::*current)(), const char* kind,
    void (StatsCollector::*extract)(const Info&, const StatsReport::Id&)) {
  // The member pointer is applied to the raw pointer because shared_ptr has no such operator.
  // Taking an accessor instead of a channel lets the function ask again after the read.
  Channel* const channel = (source_.get()->*current)();
  if (!channel)
    return;
  // Copied before the read, since the channel may be gone when the name is needed below.
  const std::string content_name = channel->content_name();
  Info info;
  // The read waits for the worker thread, and this thread serves calls
  // meanwhile: one that closes the session destroys the channel (a leave
  // during a statistics poll), which is then not touched again.
  const bool read = channel->GetStats(&info);
  // Compares addresses without dereferencing the old one. It comes before the test of the result,
  // so a vanished channel is not logged as a failed read.
  if ((source_.get()->*current)() != channel) {
    RTC_LOG(LS_INFO) << "The " << kind << " channel went while its stats were read.";
    return;
  }
  if (!read) {
    RTC_LOG(LS_ERROR) << "Failed to get " << kind << " channel stats.";
    return;
  }
  // Placed after the read, which itself has to block. From here to the end the reports are built
  // without waiting on another thread.
  rtc::Thread::ScopedDisallowBlockingCalls no_blocking_calls;
  const StatsReport::Id transport_id = GetTransportIdFromProxy(content_name);
  if (!transport_id) {
    RTC_LOG(LS_ERROR) << "Failed to get transport name for proxy " << content_name;
    return;
  }
  (this->*extract)(info, transport_id);
}

void StatsCollector::ExtractVoiceInfo() {
  ExtractChannelInfo<cricket::VoiceMediaInfo>(
      &StatsCollectorSource::voice_channel, "voice", &StatsCollector::ExtractVoiceReports);
}

void StatsCollector::ExtractVideoInfo() {
  ExtractChannelInfo<cricket::VideoMediaInfo>(
      &StatsCollectorSource::video_channel, "video", &StatsCollector::ExtractVideoReports);
}

void StatsCollector::ExtractDataInfo() {
  rtc::Thread::ScopedDisallowBlockingCalls no_blocking_calls;
  for (const auto& channel : source_->GetSctpDataChannels()) {
    StatsReport* report = reports_.ReplaceOrAddNew(StatsReport::NewTypedIntId(
        StatsReport::kStatsReportTypeDataChannel, channel->id()));
    report->set_timestamp(last_refresh_time_);
    report->AddString(StatsReport::kStatsValueNameLabel, channel->label());
    // The number is added when it is 0 or more; a channel with a negative id still gets a report,
    // without this value.
    if (channel->id() >= 0)
      report->AddInt(StatsReport::kStatsValueNameDatachannelid, channel->id());
    report->AddString(StatsReport::kStatsValueNameProtocol,
                      channel->protocol());
    report->AddStaticString(
        StatsReport::kStatsValueNameState,
        DataChannelInterface::DataStateString(channel->state()));
  }
}

void StatsCollector::UpdateTrackReports() {
  rtc::Thread::ScopedDisallowBlockingCalls no_blocking_calls;
  // The pointers come from AddStream, which renews them whenever it replaces a report. Nothing but
  // the timestamp changes here.
  for (const auto& entry : track_reports_)
    entry.second->set_timestamp(last_refresh_time_);
}

StatsReport::Id StatsCollector::GetTransportIdFromProxy(
    const std::string& content_name) {
  const auto found = proxy_to_transport_.find(content_name);
  // A null id tells the callers that the content has no known transport, and they then skip its
  // media reports.
  if (found == proxy_to_transport_.end())
    return StatsReport::Id();
  // Several contents may share a transport: if "video" maps to a transport named "audio", the
  // result is the id of component 1 of "audio".
  return StatsReport::NewComponentId(found->second, 1);
}

void StatsCollector::StartCycles() {
  // Both threads must be stored before the first post, since a cycle may start at once and uses
  // them to post its successor.
  network_thread_ = source_->network_thread();
  worker_thread_ = source_->worker_thread();
  cycles_started_ = true;
  // Posting the first cycle hands the value over to the worker thread.
  worker_session_closed_ = session_closed_;
  PostNetworkCycle(0);
  PostWorkerCycle(0);
}

void StatsCollector::OnSessionClosed() {
  session_closed_ = true;
  // There is no worker cycle to stop, and StartCycles will copy the state if it runs later.
  if (!cycles_started_)
    return;
  worker_thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    worker_session_closed_ = true;
    // Restricted to the worker cycle's id: the network cycle goes on until the destructor removes
    // it.
    worker_thread_->Clear(&cycle_handler_, kWorkerCycle);
  });
}

void StatsCollector::PostNetworkCycle(int delay_ms) {
  // The names are read when the cycle is posted, not when it runs. Names written while a cycle is
  // waiting are therefore used by the one after it.
  std::optional<ChannelNamePairs> names = channel_names_buffer_.Read();
  // With no names yet, the message carries null; that cycle fetches nothing but still posts the
  // next. RunNetworkCycle takes ownership of the data.
  rtc::MessageData* data = names ? new ChannelNamesData(*names) : nullptr;
  network_thread_->PostDelayed(
      RTC_FROM_HERE_WITH_FUNCTION("UpdateStatsOnNetworkThread"), delay_ms,
      &cycle_handler_, kNetworkCycle, data);
}

void StatsCollector::PostWorkerCycle(int delay_ms) {
  worker_thread_->PostDelayed(
      RTC_FROM_HERE_WITH_FUNCTION("UpdateStatsOnWokerThread"), delay_ms,
      &cycle_handler_, kWorkerCycle);
}

void StatsCollector::OnMessage(rtc::Message* message) {
  switch (message->message_id) {
    case kNetworkCycle:
      RunNetworkCycle(message->data);
      break;
    case kWorkerCycle:
      RunWorkerCycle();
      break;
    default:
      // The receiver owns a message's data, so an unexpected id must not leave it behind.
      delete message->data;
      break;
  }
}

void StatsCollector::RunNetworkCycle(rtc::MessageData* data) {
  // The cast holds because PostNetworkCycle is the one place that posts this id, with
  // ChannelNamesData or null. Owning the data here frees it on every path.
  std::unique_ptr<ChannelNamesData> names(static_cast<ChannelNamesData*>(data));
  if (names) {
    // When nothing is returned, the buffer keeps the result of an earlier cycle and refreshes go
    // on using it.
    if (std::unique_ptr<SessionStats> stats =
            source_->GetStats_n(names->names))
      session_stats_buffer_.Write(*stats);
  }
  // Posted after the work, so the period runs from the end of a cycle: one that takes 200 ms
  // repeats about every 1200 ms.
  PostNetworkCycle(kCyclePeriodMs);
}

void StatsCollector::RunWorkerCycle() {
  // Returning without posting ends this cycle for good, as cycles_started_ prevents a second
  // start.
  if (worker_session_closed_)
    return;
  const cricket::BandwidthEstimationInfo bandwidth =
      BuildBandwidthInfo(&worker_call_cursor_);
  cricket::VoiceChannel* voice_channel = source_->voice_channel();
  cricket::VideoChannel* video_channel = source_->video_channel();
  cricket::VoiceMediaInfo voice;
  cricket::VideoMediaInfo video;
  bool complete = voice_channel && video_channel;
  if (voice_channel && !voice_channel->GetStats(&voice)) {
    RTC_LOG(LS_ERROR) << "Failed to get voice channel stats.";
    complete = false;
  }
  // The flag is true only if both channels exist and voice was read, so it also guards the video
  // pointer against null.
  if (complete && !video_channel->GetStats(&video)) {
    RTC_LOG(LS_ERROR) << "Failed to get video channel stats.";
    complete = false;
  }
  // All three buffers are written or none, so a failed read does not set new bandwidth figures
  // beside old media figures.
  if (complete) {
    bandwidth_buffer_.Write(bandwidth);
    voice_buffer_.Write(voice);
    video_buffer_.Write(video);
  }
  // Posted even after an incomplete pass, because a missing channel may exist by the next one.
  PostWorkerCycle(kCyclePeriodMs);
}

}  // namespace webrtc
