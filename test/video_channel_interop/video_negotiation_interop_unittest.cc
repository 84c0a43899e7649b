// Our offer of audio and video in one bundle, with the video engine's codec
// and header-extension lists, answered offline by aiortc and by GStreamer's
// webrtcbin; the audio lists are the voice engine's over the built-in
// codec factories. The answer's video section becomes the video media
// channel's send parameters as the channel layer makes them. The channel
// sends H.264 on the payload type we offered, with the retransmission and
// FEC formats the peer kept. The other way round, our answer to aiortc's
// offer sets the channel's receive and send codecs to the peer's H.264.

#include <gtest/gtest.h>

#include <string>

#include "test/support/child_process.h"
#include "webrtc/media/engine/fake_video_call_for_test.h"
#include "webrtc/media/engine/webrtcmediaengine.h"
#include "webrtc/media/engine/webrtcvideochannel.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"
#include "webrtc/media/engine/webrtcvideoengine.h"
#include "webrtc/pc/channelparameters.h"
#include "webrtc/pc/fakechannelmanager.h"
#include "webrtc/pc/jsepsessiondescription.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/mediasessiondescriptionfactory.h"
#include "webrtc/pc/webrtcsdp.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace cricket {
namespace {

constexpr uint32_t kSsrc = 1234;
constexpr uint32_t kRtxSsrc = 1235;

struct Peer {
  const char* name;
  const char* script;
  const char* missing;  // What the script prints when its library is absent.
};

// The peer's next verdict line: "ACCEPTED", "REFUSED ...", `missing`, or ""
// on time-out.
std::string ReadVerdict(kiv_test::ChildProcess* child, const std::string& missing) {
  std::string line;
  while (child->ReadLine(&line, 30000)) {
    if (line == "ACCEPTED" || line.rfind("REFUSED", 0) == 0 || line == missing) return line;
  }
  return "";
}

// The SDP text the peer prints after its "SDP-BEGIN" line; empty when none.
std::string ReadSdp(kiv_test::ChildProcess* child) {
  std::string line, sdp;
  if (!child->WaitForLine("SDP-BEGIN", &line, 30000)) return sdp;
  while (child->ReadLine(&line, 30000) && line != "SDP-END") {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    sdp += line + "\r\n";
  }
  return sdp;
}

// The peer's verdict on `offer` and its answer's text.
std::string AnswerOf(const Peer& peer, const std::string& offer, std::string* answer) {
  kiv_test::ChildProcess child({"/usr/bin/python3", kiv_test::FixturePath(peer.script), "answer"});
  child.Write(offer);
  child.CloseStdin();
  const std::string verdict = ReadVerdict(&child, peer.missing);
  if (verdict == "ACCEPTED") *answer = ReadSdp(&child);
  child.Wait(30000);
  return verdict;
}

// The first codec of `codecs` named `name`, with apt `apt` when given.
const VideoCodec* Find(const std::vector<VideoCodec>& codecs, const char* name, int apt = -1) {
  for (const VideoCodec& codec : codecs) {
    if (!CodecNamesEq(codec.name, name)) continue;
    if (apt < 0) return &codec;
    auto it = codec.params.find("apt");
    if (it != codec.params.end() && it->second == std::to_string(apt)) return &codec;
  }
  return nullptr;
}

class VideoNegotiationTest : public ::testing::Test {
 protected:
  VideoNegotiationTest() {
    dtls_.set_secure(SEC_ENABLED);
    dtls_.set_certificate(rtc::RTCCertificate::Create(
        rtc::SSLIdentity::Generate("video-negotiation", rtc::KeyParams())));
    factory_.set_add_legacy_streams(false);
    options_.AddSendStream(MEDIA_TYPE_AUDIO, "mic", "local");
    options_.AddSendStream(MEDIA_TYPE_VIDEO, "camera", "local");
    options_.bundle = true;
  }

  // The video section offers what the video engine publishes. aiortc's
  // extmap reader refuses the system's transport-cc line (" v=1" after the
  // URI), so neither peer is offered it.
  static FakeChannelManager WithVideoEngineLists() {
    FakeChannelManager manager;
    std::unique_ptr<WebRtcMediaEngine> media = CreateWebRtcMediaEngine(
        nullptr, webrtc::CreateAudioEncoderFactory(), webrtc::CreateAudioDecoderFactory(), nullptr,
        nullptr, nullptr, webrtc::AudioProcessing::Create());
    media->InitCodecsAndOptions();
    manager.audio_send_codecs = media->audio_send_codecs();
    manager.audio_receive_codecs = media->audio_recv_codecs();
    manager.video_codecs = GetSupportedVideoCodecs(nullptr);
    manager.video_extensions.clear();
    for (const webrtc::RtpExtension& extension : WebRtcVideoEngine().GetCapabilities().header_extensions) {
      if (extension.uri != webrtc::RtpExtension::kTransportSequenceNumberUri)
        manager.video_extensions.push_back(extension);
    }
    return manager;
  }

  FakeChannelManager manager_ = WithVideoEngineLists();
  TransportDescriptionFactory dtls_;
  MediaSessionDescriptionFactory factory_{&manager_, &dtls_};
  MediaSessionOptions options_;
};

class VideoNegotiationInteropTest : public VideoNegotiationTest,
                                    public ::testing::WithParamInterface<Peer> {};

TEST_P(VideoNegotiationInteropTest, AnswerGivesTheChannelOurH264AndTheKeptCompanions) {
  std::unique_ptr<SessionDescription> offer = factory_.CreateOffer(options_, nullptr);
  ASSERT_TRUE(offer);
  const VideoContentDescription* offered = GetFirstVideoContentDescription(offer.get());
  ASSERT_NE(nullptr, offered);
  const VideoCodec* offered_h264 = Find(offered->codecs(), "H264");
  ASSERT_NE(nullptr, offered_h264);
  // The engine lists H.264 at 96, which the voice engine's opus/16000
  // holds in the same bundle: the offer renumbers H.264 (and its RTX's
  // apt) to the highest free payload type.
  EXPECT_EQ(125, offered_h264->id);
  webrtc::JsepSessionDescription offer_text("offer");
  ASSERT_TRUE(offer_text.Initialize(offer->Copy(), "4242", "2"));

  std::string answer_text;
  const std::string verdict = AnswerOf(GetParam(), webrtc::WriteSdp(offer_text), &answer_text);
  if (verdict == GetParam().missing) GTEST_SKIP() << GetParam().name << " is not installed";
  ASSERT_EQ("ACCEPTED", verdict);
  ASSERT_FALSE(answer_text.empty());
  webrtc::SdpParseError error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> answer =
      webrtc::CreateSessionDescription("answer", answer_text, &error);
  ASSERT_TRUE(answer) << error.line << ": " << error.description;
  SCOPED_TRACE(answer_text);
  const SessionContent* video_content = GetFirstVideoContent(answer->description());
  ASSERT_NE(nullptr, video_content);
  ASSERT_FALSE(video_content->rejected);
  const auto* video = static_cast<const VideoContentDescription*>(video_content->description.get());
  const VideoCodec* h264 = Find(video->codecs(), "H264");
  ASSERT_NE(nullptr, h264);

  FakeVideoCall call;
  WebRtcVideoChannel channel(&call, MediaConfig(), VideoOptions(), GetSupportedVideoCodecs(nullptr));
  const VideoSendParameters params =
      MergeSendParameters(VideoSendParameters(), video, video->rtp_header_extensions());
  ASSERT_TRUE(channel.SetSendParameters(params));
  VideoCodec send_codec;
  ASSERT_TRUE(channel.GetSendCodec(&send_codec));
  EXPECT_EQ("H264", send_codec.name);
  EXPECT_EQ(offered_h264->id, send_codec.id);
  EXPECT_EQ(h264->id, send_codec.id);

  // One camera stream with its RTX SSRC: the RTX SSRC stays only when the
  // peer kept H.264's RTX.
  StreamParams stream;
  stream.ssrcs.push_back(kSsrc);
  stream.AddSecondarySsrc("FID", kSsrc, kRtxSsrc);
  stream.id = "camera";
  stream.cname = "local";
  ASSERT_TRUE(channel.AddSendStream(stream));
  FakeVideoCall::SendStream* sent = call.send_stream(kSsrc);
  ASSERT_NE(nullptr, sent);
  const bool kept_rtx = Find(video->codecs(), "rtx", h264->id) != nullptr;
  EXPECT_EQ(kept_rtx ? std::vector<uint32_t>{kRtxSsrc} : std::vector<uint32_t>{},
            sent->config.rtp.rtx_ssrcs);
  const VideoCodec* red = Find(video->codecs(), "red");
  const VideoCodec* ulpfec = Find(video->codecs(), "ulpfec");
  const VideoCodec* red_rtx = red ? Find(video->codecs(), "rtx", red->id) : nullptr;
  EXPECT_EQ(red ? red->id : -1, sent->config.rtp.ulpfec.red_payload_type);
  EXPECT_EQ(ulpfec ? ulpfec->id : -1, sent->config.rtp.ulpfec.ulpfec_payload_type);
  EXPECT_EQ(red_rtx ? red_rtx->id : -1, sent->config.rtp.ulpfec.red_rtx_payload_type);
}

// aiortc offers VP8 first and two H.264 profiles after it; our answer keeps
// the constrained-baseline H.264 on the peer's payload type, which the
// channel receives and sends on, and aiortc accepts the answer.
TEST_F(VideoNegotiationTest, OurAnswerToAiortcsOfferSendsAndReceivesItsH264) {
  kiv_test::ChildProcess peer({"/usr/bin/python3", kiv_test::FixturePath("sdp/aiortc_peer.py"), "offer"});
  const std::string offer_text = ReadSdp(&peer);
  if (offer_text.empty()) GTEST_SKIP() << "aiortc is not installed or printed no offer";
  webrtc::SdpParseError error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> offer =
      webrtc::CreateSessionDescription("offer", offer_text, &error);
  ASSERT_TRUE(offer) << error.line << ": " << error.description;
  SCOPED_TRACE(offer_text);
  const VideoContentDescription* offered = GetFirstVideoContentDescription(offer->description());
  ASSERT_NE(nullptr, offered);
  // Ours is constrained baseline (42e01f); aiortc offers plain baseline
  // first, a profile of its own.
  const VideoCodec* their_h264 = nullptr;
  for (const VideoCodec& codec : offered->codecs()) {
    auto profile = codec.params.find("profile-level-id");
    if (!their_h264 && CodecNamesEq(codec.name, "H264") && profile != codec.params.end() &&
        profile->second == "42e01f")
      their_h264 = &codec;
  }
  ASSERT_NE(nullptr, their_h264);

  std::unique_ptr<SessionDescription> answer =
      factory_.CreateAnswer(offer->description(), options_, nullptr);
  ASSERT_TRUE(answer);
  const VideoContentDescription* answered = GetFirstVideoContentDescription(answer.get());
  ASSERT_NE(nullptr, answered);
  ASSERT_FALSE(answered->codecs().empty());
  EXPECT_EQ("H264", answered->codecs()[0].name);
  EXPECT_EQ(their_h264->id, answered->codecs()[0].id);

  FakeVideoCall call;
  WebRtcVideoChannel channel(&call, MediaConfig(), VideoOptions(), GetSupportedVideoCodecs(nullptr));
  ASSERT_TRUE(channel.SetRecvParameters(
      MergeRecvParameters(VideoRecvParameters(), answered, answered->rtp_header_extensions())));
  ASSERT_TRUE(channel.SetSendParameters(
      MergeSendParameters(VideoSendParameters(), offered, offered->rtp_header_extensions())));
  VideoCodec send_codec;
  ASSERT_TRUE(channel.GetSendCodec(&send_codec));
  EXPECT_EQ("H264", send_codec.name);
  EXPECT_EQ(their_h264->id, send_codec.id);
  StreamParams remote;
  remote.ssrcs.push_back(kSsrc);
  remote.cname = "peer";
  ASSERT_TRUE(channel.AddRecvStream(remote));
  ASSERT_EQ(1u, call.receive_streams.size());
  bool decodes_h264 = false;
  for (const WebRtcVideoReceiveStream::Decoder& decoder : channel.receive_stream(kSsrc)->decoders())
    decodes_h264 |= decoder.payload_type == their_h264->id && decoder.name == "H264";
  EXPECT_TRUE(decodes_h264);

  webrtc::JsepSessionDescription answer_text("answer");
  ASSERT_TRUE(answer_text.Initialize(std::move(answer), "4242", "2"));
  peer.Write(webrtc::WriteSdp(answer_text));
  peer.CloseStdin();
  EXPECT_EQ("ACCEPTED", ReadVerdict(&peer, "NO-AIORTC"));
  peer.Wait(30000);
}

INSTANTIATE_TEST_SUITE_P(Peers, VideoNegotiationInteropTest,
                         ::testing::Values(Peer{"aiortc", "sdp/aiortc_peer.py", "NO-AIORTC"},
                                           Peer{"webrtcbin", "sdp/webrtcbin_peer.py",
                                                "NO-WEBRTCBIN"}),
                         [](const ::testing::TestParamInfo<Peer>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cricket
