/*
 * Checks reading SDP text into descriptions and writing it back. Many tests join a session head
 * with a media section and a few extra lines, read the result as an offer and look at the error
 * record, the log or the parsed contents. The error table serves two tests, one for the reported
 * line and reason and one for what the log gives away, so a failure added there is covered by
 * both. Golden descriptions are written, read and written again, and peer fixtures are compared
 * with PeerSection, a second and much simpler reading of the same text.
 */
#include "webrtc/pc/webrtcsdp.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/sdptestdescriptions.h"
#include "webrtc/rtc_base/stringencode.h"

namespace webrtc {
namespace {

// The lines the reader wants before any media section; a case built on them tests just what it
// appends.
const char kSession[] =
    "v=0\r\n"
    "o=- 1 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n";
// Payload type 111 is named by an rtpmap, while 0 has none and relies on its static meaning. The
// password holds the word the log test searches for.
const char kAudioHead[] =
    "m=audio 9 RTP/SAVPF 111 0\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=ice-ufrag:uf\r\n"
    "a=ice-pwd:SECRETPWD\r\n"
    "a=mid:audio\r\n"
    "a=rtpmap:111 opus/48000/2\r\n";
const char kCandidate[] =
    "a=candidate:1 1 udp 100 10.9.8.7 1234 typ host generation 0\r\n";
const char kCrypto[] =
    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:SECRETKEY\r\n";

// The extra text goes into the audio section, after its rtpmap. It must bring its own line breaks,
// and leaving them out is itself one of the error cases.
std::string Audio(const std::string& extra) {
  return std::string(kSession) + kAudioHead + extra;
}

std::unique_ptr<JsepSessionDescription> Read(const std::string& sdp,
                                             SdpParseError* error = nullptr) {
  return CreateSessionDescription("offer", sdp, error);
}

std::string Write(const JsepSessionDescription& jdesc) {
  std::string sdp;
  EXPECT_TRUE(jdesc.ToString(&sdp));
  return sdp;
}

// The index counts parsed contents, not m= lines of the text, and is not checked against their
// number. The pointer belongs to jdesc, which must outlive it.
const cricket::MediaContentDescription* Media(
    const JsepSessionDescription& jdesc, size_t i) {
  return static_cast<const cricket::MediaContentDescription*>(
      jdesc.description()->contents()[i].description.get());
}

// The cast is unchecked: the caller must know that section i is audio.
const cricket::AudioContentDescription* AudioOf(
    const JsepSessionDescription& jdesc, size_t i = 0) {
  return static_cast<const cricket::AudioContentDescription*>(Media(jdesc, i));
}

// A text the reader must refuse and the record it must leave. With both strings empty the reader
// fails without filling the record; an empty line beside a description means a blank line or a
// fault not tied to one line.
struct ErrorCase {
  std::string sdp;
  std::string line;
  std::string description;
};

// Every reader failure text, with the line it is reported on.
std::vector<ErrorCase> ErrorCases() {
  const std::string s = kSession;
  // Several cases differ from valid text by very little. A trailing space on the o= line gives it
  // an empty seventh field, 65536 is one above the highest port, and two spaces between payload
  // types make an empty one, reported as an empty value. Format parameters for 104 or 96 fail
  // because no rtpmap names a codec for that number. A candidate's line is reported without its a=
  // prefix.
  return {
      {"x=0\r\n", "x=0", "Expect line: v="},
      {"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns= \r\nt=0 0\r\n", "s= ",
       "Expect line: s="},
      {"v=0\r\no=- 1 2 IN IP4\r\ns=-\r\nt=0 0\r\n", "o=- 1 2 IN IP4",
       "Expects 6 fields."},
      {"v=0\r\no=- 1 2 IN IP4 127.0.0.1 \r\ns=-\r\nt=0 0\r\n",
       "o=- 1 2 IN IP4 127.0.0.1 ", "Expects 6 fields."},
      {"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\ne=a\r\ne=b\r\nt=0 0\r\n",
       "e=b", "Expect line: t="},
      {"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nc=TCP IP4 1.2.3.4\r\n",
       "c=TCP IP4 1.2.3.4",
       "Failed to parse the connection data. The network type is not "
       "currently supported."},
      {s + "\r\n", "", "Expects m line."},
      {s + "a=fingerprint:sha-256 AB:CD\r\na=fingerprint:sha-256 AB:CD\r\n"
           "m=audio 9 RTP/SAVPF 0\r\n",
       "a=fingerprint:sha-256 AB:CD",
       "Can't have multiple fingerprint attributes at the same level."},
      {s + "a=fingerprint:md5 AB:CD\r\n", "a=fingerprint:md5 AB:CD",
       "Failed to create fingerprint from the digest."},
      {s + "a=fingerprint:sha-256\r\n", "a=fingerprint:sha-256",
       "Expects 2 fields."},
      {s + "a=setup:actpass:x\r\n", "a=setup:actpass:x", "Expects 2 fields."},
      {s + "a=setup:sideways\r\n", "a=setup:sideways",
       "Invalid attribute value."},
      {s + "a=ice-ufrag\r\n", "a=ice-ufrag",
       "Failed to get the value of attribute: ice-ufrag"},
      {s + "a=extmap:1\r\n", "a=extmap:1", "Expects at least 2 fields."},
      {s + "a=extmap:x urn:a\r\n", "a=extmap:x urn:a", "Invalid value: x."},
      {s + "a=extmap:3 urn:ietf:params:rtp-hdrext:encrypt\r\n",
       "a=extmap:3 urn:ietf:params:rtp-hdrext:encrypt",
       "Expects at least 3 fields."},
      {s + "a=extmap:3 urn:ietf:params:rtp-hdrext:encrypt "
           "urn:ietf:params:rtp-hdrext:encrypt\r\n",
       "a=extmap:3 urn:ietf:params:rtp-hdrext:encrypt "
       "urn:ietf:params:rtp-hdrext:encrypt",
       "Recursive encrypted header."},
      {s + "a=extmap:1 urn:a\r\nm=audio 9 RTP/SAVPF 0\r\na=extmap:2 urn:b\r\n",
       "", "The a=extmap MUST be either all session level or all media level."},
      {s + "m=audio 9 RTP/SAVPF\r\n", "m=audio 9 RTP/SAVPF",
       "Expects at least 4 fields."},
      {s + "m=audio 65536 RTP/SAVPF 0\r\n", "m=audio 65536 RTP/SAVPF 0",
       "The port number is invalid"},
      {s + "m=audio -1 RTP/SAVPF 0\r\n", "m=audio -1 RTP/SAVPF 0",
       "The port number is invalid"},
      {s + "m=audio 9 RTP/SAVPF 0  8\r\n", "m=audio 9 RTP/SAVPF 0  8",
       "Invalid value: ."},
      // Payload types outside 0-127 and a second SCTP port fail without
      // filling the record.
      {s + "m=audio 9 RTP/SAVPF 128\r\n", "", ""},
      {Audio("a=rtpmap:0 PCMU/8000"), "a=rtpmap:0 PCMU/8000",
       "Invalid SDP line."},
      {Audio("\r\n"), "", "Invalid SDP line."},
      {Audio("a=rtpmap:111\r\n"), "a=rtpmap:111",
       "Expects at least 2 fields."},
      {Audio("a=rtpmap:0 PCMU/8000/1/2\r\n"), "a=rtpmap:0 PCMU/8000/1/2",
       "Expected format \"<encoding name>/<clock rate>"
       "[/<encodingparameters>]\"."},
      {Audio("a=rtpmap:0 PCMU/x\r\n"), "a=rtpmap:0 PCMU/x", "Invalid value: x."},
      {Audio("a=rtpmap:0 PCMU/8000/-1\r\n"), "a=rtpmap:0 PCMU/8000/-1",
       "Invalid value: -1."},
      {Audio("a=rtpmap:200 x/1\r\n"), "", ""},
      {Audio("a=fmtp:111\r\n"), "a=fmtp:111", "Expects at least 2 fields."},
      {Audio("a=fmtp:200 a=1\r\n"), "", ""},
      {Audio("a=rtcp-fb:128 nack\r\n"), "", ""},
      {Audio("a=fmtp:104 a=1\r\n"), "",
       "Failed to parse audio codecs correctly."},
      {std::string(kSession) +
           "m=video 9 RTP/SAVPF 96\r\na=mid:v\r\na=fmtp:96 a=1\r\n",
       "", "Failed to parse video codecs correctly."},
      {Audio("a=rtcp-fb:\r\n"), "a=rtcp-fb:",
       "Failed to get the value of attribute: rtcp-fb"},
      {Audio("a=rtcp-fb:x nack\r\n"), "a=rtcp-fb:x nack", "Invalid value: x."},
      {Audio("b=AS:x\r\n"), "b=AS:x", "Invalid value: x."},
      {std::string(kSession) + "m=application 9 RTP/SAVPF 109\r\nb=AS:31\r\n",
       "b=AS:31", "RTP-based data channels may not send more than 30kbps."},
      {Audio("c=IN IP4 192.0.2.1/127\r\n"), "c=IN IP4 192.0.2.1/127",
       "Failed to parse the connection data. Multicast is not currently "
       "supported."},
      {Audio("c=IN IP6 192.0.2.1\r\n"), "c=IN IP6 192.0.2.1",
       "Failed to parse the connection data. The address type is "
       "mismatching."},
      {Audio("c=IN IP4\r\n"), "c=IN IP4", "Failed to parse the address type."},
      {std::string(kSession) + "m=audio 9 DTLS/SCTP 5000\r\na=sctp-port:5000\r\n",
       "a=sctp-port:5000",
       "sctp-port attribute found in non-data media description."},
      {std::string(kSession) + "m=application 9 DTLS/SCTP x\r\na=sctp-port\r\n",
       "a=sctp-port", "Expects at least 2 fields."},
      {std::string(kSession) +
           "m=application 9 DTLS/SCTP x\r\na=sctp-port:x\r\n",
       "a=sctp-port:x", "Invalid sctp port value."},
      {std::string(kSession) +
           "m=application 9 DTLS/SCTP 5000\r\na=sctp-port:5000\r\n",
       "", ""},
      {std::string(kSession) + "m=application 9 DTLS/SCTP x\r\n"
                               "a=sctp-port:5000\r\na=sctp-port:5001\r\n",
       "", ""},
      {Audio("a=ssrc:1\r\n"), "a=ssrc:1", "Expects 2 fields."},
      {Audio("a=ssrc:-1 cname:c\r\n"), "a=ssrc:-1 cname:c",
       "Invalid value: -1."},
      {Audio("a=ssrc:1 cname\r\n"), "a=ssrc:1 cname",
       "Failed to get the ssrc attribute value from cname. Expected format "
       "<attribute>:<value>."},
      {Audio("a=ssrc:1 msid:a b c\r\n"), "a=ssrc:1 msid:a b c",
       "Expected format \"msid:<identifier>[ <appdata>]\"."},
      {Audio("a=ssrc-group:FID\r\n"), "a=ssrc-group:FID",
       "Expects at least 2 fields."},
      {Audio("a=ssrc-group:FID 1 -2\r\n"), "a=ssrc-group:FID 1 -2",
       "Invalid value: -2."},
      {Audio("a=crypto:1 AES_CM_128_HMAC_SHA1_80\r\n"),
       "a=crypto:1 AES_CM_128_HMAC_SHA1_80", "Expects at least 3 fields."},
      {Audio("a=crypto:x AES_CM_128_HMAC_SHA1_80 inline:SECRETKEY\r\n"),
       "a=crypto:x AES_CM_128_HMAC_SHA1_80 inline:SECRETKEY",
       "Invalid value: x."},
      {Audio("a=msid:stream\r\n"), "a=msid:stream", "Expects 2 fields."},
      {Audio("a=msid:stream \r\n"), "a=msid:stream ",
       "Missing track ID in msid attribute."},
      {Audio("a=msid: track\r\n"), "a=msid: track",
       "Missing stream ID in msid attribute."},
      {Audio("a=candidate:1 1 tls 100 10.9.8.7 1234 typ host\r\n"),
       "candidate:1 1 tls 100 10.9.8.7 1234 typ host",
       "Unsupported transport type."},
      {std::string(kSession) + "m=audio 9 RTP/SAVPF 0\r\n"
                               "m=audio 9 RTP/SAVPF 0\r\n",
       "", "Failed to AddTransportInfo with content name: audio"},
  };
}

TEST(SdpReaderTest, EveryFailureReportsItsLineAndReason) {
  for (const ErrorCase& c : ErrorCases()) {
    // Fresh for every case: the ones that fail silently expect an empty record, which a reused one
    // would not show.
    SdpParseError error;
    EXPECT_EQ(nullptr, Read(c.sdp, &error)) << c.sdp;
    EXPECT_EQ(c.line, error.line) << c.sdp;
    EXPECT_EQ(c.description, error.description) << c.sdp;
  }
}

TEST(SdpReaderTest, FailureLogsKeepSecretsOut) {
  kiv_test::CapturingLogSink log;
  for (const ErrorCase& c : ErrorCases()) Read(c.sdp);
  // A good crypto line followed by one whose tag is no number: the second fails, and its text must
  // be masked in the log.
  Read(Audio(kCrypto + std::string("a=crypto:x y inline:SECRETKEY\r\n")));
  // Port 70000 is above the limit of 65535, and whatever the log says of this candidate must leave
  // out its address.
  Read(Audio("a=candidate:1 1 udp 100 10.9.8.7 70000 typ host\r\n"));
  Read(Audio("k=clear:SECRETKEY\r\n"));
  Read(std::string(kSession) + "a=ice-pwd\r\n");
  // A crypto line in an SCTP section is skipped, not parsed, and the skipped text has to be masked
  // as well.
  Read(std::string(kSession) + "m=application 9 DTLS/SCTP 5000\r\n" + kCrypto);
  for (const char* name : {"aiortc_offer.sdp", "aiortc_answer.sdp",
                           "webrtcbin_offer.sdp", "webrtcbin_answer.sdp"})
    ASSERT_NE(nullptr, Read(ReadSdpFixture(name))) << name;
  EXPECT_TRUE(log.Contains("Failed to parse: \"a=crypto:******\". Reason: "));
  EXPECT_TRUE(log.Contains("Ignored line: k=******"));
  // The one failure that reaches only the log.
  EXPECT_TRUE(log.Contains("Reason: Can't have multiple sctp port attributes."));
  EXPECT_TRUE(log.Contains("Ignored line: a=crypto:******"));
  // The negative checks go over every line, since a secret may turn up in a message none of the
  // cases expects. The last address occurs in no text built here, so it could only come from the
  // peer fixtures.
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("SECRET")) << line;
    EXPECT_EQ(std::string::npos, line.find("10.9.8.7")) << line;
    EXPECT_EQ(std::string::npos, line.find("192.0.2.2")) << line;
  }
}

// The type is matched exactly, capital letters included.
TEST(SdpReaderTest, OnlyTheThreeTypesAreAccepted) {
  const std::string sdp = Audio("");
  for (const char* type : {"offer", "pranswer", "answer"}) {
    auto jdesc = CreateSessionDescription(type, sdp, nullptr);
    ASSERT_NE(nullptr, jdesc) << type;
    EXPECT_EQ(type, jdesc->type());
  }
  for (const char* type : {"Offer", "rollback", ""}) {
    // Filled beforehand, so the check can tell a record left alone from one that was cleared.
    SdpParseError error{"kept", "kept"};
    EXPECT_EQ(nullptr, CreateSessionDescription(type, sdp, &error)) << type;
    EXPECT_EQ("kept", error.line);
  }
}

// The codecs come out in the order of the m= line, not of the rtpmap lines: 8 is mapped first here
// but stays last. Of the five payload types 19 is dropped, having neither an rtpmap nor a static
// meaning known to the reader, which leaves 111, 18, 0 and 8.
TEST(SdpReaderTest, StaticPayloadTypesAndMLineOrder) {
  auto jdesc = Read(std::string(kSession) +
                    "m=audio 9 RTP/SAVPF 111 18 0 8 19\r\n"
                    "a=rtpmap:8 PCMA/8000\r\n"
                    "a=rtpmap:111 opus/48000/2\r\n"
                    "a=ptime:20\r\n"
                    "a=maxptime:60\r\n");
  ASSERT_NE(nullptr, jdesc);
  const auto& codecs = AudioOf(*jdesc)->codecs();
  ASSERT_EQ(4u, codecs.size());
  EXPECT_EQ((std::vector<int>{111, 18, 0, 8}),
            (std::vector<int>{codecs[0].id, codecs[1].id, codecs[2].id,
                              codecs[3].id}));
  EXPECT_EQ("G729", codecs[1].name);
  EXPECT_EQ("PCMU", codecs[2].name);
  EXPECT_EQ(8000, codecs[2].clockrate);
  EXPECT_EQ(1u, codecs[2].channels);
  EXPECT_EQ(2u, codecs[0].channels);
  // Both times are given once for the section but end up in each of its codecs, the static ones
  // included, as text and not as numbers.
  for (const auto& codec : codecs) {
    EXPECT_EQ("20", codec.params.at("ptime"));
    EXPECT_EQ("60", codec.params.at("maxptime"));
  }
}

// The mid and direction of the m=text section must not leak into the audio section that follows,
// nor stop it from being read.
TEST(SdpReaderTest, UnknownMediaSkipsOnlyItsOwnSection) {
  auto jdesc = Read(std::string(kSession) +
                    "m=text 9 RTP/AVP 0\r\n"
                    "a=mid:t\r\n"
                    "a=sendrecv\r\n"
                    "m=audio 9 RTP/SAVPF 0\r\n"
                    "a=mid:a\r\n"
                    "a=ice-ufrag:u\r\n"
                    "a=ice-pwd:p\r\n" +
                    kCandidate);
  ASSERT_NE(nullptr, jdesc);
  // One content remains of two m= lines, so positions in the parsed description differ from those
  // in the text: the audio section is second there and 0 here.
  ASSERT_EQ(1u, jdesc->MediaSectionCount());
  EXPECT_EQ("a", jdesc->description()->contents()[0].name);
  ASSERT_EQ(1u, jdesc->CandidatesOf(0)->count());
  // The index still counts the skipped section.
  EXPECT_EQ(0, jdesc->CandidatesOf(0)->at(0)->sdp_mline_index());
  EXPECT_EQ("a", jdesc->CandidatesOf(0)->at(0)->sdp_mid());
}

// The attribute starts with the same letters as extmap. Taken for one at session level, it would
// clash with the extmap in the media section, as the reader refuses texts that have them at both
// levels.
TEST(SdpReaderTest, ExtmapAllowMixedIsIgnoredAtEitherLevel) {
  auto jdesc = Read(std::string(kSession) + "a=extmap-allow-mixed\r\n" +
                    kAudioHead + "a=extmap-allow-mixed\r\n"
                    "a=extmap:3 urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n");
  ASSERT_NE(nullptr, jdesc);
  ASSERT_EQ(1u, Media(*jdesc, 0)->rtp_header_extensions().size());
  EXPECT_EQ(3, Media(*jdesc, 0)->rtp_header_extensions()[0].id);
}

// AS values are in kilobits, so 30 becomes 30000. The result has to fit an int: 2147483647 / 1000
// is 2147483, which limits 3000000 to 2147483000, and likewise below zero. A TIAS line leaves -1,
// the value for no bandwidth. The 30 kbps ceiling of RTP data channels accepts 30 itself, whereas
// SCTP ones take 31.
TEST(SdpReaderTest, BandwidthValues) {
  struct Case {
    std::string media;
    const char* line;
    int bandwidth;
  } cases[] = {
      {kAudioHead, "b=AS:30", 30000},
      {kAudioHead, "b=AS:3000000", 2147483000},
      {kAudioHead, "b=AS:-5", -5000},
      {kAudioHead, "b=AS:-3000000", -2147483000},
      {kAudioHead, "b=TIAS:5000", -1},
      {"m=application 9 RTP/SAVPF 109\r\n", "b=AS:30", 30000},
      {"m=application 9 DTLS/SCTP 5000\r\n", "b=AS:31", 31000},
  };
  for (const Case& c : cases) {
    auto jdesc = Read(std::string(kSession) + c.media + c.line + "\r\n");
    ASSERT_NE(nullptr, jdesc) << c.line;
    EXPECT_EQ(c.bandwidth, Media(*jdesc, 0)->bandwidth()) << c.line;
  }
}

// Port 0 rejects a section unless a=bundle-only goes with it, in which case only bundle_only is
// set. On a section with port 9 the attribute has no effect.
TEST(SdpReaderTest, PortZeroAndBundleOnly) {
  struct Case {
    const char* port;
    const char* attribute;
    bool rejected;
    bool bundle_only;
  } cases[] = {{"0", "", true, false},
               {"0", "a=bundle-only\r\n", false, true},
               {"9", "a=bundle-only\r\n", false, false}};
  for (const Case& c : cases) {
    auto jdesc = Read(std::string(kSession) + "m=audio " + c.port +
                      " RTP/SAVPF 0\r\n" + c.attribute);
    ASSERT_NE(nullptr, jdesc);
    const cricket::SessionContent& content =
        jdesc->description()->contents()[0];
    EXPECT_EQ(c.rejected, content.rejected) << c.port << c.attribute;
    EXPECT_EQ(c.bundle_only, content.bundle_only) << c.port << c.attribute;
  }
}

// Compares text with text, so it shows that nothing the writer puts out is lost or altered by
// reading. What the writer leaves out goes unnoticed here.
TEST(SdpReaderTest, WritingWhatWasReadIsAFixedPoint) {
  for (size_t i = 0; i < kGoldenDescriptionCount; ++i) {
    const std::string written = Write(*kGoldenDescriptions[i].make());
    auto read = Read(written);
    ASSERT_NE(nullptr, read) << kGoldenDescriptions[i].file;
    EXPECT_EQ(written, Write(*read)) << kGoldenDescriptions[i].file;
  }
}

// What a peer's SDP text says, section by section, read with plain string
// tools so that it does not share code with the reader.
struct PeerSection {
  std::string mid;
  std::vector<int> payload_types;
  std::map<int, std::string> names;
  std::map<int, std::map<std::string, std::string>> fmtp;
  // Type and parameter joined without a space, so nack pli is kept as nackpli; the parsed codecs
  // are brought into the same form for the comparison.
  std::map<int, std::set<std::string>> feedback;
  std::vector<std::pair<int, std::string>> extmaps;
  std::set<uint32_t> ssrcs;
  // The text after the colon as it stands, semantics first and then the SSRCs, for example FID 1
  // 2.
  std::vector<std::string> ssrc_groups;
  // May come from the session level; a line in the section replaces the value taken over from
  // there.
  std::string ufrag, pwd, fingerprint, setup;
  size_t candidates = 0;
};

// Lines before the first m= go into session, later ones into the section last begun. Lines of
// other kinds are passed over, and a number that cannot be read makes std::stoi throw, so this
// suits only well-formed texts.
std::vector<PeerSection> SectionsOf(const std::string& sdp) {
  std::vector<PeerSection> sections;
  PeerSection session;
  std::vector<std::string> lines;
  rtc::split(sdp, '\n', &lines);
  for (std::string line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Bound before the m= branch grows the vector. That branch therefore writes through
    // sections.back(), because push_back can move the elements and leave s referring to the old
    // place.
    PeerSection& s = sections.empty() ? session : sections.back();
    auto value = [&line](const std::string& prefix) {
      return line.substr(prefix.size());
    };
    auto starts = [&line](const std::string& prefix) {
      return line.compare(0, prefix.size(), prefix) == 0;
    };
    if (starts("m=")) {
      sections.push_back(PeerSection());
      sections.back().ufrag = session.ufrag;
      sections.back().pwd = session.pwd;
      sections.back().fingerprint = session.fingerprint;
      sections.back().setup = session.setup;
      std::vector<std::string> fields;
      rtc::split(line, ' ', &fields);
      // The first three fields are the media type, the port and the protocol: m=audio 9 RTP/SAVPF
      // 111 0 yields 111 and 0.
      for (size_t i = 3; i < fields.size(); ++i)
        sections.back().payload_types.push_back(std::stoi(fields[i]));
    } else if (starts("a=mid:")) {
      s.mid = value("a=mid:");
    } else if (starts("a=rtpmap:")) {
      const std::string v = value("a=rtpmap:");
      // For 111 opus/48000/2 the space is at 3 and the slash at 8, so 8 - 3 - 1 = 4 letters from
      // position 4 give opus. std::stoi stops at the space and reads 111.
      s.names[std::stoi(v)] = v.substr(v.find(' ') + 1, v.find('/') - v.find(' ') - 1);
    } else if (starts("a=fmtp:")) {
      const std::string v = value("a=fmtp:");
      std::vector<std::string> params;
      rtc::split(v.substr(v.find(' ') + 1), ';', &params);
      // From 96 a=1;b=2 come a with 1 and b with 2. Entries are not trimmed, so a space after the
      // semicolon would become part of the next name.
      for (const std::string& p : params)
        s.fmtp[std::stoi(v)][p.substr(0, p.find('='))] = p.substr(p.find('=') + 1);
    } else if (starts("a=rtcp-fb:")) {
      const std::string v = value("a=rtcp-fb:");
      std::string fb = v.substr(v.find(' ') + 1);
      fb.erase(std::remove(fb.begin(), fb.end(), ' '), fb.end());
      s.feedback[std::stoi(v)].insert(fb);
    } else if (starts("a=extmap:") && !starts("a=extmap-allow-mixed")) {
      const std::string v = value("a=extmap:");
      const std::string uri = v.substr(v.find(' ') + 1);
      s.extmaps.emplace_back(std::stoi(v), uri.substr(0, uri.find(' ')));
    } else if (starts("a=ssrc:")) {
      // An SSRC can have several lines, one per attribute, which the set folds into one. Its value
      // can exceed the range of int, hence std::stoul.
      s.ssrcs.insert(static_cast<uint32_t>(std::stoul(value("a=ssrc:"))));
    } else if (starts("a=ssrc-group:")) {
      s.ssrc_groups.push_back(value("a=ssrc-group:"));
    } else if (starts("a=ice-ufrag:")) {
      s.ufrag = value("a=ice-ufrag:");
    } else if (starts("a=ice-pwd:")) {
      s.pwd = value("a=ice-pwd:");
    } else if (starts("a=fingerprint:")) {
      s.fingerprint = value("a=fingerprint:");
    } else if (starts("a=setup:")) {
      s.setup = value("a=setup:");
    } else if (starts("a=candidate:")) {
      ++s.candidates;
    }
  }
  return sections;
}

// Works for audio and video codecs alike through the members both have. The ASSERT on the sizes
// leaves only this helper and not the calling test, but it keeps the loop from indexing past the
// shorter list.
template <class Codec>
void ExpectCodecsKept(const PeerSection& peer, const std::vector<Codec>& codecs,
                      const std::string& where) {
  ASSERT_EQ(peer.payload_types.size(), codecs.size()) << where;
  for (size_t i = 0; i < codecs.size(); ++i) {
    const Codec& codec = codecs[i];
    EXPECT_EQ(peer.payload_types[i], codec.id) << where;
    // at() throws for a payload type without an rtpmap, so the peer texts must name every type,
    // the static ones too.
    EXPECT_EQ(peer.names.at(codec.id), codec.name) << where;
    auto fmtp = peer.fmtp.find(codec.id);
    // A codec without fmtp must have no parameters at all; whole maps are compared, so a parameter
    // made up by the reader fails as well as one lost.
    EXPECT_EQ(fmtp == peer.fmtp.end() ? cricket::CodecParameterMap()
                                      : cricket::CodecParameterMap(
                                            fmtp->second.begin(),
                                            fmtp->second.end()),
              codec.params)
        << where << " " << codec.id;
    std::set<std::string> feedback;
    for (const auto& param : codec.feedback_params.params())
      feedback.insert(param.id() + param.param());
    auto expected = peer.feedback.find(codec.id);
    EXPECT_EQ(expected == peer.feedback.end() ? std::set<std::string>()
                                              : expected->second,
              feedback)
        << where << " " << codec.id;
  }
}

TEST(SdpReaderTest, PeerOffersAndAnswersReadWithoutLoss) {
  for (const char* name : {"aiortc_offer.sdp", "aiortc_answer.sdp",
                           "webrtcbin_offer.sdp", "webrtcbin_answer.sdp"}) {
    const std::string sdp = ReadSdpFixture(name);
    ASSERT_FALSE(sdp.empty()) << name;
    SdpParseError error;
    auto jdesc = Read(sdp, &error);
    ASSERT_NE(nullptr, jdesc) << name << ": " << error.line << " "
                              << error.description;
    const std::vector<PeerSection> peer = SectionsOf(sdp);
    const cricket::SessionDescription& desc = *jdesc->description();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(peer.size(), desc.contents().size()) << name;
    EXPECT_TRUE(desc.HasGroup("BUNDLE")) << name;
    for (size_t i = 0; i < peer.size(); ++i) {
      const std::string where = std::string(name) + " section " + peer[i].mid;
      const cricket::SessionContent& content = desc.contents()[i];
      EXPECT_EQ(peer[i].mid, content.name) << where;
      const auto* media = Media(*jdesc, i);
      // Whatever is not audio is cast to a video content, so the fixtures may hold no data
      // section.
      if (media->media_type() == cricket::MEDIA_TYPE_AUDIO)
        ExpectCodecsKept(peer[i], AudioOf(*jdesc, i)->codecs(), where);
      else
        ExpectCodecsKept(
            peer[i],
            static_cast<const cricket::VideoContentDescription*>(media)
                ->codecs(),
            where);
      std::vector<std::pair<int, std::string>> extmaps;
      for (const RtpExtension& e : media->rtp_header_extensions())
        extmaps.emplace_back(e.id, e.uri);
      EXPECT_EQ(peer[i].extmaps, extmaps) << where;
      std::set<uint32_t> ssrcs;
      std::vector<std::string> groups;
      // Parsing spreads the SSRCs over streams; they are collected again here into the forms
      // SectionsOf keeps.
      for (const auto& stream : media->streams()) {
        ssrcs.insert(stream.ssrcs.begin(), stream.ssrcs.end());
        for (const auto& group : stream.ssrc_groups) {
          std::string text = group.semantics;
          for (uint32_t ssrc : group.ssrcs) text += " " + std::to_string(ssrc);
          groups.push_back(text);
        }
      }
      EXPECT_EQ(peer[i].ssrcs, ssrcs) << where;
      EXPECT_EQ(peer[i].ssrc_groups, groups) << where;
      const cricket::TransportDescription& transport =
          desc.GetTransportInfoByName(content.name)->description;
      EXPECT_EQ(peer[i].ufrag, transport.ice_ufrag) << where;
      EXPECT_EQ(peer[i].pwd, transport.ice_pwd) << where;
      ASSERT_NE(nullptr, transport.identity_fingerprint) << where;
      // Puts the algorithm and the digest back into the form of the attribute value, as in sha-256
      // AB:CD.
      EXPECT_EQ(peer[i].fingerprint,
                transport.identity_fingerprint->algorithm + " " +
                    transport.identity_fingerprint->GetRfc4572Fingerprint())
          << where;
      std::string role;
      cricket::ConnectionRoleToString(transport.connection_role, &role);
      EXPECT_EQ(peer[i].setup, role) << where;
      // Only the number of candidates is compared, not their content.
      EXPECT_EQ(peer[i].candidates, jdesc->CandidatesOf(i)->count()) << where;
    }
  }
}

}  // namespace
}  // namespace webrtc
