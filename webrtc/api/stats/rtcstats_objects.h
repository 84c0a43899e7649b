/*
 * Defines the statistics objects a report can hold, each a set of named members that may be
 * undefined. An object is created with an id and time stamp and filled by assigning to its public
 * members; generic readers use type_name() and ListMembers() without knowing the class. Objects
 * name each other by id text, so following a link means looking that id up in the report. ICE
 * candidates and RTP streams each have a base class for their common members. A new member must be
 * declared here and also returned by ListMembers(), or generic readers miss it.
 */
#ifndef WEBRTC_API_STATS_RTCSTATS_OBJECTS_H_
#define WEBRTC_API_STATS_RTCSTATS_OBJECTS_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/stats/rtcstats.h"

namespace webrtc {

// The texts the collector puts into the state and type members.
struct RTCDataChannelState {
  static const char* const kConnecting;
  static const char* const kOpen;
  static const char* const kClosing;
  static const char* const kClosed;
};

struct RTCIceCandidatePairState {
  static const char* const kWaiting;
  static const char* const kInProgress;
  static const char* const kSucceeded;
  static const char* const kFailed;
};

struct RTCIceCandidateType {
  static const char* const kHost;
  static const char* const kSrflx;
  static const char* const kPrflx;
  static const char* const kRelay;
};

struct RTCDtlsTransportState {
  // kConnecting and kClosed also exist in RTCDataChannelState, and kFailed in
  // RTCIceCandidatePairState. Take the constant from the struct that matches the member, since the
  // compiler accepts any of them for a string member.
  static const char* const kNew;
  static const char* const kConnecting;
  static const char* const kConnected;
  static const char* const kClosed;
  static const char* const kFailed;
};

struct RTCMediaStreamTrackKind {
  static const char* const kAudio;
  static const char* const kVideo;
};

// Every type below is created with its id and time stamp; its members are
// undefined then unless its comment names them.

// "certificate"
class RTCCertificateStats final : public RTCStats {
 public:
  // An array of unknown bound, so sizeof(kType) does not compile for users of this header; treat
  // it as a C string. It has static storage, so the pointer type_name() returns outlives the
  // object.
  static const char kType[];
  RTCCertificateStats(const std::string& id, int64_t timestamp_us);
  // Each final class overrides this, so copying through an RTCStats pointer yields the full
  // derived object and not a sliced base. The caller owns the result.
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  // Returns pointers to the members inside this object, so the list must not be used after the
  // object is gone. Undefined members are listed too; callers check is_defined(). extra_capacity
  // is room beyond the listed members: with 4 members and 3 extra the capacity is at least 7, so
  // three appends do not reallocate.
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<std::string> fingerprint{"fingerprint"};
  RTCStatsMember<std::string> fingerprint_algorithm{"fingerprintAlgorithm"};
  RTCStatsMember<std::string> base64_certificate{"base64Certificate"};
  RTCStatsMember<std::string> issuer_certificate_id{"issuerCertificateId"};
};

// "codec"
class RTCCodecStats final : public RTCStats {
 public:
  static const char kType[];
  RTCCodecStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<uint32_t> payload_type{"payloadType"};
  RTCStatsMember<std::string> mime_type{"mimeType"};
  RTCStatsMember<uint32_t> clock_rate{"clockRate"};
  RTCStatsMember<uint32_t> channels{"channels"};
  RTCStatsMember<std::string> sdp_fmtp_line{"sdpFmtpLine"};
  RTCStatsMember<std::string> implementation{"implementation"};
};

// "data-channel"
class RTCDataChannelStats final : public RTCStats {
 public:
  static const char kType[];
  RTCDataChannelStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<std::string> label{"label"};
  RTCStatsMember<std::string> protocol{"protocol"};
  RTCStatsMember<int32_t> datachannelid{"datachannelid"};
  RTCStatsMember<std::string> state{"state"};
  RTCStatsMember<uint32_t> messages_sent{"messagesSent"};
  // Byte counts outgrow 32 bits quickly: at 10 Mbit/s, 2^32 bytes have passed after about 57
  // minutes. The message counts beside it are 32 bits wide and cannot go above 4294967295.
  RTCStatsMember<uint64_t> bytes_sent{"bytesSent"};
  RTCStatsMember<uint32_t> messages_received{"messagesReceived"};
  RTCStatsMember<uint64_t> bytes_received{"bytesReceived"};
};

// "candidate-pair"
class RTCIceCandidatePairStats final : public RTCStats {
 public:
  static const char kType[];
  RTCIceCandidatePairStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  // This and the next two members hold ids of other objects. Copying the pair copies only the
  // text, and a lookup in a report returns null when no object has that id.
  RTCStatsMember<std::string> transport_id{"transportId"};
  RTCStatsMember<std::string> local_candidate_id{"localCandidateId"};
  RTCStatsMember<std::string> remote_candidate_id{"remoteCandidateId"};
  RTCStatsMember<std::string> state{"state"};
  // In ICE a pair priority combines the priorities of both candidates, with the smaller one
  // multiplied by 2^32, so it needs 64 bits. For candidates of priority 1 and 2 it is already
  // above 4294967296.
  RTCStatsMember<uint64_t> priority{"priority"};
  // A bool member has three states: undefined, false and true. An undefined one also prints as
  // "false", so check is_defined() before taking the text as an answer.
  RTCStatsMember<bool> nominated{"nominated"};
  RTCStatsMember<bool> writable{"writable"};
  RTCStatsMember<bool> readable{"readable"};
  RTCStatsMember<uint64_t> bytes_sent{"bytesSent"};
  RTCStatsMember<uint64_t> bytes_received{"bytesReceived"};
  // Seconds.
  RTCStatsMember<double> total_round_trip_time{"totalRoundTripTime"};
  RTCStatsMember<double> current_round_trip_time{"currentRoundTripTime"};
  // Bits per second.
  RTCStatsMember<double> available_outgoing_bitrate{"availableOutgoingBitrate"};
  // Same unit as the outgoing rate. ValueToText() keeps six significant digits of a double, so
  // 1234567 prints as 1.23457e+06; read the value itself where the exact number matters.
  RTCStatsMember<double> available_incoming_bitrate{"availableIncomingBitrate"};
  RTCStatsMember<uint64_t> requests_received{"requestsReceived"};
  RTCStatsMember<uint64_t> requests_sent{"requestsSent"};
  RTCStatsMember<uint64_t> responses_received{"responsesReceived"};
  RTCStatsMember<uint64_t> responses_sent{"responsesSent"};
  RTCStatsMember<uint64_t> retransmissions_received{"retransmissionsReceived"};
  RTCStatsMember<uint64_t> retransmissions_sent{"retransmissionsSent"};
  RTCStatsMember<uint64_t> consent_requests_received{"consentRequestsReceived"};
  RTCStatsMember<uint64_t> consent_requests_sent{"consentRequestsSent"};
  RTCStatsMember<uint64_t> consent_responses_received{
      "consentResponsesReceived"};
  RTCStatsMember<uint64_t> consent_responses_sent{"consentResponsesSent"};
};

// The members of a local or remote ICE candidate; only the two variants
// below are ever created. "isRemote" and "deleted" (false) are defined.
class RTCIceCandidateStats : public RTCStats {
 public:
  // Shared by both variants, which do not override it, so local and remote candidates list the
  // same nine members in the same order.
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<std::string> transport_id{"transportId"};
  // Has no initializer here, unlike the other members of this class: its name and value come from
  // the constructor. A new local candidate has it false and a new remote one true.
  RTCStatsMember<bool> is_remote;
  RTCStatsMember<std::string> ip{"ip"};
  RTCStatsMember<int32_t> port{"port"};
  RTCStatsMember<std::string> protocol{"protocol"};
  RTCStatsMember<std::string> candidate_type{"candidateType"};
  RTCStatsMember<int32_t> priority{"priority"};
  RTCStatsMember<std::string> url{"url"};
  // The second argument defines the member at creation, so an untouched candidate reports a known
  // false and not an undefined value.
  RTCStatsMember<bool> deleted{"deleted", false};

 protected:
  // Takes the side as an argument that the public constructors of the variants do not expose, so a
  // caller cannot create a local candidate that starts out marked as remote.
  RTCIceCandidateStats(const std::string& id, int64_t timestamp_us,
                       bool is_remote);
};

// "local-candidate"
class RTCLocalIceCandidateStats final : public RTCIceCandidateStats {
 public:
  static const char kType[];
  RTCLocalIceCandidateStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
};

// "remote-candidate"
class RTCRemoteIceCandidateStats final : public RTCIceCandidateStats {
 public:
  static const char kType[];
  RTCRemoteIceCandidateStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
};

// "stream"
class RTCMediaStreamStats final : public RTCStats {
 public:
  static const char kType[];
  RTCMediaStreamStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<std::string> stream_identifier{"streamIdentifier"};
  // A defined empty list and an undefined member both print as "{}"; only is_defined() tells them
  // apart. Calling Mutable() is enough to define the list, even if nothing is added.
  RTCStatsMember<std::vector<std::string>> track_ids{"trackIds"};
};

// "track"; "kind" is defined with the given text.
class RTCMediaStreamTrackStats final : public RTCStats {
 public:
  static const char kType[];
  // The kind is needed up front because that member is defined from the start: a track created
  // with "video" already lists kind=video before anything is assigned.
  RTCMediaStreamTrackStats(const std::string& id, int64_t timestamp_us,
                           const char* kind);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<std::string> track_identifier{"trackIdentifier"};
  RTCStatsMember<bool> remote_source{"remoteSource"};
  RTCStatsMember<bool> ended{"ended"};
  RTCStatsMember<bool> detached{"detached"};
  RTCStatsMember<std::string> kind;
  RTCStatsMember<uint32_t> frame_width{"frameWidth"};
  RTCStatsMember<uint32_t> frame_height{"frameHeight"};
  RTCStatsMember<double> frames_per_second{"framesPerSecond"};
  RTCStatsMember<uint32_t> frames_sent{"framesSent"};
  RTCStatsMember<uint32_t> frames_received{"framesReceived"};
  RTCStatsMember<uint32_t> frames_decoded{"framesDecoded"};
  RTCStatsMember<uint32_t> frames_dropped{"framesDropped"};
  RTCStatsMember<uint32_t> frames_corrupted{"framesCorrupted"};
  RTCStatsMember<uint32_t> partial_frames_lost{"partialFramesLost"};
  RTCStatsMember<uint32_t> full_frames_lost{"fullFramesLost"};
  // 0 to 1.
  RTCStatsMember<double> audio_level{"audioLevel"};
  RTCStatsMember<double> echo_return_loss{"echoReturnLoss"};
  RTCStatsMember<double> echo_return_loss_enhancement{
      "echoReturnLossEnhancement"};
};

// "peer-connection"
class RTCPeerConnectionStats final : public RTCStats {
 public:
  static const char kType[];
  RTCPeerConnectionStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<uint32_t> data_channels_opened{"dataChannelsOpened"};
  RTCStatsMember<uint32_t> data_channels_closed{"dataChannelsClosed"};
};

// "rtp": the common part of the inbound and outbound RTP stream objects,
// never placed in a report itself. "isRemote" is defined false.
class RTCRTPStreamStats : public RTCStats {
 public:
  // The derived classes override this to add their own members after these twelve. An inbound
  // stream therefore has ssrc at index 0 and its first own member, packetsReceived, at index 12.
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<uint32_t> ssrc{"ssrc"};
  RTCStatsMember<std::string> associate_stats_id{"associateStatsId"};
  RTCStatsMember<bool> is_remote{"isRemote", false};
  RTCStatsMember<std::string> media_type{"mediaType"};
  RTCStatsMember<std::string> track_id{"trackId"};
  RTCStatsMember<std::string> transport_id{"transportId"};
  RTCStatsMember<std::string> codec_id{"codecId"};
  RTCStatsMember<uint32_t> fir_count{"firCount"};
  RTCStatsMember<uint32_t> pli_count{"pliCount"};
  RTCStatsMember<uint32_t> nack_count{"nackCount"};
  RTCStatsMember<uint32_t> sli_count{"sliCount"};
  RTCStatsMember<uint64_t> qp_sum{"qpSum"};

 protected:
  RTCRTPStreamStats(const std::string& id, int64_t timestamp_us)
      : RTCStats(id, timestamp_us) {}
};

// "inbound-rtp"
class RTCInboundRTPStreamStats final : public RTCRTPStreamStats {
 public:
  static const char kType[];
  RTCInboundRTPStreamStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  // First of the 17 members an inbound stream adds to the twelve common ones, which gives its list
  // 29 entries.
  RTCStatsMember<uint32_t> packets_received{"packetsReceived"};
  RTCStatsMember<uint64_t> bytes_received{"bytesReceived"};
  RTCStatsMember<uint32_t> packets_lost{"packetsLost"};
  // Seconds.
  RTCStatsMember<double> jitter{"jitter"};
  RTCStatsMember<double> fraction_lost{"fractionLost"};
  RTCStatsMember<double> round_trip_time{"roundTripTime"};
  RTCStatsMember<uint32_t> packets_discarded{"packetsDiscarded"};
  RTCStatsMember<uint32_t> packets_repaired{"packetsRepaired"};
  RTCStatsMember<uint32_t> burst_packets_lost{"burstPacketsLost"};
  RTCStatsMember<uint32_t> burst_packets_discarded{"burstPacketsDiscarded"};
  RTCStatsMember<uint32_t> burst_loss_count{"burstLossCount"};
  RTCStatsMember<uint32_t> burst_discard_count{"burstDiscardCount"};
  RTCStatsMember<double> burst_loss_rate{"burstLossRate"};
  RTCStatsMember<double> burst_discard_rate{"burstDiscardRate"};
  RTCStatsMember<double> gap_loss_rate{"gapLossRate"};
  RTCStatsMember<double> gap_discard_rate{"gapDiscardRate"};
  // RTCMediaStreamTrackStats has a member with the same name text, so a reader that matches on
  // names needs type_name() as well to tell the two counts apart.
  RTCStatsMember<uint32_t> frames_decoded{"framesDecoded"};
};

// "outbound-rtp"
class RTCOutboundRTPStreamStats final : public RTCRTPStreamStats {
 public:
  static const char kType[];
  RTCOutboundRTPStreamStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  // Four members are added to the common ones, so the full list has 16 entries, from ssrc to
  // framesEncoded.
  RTCStatsMember<uint32_t> packets_sent{"packetsSent"};
  RTCStatsMember<uint64_t> bytes_sent{"bytesSent"};
  RTCStatsMember<double> target_bitrate{"targetBitrate"};
  RTCStatsMember<uint32_t> frames_encoded{"framesEncoded"};
};

// "transport"
class RTCTransportStats final : public RTCStats {
 public:
  static const char kType[];
  RTCTransportStats(const std::string& id, int64_t timestamp_us);
  std::unique_ptr<RTCStats> Copy() const override;
  const char* type_name() const override { return kType; }
  std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const override;

  RTCStatsMember<uint64_t> bytes_sent{"bytesSent"};
  RTCStatsMember<uint64_t> bytes_received{"bytesReceived"};
  // Like the pair and certificate ids below, this is only text that names another object. It stays
  // undefined until assigned, so check is_defined() before looking it up.
  RTCStatsMember<std::string> rtcp_transport_stats_id{"rtcpTransportStatsId"};
  RTCStatsMember<std::string> dtls_state{"dtlsState"};
  RTCStatsMember<std::string> selected_candidate_pair_id{
      "selectedCandidatePairId"};
  RTCStatsMember<std::string> local_certificate_id{"localCertificateId"};
  RTCStatsMember<std::string> remote_certificate_id{"remoteCertificateId"};
};

}  // namespace webrtc

#endif  // WEBRTC_API_STATS_RTCSTATS_OBJECTS_H_
