// The descriptions behind the writer's golden files.

#include <fstream>
#include <sstream>

#include "test/support/child_process.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/sdptestdescriptions.h"

namespace webrtc {

namespace {

using cricket::AudioCodec;
using cricket::Candidate;
using cricket::FeedbackParam;
using cricket::VideoCodec;

// Passed together with sizeof, so the digest length follows the array when bytes are added or
// removed.
const uint8_t kDigest[] = {0x01, 0xAB, 0x3c, 0xff};

// Gives the contents the same ICE values and fingerprint, so the role is the one thing that
// differs between callers. The options list has two entries to exercise the writer's joining:
// "a=ice-options:trickle renomination".
cricket::TransportDescription Transport(cricket::ConnectionRole role) {
  rtc::SSLFingerprint fingerprint("sha-256", kDigest, sizeof(kDigest));
  return cricket::TransportDescription({"trickle", "renomination"}, "ufrA",
                                       "pwdpwdpwdpwdpwdpwdpwdpwd",
                                       cricket::ICEMODE_FULL, role,
                                       &fingerprint);
}

// Priority and foundation are the same for all candidates, so they differ in component, protocol,
// address and type, plus the fields set below.
Candidate MakeCandidate(int component, const char* protocol, const char* ip,
                        int port, const char* type) {
  Candidate c(component, protocol, rtc::SocketAddress(ip, port), 2130706431,
              "", "", type, 0, "f1");
  // Candidates that are not local get a related address, the base they were derived from; TCP
  // candidates also get a tcptype.
  if (std::string(type) != cricket::LOCAL_PORT_TYPE)
    c.set_related_address(rtc::SocketAddress("192.168.1.2", 54400));
  if (std::string(protocol) == "tcp") c.set_tcptype("passive");
  return c;
}

// The m-line index is fixed at 0, which fits the callers here because "audio" is the first
// content. A candidate for a later content would need its own index.
void AddCandidate(JsepSessionDescription* jdesc, const char* mid,
                  const Candidate& candidate) {
  JsepIceCandidate ice(mid, 0, candidate);
  jdesc->AddCandidate(&ice);
}

// The packet times are chosen so that each limit in the writer can matter: ptime 20 and 60,
// maxptime 40, minptime 30. The smallest ptime, 20, is below the cap of 40 and is raised to 30,
// giving "a=maxptime:40" and "a=ptime:30".
std::unique_ptr<cricket::AudioContentDescription> Audio() {
  auto audio = std::make_unique<cricket::AudioContentDescription>();
  audio->set_protocol(cricket::kMediaProtocolDtlsSavpf);
  // Two channels, so the rtpmap ends in "/2". The fmtp line keeps minptime and useinbandfec, while
  // ptime is left out of it.
  AudioCodec opus(111, "opus", 48000, 0, 2);
  opus.SetParam("useinbandfec", 1);
  opus.SetParam("minptime", 30);
  opus.SetParam("ptime", 20);
  opus.AddFeedbackParam(FeedbackParam("transport-cc"));
  audio->AddCodec(opus);
  // Both parameters of this codec are packet times, so nothing is left for an fmtp line and none
  // is written. One channel means no channel suffix either.
  AudioCodec isac(103, "ISAC", 16000, 0, 1);
  isac.SetParam("ptime", 60);
  isac.SetParam("maxptime", 40);
  audio->AddCodec(isac);
  audio->AddCodec(AudioCodec(0, "PCMU", 8000, 0, 1));
  // The third argument asks for encryption, which makes the writer put the encryption URI ahead of
  // the extension's own.
  audio->AddRtpHeaderExtension(
      RtpExtension(RtpExtension::kAudioLevelUri, 1, true));
  // This URI is the one to which the writer appends " v=1".
  audio->AddRtpHeaderExtension(
      RtpExtension(RtpExtension::kTransportSequenceNumberUri, 5));
  audio->set_rtcp_mux(true);
  audio->AddCrypto(cricket::CryptoParams(
      1, "AES_CM_128_HMAC_SHA1_80",
      "inline:NzB4d1BINUAvLEw6UzF3WSJ+PSdFcGdUJShpX1Zj", "KDR=1"));
  cricket::StreamParams stream;
  stream.id = "audio_track";
  stream.sync_label = "s1";
  stream.cname = "cname1";
  stream.ssrcs = {1111};
  audio->AddStream(stream);
  return audio;
}

// Covers the video side: whole-kilobit rounding, feedback with and without a parameter, a
// retransmission codec and a paired SSRC.
std::unique_ptr<cricket::VideoContentDescription> Video() {
  auto video = std::make_unique<cricket::VideoContentDescription>();
  video->set_protocol(cricket::kMediaProtocolDtlsSavpf);
  // Integer division by 1000 drops the remainder, so this is written as "b=AS:1" and not rounded
  // up to 2.
  video->set_bandwidth(1999);
  VideoCodec vp8(96, "VP8");
  vp8.AddFeedbackParam(FeedbackParam("nack"));
  vp8.AddFeedbackParam(FeedbackParam("nack", "pli"));
  vp8.AddFeedbackParam(FeedbackParam("ccm", "fir"));
  // Set in reverse alphabetical order on purpose for the output: the map sorts them, so the line
  // reads "max-fr=30;x-google-min-bitrate=100".
  vp8.SetParam("x-google-min-bitrate", 100);
  vp8.SetParam("max-fr", 30);
  video->AddCodec(vp8);
  VideoCodec rtx(97, "rtx");
  rtx.SetParam("apt", 96);
  video->AddCodec(rtx);
  video->set_rtcp_mux(true);
  video->set_rtcp_reduced_size(true);
  video->set_direction(cricket::MD_SENDONLY);
  cricket::StreamParams stream;
  stream.id = "video_track";
  stream.sync_label = "s1";
  stream.cname = "cname1";
  stream.ssrcs = {2222};
  // Pairs the primary SSRC with a second one, which gives the writer an a=ssrc-group line to put
  // before the a=ssrc lines.
  stream.AddSecondarySsrc(cricket::kFidSsrcGroupSemantics, 2222, 3333);
  video->AddStream(stream);
  return video;
}

// BUNDLE and msid-semantic; the RTCP candidate choice; packet times; the
// bandwidth in kbit/s; "/2", feedback, sorted fmtp, SSRC lines.
std::unique_ptr<JsepSessionDescription> BundleAudioVideo() {
  // The names tie the parts together: the group, the transport infos and the candidates all refer
  // to contents by "audio" and "video", so renaming one means renaming it everywhere.
  auto desc = std::make_unique<cricket::SessionDescription>();
  desc->AddContent("audio", cricket::NS_JINGLE_RTP, Audio());
  desc->AddContent("video", cricket::NS_JINGLE_RTP, Video());
  cricket::ContentGroup bundle(cricket::GROUP_TYPE_BUNDLE);
  bundle.AddContentName("audio");
  bundle.AddContentName("video");
  desc->AddGroup(bundle);
  desc->AddTransportInfo(
      cricket::TransportInfo("audio", Transport(cricket::CONNECTIONROLE_ACTPASS)));
  desc->AddTransportInfo(
      cricket::TransportInfo("video", Transport(cricket::CONNECTIONROLE_ACTPASS)));
  auto jdesc = std::make_unique<JsepSessionDescription>("offer");
  jdesc->Initialize(std::move(desc), "4611731400430051336", "2");
  // One candidate for component 1, then five for component 2 that vary in type, protocol and
  // address family. The writer asks for the default destination of component 2, so these five are
  // the ones that compete.
  AddCandidate(jdesc.get(), "audio",
               MakeCandidate(1, "udp", "192.168.1.2", 54400, "local"));
  AddCandidate(jdesc.get(), "audio",
               MakeCandidate(2, "udp", "192.168.1.2", 54401, "local"));
  AddCandidate(jdesc.get(), "audio",
               MakeCandidate(2, "udp", "2001:db8::1", 54402, "relay"));
  AddCandidate(jdesc.get(), "audio",
               MakeCandidate(2, "udp", "203.0.113.9", 3478, "relay"));
  AddCandidate(jdesc.get(), "audio",
               MakeCandidate(2, "udp", "198.51.100.7", 40000, "stun"));
  AddCandidate(jdesc.get(), "audio",
               MakeCandidate(2, "tcp", "203.0.113.10", 443, "relay"));
  return jdesc;
}

// No transport info; fingerprint without role; a rejected and a
// bundle-only content; 999 bit/s; no streams; no candidates.
std::unique_ptr<JsepSessionDescription> NoTransportInfo() {
  auto desc = std::make_unique<cricket::SessionDescription>();
  auto audio = std::make_unique<cricket::AudioContentDescription>();
  audio->set_protocol(cricket::kMediaProtocolSavpf);
  // One below the writer's threshold of 1000, so no b= line appears.
  audio->set_bandwidth(999);
  audio->AddCodec(AudioCodec(8, "PCMA", 8000, 0, 1));
  desc->AddContent("audio", cricket::NS_JINGLE_RTP, std::move(audio));
  auto video = std::make_unique<cricket::VideoContentDescription>();
  video->set_protocol(cricket::kMediaProtocolDtlsSavpf);
  video->set_direction(cricket::MD_RECVONLY);
  // Shows that rejection affects the port alone: the m= line gets port 0 instead of 7000, while
  // the c= line still carries 10.0.0.1.
  video->set_connection_address(rtc::SocketAddress("10.0.0.1", 7000));
  video->AddCodec(VideoCodec(100, "H264"));
  desc->AddContent("video", cricket::NS_JINGLE_RTP, true, std::move(video));
  // Has no codecs, so the writer falls back to the format " 0" to keep the m= line complete.
  auto video2 = std::make_unique<cricket::VideoContentDescription>();
  video2->set_protocol(cricket::kMediaProtocolDtlsSavpf);
  video2->set_direction(cricket::MD_INACTIVE);
  desc->AddContent("video2", cricket::NS_JINGLE_RTP, false, true,
                   std::move(video2));
  // "video" alone gets a transport info. For the other two contents the lookup by name finds
  // nothing, and their ICE and DTLS lines are left out.
  desc->AddTransportInfo(
      cricket::TransportInfo("video", Transport(cricket::CONNECTIONROLE_NONE)));
  auto jdesc = std::make_unique<JsepSessionDescription>("answer");
  jdesc->Initialize(std::move(desc), "", "");
  return jdesc;
}

// Builds an SCTP section with port 6000, different from the writer's default of 5000. In the
// sctpmap form 6000 shows up both as the m= format and in the a=sctpmap line.
std::unique_ptr<cricket::DataContentDescription> SctpData(bool sctpmap) {
  auto data = std::make_unique<cricket::DataContentDescription>();
  data->set_protocol(cricket::kMediaProtocolDtlsSctp);
  data->set_use_sctpmap(sctpmap);
  cricket::DataCodec codec(cricket::kGoogleSctpDataCodecPlType,
                           cricket::kGoogleSctpDataCodecName);
  codec.SetParam(cricket::kCodecParamPort, 6000);
  data->AddCodec(codec);
  return data;
}

// SCTP with and without the sctpmap form; RTP data.
std::unique_ptr<JsepSessionDescription> DataChannels() {
  auto desc = std::make_unique<cricket::SessionDescription>();
  desc->AddContent("data", cricket::NS_JINGLE_DRAFT_SCTP, SctpData(true));
  desc->AddContent("data2", cricket::NS_JINGLE_DRAFT_SCTP, SctpData(false));
  // Has the same media type as the two SCTP contents but an RTP protocol, so the writer lists
  // codec ids on the m= line and writes rtpmap lines. The bandwidth of 30720 becomes "b=AS:30".
  auto rtp_data = std::make_unique<cricket::DataContentDescription>();
  rtp_data->set_protocol(cricket::kMediaProtocolSavpf);
  rtp_data->set_bandwidth(30720);
  rtp_data->AddCodec(cricket::DataCodec(109, cricket::kGoogleRtpDataCodecName));
  desc->AddContent("data3", cricket::NS_JINGLE_RTP, std::move(rtp_data));
  for (const char* name : {"data", "data2", "data3"}) {
    desc->AddTransportInfo(cricket::TransportInfo(
        name, Transport(cricket::CONNECTIONROLE_ACTIVE)));
  }
  auto jdesc = std::make_unique<JsepSessionDescription>("offer");
  jdesc->Initialize(std::move(desc), "1", "1");
  return jdesc;
}

}  // namespace

// Pairs a fixture name with the function that builds its description. A description is built when
// make is called, so each caller gets its own. A new golden file needs an entry here.
const GoldenDescription kGoldenDescriptions[] = {
    {"bundle_audio_video.sdp", BundleAudioVideo},
    {"no_transport_info.sdp", NoTransportInfo},
    {"data_channels.sdp", DataChannels},
};
// Computed here because the header declares the array without a bound, so sizeof would not work
// for its users.
const size_t kGoldenDescriptionCount =
    sizeof(kGoldenDescriptions) / sizeof(kGoldenDescriptions[0]);

// Binary mode keeps the "\r\n" line ends as stored, which a byte-for-byte comparison needs. A file
// that cannot be opened yields an empty string rather than an error.
std::string ReadSdpFixture(const std::string& name) {
  std::ifstream file(kiv_test::FixturePath("sdp/" + name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace webrtc
