/*
 * Defines the concrete statistics objects: their type texts, state texts, constructors, copies and
 * member lists. ListMembers is the centre of it: each override asks its base class for the
 * inherited members and appends pointers to its own, and Copy depends on that list to carry values
 * into a new object. A member therefore has to appear in its class's list to be copied at all. The
 * returned pointers refer to members of the object itself and are valid only while it lives.
 */
#include "webrtc/api/stats/rtcstats_objects.h"

#include <initializer_list>

namespace webrtc {
namespace {

using MemberList = std::vector<const RTCStatsMemberInterface*>;

// The list is taken by value from a temporary and moved out again, so the capacity reserved in
// RTCStats::ListMembers survives and the insert needs no new allocation. Inherited members stay in
// front of the class's own.
MemberList Append(MemberList inherited,
                  std::initializer_list<const RTCStatsMemberInterface*> own) {
  inherited.insert(inherited.end(), own.begin(), own.end());
  return inherited;
}

}  // namespace

const char* const RTCDataChannelState::kConnecting = "connecting";
const char* const RTCDataChannelState::kOpen = "open";
const char* const RTCDataChannelState::kClosing = "closing";
const char* const RTCDataChannelState::kClosed = "closed";

const char* const RTCIceCandidatePairState::kWaiting = "waiting";
const char* const RTCIceCandidatePairState::kInProgress = "in-progress";
const char* const RTCIceCandidatePairState::kSucceeded = "succeeded";
const char* const RTCIceCandidatePairState::kFailed = "failed";

const char* const RTCIceCandidateType::kHost = "host";
const char* const RTCIceCandidateType::kSrflx = "srflx";
const char* const RTCIceCandidateType::kPrflx = "prflx";
const char* const RTCIceCandidateType::kRelay = "relay";

// The texts for connecting and closed are the same as those of RTCDataChannelState, and the one
// for failed is the same as that of RTCIceCandidatePairState, so a text alone does not tell which
// kind of state it is.
const char* const RTCDtlsTransportState::kNew = "new";
const char* const RTCDtlsTransportState::kConnecting = "connecting";
const char* const RTCDtlsTransportState::kConnected = "connected";
const char* const RTCDtlsTransportState::kClosed = "closed";
const char* const RTCDtlsTransportState::kFailed = "failed";

const char* const RTCMediaStreamTrackKind::kAudio = "audio";
const char* const RTCMediaStreamTrackKind::kVideo = "video";

// Statistics objects cannot be copy-constructed, so Copy builds a new one with the same id and
// time stamp and then transfers the defined members. It works only for a class with a constructor
// taking exactly these two arguments. The typed pointer converts to the base pointer on return.
#define RTC_STATS_COPY(T)                                         \
  std::unique_ptr<RTCStats> T::Copy() const {                     \
    std::unique_ptr<T> copy(new T(id(), timestamp_us()));         \
    copy->CopyMembersFrom(*this);                                 \
    return copy;                                                  \
  }

const char RTCCertificateStats::kType[] = "certificate";
RTCCertificateStats::RTCCertificateStats(const std::string& id,
                                         int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCCertificateStats)
MemberList RTCCertificateStats::ListMembers(size_t extra_capacity) const {
  // The array behind an initializer_list lives as long as |own| does, so it is still there when
  // Append reads it.
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &fingerprint, &fingerprint_algorithm, &base64_certificate,
      &issuer_certificate_id};
  // The requested room grows on the way down to RTCStats, which reserves once for the whole chain:
  // called with 0, this passes 4 and the vector gets space for exactly its four members.
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

const char RTCCodecStats::kType[] = "codec";
RTCCodecStats::RTCCodecStats(const std::string& id, int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCCodecStats)
MemberList RTCCodecStats::ListMembers(size_t extra_capacity) const {
  // A codec member added to the class but not to this list would stay undefined in the result of
  // Copy, as CopyMembersFrom sees only what is listed.
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &payload_type,  &mime_type,     &clock_rate,
      &channels,      &sdp_fmtp_line, &implementation};
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

const char RTCDataChannelStats::kType[] = "data-channel";
RTCDataChannelStats::RTCDataChannelStats(const std::string& id,
                                         int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCDataChannelStats)
MemberList RTCDataChannelStats::ListMembers(size_t extra_capacity) const {
  // RTCStats contributes no members, so label is at index 0 and bytes_received at index 7.
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &label,      &protocol,          &datachannelid,
      &state,      &messages_sent,     &bytes_sent,
      &messages_received, &bytes_received};
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

const char RTCIceCandidatePairStats::kType[] = "candidate-pair";
RTCIceCandidatePairStats::RTCIceCandidatePairStats(const std::string& id,
                                                   int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCIceCandidatePairStats)
MemberList RTCIceCandidatePairStats::ListMembers(size_t extra_capacity) const {
  // The order within pairs is not uniform: bytes are listed sent first, but requests, responses,
  // retransmissions and consent checks received first. Code that reads by index has to follow this
  // list and not a pattern.
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &transport_id,
      &local_candidate_id,
      &remote_candidate_id,
      &state,
      &priority,
      &nominated,
      &writable,
      &readable,
      &bytes_sent,
      &bytes_received,
      &total_round_trip_time,
      &current_round_trip_time,
      &available_outgoing_bitrate,
      &available_incoming_bitrate,
      &requests_received,
      &requests_sent,
      &responses_received,
      &responses_sent,
      &retransmissions_received,
      &retransmissions_sent,
      &consent_requests_received,
      &consent_requests_sent,
      &consent_responses_received,
      &consent_responses_sent};
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

// Inside the initializer the inner is_remote is the parameter, which hides the member of the same
// name. Giving the member a value here makes it defined from the start, unlike members constructed
// with a name only.
RTCIceCandidateStats::RTCIceCandidateStats(const std::string& id,
                                           int64_t timestamp_us,
                                           bool is_remote)
    : RTCStats(id, timestamp_us), is_remote("isRemote", is_remote) {}
// Local and remote candidates share this list of nine members, so their objects differ in type
// text and in the value of is_remote, not in layout.
MemberList RTCIceCandidateStats::ListMembers(size_t extra_capacity) const {
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &transport_id, &is_remote,      &ip,  &port,   &protocol,
      &candidate_type, &priority, &url, &deleted};
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

const char RTCLocalIceCandidateStats::kType[] = "local-candidate";
// Fixes the direction to false, which is why the two-argument form that Copy needs is enough for
// this class.
RTCLocalIceCandidateStats::RTCLocalIceCandidateStats(const std::string& id,
                                                     int64_t timestamp_us)
    : RTCIceCandidateStats(id, timestamp_us, false) {}
RTC_STATS_COPY(RTCLocalIceCandidateStats)

const char RTCRemoteIceCandidateStats::kType[] = "remote-candidate";
// The counterpart of the local candidate: the direction is fixed to true, and a copy gets it from
// this constructor before CopyMembersFrom writes it again.
RTCRemoteIceCandidateStats::RTCRemoteIceCandidateStats(const std::string& id,
                                                       int64_t timestamp_us)
    : RTCIceCandidateStats(id, timestamp_us, true) {}
RTC_STATS_COPY(RTCRemoteIceCandidateStats)

const char RTCMediaStreamStats::kType[] = "stream";
RTCMediaStreamStats::RTCMediaStreamStats(const std::string& id,
                                         int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCMediaStreamStats)
MemberList RTCMediaStreamStats::ListMembers(size_t extra_capacity) const {
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &stream_identifier, &track_ids};
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

const char RTCMediaStreamTrackStats::kType[] = "track";
// |kind| must not be null, because it is turned into a std::string that the member keeps. The
// member is defined at once, so a track has its kind before any other value is set.
RTCMediaStreamTrackStats::RTCMediaStreamTrackStats(const std::string& id,
                                                   int64_t timestamp_us,
                                                   const char* kind)
    : RTCStats(id, timestamp_us), kind("kind", kind) {}
// Written out by hand because the constructor needs the kind as a third argument, which the macro
// does not pass. The c_str() pointer is needed only during construction, while this object still
// owns the text.
std::unique_ptr<RTCStats> RTCMediaStreamTrackStats::Copy() const {
  std::unique_ptr<RTCMediaStreamTrackStats> copy(
      new RTCMediaStreamTrackStats(id(), timestamp_us(), kind->c_str()));
  copy->CopyMembersFrom(*this);
  return copy;
}
// The list depends neither on the kind nor on what is defined, so an audio track lists the frame
// members and a video track the echo members too. Readers have to check is_defined() before they
// use a value.
MemberList RTCMediaStreamTrackStats::ListMembers(size_t extra_capacity) const {
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &track_identifier,
      &remote_source,
      &ended,
      &detached,
      &kind,
      &frame_width,
      &frame_height,
      &frames_per_second,
      &frames_sent,
      &frames_received,
      &frames_decoded,
      &frames_dropped,
      &frames_corrupted,
      &partial_frames_lost,
      &full_frames_lost,
      &audio_level,
      &echo_return_loss,
      &echo_return_loss_enhancement};
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

const char RTCPeerConnectionStats::kType[] = "peer-connection";
RTCPeerConnectionStats::RTCPeerConnectionStats(const std::string& id,
                                               int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCPeerConnectionStats)
MemberList RTCPeerConnectionStats::ListMembers(size_t extra_capacity) const {
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &data_channels_opened, &data_channels_closed};
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

// The shared front part of the inbound and outbound lists: its twelve members take indexes 0 to 11
// in both. Inserting one here moves every member of the two derived classes.
MemberList RTCRTPStreamStats::ListMembers(size_t extra_capacity) const {
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &ssrc,      &associate_stats_id, &is_remote, &media_type,
      &track_id,  &transport_id,       &codec_id,  &fir_count,
      &pli_count, &nack_count,         &sli_count, &qp_sum};
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

const char RTCInboundRTPStreamStats::kType[] = "inbound-rtp";
RTCInboundRTPStreamStats::RTCInboundRTPStreamStats(const std::string& id,
                                                   int64_t timestamp_us)
    : RTCRTPStreamStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCInboundRTPStreamStats)
MemberList RTCInboundRTPStreamStats::ListMembers(size_t extra_capacity) const {
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &packets_received,
      &bytes_received,
      &packets_lost,
      &jitter,
      &fraction_lost,
      &round_trip_time,
      &packets_discarded,
      &packets_repaired,
      &burst_packets_lost,
      &burst_packets_discarded,
      &burst_loss_count,
      &burst_discard_count,
      &burst_loss_rate,
      &burst_discard_rate,
      &gap_loss_rate,
      &gap_discard_rate,
      &frames_decoded};
  // This has to call RTCRTPStreamStats and not RTCStats, or the shared members would be missing
  // from the list and from copies. Called with 0, it passes 17, the base adds its 12, and RTCStats
  // reserves 29; packets_received lands at index 12.
  return Append(RTCRTPStreamStats::ListMembers(extra_capacity + own.size()),
                own);
}

const char RTCOutboundRTPStreamStats::kType[] = "outbound-rtp";
RTCOutboundRTPStreamStats::RTCOutboundRTPStreamStats(const std::string& id,
                                                     int64_t timestamp_us)
    : RTCRTPStreamStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCOutboundRTPStreamStats)
MemberList RTCOutboundRTPStreamStats::ListMembers(size_t extra_capacity) const {
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &packets_sent, &bytes_sent, &target_bitrate, &frames_encoded};
  // The four outbound members follow the twelve shared ones, so packets_sent is at index 12 and
  // frames_encoded at 15, with room for 16 reserved.
  return Append(RTCRTPStreamStats::ListMembers(extra_capacity + own.size()),
                own);
}

const char RTCTransportStats::kType[] = "transport";
RTCTransportStats::RTCTransportStats(const std::string& id,
                                     int64_t timestamp_us)
    : RTCStats(id, timestamp_us) {}
RTC_STATS_COPY(RTCTransportStats)
MemberList RTCTransportStats::ListMembers(size_t extra_capacity) const {
  const std::initializer_list<const RTCStatsMemberInterface*> own = {
      &bytes_sent,
      &bytes_received,
      &rtcp_transport_stats_id,
      &dtls_state,
      &selected_candidate_pair_id,
      &local_certificate_id,
      &remote_certificate_id};
  // Derives straight from RTCStats, so its seven members are the whole list and bytes_sent is at
  // index 0.
  return Append(RTCStats::ListMembers(extra_capacity + own.size()), own);
}

#undef RTC_STATS_COPY

}  // namespace webrtc
