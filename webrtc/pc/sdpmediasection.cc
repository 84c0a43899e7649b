#include "webrtc/pc/sdpmediasection.h"

#include <algorithm>

#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/mediasessionoptions.h"
#include "webrtc/pc/sdpcandidate.h"
#include "webrtc/pc/sdpcodecreader.h"
#include "webrtc/rtc_base/sdplogmask.h"
#include "webrtc/pc/sdpparsetools.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/stringencode.h"

namespace webrtc {

namespace {

// Kilobits per second an RTP data channel may announce.
constexpr int kRtpDataMaxBandwidthKbps =
    cricket::MediaSessionOptions::kDataMaxBandwidth / 1000;
// The largest "AS" value whose bit rate fits 32 bits.
constexpr int kMaxBandwidthKbps = 2147483;

// The SSRC record of |ssrc|, appended when it is new.
SsrcInfo* FindOrAddSsrcInfo(uint32_t ssrc, std::vector<SsrcInfo>* infos) {
  for (SsrcInfo& info : *infos) {
    if (info.ssrc_id == ssrc) return &info;
  }
  infos->push_back(SsrcInfo());
  infos->back().ssrc_id = ssrc;
  return &infos->back();
}

bool ReadSsrcAttribute(const std::string& line, std::vector<SsrcInfo>* infos,
                       SdpParseError* error) {
  std::string field1;
  std::string rest;
  if (!rtc::tokenize_first(AttributeText(line), ' ', &field1, &rest))
    return ReportParseFailure(line, 0, FieldCountText(2), error);
  std::string ssrc_text;
  if (!ReadAttributeValue(field1, "ssrc", &ssrc_text, error)) return false;
  uint32_t ssrc = 0;
  if (!ReadNumber(line, ssrc_text, &ssrc, error)) return false;
  std::string name;
  std::string value;
  if (!rtc::tokenize_first(rest, ':', &name, &value))
    return ReportParseFailure(line, 0,
                              "Failed to get the ssrc attribute value from " +
                                  rest +
                                  ". Expected format <attribute>:<value>.",
                              error);
  SsrcInfo* info = FindOrAddSsrcInfo(ssrc, infos);
  if (name == "cname") {
    info->cname = value;
  } else if (name == "msid") {
    std::vector<std::string> fields;
    if (rtc::split(value, ' ', &fields) > 2)
      return ReportParseFailure(
          line, 0, "Expected format \"msid:<identifier>[ <appdata>]\".", error);
    info->stream_id = fields[0];
    if (fields.size() == 2) info->track_id = fields[1];
  } else if (name == "mslabel") {
    info->mslabel = value;
  } else if (name == "label") {
    info->label = value;
  }
  return true;
}

bool ReadSsrcGroupAttribute(const std::string& line,
                            std::vector<cricket::SsrcGroup>* groups,
                            SdpParseError* error) {
  std::vector<std::string> fields;
  rtc::split(AttributeText(line), ' ', &fields);
  if (fields.size() < 2)
    return ReportParseFailure(line, 0, MinFieldCountText(2), error);
  std::string semantics;
  if (!ReadAttributeValue(fields[0], "ssrc-group", &semantics, error))
    return false;
  std::vector<uint32_t> ssrcs;
  for (size_t i = 1; i < fields.size(); ++i) {
    uint32_t ssrc = 0;
    if (!ReadNumber(line, fields[i], &ssrc, error)) return false;
    ssrcs.push_back(ssrc);
  }
  groups->emplace_back(semantics, ssrcs);
  return true;
}

bool ReadMsidAttribute(const std::string& line, std::string* stream_id,
                       std::string* track_id, SdpParseError* error) {
  std::string field1;
  std::string rest;
  if (!rtc::tokenize_first(AttributeText(line), ' ', &field1, &rest))
    return ReportParseFailure(line, 0, FieldCountText(2), error);
  if (rest.empty())
    return ReportParseFailure(line, 0, "Missing track ID in msid attribute.",
                              error);
  std::string value;
  if (!ReadAttributeValue(field1, "msid", &value, error)) return false;
  if (value.empty())
    return ReportParseFailure(line, 0, "Missing stream ID in msid attribute.",
                              error);
  *stream_id = value;
  *track_id = rest;
  return true;
}

bool ReadCryptoAttribute(const std::string& line,
                         cricket::MediaContentDescription* media,
                         SdpParseError* error) {
  std::vector<std::string> fields;
  rtc::split(AttributeText(line), ' ', &fields);
  if (fields.size() < 3)
    return ReportParseFailure(line, 0, MinFieldCountText(3), error);
  std::string tag_text;
  if (!ReadAttributeValue(fields[0], "crypto", &tag_text, error)) return false;
  int tag = 0;
  if (!ReadNumber(line, tag_text, &tag, error)) return false;
  media->AddCrypto(cricket::CryptoParams(
      tag, fields[1], fields[2], fields.size() > 3 ? fields[3] : ""));
  return true;
}

bool ReadSctpPortAttribute(const std::string& line, int* port,
                           SdpParseError* error) {
  std::vector<std::string> fields;
  if (rtc::split(AttributeText(line), ':', &fields) < 2 &&
      rtc::split(AttributeText(line), ' ', &fields) < 2)
    return ReportParseFailure(line, 0, MinFieldCountText(2), error);
  if (!ParseLeadingNumber(fields[1], port))
    return ReportParseFailure(line, 0, "Invalid sctp port value.", error);
  return true;
}

bool ReadBandwidth(const std::string& line, const std::string& protocol,
                   cricket::MediaContentDescription* media,
                   SdpParseError* error) {
  if (line.compare(2, 2, "AS") != 0) return true;
  std::string value;
  if (!ReadAttributeValue(line, "AS", &value, error)) return false;
  int kbps = 0;
  if (!ReadNumber(line, value, &kbps, error)) return false;
  if (media->media_type() == cricket::MEDIA_TYPE_DATA &&
      cricket::IsRtpProtocol(protocol) && kbps > kRtpDataMaxBandwidthKbps) {
    return ReportParseFailure(
        line, 0,
        "RTP-based data channels may not send more than " +
            std::to_string(kRtpDataMaxBandwidthKbps) + "kbps.",
        error);
  }
  // Capped both ways so that the bit rate fits 32 bits.
  media->set_bandwidth(
      std::max(-kMaxBandwidthKbps, std::min(kbps, kMaxBandwidthKbps)) * 1000);
  return true;
}

void LogIgnoredLine(const std::string& line) {
  RTC_LOG(LS_INFO) << "Ignored line: " << rtc::MaskSdpForLog(line);
}

struct SectionWork {
  std::vector<cricket::Candidate> candidates;
  std::string mid;
  std::vector<SsrcInfo> ssrc_infos;
  std::vector<cricket::SsrcGroup> ssrc_groups;
  std::string maxptime;
  std::string ptime;
  std::string stream_id;
  std::string track_id;
};

// One attribute line; false after a failure report.
bool ReadAttribute(const std::string& line, const std::string& protocol,
                   const std::vector<int>& payload_types,
                   MediaSectionState* state,
                   cricket::MediaContentDescription* media, SectionWork* work,
                   SdpParseError* error) {
  const bool is_rtp = cricket::IsRtpProtocol(protocol);
  const bool is_dtls_sctp = protocol.find("DTLS/SCTP") != std::string::npos;
  // Announced by peers that mix one- and two-byte header extensions; it
  // names no extension, so it must not be read as one.
  if (AttributeText(line) == "extmap-allow-mixed") return true;

  if (HasAttribute(line, "mid")) {
    if (!ReadAttributeValue(line, "mid", &work->mid, error)) return false;
    state->content_name = work->mid;
  } else if (HasAttribute(line, "bundle-only")) {
    state->bundle_only = true;
  } else if (HasAttribute(line, "candidate")) {
    cricket::Candidate candidate;
    if (!ReadCandidateLine(line, &candidate, error)) return false;
    candidate.set_username("");
    candidate.set_password("");
    work->candidates.push_back(candidate);
  } else if (HasAttribute(line, "ice-ufrag")) {
    return ReadAttributeValue(line, "ice-ufrag", &state->transport.ice_ufrag,
                              error);
  } else if (HasAttribute(line, "ice-pwd")) {
    return ReadAttributeValue(line, "ice-pwd", &state->transport.ice_pwd,
                              error);
  } else if (HasAttribute(line, "ice-options")) {
    return ReadIceOptions(line, &state->transport.transport_options, error);
  } else if (HasAttribute(line, "fmtp")) {
    return ReadFmtp(line, media, error);
  } else if (HasAttribute(line, "fingerprint")) {
    std::unique_ptr<rtc::SSLFingerprint> fingerprint;
    if (!ReadFingerprint(line, &fingerprint, error)) return false;
    state->transport.identity_fingerprint = std::move(fingerprint);
  } else if (HasAttribute(line, "setup")) {
    return ReadDtlsSetup(line, &state->transport.connection_role, error);
  } else if (is_dtls_sctp && HasAttribute(line, "sctp-port")) {
    if (media->media_type() != cricket::MEDIA_TYPE_DATA)
      return ReportParseFailure(
          line, 0, "sctp-port attribute found in non-data media description.",
          error);
    int port = 0;
    if (!ReadSctpPortAttribute(line, &port, error)) return false;
    return AddSctpDataCodec(
        static_cast<cricket::DataContentDescription*>(media), port);
  } else if (!is_rtp) {
    LogIgnoredLine(line);
  } else if (HasAttribute(line, "rtcp-mux")) {
    media->set_rtcp_mux(true);
  } else if (HasAttribute(line, "rtcp-rsize")) {
    media->set_rtcp_reduced_size(true);
  } else if (HasAttribute(line, "ssrc-group")) {
    return ReadSsrcGroupAttribute(line, &work->ssrc_groups, error);
  } else if (HasAttribute(line, "ssrc")) {
    return ReadSsrcAttribute(line, &work->ssrc_infos, error);
  } else if (HasAttribute(line, "crypto")) {
    return ReadCryptoAttribute(line, media, error);
  } else if (HasAttribute(line, "rtpmap")) {
    return ReadRtpmap(line, payload_types, media, error);
  } else if (HasAttribute(line, "maxptime")) {
    return ReadAttributeValue(line, "maxptime", &work->maxptime, error);
  } else if (HasAttribute(line, "rtcp-fb")) {
    return ReadRtcpFeedback(line, media, error);
  } else if (HasAttribute(line, "ptime")) {
    return ReadAttributeValue(line, "ptime", &work->ptime, error);
  } else if (HasAttribute(line, "sendonly")) {
    media->set_direction(cricket::MD_SENDONLY);
  } else if (HasAttribute(line, "recvonly")) {
    media->set_direction(cricket::MD_RECVONLY);
  } else if (HasAttribute(line, "inactive")) {
    media->set_direction(cricket::MD_INACTIVE);
  } else if (HasAttribute(line, "sendrecv")) {
    media->set_direction(cricket::MD_SENDRECV);
  } else if (HasAttribute(line, "extmap")) {
    RtpExtension extension;
    if (!ReadExtmap(line, &extension, error)) return false;
    media->AddRtpHeaderExtension(extension);
  } else if (HasAttribute(line, "x-google-flag")) {
    std::string flag;
    if (!ReadAttributeValue(line, "x-google-flag", &flag, error)) return false;
    if (flag == "conference") media->set_conference_mode(true);
  } else if (HasAttribute(line, "msid")) {
    return ReadMsidAttribute(line, &work->stream_id, &work->track_id, error);
  }
  return true;
}

}  // namespace

bool ReadConnectionLine(const std::string& line, rtc::SocketAddress* address,
                        SdpParseError* error) {
  const size_t equals = line.find('=');
  const std::string text =
      equals == std::string::npos ? line : line.substr(equals + 1);
  std::string network_type;
  std::string rest;
  if (!rtc::tokenize_first(text, ' ', &network_type, &rest) ||
      network_type != "IN")
    return ReportParseFailure(line, 0,
                              "Failed to parse the connection data. The "
                              "network type is not currently supported.",
                              error);
  std::string address_type;
  std::string host;
  if (!rtc::tokenize_first(rest, ' ', &address_type, &host))
    return ReportParseFailure(line, 0, "Failed to parse the address type.",
                              error);
  if (host.find('/') != std::string::npos)
    return ReportParseFailure(line, 0,
                              "Failed to parse the connection data. Multicast "
                              "is not currently supported.",
                              error);
  address->SetIP(host);
  const int family = address->ipaddr().family();
  if ((family == AF_INET && address_type != "IP4") ||
      (family == AF_INET6 && address_type != "IP6")) {
    address->Clear();
    return ReportParseFailure(line, 0,
                              "Failed to parse the connection data. The "
                              "address type is mismatching.",
                              error);
  }
  return true;
}

bool AddSctpDataCodec(cricket::DataContentDescription* data, int port) {
  for (const cricket::DataCodec& codec : data->codecs()) {
    // Logged only: the caller's error record is left as it was.
    if (cricket::CodecNamesEq(codec.name, cricket::kGoogleSctpDataCodecName))
      return ReportParseFailure("", 0,
                                "Can't have multiple sctp port attributes.",
                                nullptr);
  }
  cricket::DataCodec codec(cricket::kGoogleSctpDataCodecPlType,
                           cricket::kGoogleSctpDataCodecName);
  codec.SetParam(cricket::kCodecParamPort, port);
  RTC_LOG(LS_INFO) << "AddSctpDataCodec: Got SCTP Port Number " << port;
  data->AddCodec(codec);
  return true;
}

bool ReadMediaSection(const std::string& message, int mline_index,
                      const std::string& protocol,
                      const std::vector<int>& payload_types, size_t* pos,
                      MediaSectionState* state,
                      cricket::MediaContentDescription* media,
                      std::vector<std::unique_ptr<JsepIceCandidate>>* candidates,
                      SdpParseError* error) {
  if (media->media_type() == cricket::MEDIA_TYPE_AUDIO)
    AddStaticAudioCodecs(payload_types,
                         static_cast<cricket::AudioContentDescription*>(media));
  SectionWork work;
  while (!IsLineType(message, 'm', *pos)) {
    std::string line;
    if (!NextSdpLine(message, pos, &line)) {
      if (*pos >= message.size()) break;
      return ReportParseFailure(message, *pos, "Invalid SDP line.", error);
    }
    if (line[0] == 'b') {
      if (!ReadBandwidth(line, protocol, media, error)) return false;
    } else if (line[0] == 'c') {
      rtc::SocketAddress address;
      if (!ReadConnectionLine(line, &address, error)) return false;
      media->set_connection_address(address);
    } else if (line[0] != 'a') {
      LogIgnoredLine(line);
    } else if (!ReadAttribute(line, protocol, payload_types, state, media,
                              &work, error)) {
      return false;
    }
  }

  cricket::StreamParamsVec tracks;
  BuildTracksFromSsrcInfos(work.ssrc_infos, work.stream_id, work.track_id,
                           &tracks);
  for (const cricket::SsrcGroup& group : work.ssrc_groups) {
    if (group.ssrcs.empty()) continue;
    for (cricket::StreamParams& track : tracks) {
      if (track.has_ssrc(group.ssrcs[0])) track.ssrc_groups.push_back(group);
    }
  }
  for (const cricket::StreamParams& track : tracks) media->AddStream(track);

  if (!FinishCodecs(work.maxptime, work.ptime, media, error)) return false;

  for (cricket::Candidate& candidate : work.candidates) {
    candidate.set_username(state->transport.ice_ufrag);
    candidate.set_password(state->transport.ice_pwd);
    candidates->push_back(
        std::make_unique<JsepIceCandidate>(work.mid, mline_index, candidate));
  }
  return true;
}

}  // namespace webrtc
