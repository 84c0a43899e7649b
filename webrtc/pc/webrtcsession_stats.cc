// Statistics of a session: per-transport statistics, the call's, track ids
// by SSRC, certificates, and the counters given to a metrics observer.

#include "webrtc/pc/webrtcsession.h"

#include <set>

#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/rtpdatachannel.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/ipaddress.h"

namespace webrtc {
namespace {

// The pair type of a local and a remote candidate type; 19 for any other.
int GetIceCandidatePairCounter(const cricket::Candidate& local,
                               const cricket::Candidate& remote) {
  static const char* const kTypes[] = {
      cricket::LOCAL_PORT_TYPE, cricket::STUN_PORT_TYPE,
      cricket::RELAY_PORT_TYPE, cricket::PRFLX_PORT_TYPE};
  static const int kPairs[4][4] = {{0, 1, 2, 3},
                                   {4, 5, 6, 7},
                                   {8, 9, 10, 11},
                                   {12, 13, 14, 19}};
  int l = -1;
  int r = -1;
  for (int i = 0; i < 4; ++i) {
    if (local.type() == kTypes[i])
      l = i;
    if (remote.type() == kTypes[i])
      r = i;
  }
  if (l < 0 || r < 0)
    return 19;
  if (l == 0 && r == 0) {
    const bool local_private = rtc::IPIsPrivate(local.address().ipaddr());
    const bool remote_private = rtc::IPIsPrivate(remote.address().ipaddr());
    if (local_private)
      return remote_private ? 15 : 16;
    return remote_private ? 17 : 18;
  }
  return kPairs[l][r];
}

bool GetTrackIdBySsrc(const cricket::SessionDescription* desc, uint32_t ssrc,
                      std::string* track_id) {
  for (const cricket::MediaContentDescription* media :
       {static_cast<const cricket::MediaContentDescription*>(
            cricket::GetFirstAudioContentDescription(desc)),
        static_cast<const cricket::MediaContentDescription*>(
            cricket::GetFirstVideoContentDescription(desc))}) {
    if (!media)
      continue;
    const cricket::StreamParams* stream =
        cricket::GetStreamBySsrc(media->streams(), ssrc);
    if (stream) {
      *track_id = stream->id;
      return true;
    }
  }
  return false;
}

}  // namespace

ChannelNamePairs WebRtcSession::GetChannelNamePairs() {
  ChannelNamePairs pairs;
  if (voice_channel_)
    pairs.voice.emplace(voice_channel_->content_name(),
                        voice_channel_->transport_name());
  if (video_channel_)
    pairs.video.emplace(video_channel_->content_name(),
                        video_channel_->transport_name());
  if (rtp_data_channel_)
    pairs.data.emplace(rtp_data_channel_->content_name(),
                       rtp_data_channel_->transport_name());
  if (sctp_transport_)
    pairs.data.emplace(*sctp_content_name_, *sctp_transport_name_);
  return pairs;
}

std::unique_ptr<SessionStats> WebRtcSession::GetStats_s() {
  return GetStats(GetChannelNamePairs());
}

std::unique_ptr<SessionStats> WebRtcSession::GetStats(
    const ChannelNamePairs& channel_name_pairs) {
  if (network_thread_->IsCurrent())
    return GetStats_n(channel_name_pairs);
  return network_thread_->Invoke<std::unique_ptr<SessionStats>>(
      RTC_FROM_HERE_WITH_FUNCTION("GetStats"),
      [this, &channel_name_pairs] { return GetStats_n(channel_name_pairs); });
}

std::unique_ptr<SessionStats> WebRtcSession::GetStats_n(
    const ChannelNamePairs& channel_name_pairs) {
  auto stats = std::make_unique<SessionStats>();
  for (const std::optional<ChannelNamePair>* pair :
       {&channel_name_pairs.voice, &channel_name_pairs.video,
        &channel_name_pairs.data}) {
    if (!*pair)
      continue;
    cricket::TransportStats transport_stats;
    if (!transport_controller_->GetStats((*pair)->transport_name,
                                         &transport_stats))
      return nullptr;
    stats->proxy_to_transport[(*pair)->content_name] = (*pair)->transport_name;
    stats->transport_stats[(*pair)->transport_name] =
        std::move(transport_stats);
  }
  return stats;
}

Call::Stats WebRtcSession::GetCallStats(CallStatsCursor* cursor) {
  if (!worker_thread_->IsCurrent()) {
    return worker_thread_->Invoke<Call::Stats>(
        RTC_FROM_HERE_WITH_FUNCTION("GetCallStats"),
        [this, cursor] { return GetCallStats(cursor); });
  }
  return call_ ? call_->GetStats(cursor) : Call::Stats();
}

bool WebRtcSession::GetLocalTrackIdBySsrc(uint32_t ssrc,
                                          std::string* track_id) {
  if (!local_description())
    return false;
  return GetTrackIdBySsrc(local_description()->description(), ssrc, track_id);
}

bool WebRtcSession::GetRemoteTrackIdBySsrc(uint32_t ssrc,
                                           std::string* track_id) {
  if (!remote_description())
    return false;
  return GetTrackIdBySsrc(remote_description()->description(), ssrc,
                          track_id);
}

bool WebRtcSession::GetLocalCertificate(
    const std::string& transport_name,
    rtc::scoped_refptr<rtc::RTCCertificate>* certificate) {
  return transport_controller_->GetLocalCertificate(transport_name,
                                                    certificate);
}

std::unique_ptr<rtc::SSLCertificate> WebRtcSession::GetRemoteSSLCertificate(
    const std::string& transport_name) {
  return transport_controller_->GetRemoteSSLCertificate(transport_name);
}

void WebRtcSession::ReportTransportStats() {
  std::set<std::string> transport_names;
  for (cricket::BaseChannel* channel :
       {static_cast<cricket::BaseChannel*>(voice_channel_),
        static_cast<cricket::BaseChannel*>(video_channel_),
        static_cast<cricket::BaseChannel*>(rtp_data_channel_)}) {
    if (channel)
      transport_names.insert(channel->transport_name());
  }
  if (sctp_transport_name_)
    transport_names.insert(*sctp_transport_name_);
  for (const std::string& name : transport_names) {
    cricket::TransportStats stats;
    if (!transport_controller_->GetStats(name, &stats))
      continue;
    ReportBestConnectionState(stats);
    ReportNegotiatedCiphers(stats);
  }
}

void WebRtcSession::ReportBestConnectionState(
    const cricket::TransportStats& stats) {
  for (const cricket::TransportChannelStats& channel_stats :
       stats.channel_stats) {
    for (const cricket::ConnectionInfo& info : channel_stats.connection_infos) {
      if (!info.best_connection)
        continue;
      const cricket::Candidate& local = info.local_candidate;
      PeerConnectionEnumCounterType kind;
      if (local.protocol() == "tcp" ||
          (local.type() == cricket::RELAY_PORT_TYPE &&
           local.relay_protocol() == "tcp")) {
        kind = kEnumCounterIceCandidatePairTypeTcp;
      } else if (local.protocol() == "udp") {
        kind = kEnumCounterIceCandidatePairTypeUdp;
      } else {
        // Other protocols have no counter.
        return;
      }
      metrics_observer_->IncrementEnumCounter(
          kind, GetIceCandidatePairCounter(local, info.remote_candidate), 19);
      const int family = local.address().family();
      if (family == AF_INET)
        metrics_observer_->IncrementEnumCounter(kEnumCounterAddressFamily, 2,
                                                4);
      else if (family == AF_INET6)
        metrics_observer_->IncrementEnumCounter(kEnumCounterAddressFamily, 3,
                                                4);
      return;
    }
  }
}

void WebRtcSession::ReportNegotiatedCiphers(
    const cricket::TransportStats& stats) {
  if (!dtls_enabled_ || stats.channel_stats.empty())
    return;
  const int srtp_suite = stats.channel_stats[0].srtp_crypto_suite;
  const int ssl_suite = stats.channel_stats[0].ssl_cipher_suite;
  if (srtp_suite == 0 && ssl_suite == 0)
    return;
  PeerConnectionEnumCounterType srtp_kind;
  PeerConnectionEnumCounterType ssl_kind;
  if (stats.transport_name == cricket::CN_AUDIO) {
    srtp_kind = kEnumCounterAudioSrtpCipher;
    ssl_kind = kEnumCounterAudioSslCipher;
  } else if (stats.transport_name == cricket::CN_VIDEO) {
    srtp_kind = kEnumCounterVideoSrtpCipher;
    ssl_kind = kEnumCounterVideoSslCipher;
  } else if (stats.transport_name == cricket::CN_DATA) {
    srtp_kind = kEnumCounterDataSrtpCipher;
    ssl_kind = kEnumCounterDataSslCipher;
  } else {
    return;
  }
  if (srtp_suite != 0)
    metrics_observer_->IncrementSparseEnumCounter(srtp_kind, srtp_suite);
  if (ssl_suite != 0)
    metrics_observer_->IncrementSparseEnumCounter(ssl_kind, ssl_suite);
}

}  // namespace webrtc
