// The SDP reader: the session section in its fixed order, then one content
// and one transport info per media section.

#include <algorithm>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/sdpcodecreader.h"
#include "webrtc/pc/sdpmediasection.h"
#include "webrtc/pc/sdpparsetools.h"
#include "webrtc/pc/webrtcsdp.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/stringencode.h"

namespace webrtc {

namespace {

// Upper end of the range accepted for an m= port; 0 is valid too and marks a rejected or
// bundle-only section.
constexpr int kMaxPort = 65535;
constexpr size_t kOriginFields = 6;
// Media word, port, protocol and at least one format. ReadMediaSections reads fields[3] without a
// further check because of this minimum.
constexpr size_t kMinMediaLineFields = 4;

// What the session section leaves behind for later steps. ReadSessionSection fills it;
// ReadMediaSections then takes it as const and uses the transport, extensions and address as
// defaults for the sections, while ReadSdp passes the id and version to the finished description.
struct SessionState {
  std::string session_id;
  std::string session_version;
  cricket::TransportDescription transport;
  std::vector<RtpExtension> header_extensions;
  rtc::SocketAddress connection_address;
};

// Takes the line of |type| at |*pos| when there is an acceptable one.
bool GetLineWithType(const std::string& message, size_t* pos,
                     std::string* line, char type) {
  // The type is tested before anything is consumed, so on a mismatch *pos stays put and the caller
  // can try another type at the same place. Optional and repeated lines depend on this.
  if (!IsLineType(message, type, *pos)) return false;
  return NextSdpLine(message, pos, line);
}

bool ReportExpectLine(const std::string& message, size_t pos, char type,
                      SdpParseError* error) {
  return ReportParseFailure(message, pos, ExpectLineText(type, ""), error);
}

// Handles one a= line above the first m= line. An attribute that matches no branch is ignored and
// counts as success; false means that a known attribute could not be read.
bool ReadSessionAttribute(const std::string& line, SessionState* session,
                          cricket::SessionDescription* desc,
                          SdpParseError* error) {
  // A peer's offer to mix header extension forms; not an extension.
  if (line == "a=extmap-allow-mixed") return true;
  if (HasAttribute(line, "group")) {
    std::vector<std::string> fields;
    // "a=group:BUNDLE audio video" splits into "group:BUNDLE", "audio" and "video": the first
    // field yields the semantics, the rest become content names. A group without names is still
    // added.
    rtc::split(line.substr(2), ' ', &fields);
    std::string semantics;
    if (!ReadAttributeValue(fields[0], "group", &semantics, error))
      return false;
    cricket::ContentGroup group(semantics);
    for (size_t i = 1; i < fields.size(); ++i) group.AddContentName(fields[i]);
    desc->AddGroup(group);
  } else if (HasAttribute(line, "ice-ufrag")) {
    return ReadAttributeValue(line, "ice-ufrag", &session->transport.ice_ufrag,
                              error);
  } else if (HasAttribute(line, "ice-pwd")) {
    return ReadAttributeValue(line, "ice-pwd", &session->transport.ice_pwd,
                              error);
  } else if (HasAttribute(line, "ice-lite")) {
    session->transport.ice_mode = cricket::ICEMODE_LITE;
  } else if (HasAttribute(line, "ice-options")) {
    return ReadIceOptions(line, &session->transport.transport_options, error);
  } else if (HasAttribute(line, "fingerprint")) {
    // The pointer doubles as the "already seen" mark, so a second fingerprint line at session
    // level fails the document.
    if (session->transport.identity_fingerprint)
      return ReportParseFailure(
          line, 0,
          "Can't have multiple fingerprint attributes at the same level.",
          error);
    return ReadFingerprint(line, &session->transport.identity_fingerprint,
                           error);
  } else if (HasAttribute(line, "setup")) {
    return ReadDtlsSetup(line, &session->transport.connection_role, error);
  } else if (HasAttribute(line, "msid-semantic")) {
    std::string semantics;
    if (!ReadAttributeValue(line, "msid-semantic", &semantics, error))
      return false;
    // Lower-casing makes the match independent of case: " WMS s1" becomes " wms s1" and sets the
    // flag. If the attribute is repeated, the last line decides.
    std::transform(semantics.begin(), semantics.end(), semantics.begin(),
                   ::tolower);
    desc->set_msid_supported(semantics.find("wms") != std::string::npos);
  } else if (HasAttribute(line, "extmap")) {
    // Kept aside rather than applied here, since no media description exists yet.
    // ReadMediaSections adds them to the RTP sections.
    RtpExtension extension;
    if (!ReadExtmap(line, &extension, error)) return false;
    session->header_extensions.push_back(extension);
  }
  return true;
}

// Walks the lines in their fixed order, with *pos as the shared cursor. The v=, o=, s= and t=
// lines are required and the others may be absent. On success *pos stands at the first line that
// is not a session attribute, where ReadMediaSections picks up.
bool ReadSessionSection(const std::string& message, size_t* pos,
                        SessionState* session,
                        cricket::SessionDescription* desc,
                        SdpParseError* error) {
  std::string line;
  // The line has to be there, but its value is not looked at.
  if (!GetLineWithType(message, pos, &line, 'v'))
    return ReportExpectLine(message, *pos, 'v', error);

  if (!GetLineWithType(message, pos, &line, 'o'))
    return ReportExpectLine(message, *pos, 'o', error);
  std::vector<std::string> fields;
  if (rtc::split(line.substr(2), ' ', &fields) != kOriginFields)
    return ReportParseFailure(line, 0, FieldCountText(kOriginFields), error);
  session->session_id = fields[1];
  session->session_version = fields[2];

  if (!GetLineWithType(message, pos, &line, 's'))
    return ReportExpectLine(message, *pos, 's', error);
  // Each of these may appear once, in this order, and its content is dropped. With "p=" ahead of
  // "e=", the e= step takes nothing, the p= step takes its line, and the leftover "e=" then fails
  // the check for t=.
  for (char type : {'i', 'u', 'e', 'p'}) GetLineWithType(message, pos, &line, type);
  // A missing c= line is fine, but one that is present must parse. The address serves media
  // sections that bring none of their own.
  if (GetLineWithType(message, pos, &line, 'c') &&
      !ReadConnectionLine(line, &session->connection_address, error))
    return false;
  // Session bandwidth lines are consumed and dropped; the loop is there to move the cursor past
  // them.
  while (GetLineWithType(message, pos, &line, 'b')) {
  }
  if (!GetLineWithType(message, pos, &line, 't'))
    return ReportExpectLine(message, *pos, 't', error);
  // The first t= line is already taken, so the body runs before the test: any r= lines belong to
  // the t= line before them, and another t= line starts a new round.
  do {
    while (GetLineWithType(message, pos, &line, 'r')) {
    }
  } while (GetLineWithType(message, pos, &line, 't'));
  GetLineWithType(message, pos, &line, 'z');
  GetLineWithType(message, pos, &line, 'k');

  while (GetLineWithType(message, pos, &line, 'a')) {
    if (!ReadSessionAttribute(line, session, desc, error)) return false;
  }
  return true;
}

// Chooses the description class from the media word. For an unknown word it returns null and
// leaves both outputs unset, so the caller must test the result before reading them. The name is a
// starting value that goes into ReadMediaSection with the rest of the state.
std::unique_ptr<cricket::MediaContentDescription> NewMediaDescription(
    const std::string& line, cricket::MediaType* type,
    std::string* content_name) {
  if (HasAttribute(line, "video")) {
    *type = cricket::MEDIA_TYPE_VIDEO;
    *content_name = cricket::CN_VIDEO;
    return std::make_unique<cricket::VideoContentDescription>();
  }
  if (HasAttribute(line, "audio")) {
    *type = cricket::MEDIA_TYPE_AUDIO;
    *content_name = cricket::CN_AUDIO;
    return std::make_unique<cricket::AudioContentDescription>();
  }
  if (HasAttribute(line, "application")) {
    *type = cricket::MEDIA_TYPE_DATA;
    *content_name = cricket::CN_DATA;
    return std::make_unique<cricket::DataContentDescription>();
  }
  return nullptr;
}

// Moves past a section whose media word is not known: up to the next m=
// line, or to the end of the text.
void SkipMediaSection(const std::string& message, size_t* pos) {
  std::string line;
  while (!IsLineType(message, 'm', *pos) && NextSdpLine(message, pos, &line)) {
  }
  // When the lines run out before an m= line is found, the cursor goes to the very end, so the
  // caller's loop finds nothing more to read.
  if (!IsLineType(message, 'm', *pos)) *pos = message.size();
}

bool ReadMediaSections(const std::string& message, size_t* pos,
                       const SessionState& session,
                       cricket::SessionDescription* desc,
                       std::vector<std::unique_ptr<JsepIceCandidate>>* candidates,
                       SdpParseError* error) {
  // Counts m= lines from 0, including sections that are skipped. If it is still -1 after the loop,
  // no m= line was met.
  int mline_index = -1;
  std::string line;
  while (GetLineWithType(message, pos, &line, 'm')) {
    ++mline_index;
    std::vector<std::string> fields;
    rtc::split(line.substr(2), ' ', &fields);
    if (fields.size() < kMinMediaLineFields)
      return ReportParseFailure(line, 0, MinFieldCountText(kMinMediaLineFields),
                                error);
    // Zero is remembered apart from the number because it carries meaning: together with
    // bundle_only it decides below whether the section is rejected.
    const bool port_zero = fields[1] == "0";
    int port = 0;
    if (!ParseLeadingNumber(fields[1], &port) || port < 0 || port > kMaxPort)
      return ReportParseFailure(line, 0, "The port number is invalid", error);
    const std::string& protocol = fields[2];
    const bool is_dtls_sctp = protocol.find("DTLS/SCTP") != std::string::npos;

    std::vector<int> payload_types;
    if (cricket::IsRtpProtocol(protocol)) {
      for (size_t j = 3; j < fields.size(); ++j) {
        // A trailing space on the m= line leaves an empty last field, which is tolerated: "111 0 "
        // still gives {111, 0}. An empty field further forward goes to ReadNumber like any other.
        if (j == fields.size() - 1 && fields[j].empty()) continue;
        int payload_type = 0;
        if (!ReadNumber(line, fields[j], &payload_type, error)) return false;
        // Out of range fails the document without a report.
        if (!cricket::IsValidRtpPayloadType(payload_type)) return false;
        payload_types.push_back(payload_type);
      }
    }

    // Built anew for each m= line and seeded with the session's transport, so a section without
    // ICE or DTLS lines of its own starts from the session's values.
    MediaSectionState state;
    state.transport = session.transport;
    cricket::MediaType media_type;
    std::unique_ptr<cricket::MediaContentDescription> media =
        NewMediaDescription(line, &media_type, &state.content_name);
    if (!media) {
      RTC_LOG(LS_WARNING) << "Unsupported media type: " << line;
      // Only this section is skipped; the sections after it are read.
      SkipMediaSection(message, pos);
      continue;
    }
    if (!ReadMediaSection(message, mline_index, protocol, payload_types, pos,
                          &state, media.get(), candidates, error))
      return false;
    // Done after the whole section is read, since the attribute lines may list the codecs in
    // another order than the m= line does.
    SortCodecsByMLineOrder(payload_types, media.get());

    // The fourth field has two forms: "5000" is an SCTP port and becomes a data codec, while
    // "webrtc-datachannel" names the application and turns the sctpmap form off.
    if (media_type == cricket::MEDIA_TYPE_DATA && is_dtls_sctp) {
      auto* data = static_cast<cricket::DataContentDescription*>(media.get());
      int sctp_port = 0;
      if (ParseLeadingNumber(fields[3], &sctp_port)) {
        if (!AddSctpDataCodec(data, sctp_port)) return false;
      } else if (fields[3] == "webrtc-datachannel") {
        data->set_use_sctpmap(false);
      }
    }

    if (state.bundle_only && !port_zero) {
      RTC_LOG(LS_WARNING) << "a=bundle-only attribute observed with a nonzero "
                          << "port; this usage is unspecified so the attribute "
                             "is being "
                          << "ignored.";
      state.bundle_only = false;
    }
    // Port 0 alone means rejected. Port 0 with a=bundle-only means the section is alive and shares
    // another section's transport, so it must not be marked rejected.
    const bool rejected = !state.bundle_only && port_zero;

    // Session extensions are added to an RTP section that has none. If both levels carry them the
    // document fails, since the two lists are never merged.
    if (cricket::IsRtpProtocol(protocol) && !session.header_extensions.empty()) {
      if (!media->rtp_header_extensions().empty())
        return ReportParseFailure(
            "", 0,
            "The a=extmap MUST be either all session level or all media level.",
            error);
      for (const RtpExtension& extension : session.header_extensions)
        media->AddRtpHeaderExtension(extension);
    }
    media->set_protocol(protocol);
    // The section's own c= address wins over the session's. This is a local value, so setting the
    // m= port on it leaves the session address unchanged for the next section.
    rtc::SocketAddress address = media->connection_address().IsNil()
                                     ? session.connection_address
                                     : media->connection_address();
    address.SetPort(port);
    media->set_connection_address(address);

    const std::string content_type =
        is_dtls_sctp ? cricket::NS_JINGLE_DRAFT_SCTP : cricket::NS_JINGLE_RTP;
    // Ownership of the description moves into desc here, so everything that reads or changes media
    // has to come before this call.
    desc->AddContent(state.content_name, content_type, rejected,
                     state.bundle_only, std::move(media));
    if (!desc->AddTransportInfo(
            cricket::TransportInfo(state.content_name, state.transport)))
      return ReportParseFailure(
          "", 0,
          "Failed to AddTransportInfo with content name: " + state.content_name,
          error);
  }
  // Text that follows the session section must start with an m= line. A document that ends right
  // after the session section is accepted and has no contents.
  if (mline_index == -1 && *pos < message.size())
    return ReportParseFailure(message, *pos, "Expects m line.", error);
  return true;
}

}  // namespace

// Runs the session reader, then the media reader, on one cursor. Everything is collected in locals
// and reaches jdesc only after both succeed, so a parse failure leaves jdesc as it was.
bool ReadSdp(const std::string& sdp, JsepSessionDescription* jdesc,
             SdpParseError* error) {
  size_t pos = 0;
  SessionState session;
  auto desc = std::make_unique<cricket::SessionDescription>();
  // Stays false unless an a=msid-semantic line that names WMS turns it on.
  desc->set_msid_supported(false);
  std::vector<std::unique_ptr<JsepIceCandidate>> candidates;
  if (!ReadSessionSection(sdp, &pos, &session, desc.get(), error) ||
      !ReadMediaSections(sdp, &pos, session, desc.get(), &candidates, error))
    return false;
  jdesc->Initialize(std::move(desc), session.session_id,
                    session.session_version);
  // Added after Initialize, which gives jdesc the description the candidates belong to. The local
  // vector still owns them and frees them on return.
  for (const auto& candidate : candidates) jdesc->AddCandidate(candidate.get());
  return true;
}

// Returns null in two cases: for a type other than offer, pranswer or answer, where error is left
// untouched, and for text that ReadSdp does not accept.
std::unique_ptr<JsepSessionDescription> CreateSessionDescription(
    const std::string& type, const std::string& sdp, SdpParseError* error) {
  if (type != SessionDescriptionInterface::kOffer &&
      type != SessionDescriptionInterface::kPrAnswer &&
      type != SessionDescriptionInterface::kAnswer)
    return nullptr;
  auto jdesc = std::make_unique<JsepSessionDescription>(type);
  if (!ReadSdp(sdp, jdesc.get(), error)) return nullptr;
  return jdesc;
}

}  // namespace webrtc
