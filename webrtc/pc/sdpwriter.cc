// The SDP writer: one media section per content, every ICE, DTLS and
// header-extension attribute at media level.

#include <algorithm>
#include <set>
#include <sstream>

#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/sdpcandidate.h"
#include "webrtc/pc/sdpparsetools.h"
#include "webrtc/pc/webrtcsdp.h"

namespace webrtc {

namespace {

// SDP lines end in CR LF on every platform, so the text must not go through a stream that
// translates line ends.
constexpr char kLineEnd[] = "\r\n";
// Used when no data codec names a port.
constexpr int kDefaultSctpPort = 5000;
constexpr int kSctpStreamCount = 1024;
// ICE numbers RTP as component 1 and RTCP as component 2.
constexpr int kRtcpComponent = 2;
// Written for all video codecs; a clock rate on the codec itself is not consulted.
constexpr int kVideoClockrate = 90000;

void AddLine(const std::ostringstream& os, std::string* message) {
  *message += os.str();
  *message += kLineEnd;
}

void AddLine(const std::string& line, std::string* message) {
  *message += line;
  *message += kLineEnd;
}

// The wildcard id stands for all payload types of the section, as in "a=rtcp-fb:* nack".
std::string PayloadTypeText(int id) {
  return id == cricket::Codec::kWildcardPayloadType ? "*" : std::to_string(id);
}

void WriteSsrcLine(uint32_t ssrc, const std::string& name,
                   const std::string& value, std::string* message) {
  std::ostringstream os;
  os << "a=ssrc:" << ssrc << " " << name << ":" << value;
  AddLine(os, message);
}

void WriteRtcpFeedbackLines(const cricket::Codec& codec,
                            std::string* message) {
  for (const cricket::FeedbackParam& param : codec.feedback_params.params()) {
    std::ostringstream os;
    os << "a=rtcp-fb:" << PayloadTypeText(codec.id) << " " << param.id();
    // A parameter is optional: ("nack", "pli") gives "nack pli", while a bare "nack" must not
    // leave a trailing space.
    if (!param.param().empty()) os << " " << param.param();
    AddLine(os, message);
  }
}

// These two are codec parameters in memory but section-level lines in the text. WriteFmtp leaves
// them out and WriteAudioCodecs turns them into a=ptime and a=maxptime; minptime is not among them
// and stays in the fmtp line.
bool IsPacketTimeParameter(const std::string& name) {
  return name == "ptime" || name == "maxptime";
}

// The prefix is written with the first parameter that is kept, later ones follow a ";". So first
// also tells at the end whether there is a line at all: a codec with nothing but packet times gets
// none.
void WriteFmtp(const cricket::Codec& codec, std::string* message) {
  std::ostringstream os;
  bool first = true;
  for (const auto& param : codec.params) {
    if (IsPacketTimeParameter(param.first)) continue;
    os << (first ? "a=fmtp:" + std::to_string(codec.id) + " " : ";")
       << param.first << "=" << param.second;
    first = false;
  }
  if (!first) AddLine(os, message);
}

void WriteCodecLines(const cricket::Codec& codec, std::string* message) {
  WriteRtcpFeedbackLines(codec, message);
  WriteFmtp(codec, message);
}

// Writes the lines of each codec and gathers packet times on the way, because SDP has one ptime
// and one maxptime for the whole section. minptime keeps its largest value; the other two are
// reduced to their smallest.
void WriteAudioCodecs(const cricket::AudioContentDescription& audio,
                      std::string* message) {
  int min_ptime = 0;
  std::vector<int> ptimes;
  std::vector<int> maxptimes;
  for (const cricket::AudioCodec& codec : audio.codecs()) {
    std::ostringstream os;
    os << "a=rtpmap:" << codec.id << " " << codec.name << "/"
       << codec.clockrate;
    // One channel is the default in an rtpmap and is left out: "PCMU/8000", but "opus/48000/2".
    if (codec.channels != 1) os << "/" << codec.channels;
    AddLine(os, message);
    WriteCodecLines(codec, message);
    int value = 0;
    if (ReadIntParameter("minptime", codec.params, &value))
      min_ptime = std::max(min_ptime, value);
    if (ReadIntParameter("ptime", codec.params, &value))
      ptimes.push_back(value);
    if (ReadIntParameter("maxptime", codec.params, &value))
      maxptimes.push_back(value);
  }
  int smallest_maxptime = 0;
  if (!maxptimes.empty()) {
    smallest_maxptime = *std::min_element(maxptimes.begin(), maxptimes.end());
    AddLine("a=maxptime:" + std::to_string(smallest_maxptime), message);
  }
  if (!ptimes.empty()) {
    // The order of the limits matters: the smallest ptime is first capped by maxptime, then raised
    // to minptime, so minptime has the last word. With ptimes 20 and 60, maxptime 40 and minptime
    // 30, the result is 30. Without any ptime no line is written, even if a minptime is set.
    int ptime = *std::min_element(ptimes.begin(), ptimes.end());
    if (!maxptimes.empty()) ptime = std::min(ptime, smallest_maxptime);
    ptime = std::max(ptime, min_ptime);
    AddLine("a=ptime:" + std::to_string(ptime), message);
  }
}

void WriteVideoCodecs(const cricket::VideoContentDescription& video,
                      std::string* message) {
  for (const cricket::VideoCodec& codec : video.codecs()) {
    // A wildcard entry is no real codec: it gets no rtpmap, but its feedback lines are still
    // written.
    if (codec.id != cricket::Codec::kWildcardPayloadType) {
      AddLine("a=rtpmap:" + std::to_string(codec.id) + " " + codec.name + "/" +
                  std::to_string(kVideoClockrate),
              message);
    }
    WriteCodecLines(codec, message);
  }
}

void WriteDataCodecs(const cricket::DataContentDescription& data,
                     std::string* message) {
  for (const cricket::DataCodec& codec : data.codecs()) {
    AddLine("a=rtpmap:" + std::to_string(codec.id) + " " + codec.name + "/" +
                std::to_string(codec.clockrate),
            message);
  }
}

const char* DirectionText(cricket::MediaDirection direction) {
  switch (direction) {
    case cricket::MD_INACTIVE:
      return "a=inactive";
    case cricket::MD_SENDONLY:
      return "a=sendonly";
    case cricket::MD_RECVONLY:
      return "a=recvonly";
    // Covers send-and-receive and any other value, so a section always has a direction line.
    default:
      return "a=sendrecv";
  }
}

// Writes the attributes that RTP sections alone have; WriteMediaSection calls it after the shared
// ones.
void WriteRtpAttributes(const cricket::MediaContentDescription& media,
                        std::string* message) {
  for (const RtpExtension& extension : media.rtp_header_extensions()) {
    std::ostringstream os;
    os << "a=extmap:" << extension.id;
    // The encryption URI goes first and the real one after it, as in "a=extmap:1 <encryption URI>
    // <extension URI>".
    if (extension.encrypt)
      os << " " << RtpExtension::kEncryptHeaderExtensionsUri;
    os << " " << extension.uri;
    if (extension.uri == RtpExtension::kTransportSequenceNumberUri)
      os << " v=1";
    AddLine(os, message);
  }
  AddLine(DirectionText(media.direction()), message);
  if (media.rtcp_mux()) AddLine("a=rtcp-mux", message);
  if (media.rtcp_reduced_size()) AddLine("a=rtcp-rsize", message);
  for (const cricket::CryptoParams& crypto : media.cryptos()) {
    std::ostringstream os;
    os << "a=crypto:" << crypto.tag << " " << crypto.cipher_suite << " "
       << crypto.key_params;
    if (!crypto.session_params.empty()) os << " " << crypto.session_params;
    AddLine(os, message);
  }

  // The casts are unchecked and rely on media_type() agreeing with the concrete class of the
  // description.
  switch (media.media_type()) {
    case cricket::MEDIA_TYPE_AUDIO:
      WriteAudioCodecs(static_cast<const cricket::AudioContentDescription&>(media),
                       message);
      break;
    case cricket::MEDIA_TYPE_VIDEO:
      WriteVideoCodecs(static_cast<const cricket::VideoContentDescription&>(media),
                       message);
      break;
    case cricket::MEDIA_TYPE_DATA:
      WriteDataCodecs(static_cast<const cricket::DataContentDescription&>(media),
                      message);
      break;
  }

  for (const cricket::StreamParams& stream : media.streams()) {
    // A stream without a sync label has nothing to put in msid and mslabel, so it is left out
    // altogether, groups included.
    if (stream.sync_label.empty()) continue;
    for (const cricket::SsrcGroup& group : stream.ssrc_groups) {
      if (group.ssrcs.empty()) continue;
      std::ostringstream os;
      os << "a=ssrc-group:" << group.semantics;
      for (uint32_t ssrc : group.ssrcs) os << " " << ssrc;
      AddLine(os, message);
    }
    // Each SSRC gets four lines. For 2222 they are "cname:cname1", "msid:s1 video_track",
    // "mslabel:s1" and "label:video_track"; msid combines what the last two say separately.
    for (uint32_t ssrc : stream.ssrcs) {
      WriteSsrcLine(ssrc, "cname", stream.cname, message);
      WriteSsrcLine(ssrc, "msid", stream.sync_label + " " + stream.id,
                    message);
      WriteSsrcLine(ssrc, "mslabel", stream.sync_label, message);
      WriteSsrcLine(ssrc, "label", stream.id, message);
    }
  }
}

// A substring test, so that variants with a transport in front, such as "UDP/DTLS/SCTP", match as
// well. The reader uses the same test.
bool IsDtlsSctp(const std::string& protocol) {
  return protocol.find("DTLS/SCTP") != std::string::npos;
}

// The SCTP port a data section announces in its sctpmap form.
int SctpPortOf(const cricket::MediaContentDescription& media) {
  if (media.media_type() != cricket::MEDIA_TYPE_DATA) return kDefaultSctpPort;
  const auto& data = static_cast<const cricket::DataContentDescription&>(media);
  for (const cricket::DataCodec& codec : data.codecs()) {
    int port = 0;
    if (cricket::CodecNamesEq(codec.name, cricket::kGoogleSctpDataCodecName) &&
        codec.GetParam(cricket::kCodecParamPort, &port))
      return port;
  }
  return kDefaultSctpPort;
}

// True for media that is not data; the type test also has to come first to keep the cast valid.
bool UsesSctpmap(const cricket::MediaContentDescription& media) {
  return media.media_type() != cricket::MEDIA_TYPE_DATA ||
         static_cast<const cricket::DataContentDescription&>(media)
             .use_sctpmap();
}

// Each format brings its own leading space, because the result is appended directly to the
// protocol: codecs 96 and 97 give " 96 97".
std::string FormatsOf(const cricket::MediaContentDescription& media) {
  std::ostringstream os;
  if (media.media_type() == cricket::MEDIA_TYPE_AUDIO) {
    for (const auto& codec :
         static_cast<const cricket::AudioContentDescription&>(media).codecs())
      os << " " << codec.id;
  } else if (media.media_type() == cricket::MEDIA_TYPE_VIDEO) {
    for (const auto& codec :
         static_cast<const cricket::VideoContentDescription&>(media).codecs())
      os << " " << codec.id;
  } else if (IsDtlsSctp(media.protocol())) {
    if (UsesSctpmap(media))
      os << " " << SctpPortOf(media);
    else
      os << " webrtc-datachannel";
  } else {
    for (const auto& codec :
         static_cast<const cricket::DataContentDescription&>(media).codecs())
      os << " " << codec.id;
  }
  const std::string formats = os.str();
  // An m= line needs at least one format, and the reader refuses one with fewer than four fields,
  // so a section without codecs gets " 0".
  return formats.empty() ? " 0" : formats;
}

const char* MediaWordOf(cricket::MediaType type) {
  switch (type) {
    case cricket::MEDIA_TYPE_AUDIO:
      return "audio";
    case cricket::MEDIA_TYPE_VIDEO:
      return "video";
    default:
      return "application";
  }
}

// Writes one section: the m=, c= and b= lines first, then attributes. transport_info may be null,
// which drops the ICE and DTLS lines. The description must be a media description, which WriteSdp
// checks before calling.
void WriteMediaSection(const cricket::SessionContent& content,
                       const cricket::TransportInfo* transport_info,
                       const std::vector<cricket::Candidate>& candidates,
                       std::string* message) {
  const auto& media =
      static_cast<const cricket::MediaContentDescription&>(*content.description);
  const rtc::SocketAddress& address = media.connection_address();

  // Port 9 is the usual placeholder while no address is known. Rejected and bundle-only contents
  // get 0 even when they have an address.
  std::string port = "9";
  if (content.rejected || content.bundle_only)
    port = "0";
  else if (!address.IsNil())
    port = address.PortAsString();
  AddLine(std::string("m=") + MediaWordOf(media.media_type()) + " " + port +
              " " + media.protocol() + FormatsOf(media),
          message);

  // An address without an IP (a host name, or a port only) has no family
  // to announce: it gets the default connection line, never "IN IP6 ".
  const int family = address.ipaddr().family();
  if (family == AF_INET)
    AddLine("c=IN IP4 " + address.ipaddr().ToString(), message);
  else if (family == AF_INET6)
    AddLine("c=IN IP6 " + address.ipaddr().ToString(), message);
  else
    AddLine("c=IN IP4 0.0.0.0", message);

  // The value is in bits per second and b=AS in kilobits. Division drops the remainder, 1999
  // becoming 1, and anything below 1000 is left out rather than written as 0.
  if (media.bandwidth() >= 1000)
    AddLine("b=AS:" + std::to_string(media.bandwidth() / 1000), message);
  // Port 0 alone would read as rejected; this line is what tells a reader that the section is
  // still in use.
  if (content.bundle_only) AddLine("a=bundle-only", message);

  const bool is_rtp = cricket::IsRtpProtocol(media.protocol());
  const bool is_sctp = IsDtlsSctp(media.protocol());
  if (is_rtp) {
    const DefaultDestination rtcp =
        PickDefaultDestination(candidates, kRtcpComponent);
    AddLine("a=rtcp:" + std::to_string(rtcp.port) + " IN " + rtcp.addr_type +
                " " + rtcp.ip,
            message);
  }
  WriteCandidateLines(candidates, false, message);

  if (transport_info) {
    const cricket::TransportDescription& transport =
        transport_info->description;
    if (!transport.ice_ufrag.empty())
      AddLine("a=ice-ufrag:" + transport.ice_ufrag, message);
    if (!transport.ice_pwd.empty())
      AddLine("a=ice-pwd:" + transport.ice_pwd, message);
    if (!transport.transport_options.empty()) {
      std::string options = "a=ice-options:";
      // Joined by single spaces, with none before the first option.
      for (size_t i = 0; i < transport.transport_options.size(); ++i)
        options += (i ? " " : "") + transport.transport_options[i];
      AddLine(options, message);
    }
    if (transport.identity_fingerprint) {
      AddLine("a=fingerprint:" + transport.identity_fingerprint->algorithm +
                  " " +
                  transport.identity_fingerprint->GetRfc4572Fingerprint(),
              message);
      // The setup role is written only next to a fingerprint, and left out when the role has no
      // text form.
      std::string role;
      if (cricket::ConnectionRoleToString(transport.connection_role, &role))
        AddLine("a=setup:" + role, message);
    }
  }

  // Must be the same name that the a=group line lists, since that is how a reader finds the
  // members of the bundle.
  AddLine("a=mid:" + content.name, message);

  if (is_sctp) {
    // The same choice as in FormatsOf, so the m= line and the attribute below it use the same
    // form.
    if (UsesSctpmap(media)) {
      AddLine("a=sctpmap:" + std::to_string(SctpPortOf(media)) +
                  " webrtc-datachannel " + std::to_string(kSctpStreamCount),
              message);
    } else {
      AddLine("a=sctp-port:" + std::to_string(kDefaultSctpPort), message);
    }
  } else if (is_rtp) {
    WriteRtpAttributes(media, message);
  }
}

// Collects into a set, so a label shared by audio and video is listed once and the labels come out
// sorted. A missing content adds nothing.
void AddStreamLabels(const cricket::SessionContent* content,
                     std::set<std::string>* labels) {
  if (!content) return;
  const auto& media =
      static_cast<const cricket::MediaContentDescription&>(*content->description);
  for (const cricket::StreamParams& stream : media.streams())
    labels->insert(stream.sync_label);
}

}  // namespace

// Writes the session lines, then one section for each media content in order. Without a
// description the result is an empty string.
std::string WriteSdp(const JsepSessionDescription& jdesc) {
  const cricket::SessionDescription* desc = jdesc.description();
  if (!desc) return std::string();

  std::string message;
  AddLine("v=0", &message);
  // SDP wants numbers in these two fields, so an empty id or version is written as "0".
  const std::string session_id =
      jdesc.session_id().empty() ? "0" : jdesc.session_id();
  const std::string session_version =
      jdesc.session_version().empty() ? "0" : jdesc.session_version();
  AddLine("o=- " + session_id + " " + session_version + " IN IP4 127.0.0.1",
          &message);
  AddLine("s=-", &message);
  AddLine("t=0 0", &message);

  if (const cricket::ContentGroup* bundle =
          desc->GetGroupByName(cricket::GROUP_TYPE_BUNDLE)) {
    std::string line = "a=group:BUNDLE";
    for (const std::string& name : bundle->content_names()) line += " " + name;
    AddLine(line, &message);
  }

  std::set<std::string> labels;
  // The labels come from the first audio and the first video content; streams in further contents
  // do not add theirs.
  AddStreamLabels(cricket::GetFirstAudioContent(desc), &labels);
  AddStreamLabels(cricket::GetFirstVideoContent(desc), &labels);
  // Written even without labels, because the WMS token by itself makes the reader set
  // msid_supported.
  std::string semantics = "a=msid-semantic: WMS";
  for (const std::string& label : labels) semantics += " " + label;
  AddLine(semantics, &message);

  // The index counts all contents, including those skipped below, so that CandidatesOf(i) keeps
  // matching the content at i. Transport infos are found by name instead.
  for (size_t i = 0; i < desc->contents().size(); ++i) {
    const cricket::SessionContent& content = desc->contents()[i];
    // A content without a media description has no section to write.
    if (!dynamic_cast<const cricket::MediaContentDescription*>(
            content.description.get()))
      continue;
    std::vector<cricket::Candidate> candidates;
    // A content added after the collections were made has none.
    if (const IceCandidateCollection* collection = jdesc.CandidatesOf(i)) {
      for (size_t j = 0; j < collection->count(); ++j)
        candidates.push_back(collection->at(j)->candidate());
    }
    WriteMediaSection(content, desc->GetTransportInfoByName(content.name),
                      candidates, &message);
  }
  return message;
}

}  // namespace webrtc
