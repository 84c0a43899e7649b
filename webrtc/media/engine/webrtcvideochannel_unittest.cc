/*
 * Drives WebRtcVideoChannel and EncoderStreamFactory without a network or real calls. A channel
 * test feeds in codecs, streams and packets through the public operations, then looks up the
 * call-level stream that the fake call filed under an SSRC and reads its configuration, counters
 * or statistics. Creation and reconfiguration counters tell whether a change kept the running
 * stream or made a new one. After a change that makes a new stream, the tests look the stream up
 * again, because earlier pointers and references belong to the replaced one. The network
 * interface, sink, track source and codec factories are recording fakes whose records are checked
 * afterwards.
 */
#include "webrtc/media/engine/webrtcvideochannel.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/media/engine/encoder_stream_factory.h"
#include "webrtc/media/engine/fake_video_call_for_test.h"
#include "webrtc/media/engine/internalencoderfactory.h"
#include "webrtc/media/engine/rtp_parameters_equality.h"
#include "webrtc/media/engine/webrtcvideoengine.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace cricket {
namespace {

// The value is repeated as text in expected log lines: "local_ssrc=1234" and, for kSsrc + 1, "No
// sending stream on ssrc 1235". Changing it here means changing those strings too.
constexpr uint32_t kSsrc = 1234;
constexpr uint32_t kRtxSsrc = 4321;

// The "apt" parameter names the payload type whose packets are retransmitted. Rtx(97, 96)
// therefore makes 97 the retransmission type of 96, which a receive stream later shows as the map
// entry {96, 97}.
VideoCodec Rtx(int id, int apt) {
  VideoCodec rtx(id, "rtx");
  rtx.SetParam("apt", std::to_string(apt));
  return rtx;
}

// The payload type is fixed at 96, so callers pair it with Rtx(97, 96). The plain "nack" feedback
// is what gives streams using this codec the 1000 ms NACK history that several tests expect.
VideoCodec H264WithNack() {
  VideoCodec h264(96, "H264");
  h264.AddFeedbackParam(FeedbackParam("nack"));
  return h264;
}

// Everything except the codecs keeps its default, so a fresh result also carries the default
// bandwidth and RTCP mode. Tests that must change one setting and keep the others copy the earlier
// parameters instead of calling this again.
VideoSendParameters SendParams(std::vector<VideoCodec> codecs) {
  VideoSendParameters params;
  params.codecs = std::move(codecs);
  return params;
}

// The list stands for the whole receive side, not an addition to it. Tests withdraw RTX, RED or
// FlexFEC by passing a shorter list in a later call.
VideoRecvParameters RecvParams(std::vector<VideoCodec> codecs) {
  VideoRecvParameters params;
  params.codecs = std::move(codecs);
  return params;
}

// One SSRC and no SSRC groups, so neither simulcast nor RTX. The id matters to some tests: one
// value selects the small camera encoding, and "remote track" is expected to reach the decoder
// factory as the receive stream id.
StreamParams SignalledStream(uint32_t ssrc, const std::string& id = "track") {
  StreamParams sp;
  sp.ssrcs.push_back(ssrc);
  sp.id = id;
  sp.cname = "cname";
  return sp;
}

// AddSecondarySsrc lists the RTX SSRC among the stream's SSRCs and also adds the FID group. Both
// are needed, since a FID group whose partner is not in the SSRC list is refused, as the
// rtx_missing case below shows.
StreamParams StreamWithRtx(uint32_t ssrc, uint32_t rtx_ssrc) {
  StreamParams sp = SignalledStream(ssrc);
  sp.AddSecondarySsrc("FID", ssrc, rtx_ssrc);
  return sp;
}

// An RTP header of `ssrc` and `payload_type`, padded to `size` bytes.
rtc::CopyOnWriteBuffer RtpPacket(uint32_t ssrc, int payload_type, size_t size = 20) {
  std::vector<uint8_t> bytes(size, 0);
  // 0x80 is RTP version 2 with no padding flag, no header extension and no contributing sources,
  // so the fixed header is 12 bytes long.
  bytes[0] = 0x80;
  // Payload types fit in the low seven bits, so the marker bit stays clear.
  bytes[1] = static_cast<uint8_t>(payload_type);
  // A smaller size yields a truncated header, and bytes 8 to 11 would lie outside the vector. The
  // unsignaled-stream test asks for 11 bytes to get a packet whose SSRC cannot be read in full.
  if (size >= 12) {
    // The SSRC goes out in network byte order. For 300, which is 0x12C, the four bytes are 0, 0, 1
    // and 0x2C.
    bytes[8] = ssrc >> 24;
    bytes[9] = (ssrc >> 16) & 0xff;
    bytes[10] = (ssrc >> 8) & 0xff;
    bytes[11] = ssrc & 0xff;
  }
  return rtc::CopyOnWriteBuffer(bytes.data(), bytes.size());
}

// Counts delivered frames. The counter is a plain int, so it should be read on the thread that
// delivers the frames, as the frame test does by calling OnFrame itself.
class Sink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  void OnFrame(const webrtc::VideoFrame&) override { ++frames; }
  int frames = 0;
};

// Records what the channel sends and which socket options it sets. Each send succeeds, so a false
// result from the channel's SendRtp or SendRtcp comes from the channel and not from this fake. The
// bytes are copied, which lets tests inspect a packet after its buffer is gone.
class ScriptedInterface : public MediaChannel::NetworkInterface {
 public:
  bool SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions& options) override {
    rtp.emplace_back(packet->cdata(), packet->cdata() + packet->size());
    packet_ids.push_back(options.packet_id);
    return true;
  }
  bool SendRtcp(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    rtcp.emplace_back(packet->cdata(), packet->cdata() + packet->size());
    return true;
  }
  // Options are kept in call order, and tests index into that order. Zero reports success,
  // following the socket convention.
  int SetOption(SocketType type, rtc::Socket::Option option, int value) override {
    options.push_back({type, option, value});
    return 0;
  }
  struct Option {
    SocketType type;
    rtc::Socket::Option option;
    int value;
  };
  // rtp and packet_ids grow together in SendPacket, so the same index in both describes one
  // packet. RTCP has no entry in packet_ids.
  std::vector<std::vector<uint8_t>> rtp, rtcp;
  std::vector<int> packet_ids;
  std::vector<Option> options;
};

// Base fixture: one fake call and one channel without external codec factories, so the streams use
// the system's own codecs. No codec is negotiated at the start; tests that need one set it
// themselves, often through NegotiateH264().
class WebRtcVideoChannelTest : public testing::Test {
 protected:
  // The configuration is a parameter because the channel takes it at construction. A derived
  // fixture passes its own, as the DSCP fixture does.
  explicit WebRtcVideoChannelTest(MediaConfig config = MediaConfig())
      : channel_(&call_, config, VideoOptions(), GetSupportedVideoCodecs(nullptr)) {}

  // Sets the same H264 and RTX pair in both directions. The ASSERT macros return from this helper
  // only, so a failure is recorded but the calling test still runs on.
  void NegotiateH264() {
    ASSERT_TRUE(channel_.SetSendParameters(SendParams({H264WithNack(), Rtx(97, 96)})));
    ASSERT_TRUE(channel_.SetRecvParameters(RecvParams({H264WithNack(), Rtx(97, 96)})));
  }

  // Must stay declared before channel_. The channel keeps a pointer to the call, and this order
  // builds the call first and destroys it last.
  FakeVideoCall call_;
  WebRtcVideoChannel channel_;
};

// Two conditions decide whether a call-level stream sends: the channel's own sending state, which
// needs a send codec before it can be turned on, and the active flag of the stream's encoding.
// Turning sending off needs no codec.
TEST_F(WebRtcVideoChannelTest, SendingNeedsACodecAndAnActiveEncoding) {
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(channel_.SetSend(true));
  EXPECT_TRUE(log.Contains("SetSend(true) called before setting codec."));
  EXPECT_TRUE(channel_.SetSend(false));

  NegotiateH264();
  ASSERT_TRUE(channel_.SetSend(true));
  // The channel is already sending, so the new stream has to start as part of being added, with no
  // further SetSend call.
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(kSsrc)));
  ASSERT_NE(nullptr, call_.send_stream(kSsrc));
  EXPECT_TRUE(call_.send_stream(kSsrc)->sending);

  // An inactive encoding stops the stream; adding one while sending starts
  // it only when active.
  webrtc::RtpParameters parameters = channel_.GetRtpSendParameters(kSsrc);
  parameters.encodings[0].active = false;
  ASSERT_TRUE(channel_.SetRtpSendParameters(kSsrc, parameters));
  EXPECT_FALSE(call_.send_stream(kSsrc)->sending);
  // Toggling the channel must not overrule the encoding's flag. If SetSend(true) started streams
  // without looking at it, an encoding the application had switched off would begin to send again.
  EXPECT_TRUE(channel_.SetSend(false));
  EXPECT_TRUE(channel_.SetSend(true));
  EXPECT_FALSE(call_.send_stream(kSsrc)->sending);
}

// Receive streams report under the SSRC of a send stream where there is one, and under 1
// otherwise. The test follows that local SSRC while send streams come and go.
TEST_F(WebRtcVideoChannelTest, LocalSsrcFollowsTheFirstSendStream) {
  NegotiateH264();
  // Remote SSRC 1 equals kDefaultRtcpReceiverReportSsrc. Using the default here would give both
  // ends of the stream the same SSRC, so it gets 1 + 1 = 2 instead.
  ASSERT_TRUE(channel_.AddRecvStream(SignalledStream(1)));
  ASSERT_TRUE(channel_.AddRecvStream(SignalledStream(5000)));
  // No send stream: local SSRC 1, except for the stream whose remote is 1.
  EXPECT_EQ(2u, call_.receive_stream(1)->config.rtp.local_ssrc);
  EXPECT_EQ(1u, call_.receive_stream(5000)->config.rtp.local_ssrc);

  // The larger SSRC is added first on purpose. The channel's map is ordered by SSRC, so expecting
  // 300 rather than 200 shows that order of arrival decides, not the smallest key.
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(300)));
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(200)));
  EXPECT_EQ(300u, channel_.rtcp_receiver_report_ssrc());
  EXPECT_EQ(300u, call_.receive_stream(5000)->config.rtp.local_ssrc);
  // Removing the stream that supplied the local SSRC hands the role to the remaining one. When
  // that goes as well, the value falls back to 1. A second removal of the same SSRC returns false.
  ASSERT_TRUE(channel_.RemoveSendStream(300));
  EXPECT_EQ(200u, call_.receive_stream(5000)->config.rtp.local_ssrc);
  ASSERT_TRUE(channel_.RemoveSendStream(200));
  EXPECT_EQ(1u, call_.receive_stream(5000)->config.rtp.local_ssrc);
  EXPECT_FALSE(channel_.RemoveSendStream(200));
}

// Validation runs ahead of any stream creation and is the same for both directions. Each malformed
// description goes through AddSendStream and AddRecvStream, which is why the expected line appears
// twice per case.
TEST_F(WebRtcVideoChannelTest, RefusesBadStreamParams) {
  struct Case {
    StreamParams sp;
    const char* line;
  };
  StreamParams no_ssrc;
  // Simulcast SSRCs 1 and 2 with an RTX partner for 1 only. RTX has to cover either no primary
  // SSRC or all of them, so the uncovered 2 makes the description invalid.
  StreamParams sim = SignalledStream(1);
  sim.ssrcs = {1, 2, 11};
  sim.ssrc_groups.push_back(SsrcGroup("SIM", {1, 2}));
  sim.ssrc_groups.push_back(SsrcGroup("FID", {1, 11}));
  // The group names 11 as the partner of 1, but the SSRC list holds only 1.
  StreamParams rtx_missing = SignalledStream(1);
  rtx_missing.ssrc_groups.push_back(SsrcGroup("FID", {1, 11}));
  const Case kCases[] = {
      {no_ssrc, "No SSRCs in stream parameters: "},
      {sim, "RTX SSRCs exist, but don't cover all SSRCs (unsupported): "},
      {rtx_missing, "RTX SSRC '11' missing from StreamParams ssrcs: "},
  };
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log;
    EXPECT_FALSE(channel_.AddSendStream(c.sp)) << c.line;
    EXPECT_FALSE(channel_.AddRecvStream(c.sp)) << c.line;
    EXPECT_EQ(2, log.Count(c.line));
  }
  // A send stream may be added before a codec is known. The channel remembers it, so the same SSRC
  // is refused the second time even though the call has no stream for it yet.
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(7)));
  EXPECT_FALSE(channel_.AddSendStream(SignalledStream(7)));
  EXPECT_TRUE(call_.send_streams.empty());  // No codec yet: no call-level stream.
}

// SetRtpReceiveParameters accepts only what GetRtpReceiveParameters would return at that moment.
// It serves as a check and changes nothing: the unchanged set succeeds, and the same set with a
// new maximum bitrate fails.
TEST_F(WebRtcVideoChannelTest, ReceiveParametersCanOnlyBeReadBack) {
  NegotiateH264();
  ASSERT_TRUE(channel_.AddRecvStream(SignalledStream(kSsrc)));
  webrtc::RtpParameters parameters = channel_.GetRtpReceiveParameters(kSsrc);
  ASSERT_EQ(1u, parameters.encodings.size());
  EXPECT_EQ(kSsrc, parameters.encodings[0].ssrc);
  EXPECT_EQ(2u, parameters.codecs.size());
  EXPECT_TRUE(channel_.SetRtpReceiveParameters(kSsrc, parameters));
  parameters.encodings[0].max_bitrate_bps = 100000;
  EXPECT_FALSE(channel_.SetRtpReceiveParameters(kSsrc, parameters));
  // The default stream's parameters exist only with a default sink.
  EXPECT_TRUE(channel_.GetRtpReceiveParameters(0).encodings.empty());
  // Without a default sink there are no parameters to agree with, so even the empty set that was
  // just read back is refused.
  EXPECT_FALSE(channel_.SetRtpReceiveParameters(0, channel_.GetRtpReceiveParameters(0)));
  Sink sink;
  // SSRC 0 addresses the default stream. The sink can be set before any unsignaled packet has
  // arrived, and it is the sink, not an existing stream, that makes the parameters readable.
  channel_.SetSink(0, &sink);
  parameters = channel_.GetRtpReceiveParameters(0);
  ASSERT_EQ(1u, parameters.encodings.size());
  // The default stream's SSRC stays unset in its parameters, because it is known only once a
  // packet brings one.
  EXPECT_FALSE(parameters.encodings[0].ssrc);
  EXPECT_TRUE(channel_.SetRtpReceiveParameters(0, parameters));
}

// The feedback that receive streams use comes from the negotiated send codec. The stream here
// exists before any send parameters, so the change has to be pushed to it. The opposite order is
// covered by ReceiveStreamStartsWithTheSendSideFeedbackAndRtcpMode.
TEST_F(WebRtcVideoChannelTest, SendCodecFeedbackReachesReceiveStreams) {
  ASSERT_TRUE(channel_.AddRecvStream(SignalledStream(kSsrc)));
  // Only the RTCP mode, no codec yet: no feedback, no crash.
  VideoSendParameters reduced;
  reduced.rtcp.reduced_size = true;
  // The result is deliberately not checked; the step is about the channel coping with a new RTCP
  // mode while it has no send codec to take feedback from.
  channel_.SetSendParameters(reduced);
  VideoCodec h264 = H264WithNack();
  h264.AddFeedbackParam(FeedbackParam("transport-cc"));
  ASSERT_TRUE(channel_.SetSendParameters(SendParams({h264})));
  EXPECT_TRUE(call_.receive_stream(kSsrc)->config.rtp.transport_cc);
  EXPECT_EQ(1000, channel_.receive_stream(kSsrc)->nack_history_ms());
  VideoCodec codec;
  ASSERT_TRUE(channel_.GetSendCodec(&codec));
  EXPECT_EQ(96, codec.id);
}

// Each SetSendParameters call here is followed by a look at the newest bitrate configuration
// handed to the call. A start bitrate of -1 leaves the current estimate alone and a maximum of -1
// means no cap, so a bandwidth of 0 lifts the limit and does not stop the video.
TEST_F(WebRtcVideoChannelTest, BitrateConfigurationFollowsCodecAndBandwidth) {
  VideoSendParameters params = SendParams({H264WithNack()});
  ASSERT_TRUE(channel_.SetSendParameters(params));
  ASSERT_FALSE(call_.bitrate_configs.empty());
  EXPECT_EQ(0, call_.bitrate_configs.back().min_bitrate_bps);
  // Same codec, bandwidth 0: keep the estimate, no maximum.
  params.max_bandwidth_bps = 0;
  ASSERT_TRUE(channel_.SetSendParameters(params));
  EXPECT_EQ(-1, call_.bitrate_configs.back().start_bitrate_bps);
  EXPECT_EQ(-1, call_.bitrate_configs.back().max_bitrate_bps);
  params.max_bandwidth_bps = 800000;
  ASSERT_TRUE(channel_.SetSendParameters(params));
  EXPECT_EQ(800000, call_.bitrate_configs.back().max_bitrate_bps);
}

// Checks the encoder configuration for one camera stream, then which RTP parameter changes are
// applied to the running stream and which are refused.
TEST_F(WebRtcVideoChannelTest, SendStreamEncoderConfiguration) {
  NegotiateH264();
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(kSsrc)));
  FakeVideoCall::SendStream* stream = call_.send_stream(kSsrc);
  ASSERT_NE(nullptr, stream);
  // Layers() gives the layers for an input of the given size, so no frame has to be encoded.
  // 1280x720 gives 2500000 bps, matching the row for that size in PixelTableAndSmallStream.
  std::vector<webrtc::VideoStreamLayer> layers = stream->Layers(1280, 720);
  ASSERT_EQ(1u, layers.size());
  EXPECT_EQ(2500000, layers[0].max_bitrate_bps);
  EXPECT_EQ(30, layers[0].max_framerate);
  EXPECT_EQ(webrtc::VideoEncoderSettings::ContentType::kRealtimeVideo,
            stream->encoder_settings.content_type);
  EXPECT_EQ(1000, stream->config.rtp.nack.rtp_history_ms);
  EXPECT_EQ(std::vector<uint32_t>{kSsrc}, stream->config.rtp.ssrcs);

  struct FramerateCase {
    int max_framerate;
    int expected;
  };
  // The requested framerate can lower the limit but not raise it: 15 is taken as it is, while 60
  // is held at the default 30.
  for (const FramerateCase& c : {FramerateCase{15, 15}, FramerateCase{60, 30}}) {
    webrtc::RtpParameters parameters = channel_.GetRtpSendParameters(kSsrc);
    parameters.encodings[0].max_framerate = c.max_framerate;
    // Both counters are read anew on each pass, so the checks measure this one change. The stream
    // pointer stays usable throughout because the stream is reconfigured and not replaced.
    const int created = call_.send_streams_created;
    const int reconfigurations = stream->reconfigurations;
    ASSERT_TRUE(channel_.SetRtpSendParameters(kSsrc, parameters));
    EXPECT_EQ(created, call_.send_streams_created) << "the stream keeps running";
    EXPECT_EQ(reconfigurations + 1, stream->reconfigurations) << "a framerate change reconfigures";
    EXPECT_EQ(c.expected, stream->Layers(640, 480)[0].max_framerate);
  }

  // Another codec list, two encodings or another SSRC are refused and
  // change nothing.
  webrtc::RtpParameters other_codecs = channel_.GetRtpSendParameters(kSsrc);
  // The codec list is part of the parameters but cannot be edited through them. Dropping one entry
  // makes the whole set invalid.
  other_codecs.codecs.pop_back();
  EXPECT_FALSE(channel_.SetRtpSendParameters(kSsrc, other_codecs));
  EXPECT_TRUE(channel_.GetRtpSendParameters(kSsrc + 1).encodings.empty());
  EXPECT_FALSE(channel_.SetRtpSendParameters(kSsrc + 1, other_codecs));
  const webrtc::RtpParameters before = channel_.GetRtpSendParameters(kSsrc);
  webrtc::RtpParameters two = before;
  two.encodings.push_back(two.encodings[0]);
  webrtc::RtpParameters moved = before;
  moved.encodings[0].ssrc = kSsrc + 1;
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(channel_.SetRtpSendParameters(kSsrc, two));
  EXPECT_FALSE(channel_.SetRtpSendParameters(kSsrc, moved));
  EXPECT_TRUE(log.Contains("Attempted to set RtpParameters without exactly one encoding"));
  EXPECT_TRUE(log.Contains("Attempted to set RtpParameters with modified SSRC"));
  // Compares complete parameter sets, so a refused call that had stored even one of its fields
  // first would show up here.
  EXPECT_TRUE(before == channel_.GetRtpSendParameters(kSsrc));
}

// The stream id alone selects this mode. The 640x360 input is encoded at a quarter of each
// dimension, 160x90, at up to 10 frames per second, with one temporal layer and no frame dropping
// in the H264 settings.
TEST_F(WebRtcVideoChannelTest, SmallCameraStreamIsOneSmallLayer) {
  NegotiateH264();
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(kSsrc, "quorix_video_camera_small")));
  FakeVideoCall::SendStream* stream = call_.send_stream(kSsrc);
  ASSERT_NE(nullptr, stream);
  const std::vector<webrtc::VideoStreamLayer> layers = stream->Layers(640, 360);
  ASSERT_EQ(1u, layers.size());
  EXPECT_EQ(160u, layers[0].width);
  EXPECT_EQ(90u, layers[0].height);
  EXPECT_EQ(10, layers[0].max_framerate);
  EXPECT_EQ(600000, layers[0].max_bitrate_bps);
  webrtc::VideoCodecSettings codec{};
  // The type is set before FillVideoCodec so that the filled settings and the H264 member read
  // below belong together.
  codec.codec_type = webrtc::kVideoCodecH264;
  ASSERT_TRUE(stream->encoder_settings.encoder_specific_settings);
  stream->encoder_settings.encoder_specific_settings->FillVideoCodec(&codec);
  EXPECT_EQ(1, codec.codec_specific.H264.numTempLayer);
  EXPECT_FALSE(codec.codec_specific.H264.frame_dropping_on);
}

// Screen content is a property the call-level stream is created with, so switching to it makes a
// new stream where other options only reconfigure. The options apply although the source is null.
TEST_F(WebRtcVideoChannelTest, ScreencastRecreatesTheStreamAsScreenContent) {
  NegotiateH264();
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(kSsrc)));
  const int created = call_.send_streams_created;
  VideoOptions options;
  options.is_screencast = true;
  options.screencast_min_bitrate_kbps = 150;
  ASSERT_TRUE(channel_.SetVideoSend(kSsrc, true, &options, nullptr));
  EXPECT_EQ(created + 1, call_.send_streams_created);
  EXPECT_EQ(nullptr, channel_.send_stream(kSsrc)->source());
  FakeVideoCall::SendStream* stream = call_.send_stream(kSsrc);
  EXPECT_EQ(webrtc::VideoEncoderSettings::ContentType::kScreen,
            stream->encoder_settings.content_type);
  // The option is in kilobits per second and the encoder settings are in bits per second: 150
  // becomes 150000.
  EXPECT_EQ(150000, stream->encoder_settings.min_transmit_bitrate_bps);
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(channel_.SetVideoSend(kSsrc + 1, true, nullptr, nullptr));
  EXPECT_TRUE(log.Contains("No sending stream on ssrc 1235"));
}

// A new maximum bandwidth or new options give the running call-level stream
// a new encoder configuration; a new conference mode or RTCP mode makes a
// new stream.
TEST_F(WebRtcVideoChannelTest, BandwidthAndOptionsReconfigureTheRunningStream) {
  NegotiateH264();
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(kSsrc)));
  FakeVideoCall::SendStream* stream = call_.send_stream(kSsrc);
  ASSERT_NE(nullptr, stream);
  const int created = call_.send_streams_created;

  // Repeats the codec list from NegotiateH264(), so the bandwidth is the only difference. With
  // another list, the change could no longer be put down to the cap.
  VideoSendParameters capped = SendParams({H264WithNack(), Rtx(97, 96)});
  capped.max_bandwidth_bps = 800000;
  ASSERT_TRUE(channel_.SetSendParameters(capped));
  // The same pointer together with one reconfiguration shows that the stream was kept. The cap
  // then lowers the 720p bitrate from 2500000 to 800000.
  ASSERT_EQ(stream, call_.send_stream(kSsrc));
  EXPECT_EQ(1, stream->reconfigurations);
  EXPECT_EQ(800000, stream->Layers(1280, 720)[0].max_bitrate_bps);

  VideoOptions options;
  options.video_noise_reduction = false;
  ASSERT_TRUE(channel_.SetVideoSend(kSsrc, true, &options, nullptr));
  EXPECT_EQ(2, stream->reconfigurations);
  ASSERT_TRUE(channel_.SetVideoSend(kSsrc, true, &options, nullptr));
  EXPECT_EQ(2, stream->reconfigurations) << "the same options change nothing";
  EXPECT_EQ(created, call_.send_streams_created);

  // Each later set is copied from the one before, so it differs in a single field and a new stream
  // can have only one cause. The copies also carry the 800000 cap, which has to survive both
  // recreations.
  VideoSendParameters conference = capped;
  conference.conference_mode = true;
  ASSERT_TRUE(channel_.SetSendParameters(conference));
  EXPECT_EQ(created + 1, call_.send_streams_created);
  VideoSendParameters reduced = conference;
  reduced.rtcp.reduced_size = true;
  ASSERT_TRUE(channel_.SetSendParameters(reduced));
  EXPECT_EQ(created + 2, call_.send_streams_created);
  EXPECT_EQ(800000, call_.send_stream(kSsrc)->Layers(1280, 720)[0].max_bitrate_bps);
}

// The send configuration's RTCP mode is reduced size exactly while the
// send parameters ask for it, for a stream added before or after them.
TEST_F(WebRtcVideoChannelTest, SendStreamTakesTheRtcpModeOfTheSendParameters) {
  NegotiateH264();
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(kSsrc)));
  VideoSendParameters params = SendParams({H264WithNack(), Rtx(97, 96)});
  // Goes on, off and on again to cover both transitions. It must end with true, because the stream
  // added after the loop is expected to pick up reduced size from the stored parameters.
  for (bool reduced_size : {true, false, true}) {
    params.rtcp.reduced_size = reduced_size;
    ASSERT_TRUE(channel_.SetSendParameters(params));
    EXPECT_EQ(reduced_size ? webrtc::RtcpMode::kReducedSize : webrtc::RtcpMode::kCompound,
              call_.send_stream(kSsrc)->config.rtp.rtcp_mode);
  }
  ASSERT_TRUE(channel_.AddSendStream(SignalledStream(kSsrc + 1)));
  EXPECT_EQ(webrtc::RtcpMode::kReducedSize, call_.send_stream(kSsrc + 1)->config.rtp.rtcp_mode);
}

// Under the FlexFEC trial a negotiated flexfec-03 protects the first
// primary SSRC with a "FEC-FR" partner; a second partner is refused with a
// line. Without the trial no FlexFEC is configured.
TEST_F(WebRtcVideoChannelTest, SendStreamTakesItsFlexfecStreamUnderTheTrial) {
  // A simulcast pair in which both layers have a FlexFEC partner: 7000 protects kSsrc and 7001
  // protects kSsrc + 1. Only one FlexFEC stream is supported, so 7000 is used and 7001 gets the
  // single refusal line.
  StreamParams sp;
  sp.ssrcs = {kSsrc, kSsrc + 1};
  sp.ssrc_groups.push_back(SsrcGroup(kSimSsrcGroupSemantics, {kSsrc, kSsrc + 1}));
  sp.AddSecondarySsrc(kFecFrSsrcGroupSemantics, kSsrc, 7000);
  sp.AddSecondarySsrc(kFecFrSsrcGroupSemantics, kSsrc + 1, 7001);
  sp.id = "track";
  sp.cname = "cname";
  const VideoSendParameters params =
      SendParams({H264WithNack(), Rtx(97, 96), VideoCodec(102, "flexfec-03")});
  {
    // The trial is active only inside this block. The fixture built channel_ earlier, so the trial
    // has to be looked up after construction for this part to pass.
    kiv_test::ScopedFieldTrials trials("WebRTC-FlexFEC-03/Enabled/");
    kiv_test::CapturingLogSink log;
    ASSERT_TRUE(channel_.SetSendParameters(params));
    ASSERT_TRUE(channel_.AddSendStream(sp));
    const webrtc::VideoSendStream::Config::Flexfec& flexfec =
        call_.send_stream(kSsrc)->config.rtp.flexfec;
    EXPECT_EQ(102, flexfec.payload_type);
    EXPECT_EQ(7000u, flexfec.ssrc);
    EXPECT_EQ(std::vector<uint32_t>{kSsrc}, flexfec.protected_media_ssrcs);
    EXPECT_EQ(1, log.CountExact("Multiple FlexFEC streams in local SDP, but our implementation only "
                                "supports a single FlexFEC stream. Will not enable FlexFEC for "
                                "proposed stream with SSRC: 7001."));
    // Both channels share call_, and the second one adds the same SSRC. Removing this stream first
    // leaves one match for the lookup further down. The flexfec reference above ends its use here.
    ASSERT_TRUE(channel_.RemoveSendStream(kSsrc));
  }
  WebRtcVideoChannel without_trial(&call_, MediaConfig(), VideoOptions(),
                                   GetSupportedVideoCodecs(nullptr));
  ASSERT_TRUE(without_trial.SetSendParameters(params));
  ASSERT_TRUE(without_trial.AddSendStream(sp));
  const webrtc::VideoSendStream::Config::Flexfec& flexfec =
      call_.send_stream(kSsrc)->config.rtp.flexfec;
  // A payload type of -1 and an SSRC of 0 mean that FlexFEC is off, although the codec was
  // negotiated and the partners were signalled.
  EXPECT_EQ(-1, flexfec.payload_type);
  EXPECT_EQ(0u, flexfec.ssrc);
  EXPECT_TRUE(flexfec.protected_media_ssrcs.empty());
}

// A track's source: where its sink calls ran.
class TrackSource : public rtc::VideoSourceInterface<webrtc::VideoFrame> {
 public:
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override {
    // Keeps the calling thread's id with every request, so the test can tell where a call ran as
    // well as that it ran.
    updates.push_back({sink, wants.max_pixel_count, std::this_thread::get_id()});
  }
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>*) override { ++removals; }
  struct Update {
    rtc::VideoSinkInterface<webrtc::VideoFrame>* sink;
    std::optional<int> max_pixel_count;
    std::thread::id thread;
  };
  std::vector<Update> updates;
  int removals = 0;
};

// The encoder asks for wants on its own queue while the worker thread may be
// waiting for that queue (a stream recreated by a bitrate change): the wants
// reach the track's source later on the worker thread, never on the
// encoder's, and not at all once the encoder's sink was taken off.
TEST_F(WebRtcVideoChannelTest, WantsAskedOffTheWorkerThreadReachTheSourceOnIt) {
  // Work can be posted back to the worker only if the current thread is an rtc::Thread. The flag
  // remembers whether this test did the wrapping, so that the last line undoes only its own.
  const bool wrapped = rtc::Thread::Current() == nullptr;
  rtc::Thread* worker = rtc::ThreadManager::Instance()->WrapCurrentThread();
  // The fixture's channel_ was constructed before the thread was wrapped, so the test builds its
  // own channel afterwards.
  WebRtcVideoChannel channel(&call_, MediaConfig(), VideoOptions(), GetSupportedVideoCodecs(nullptr));
  ASSERT_TRUE(channel.SetSendParameters(SendParams({H264WithNack()})));
  ASSERT_TRUE(channel.AddSendStream(SignalledStream(kSsrc)));
  TrackSource track;
  ASSERT_TRUE(channel.SetVideoSend(kSsrc, true, nullptr, &track));
  // This is the source as the call-level stream sees it. It stands between the encoder and the
  // track, since calls made on it do not all reach the track at once.
  rtc::VideoSourceInterface<webrtc::VideoFrame>* source = call_.send_stream(kSsrc)->source;
  ASSERT_NE(nullptr, source);
  Sink encoder;
  // On the worker thread the request passes straight through, which the single recorded update
  // confirms.
  source->AddOrUpdateSink(&encoder, rtc::VideoSinkWants());
  ASSERT_EQ(1u, track.updates.size());

  // Plays the encoder's queue on a plain thread. The join guarantees that both calls have finished
  // before any check, so a count that has not moved means the request is waiting and not merely
  // late.
  auto ask_from_the_encoder_queue = [&](int max_pixels) {
    std::thread queue([&] {
      rtc::VideoSinkWants wants;
      wants.max_pixel_count = max_pixels;
      source->AddOrUpdateSink(&encoder, wants);
      source->RemoveSink(&encoder);  // taken back after a source change: nothing to take
    });
    queue.join();
  };
  ask_from_the_encoder_queue(76800);
  EXPECT_EQ(1u, track.updates.size()) << "the encoder's queue called the track's source";
  // Runs the messages already posted to this thread without waiting for more. Only now does the
  // posted request reach the track.
  worker->ProcessMessages(0);
  ASSERT_EQ(2u, track.updates.size());
  EXPECT_EQ(&encoder, track.updates[1].sink);
  EXPECT_EQ(76800, track.updates[1].max_pixel_count);
  EXPECT_EQ(std::this_thread::get_id(), track.updates[1].thread);
  EXPECT_EQ(0, track.removals);

  // Asked, then the encoder stops (its sink leaves on the worker thread)
  // before the wants arrive.
  ask_from_the_encoder_queue(19200);
  // Called on the worker thread, this removal reaches the track at once and also cancels the
  // request still waiting in the message queue. If that request ran anyway, it would attach a sink
  // the encoder had already taken back.
  source->RemoveSink(&encoder);
  EXPECT_EQ(1, track.removals);
  worker->ProcessMessages(0);
  EXPECT_EQ(2u, track.updates.size()) << "wants reached the source after the encoder left";
  if (wrapped) rtc::ThreadManager::Instance()->UnwrapCurrentThread();
}

// NegotiateH264() would add an RTX codec, so the parameters are set here without one. The stream
// is still created and can send media; only its RTX SSRCs are dropped from the configuration, with
// a log line.
TEST_F(WebRtcVideoChannelTest, RtxSsrcsWithoutRtxPayloadTypeAreCleared) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(channel_.SetSendParameters(SendParams({H264WithNack()})));
  ASSERT_TRUE(channel_.AddSendStream(StreamWithRtx(kSsrc, kRtxSsrc)));
  EXPECT_TRUE(call_.send_stream(kSsrc)->config.rtp.rtx_ssrcs.empty());
  EXPECT_TRUE(
      log.Contains("RTX SSRCs configured but there's no configured RTX payload type. Ignoring."));
}

// Tests the factory directly, without a channel. The expected maximum bitrate depends on the
// picture size, and the small stream is looked up by the size it encodes: a 640x480 input normally
// gets 1700000, but as a small stream it becomes 160x120 and gets 600000.
TEST(EncoderStreamFactoryTest, PixelTableAndSmallStream) {
  // One input size and the layer expected from it. The portrait row, 360x640 to 90x160, shows that
  // scaling keeps the orientation.
  struct Case {
    int width, height;
    bool small;
    int out_width, out_height, framerate, bitrate;
  };
  const Case kCases[] = {
      {320, 240, false, 320, 240, 30, 600000},    {640, 480, false, 640, 480, 30, 1700000},
      {960, 540, false, 960, 540, 30, 2000000},   {1280, 720, false, 1280, 720, 30, 2500000},
      // The small camera stream, at the bitrate of the size it encodes.
      {640, 360, true, 160, 90, 10, 600000},      {640, 480, true, 160, 120, 10, 600000},
      {360, 640, true, 90, 160, 10, 600000},
  };
  for (const Case& c : kCases) {
    EncoderStreamFactory::Settings settings;
    settings.codec_name = "H264";
    settings.small_stream = c.small;
    rtc::scoped_refptr<EncoderStreamFactory> factory(
        new rtc::RefCountedObject<EncoderStreamFactory>(settings));
    const std::vector<webrtc::VideoStreamLayer> layers =
        factory->CreateEncoderStreams(c.width, c.height, 1);
    ASSERT_EQ(1u, layers.size());
    EXPECT_EQ(c.out_width, static_cast<int>(layers[0].width)) << c.width << "x" << c.height;
    EXPECT_EQ(c.out_height, static_cast<int>(layers[0].height)) << c.width << "x" << c.height;
    EXPECT_EQ(c.framerate, layers[0].max_framerate);
    EXPECT_EQ(c.bitrate, layers[0].max_bitrate_bps) << c.width << "x" << c.height;
    // The target equals the maximum in every row, and the minimum is 10000 whatever the size.
    EXPECT_EQ(c.bitrate, layers[0].target_bitrate_bps);
    EXPECT_EQ(10000, layers[0].min_bitrate_bps);
  }
}

// Follows the receive codecs into the stream's decoder list and payload map, then sorts later
// changes into those that leave the call-level stream alone and those that remake it. The
// difference matters because a remade stream starts its counters at zero, as ReceiverStatistics
// shows.
TEST_F(WebRtcVideoChannelTest, ReceiveStreamDecodersAndFeedback) {
  NegotiateH264();
  ASSERT_TRUE(channel_.AddRecvStream(StreamWithRtx(kSsrc, kRtxSsrc)));
  const WebRtcVideoReceiveStream* stream = channel_.receive_stream(kSsrc);
  ASSERT_NE(nullptr, stream);
  // Two codecs were negotiated but only H264 needs a decoder. RTX appears only in the payload type
  // map.
  ASSERT_EQ(1u, stream->decoders().size());
  EXPECT_EQ(96, stream->decoders()[0].payload_type);
  EXPECT_EQ("H264", stream->decoders()[0].name);
  EXPECT_EQ((std::map<int, int>{{96, 97}}), stream->rtx_payload_types());
  EXPECT_EQ(1000, stream->nack_history_ms());
  EXPECT_EQ(kRtxSsrc, call_.receive_stream(kSsrc)->config.rtp.rtx_ssrc);

  // The same codecs in another order recreate nothing.
  const int created = call_.receive_streams_created;
  ASSERT_TRUE(channel_.SetRecvParameters(RecvParams({Rtx(97, 96), H264WithNack()})));
  EXPECT_EQ(created, call_.receive_streams_created);
  // Its own remote SSRC as local SSRC changes nothing either.
  kiv_test::CapturingLogSink log;
  // The accessor returns a const pointer, so the cast is needed to call the wrapper directly and
  // not through the channel. A local SSRC equal to the remote one is ignored, so the two ends of
  // the stream keep different SSRCs.
  const_cast<WebRtcVideoReceiveStream*>(stream)->SetLocalSsrc(kSsrc);
  EXPECT_EQ(created, call_.receive_streams_created);
  EXPECT_NE(kSsrc, call_.receive_stream(kSsrc)->config.rtp.local_ssrc);
  EXPECT_TRUE(log.Contains(
      "Ignoring call to SetLocalSsrc because parameters are unchanged; local_ssrc=1234"));
  // A new header extension remakes the call-level stream.
  VideoRecvParameters with_extension = RecvParams({H264WithNack(), Rtx(97, 96)});
  with_extension.extensions.emplace_back(webrtc::RtpExtension::kAbsSendTimeUri, 3);
  ASSERT_TRUE(channel_.SetRecvParameters(with_extension));
  EXPECT_EQ(created + 1, call_.receive_streams_created);
  EXPECT_TRUE(log.Contains("RecreateWebRtcVideoStream (recv) because of SetRecvParameters"));
  ASSERT_EQ(1u, call_.receive_stream(kSsrc)->config.rtp.extensions.size());
}

// Runs with both values of the switches, so the test cannot pass merely because a default happens
// to match. The channel takes its configuration when constructed, hence a new call and channel for
// each pass.
TEST(WebRtcVideoChannelConfigTest, SendStreamsTakeSuspensionAndAlrProbing) {
  for (bool on : {false, true}) {
    FakeVideoCall call;
    MediaConfig config;
    config.video.suspend_below_min_bitrate = on;
    config.video.periodic_alr_bandwidth_probing = on;
    WebRtcVideoChannel channel(&call, config, VideoOptions(), GetSupportedVideoCodecs(nullptr));
    ASSERT_TRUE(channel.SetSendParameters(SendParams({H264WithNack()})));
    ASSERT_TRUE(channel.AddSendStream(SignalledStream(kSsrc)));
    ASSERT_NE(nullptr, call.send_stream(kSsrc));
    EXPECT_EQ(on, call.send_stream(kSsrc)->config.suspend_below_min_bitrate);
    EXPECT_EQ(on, call.send_stream(kSsrc)->config.periodic_alr_bandwidth_probing);
  }
}

// No receive codec has been negotiated, yet the call-level stream exists and carries the setting.
// The render delay is 10 ms whichever way the switch is set.
TEST(WebRtcVideoChannelConfigTest, ReceiveStreamsTakeTheSmoothingSwitch) {
  for (bool disable : {false, true}) {
    FakeVideoCall call;
    MediaConfig config;
    config.video.disable_prerenderer_smoothing = disable;
    WebRtcVideoChannel channel(&call, config, VideoOptions(), GetSupportedVideoCodecs(nullptr));
    ASSERT_TRUE(channel.AddRecvStream(SignalledStream(kSsrc)));
    EXPECT_EQ(disable, call.receive_stream(kSsrc)->config.disable_prerenderer_smoothing);
    EXPECT_EQ(10, call.receive_stream(kSsrc)->config.render_delay_ms);
  }
}

// Here the send parameters come first, so the receive stream has to start with NACK, REMB,
// transport feedback and RTCP mode already taken from them.
TEST_F(WebRtcVideoChannelTest, ReceiveStreamStartsWithTheSendSideFeedbackAndRtcpMode) {
  VideoSendParameters send = SendParams({H264WithNack()});
  send.codecs[0].AddFeedbackParam(FeedbackParam("goog-remb"));
  send.codecs[0].AddFeedbackParam(FeedbackParam("transport-cc"));
  send.rtcp.reduced_size = true;
  ASSERT_TRUE(channel_.SetSendParameters(send));
  ASSERT_TRUE(channel_.AddRecvStream(SignalledStream(kSsrc)));
  // Refers to the configuration inside the current call-level stream. It is not read after the
  // REMB change below, which replaces that stream; the final check looks the stream up again.
  const webrtc::VideoReceiveStream::Config& config = call_.receive_stream(kSsrc)->config;
  EXPECT_EQ(webrtc::RtcpMode::kReducedSize, config.rtp.rtcp_mode);
  EXPECT_TRUE(config.rtp.remb);
  EXPECT_TRUE(config.rtp.transport_cc);

  // The same feedback again remakes nothing (the receive codecs' NACK).
  ASSERT_EQ(1000, channel_.receive_stream(kSsrc)->nack_history_ms());
  const int created = call_.receive_streams_created;
  kiv_test::CapturingLogSink log;
  // Repeats the values the stream already has, in the order NACK, REMB, transport feedback and
  // RTCP mode. All four have to match for the call to be ignored, which is why the NACK state is
  // asserted first.
  const_cast<WebRtcVideoReceiveStream*>(channel_.receive_stream(kSsrc))
      ->SetFeedbackParameters(true, true, true, webrtc::RtcpMode::kReducedSize);
  EXPECT_EQ(created, call_.receive_streams_created);
  EXPECT_TRUE(log.Contains("Ignoring call to SetFeedbackParameters because parameters are "
                           "unchanged; nack=1, remb=1, transport_cc=1"));
  // REMB alone going off does.
  const_cast<WebRtcVideoReceiveStream*>(channel_.receive_stream(kSsrc))
      ->SetFeedbackParameters(true, false, true, webrtc::RtcpMode::kReducedSize);
  EXPECT_EQ(created + 1, call_.receive_streams_created);
  EXPECT_FALSE(call_.receive_stream(kSsrc)->config.rtp.remb);
  EXPECT_TRUE(log.Contains(
      "RecreateWebRtcStream (recv) because of SetFeedbackParameters; nack=1, remb=0, "
      "transport_cc=1"));
}

// Covers the life of a receive-side FlexFEC stream: it opens when the trial is on, the codec is
// negotiated and the stream has a FEC-FR partner; it closes when the codec is withdrawn, returns
// with it, and closes again with its media stream.
TEST(WebRtcVideoChannelFlexfecTest, AdvertisedFlexfecOpensAStreamForTheFecFrPartner) {
  constexpr uint32_t kFlexfecSsrc = 5555;
  StreamParams sp = SignalledStream(kSsrc);
  sp.ssrcs.push_back(kFlexfecSsrc);
  sp.ssrc_groups.push_back(SsrcGroup(kFecFrSsrcGroupSemantics, {kSsrc, kFlexfecSsrc}));
  const std::vector<VideoCodec> with_flexfec = {H264WithNack(), VideoCodec(118, "flexfec-03")};
  {
    // Without the trial the partner is only an SSRC of the stream.
    FakeVideoCall call;
    WebRtcVideoChannel channel(&call, MediaConfig(), VideoOptions(),
                               GetSupportedVideoCodecs(nullptr));
    ASSERT_TRUE(channel.SetRecvParameters(RecvParams({H264WithNack()})));
    ASSERT_TRUE(channel.AddRecvStream(sp));
    EXPECT_TRUE(call.flexfec_streams.empty());
    EXPECT_FALSE(call.receive_stream(kSsrc)->config.rtp.protected_by_flexfec);
  }
  // Declared after the first block, so that block ran without the trial. It stays active until the
  // end of the test.
  kiv_test::ScopedFieldTrials trials("WebRTC-FlexFEC-03-Advertised/Enabled/");
  FakeVideoCall call;
  WebRtcVideoChannel channel(&call, MediaConfig(), VideoOptions(),
                             GetSupportedVideoCodecs(nullptr));
  ASSERT_TRUE(channel.SetRecvParameters(RecvParams(with_flexfec)));
  ASSERT_TRUE(channel.AddRecvStream(sp));
  ASSERT_EQ(1u, call.flexfec_streams.size());
  // Valid only until FlexFEC is withdrawn below, when the call's list becomes empty.
  const FakeVideoCall::FlexfecStream& fec = *call.flexfec_streams.front();
  EXPECT_TRUE(fec.receiving);
  EXPECT_EQ(118, fec.config.payload_type);
  EXPECT_EQ(kFlexfecSsrc, fec.config.remote_ssrc);
  EXPECT_EQ(std::vector<uint32_t>{kSsrc}, fec.config.protected_media_ssrcs);
  // The protection stream reports under the same local SSRC as the media stream it serves, and the
  // media stream in turn is marked as protected.
  EXPECT_EQ(call.receive_stream(kSsrc)->config.rtp.local_ssrc, fec.config.local_ssrc);
  EXPECT_TRUE(call.receive_stream(kSsrc)->config.rtp.protected_by_flexfec);

  // FlexFEC leaving the receive codecs takes its stream away.
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(channel.SetRecvParameters(RecvParams({H264WithNack()})));
  EXPECT_TRUE(call.flexfec_streams.empty());
  EXPECT_TRUE(log.Contains("MaybeRecreateWebRtcFlexfecStream (recv) because of SetRecvParameters"));
  // Back again, and the stream goes with the channel.
  ASSERT_TRUE(channel.SetRecvParameters(RecvParams(with_flexfec)));
  EXPECT_EQ(1u, call.flexfec_streams.size());
  // Closes the FlexFEC stream along with the media stream it protects.
  ASSERT_TRUE(channel.RemoveRecvStream(kSsrc));
  EXPECT_TRUE(call.flexfec_streams.empty());
}

// An application's codec factories of fake codecs, listing `codecs`.
class FakeApplicationCodecs : public WebRtcVideoEncoderFactory, public WebRtcVideoDecoderFactory {
 public:
  // The list decides which codecs a channel may take from this factory. A test can offer H264, VP8
  // or VP9 and see whether the negotiated codec is matched.
  explicit FakeApplicationCodecs(std::vector<VideoCodec> codecs) : codecs_(std::move(codecs)) {}
  webrtc::VideoEncoder* CreateVideoEncoder(const VideoCodec&) override {
    ++encoders_made;
    // The fake codec reports into counters owned by the factory, so the counts can still be read
    // after the codec is deleted. The factory must therefore outlive every codec it made.
    return new webrtc::FakeVideoEncoder(&encoder_counts);
  }
  const std::vector<VideoCodec>& supported_codecs() const override { return codecs_; }
  // Answers true for each type, so that a test can see the factory's answer arrive as
  // internal_source in the encoder settings.
  bool EncoderTypeHasInternalSource(webrtc::VideoCodecType) const override { return true; }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override { delete encoder; }
  // Yields no decoder. The streams are expected to use the variant with parameters below, which
  // also records the receive stream id.
  webrtc::VideoDecoder* CreateVideoDecoder(webrtc::VideoCodecType) override { return nullptr; }
  webrtc::VideoDecoder* CreateVideoDecoderWithParams(webrtc::VideoCodecType type,
                                                     const VideoDecoderParams& params) override {
    decoder_requests.push_back({type, params.receive_stream_id});
    return new webrtc::FakeVideoDecoder(&decoder_counts);
  }
  void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) override { delete decoder; }

  int encoders_made = 0;
  webrtc::FakeCodecCounts encoder_counts, decoder_counts;
  std::vector<std::pair<webrtc::VideoCodecType, std::string>> decoder_requests;

 private:
  // supported_codecs() hands out a reference to this member, so the list stays fixed for the
  // factory's lifetime.
  const std::vector<VideoCodec> codecs_;
};

// The streams use the factories' codecs in the fallback wrappers, keep a
// receive codec's decoder across parameter changes that keep its type, and
// give each codec back to its factory once no call-level stream uses it.
TEST(WebRtcVideoChannelExternalCodecsTest, StreamsUseTheFactoriesCodecsAndGiveThemBack) {
  // The call and the factories are declared before the channel, so they are destroyed after it and
  // are still there when its streams give codecs back.
  FakeVideoCall call;
  FakeApplicationCodecs application({InternalEncoderFactory(true).supported_codecs().front()});
  WebRtcVideoChannel channel(&call, MediaConfig(), VideoOptions(), GetSupportedVideoCodecs(&application),
                             &application, &application);
  VideoCodec h264 = H264WithNack();
  h264.SetParam("profile-level-id", "42e01f");
  ASSERT_TRUE(channel.SetSendParameters(SendParams({h264})));
  ASSERT_TRUE(channel.SetRecvParameters(RecvParams({h264, Rtx(97, 96)})));
  ASSERT_TRUE(channel.AddSendStream(SignalledStream(kSsrc)));
  ASSERT_TRUE(channel.AddRecvStream(SignalledStream(kSsrc + 1, "remote track")));

  EXPECT_TRUE(channel.send_stream(kSsrc)->encoder_is_external());
  EXPECT_EQ(1, application.encoders_made);
  const webrtc::VideoSendStreamConfig::EncoderSettings& encoder =
      call.send_streams.back()->config.encoder_settings;
  ASSERT_NE(nullptr, encoder.encoder);
  // Set for an encoder from the factory, whereas CodecTheFactoryDoesNotListIsOurs expects false
  // for the system's own encoder.
  EXPECT_TRUE(encoder.full_overuse_time);
  EXPECT_TRUE(encoder.internal_source);
  // One decoder for two negotiated codecs, because RTX needs none.
  EXPECT_EQ(1, channel.receive_stream(kSsrc + 1)->external_decoder_count());
  EXPECT_EQ((std::vector<std::pair<webrtc::VideoCodecType, std::string>>{
                {webrtc::kVideoCodecH264, "remote track"}}),
            application.decoder_requests);
  ASSERT_EQ(1u, call.receive_stream(kSsrc + 1)->config.decoders.size());
  EXPECT_NE(nullptr, call.receive_stream(kSsrc + 1)->config.decoders[0].decoder);

  // Another payload type of the same codec recreates the call-level stream
  // over the same decoder.
  VideoCodec moved = h264;
  // Moves H264 from 96 to 98, and its RTX along with it. The decoder belongs to the codec type and
  // not to the payload type, so it is kept: one request in total and no deletion, although the
  // call-level stream is made anew.
  moved.id = 98;
  const int created = call.receive_streams_created;
  ASSERT_TRUE(channel.SetRecvParameters(RecvParams({moved, Rtx(99, 98)})));
  EXPECT_GT(call.receive_streams_created, created);
  EXPECT_EQ(1u, application.decoder_requests.size());
  EXPECT_EQ(0, application.decoder_counts.deletions);

  ASSERT_TRUE(channel.RemoveRecvStream(kSsrc + 1));
  // The deletion count reaches one only now, which places the decoder's return at the removal of
  // the receive stream and not at the recreation above.
  EXPECT_EQ(1, application.decoder_counts.deletions);
  ASSERT_TRUE(channel.RemoveSendStream(kSsrc));
  EXPECT_EQ(1, application.encoder_counts.deletions);
}

// A codec the factory does not list is ours.
TEST(WebRtcVideoChannelExternalCodecsTest, CodecTheFactoryDoesNotListIsOurs) {
  // The factory offers VP8 while H264 is negotiated, so the factory is never asked for an encoder.
  // The stream still gets one, but it is not external and full_overuse_time stays off.
  FakeVideoCall call;
  FakeApplicationCodecs application({VideoCodec(0, "VP8")});
  WebRtcVideoChannel channel(&call, MediaConfig(), VideoOptions(), GetSupportedVideoCodecs(nullptr),
                             &application, nullptr);
  ASSERT_TRUE(channel.SetSendParameters(SendParams({H264WithNack()})));
  ASSERT_TRUE(channel.AddSendStream(SignalledStream(kSsrc)));
  EXPECT_FALSE(channel.send_stream(kSsrc)->encoder_is_external());
  EXPECT_EQ(0, application.encoders_made);
  EXPECT_NE(nullptr, call.send_streams.back()->config.encoder_settings.encoder);
  EXPECT_FALSE(call.send_streams.back()->config.encoder_settings.full_overuse_time);
}

// A valid VP9 trial value sets the spatial layers and the temporal-layer
// thresholds of an application's VP9 camera stream; screen content has two
// spatial layers and no thresholds whatever the trial says.
TEST(WebRtcVideoChannelExternalCodecsTest, Vp9TrialSetsTheLayersOfAnApplicationsVp9) {
  // One trial string, the content type, and the layers expected from the pair. Thresholds lie
  // between temporal layers, so N layers need N - 1 of them: 2SL3TL gives two spatial layers and
  // two thresholds, and 1SL2TL gives one of each.
  struct Case {
    const char* trials;
    bool screencast;
    int spatial_layers;
    size_t thresholds;
  };
  // The 3SL and 4TL rows and the plain "Enabled" value are not accepted and behave like no trial
  // at all: one spatial layer and no thresholds. The last row shows that screen content keeps its
  // fixed layout under a valid trial.
  const Case kCases[] = {
      {"", false, 1, 0},
      {"WebRTC-SupportVP9SVC/EnabledByFlag_2SL3TL/", false, 2, 2},
      {"WebRTC-SupportVP9SVC/EnabledByFlag_1SL2TL/", false, 1, 1},
      {"WebRTC-SupportVP9SVC/EnabledByFlag_3SL3TL/", false, 1, 0},
      {"WebRTC-SupportVP9SVC/EnabledByFlag_2SL4TL/", false, 1, 0},
      {"WebRTC-SupportVP9SVC/Enabled/", false, 1, 0},
      {"WebRTC-SupportVP9SVC/EnabledByFlag_2SL3TL/", true, 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.trials) + (c.screencast ? " screencast" : ""));
    // In force before the channel and its stream are created, and restored at the end of each pass
    // so that rows do not affect one another.
    kiv_test::ScopedFieldTrials trials(c.trials);
    FakeVideoCall call;
    FakeApplicationCodecs application({VideoCodec(0, "VP9")});
    WebRtcVideoChannel channel(&call, MediaConfig(), VideoOptions(), GetSupportedVideoCodecs(&application),
                               &application, nullptr);
    ASSERT_TRUE(channel.SetSendParameters(SendParams({VideoCodec(96, "VP9")})));
    ASSERT_TRUE(channel.AddSendStream(SignalledStream(kSsrc)));
    VideoOptions options;
    options.is_screencast = c.screencast;
    ASSERT_TRUE(channel.SetVideoSend(kSsrc, true, &options, nullptr));
    FakeVideoCall::SendStream* stream = call.send_stream(kSsrc);
    ASSERT_NE(nullptr, stream);
    webrtc::VideoCodecSettings codec{};
    codec.codec_type = webrtc::kVideoCodecVP9;
    ASSERT_TRUE(stream->encoder_settings.encoder_specific_settings);
    stream->encoder_settings.encoder_specific_settings->FillVideoCodec(&codec);
    EXPECT_EQ(c.spatial_layers, codec.codec_specific.VP9.number_of_spatial_layers);
    EXPECT_EQ(c.thresholds, stream->Layers(640, 480)[0].temporal_layer_thresholds_bps.size());
  }
}

// The stream estimates the sender's NTP time at its first frame as a frame's NTP time minus the
// media time elapsed since that first frame. RTP video timestamps run at 90 ticks per millisecond.
TEST_F(WebRtcVideoChannelTest, ReceiveStreamFramesAndTimestamps) {
  NegotiateH264();
  ASSERT_TRUE(channel_.AddRecvStream(SignalledStream(kSsrc)));
  auto* stream = const_cast<WebRtcVideoReceiveStream*>(channel_.receive_stream(kSsrc));
  kiv_test::CapturingLogSink log;
  // The timestamp lies 256 ticks before the 32-bit wrap. The frame has no sink to go to, but it
  // still sets the starting point for elapsed time.
  webrtc::VideoFrame frame(nullptr, 0xFFFFFF00u, 0, webrtc::kVideoRotation_0, 16, 16);
  stream->OnFrame(frame);
  EXPECT_TRUE(log.Contains("VideoReceiveStream not connected to a VideoSink."));
  EXPECT_EQ(0, stream->estimated_start_ntp_ms());  // NTP 0 tells nothing.
  Sink sink;
  ASSERT_TRUE(channel_.SetSink(kSsrc, &sink));
  // 90000 ticks later across the wrap: one second on.
  webrtc::VideoFrame later(nullptr, 0xFFFFFF00u + 90000u, 0, webrtc::kVideoRotation_0, 16, 16);
  later.set_ntp_time_ms(50000);
  stream->OnFrame(later);
  EXPECT_EQ(1, sink.frames);
  // The second frame's timestamp wraps to 89744, yet it counts as 90000 ticks, or 1000 ms, after
  // the first. The start is therefore 50000 - 1000 = 49000.
  EXPECT_EQ(49000, stream->estimated_start_ntp_ms());
  // Each frame with NTP time renews the estimate.
  webrtc::VideoFrame third(nullptr, 0xFFFFFF00u + 180000u, 0, webrtc::kVideoRotation_0, 16, 16);
  third.set_ntp_time_ms(52000);
  stream->OnFrame(third);
  // 180000 ticks are 2000 ms, so the renewed estimate is 52000 - 2000 = 50000.
  EXPECT_EQ(50000, stream->estimated_start_ntp_ms());
  EXPECT_EQ(3000, stream->ElapsedTimeMs(0xFFFFFF00u + 270000u));
}

// Shows which packets from an unknown SSRC may open the default stream, that a second unknown SSRC
// replaces it, and that signalled streams take precedence over it.
TEST_F(WebRtcVideoChannelTest, UnsignaledSsrcOpensOneDefaultStream) {
  NegotiateH264();
  Sink sink;
  channel_.SetSink(0, &sink);
  kiv_test::CapturingLogSink log;
  const rtc::PacketTime time;

  // Retransmissions, short packets and replayed packets open nothing.
  rtc::CopyOnWriteBuffer rtx = RtpPacket(100, 97);
  channel_.OnPacketReceived(&rtx, time, false);
  rtc::CopyOnWriteBuffer shorty = RtpPacket(100, 96, 11);
  channel_.OnPacketReceived(&shorty, time, false);
  rtc::CopyOnWriteBuffer replayed = RtpPacket(100, 96);
  // The same packet as the media packet below except for the replay argument, so that flag alone
  // keeps the stream from being opened.
  channel_.OnPacketReceived(&replayed, time, true);
  EXPECT_TRUE(call_.receive_streams.empty());

  rtc::CopyOnWriteBuffer media = RtpPacket(100, 96);
  channel_.OnPacketReceived(&media, time, false);
  ASSERT_EQ(1u, call_.receive_streams.size());
  EXPECT_TRUE(log.Contains("Creating default receive stream for SSRC=100."));
  // The packet that opened the stream is then delivered to it, so the first packet of an
  // unannounced sender is not lost.
  EXPECT_EQ(webrtc::MediaPacketReceiver::kDeliveryOk, call_.delivered.back().status);
  EXPECT_TRUE(channel_.receive_stream(100)->IsDefaultStream());

  rtc::CopyOnWriteBuffer other = RtpPacket(200, 96);
  channel_.OnPacketReceived(&other, time, false);
  EXPECT_TRUE(log.Contains("Destroying old default receive stream for SSRC=200."));
  ASSERT_EQ(1u, call_.receive_streams.size());
  EXPECT_EQ(200u, call_.receive_streams[0]->config.rtp.remote_ssrc);

  // A signalled stream takes the default stream's SSRC; a second default
  // for a signalled SSRC is refused.
  ASSERT_TRUE(channel_.AddRecvStream(SignalledStream(200)));
  EXPECT_FALSE(channel_.receive_stream(200)->IsDefaultStream());
  // A signalled stream already owns SSRC 200, and a default stream may not push it aside. The
  // reverse is allowed, as the call above replaced the default stream.
  EXPECT_FALSE(channel_.AddRecvStream(SignalledStream(200), true));
  EXPECT_EQ(1u, call_.receive_streams.size());
}

// Sets and clears the default sink on one thread while packets replace the default stream on
// another. A deadlock between the two locks would show as a test that does not finish.
TEST_F(WebRtcVideoChannelTest, DefaultStreamsAndSinksOnTwoThreads) {
  NegotiateH264();
  Sink sink;
  // Atomic because this thread writes it while the other polls it.
  std::atomic<bool> done{false};
  // Frames reach whatever sink the default stream has while the worker
  // replaces the stream: the sink lock and the stream lock never cross.
  std::thread sinks([&] {
    while (!done) {
      channel_.SetSink(0, &sink);
      channel_.SetSink(0, nullptr);
    }
  });
  for (uint32_t i = 0; i < 200; ++i) {
    // The SSRCs cycle through 1000, 1001 and 1002, so each packet differs from the one before and
    // forces the default stream to be replaced.
    rtc::CopyOnWriteBuffer packet = RtpPacket(1000 + i % 3, 96);
    channel_.OnPacketReceived(&packet, rtc::PacketTime(), false);
  }
  // Must be set before the join, since the other thread leaves its loop only when it sees the
  // flag.
  done = true;
  sinks.join();
  EXPECT_EQ(1u, call_.receive_streams.size());
}

// A sender that protects its video sends it inside RED: the receive stream
// takes the negotiated RED, its RTX and the ULPFEC and RS-FEC payload types,
// and a list without them clears them again.
TEST_F(WebRtcVideoChannelTest, ReceiveStreamTakesTheNegotiatedProtection) {
  ASSERT_TRUE(channel_.SetRecvParameters(RecvParams(
      {H264WithNack(), Rtx(97, 96), VideoCodec(98, "red"), Rtx(99, 98), VideoCodec(100, "ulpfec"),
       VideoCodec(101, "rsfec")})));
  ASSERT_TRUE(channel_.AddRecvStream(StreamWithRtx(kSsrc, kRtxSsrc)));
  // Used only until the next SetRecvParameters call. The checks after that look the stream up
  // again, because the changed protection may have replaced it.
  const webrtc::VideoReceiveStream::Config& config = call_.receive_stream(kSsrc)->config;
  EXPECT_EQ(98, config.rtp.ulpfec.red_payload_type);
  EXPECT_EQ(100, config.rtp.ulpfec.ulpfec_payload_type);
  // Rtx(99, 98) points at RED and not at H264, so 99 is filed as the RTX type of RED, while 97
  // remains that of the media.
  EXPECT_EQ(99, config.rtp.ulpfec.red_rtx_payload_type);
  EXPECT_EQ(101, config.rtp.rsfec.rsfec_payload_type);
  ASSERT_TRUE(channel_.SetRecvParameters(RecvParams({H264WithNack(), Rtx(97, 96)})));
  // -1 means that no payload type is set. Values left from the earlier list would keep protection
  // configured that is no longer negotiated.
  EXPECT_EQ(-1, call_.receive_stream(kSsrc)->config.rtp.ulpfec.red_payload_type);
  EXPECT_EQ(-1, call_.receive_stream(kSsrc)->config.rtp.rsfec.rsfec_payload_type);
}

// A packet that only repairs others cannot start a stream by itself. Opening one for it would put
// the single default stream on an SSRC that carries no media.
TEST_F(WebRtcVideoChannelTest, FecAndRtxPayloadTypesOpenNoDefaultStream) {
  VideoCodec flexfec(102, "flexfec-03");
  ASSERT_TRUE(channel_.SetRecvParameters(RecvParams(
      {H264WithNack(), Rtx(97, 96), VideoCodec(98, "red"), Rtx(99, 98), VideoCodec(100, "ulpfec"),
       VideoCodec(101, "rsfec")})));
  // The two RTX types, ULPFEC and RS-FEC. RED's own type 98 is left out of the loop, because RED
  // can carry the video itself.
  for (int payload_type : {97, 99, 100, 101}) {
    rtc::CopyOnWriteBuffer packet = RtpPacket(300, payload_type);
    channel_.OnPacketReceived(&packet, rtc::PacketTime(), false);
  }
  EXPECT_TRUE(call_.receive_streams.empty());
}

// Sending depends on a network interface being attached. Without one both send calls return false,
// and the same holds again after it is detached.
TEST_F(WebRtcVideoChannelTest, SendPathNeedsAnInterface) {
  const uint8_t bytes[20] = {0x80, 96};
  webrtc::PacketOptions options;
  options.packet_id = 7;
  EXPECT_FALSE(channel_.SendRtp(bytes, sizeof(bytes), options));
  EXPECT_FALSE(channel_.SendRtcp(bytes, sizeof(bytes)));
  ScriptedInterface iface;
  channel_.SetInterface(&iface);
  EXPECT_TRUE(channel_.SendRtp(bytes, sizeof(bytes), options));
  EXPECT_TRUE(channel_.SendRtcp(bytes, sizeof(bytes)));
  ASSERT_EQ(1u, iface.rtp.size());
  EXPECT_EQ(20u, iface.rtp[0].size());
  // The packet id passes through unchanged from the call's options to the interface's options.
  EXPECT_EQ(7, iface.packet_ids[0]);
  // DSCP 0 without the flag, on both sockets; the RTP socket's buffers.
  ASSERT_EQ(4u, iface.options.size());
  EXPECT_EQ(rtc::Socket::OPT_DSCP, iface.options[0].option);
  EXPECT_EQ(0, iface.options[0].value);
  EXPECT_EQ(MediaChannel::NetworkInterface::ST_RTCP, iface.options[1].type);
  EXPECT_EQ(rtc::Socket::OPT_RCVBUF, iface.options[2].option);
  EXPECT_EQ(65536, iface.options[2].value);
  EXPECT_EQ(rtc::Socket::OPT_SNDBUF, iface.options[3].option);
  // Detaches the interface while it still exists. channel_ belongs to the fixture and outlives the
  // local iface, whose pointer it would otherwise keep.
  channel_.SetInterface(nullptr);
  EXPECT_FALSE(channel_.SendRtp(bytes, sizeof(bytes), options));
}

// A function, because the derived fixture needs a finished configuration while it initializes its
// base class.
MediaConfig DscpConfig() {
  MediaConfig config;
  config.enable_dscp = true;
  return config;
}

// The channel's DSCP switch is const and fixed at construction, so enabling it takes a fixture of
// its own.
class WebRtcVideoChannelDscpTest : public WebRtcVideoChannelTest {
 protected:
  WebRtcVideoChannelDscpTest() : WebRtcVideoChannelTest(DscpConfig()) {}
};

// The first two options are the DSCP values of the RTP and RTCP sockets. Both become 34 here,
// where the same calls give 0 without the flag.
TEST_F(WebRtcVideoChannelDscpTest, SetsAf41) {
  ScriptedInterface iface;
  channel_.SetInterface(&iface);
  ASSERT_FALSE(iface.options.empty());
  EXPECT_EQ(34, iface.options[0].value);
  EXPECT_EQ(34, iface.options[1].value);
}

// Checks how a sender's totals and rates are formed from the per-SSRC counters, including across a
// change of the call-level stream.
TEST_F(WebRtcVideoChannelTest, SenderStatistics) {
  // Time advances only when the test says so, which makes the intervals between reads, and so the
  // bitrates, exact.
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(5000);
  NegotiateH264();
  ASSERT_TRUE(channel_.AddSendStream(StreamWithRtx(kSsrc, kRtxSsrc)));
  ASSERT_TRUE(channel_.AddRecvStream(SignalledStream(5)));
  FakeVideoCall::SendStream* stream = call_.send_stream(kSsrc);
  stream->stats.substreams[kSsrc].rtp_stats.transmitted.payload_bytes = 100000;
  stream->stats.substreams[kRtxSsrc].rtp_stats.transmitted.payload_bytes = 50000;
  // 120 matches no negotiated decoder, so the receiver's codec name stays empty until a known type
  // is set further down.
  call_.receive_stream(5)->stats.current_payload_type = 120;

  VideoMediaInfo info;
  ASSERT_TRUE(channel_.GetStats(&info));
  ASSERT_EQ(1u, info.senders.size());
  EXPECT_EQ(kSsrc, info.senders[0].ssrc());
  EXPECT_EQ("H264", info.senders[0].codec_name);
  EXPECT_EQ(150000, info.senders[0].bytes_sent);  // Media + RTX.
  EXPECT_EQ((std::vector<SsrcGroup>{SsrcGroup("FID", {kSsrc, kRtxSsrc})}),
            info.senders[0].ssrc_groups);
  ASSERT_EQ(1u, info.receivers.size());
  EXPECT_EQ("", info.receivers[0].codec_name);  // No decoder for 120.
  EXPECT_EQ(2u, info.send_codecs.size());

  // 125000 more bytes over 1000 ms.
  stream->stats.substreams[kSsrc].rtp_stats.transmitted.payload_bytes += 100000;
  stream->stats.substreams[kRtxSsrc].rtp_stats.transmitted.payload_bytes += 25000;
  clock.AdvanceTimeMillis(1000);
  ASSERT_TRUE(channel_.GetStats(&info));
  // 100000 media bytes and 25000 RTX bytes over one second: 125000 * 8 = 1000000 bits per second.
  EXPECT_EQ(1000000, info.senders[0].bitrate_sent);
  // A new content makes a new call-level stream counting from zero.
  VideoOptions screencast;
  screencast.is_screencast = true;
  const int created = call_.send_streams_created;
  ASSERT_TRUE(channel_.SetVideoSend(kSsrc, true, &screencast, nullptr));
  ASSERT_EQ(created + 1, call_.send_streams_created);
  // The replaced stream had reached 275000 bytes. Measuring the new count of 62500 against that
  // would give a negative rate; counted from zero it is 62500 * 8 = 500000.
  call_.send_stream(kSsrc)->stats.substreams[kSsrc].rtp_stats.transmitted.payload_bytes = 62500;
  clock.AdvanceTimeMillis(1000);
  ASSERT_TRUE(channel_.GetStats(&info));
  EXPECT_EQ(500000, info.senders[0].bitrate_sent);
  stream = call_.send_stream(kSsrc);
  // A known payload type names its decoder's codec.
  call_.receive_stream(5)->stats.current_payload_type = 96;
  ASSERT_TRUE(channel_.GetStats(&info));
  EXPECT_EQ("H264", info.receivers[0].codec_name);
  EXPECT_EQ(0, info.receivers[0].capture_start_ntp_time_ms);  // No frame with NTP time yet.

  // A sender that does not encode writes no statistics line, even when the
  // channel logs.
  kiv_test::CapturingLogSink log;
  // One millisecond past kStatsLogIntervalMs, so this read is due to write the call's statistics
  // line.
  clock.AdvanceTimeMillis(10001);
  // Input frames and an encode time are reported, but sending was never turned on. These figures
  // alone must not produce the sender's line.
  stream->stats.input_fps = 30;
  stream->stats.encode_ms = 5;
  ASSERT_TRUE(channel_.GetStats(&info));
  EXPECT_TRUE(log.Contains("Call stats: "));
  EXPECT_FALSE(log.Contains("VideoSendStream stats: "));
}

// Bitrates between two reads at least 501 ms apart; a closer read gives -1
// and becomes the next read's baseline. Counts and deltas per read; the
// signalled SSRC groups and the inactive stream's suspended flag.
TEST_F(WebRtcVideoChannelTest, ReceiverStatistics) {
  rtc::ScopedFakeClock clock;
  // The stream is created at this time and serves as the baseline for the first read, which comes
  // 1000 ms later.
  clock.AdvanceTimeMillis(5000);
  NegotiateH264();
  ASSERT_TRUE(channel_.AddRecvStream(StreamWithRtx(5, 6)));
  FakeVideoCall::ReceiveStream* stream = call_.receive_stream(5);
  // Refers to the fake stream's own statistics, so edits show up in the next GetStats. It belongs
  // to this stream only; after the recreation at the end the test works through `remade`.
  webrtc::VideoReceiveStream::Stats& stats = stream->stats;
  stats.current_payload_type = 96;
  stats.stream_inactive = true;
  stats.rtp_stats.transmitted.header_bytes = 1200;
  stats.rtp_stats.transmitted.payload_bytes = 98000;
  stats.rtp_stats.transmitted.padding_bytes = 800;
  stats.rtp_stats.transmitted.packets = 100;
  stats.rtcp_stats.cumulative_lost = 4;
  stats.rtcp_stats.fraction_lost = 64;
  stats.rtcp_packet_type_counts.fir_packets = 1;
  stats.rtcp_packet_type_counts.pli_packets = 2;
  stats.rtcp_packet_type_counts.nack_packets = 3;
  // The packet tracker's shares, read with the extended statistics.
  stats.plain_packet_share = 0.917f;
  stats.unnumbered_packet_share = 0.05f;
  stats.fec_packet_share = 0.02f;
  stats.recovered_packet_share = 0.013f;
  stats.without_plain_share = 0.083f;
  stats.without_plain_or_unnumbered_share = 0.033f;
  stats.without_any_share = 0.257f;
  stats.shortest_packet_interval_ms = 2;
  stats.longest_packet_interval_ms = 180;
  stats.packet_window_length = 600;
  clock.AdvanceTimeMillis(1000);

  VideoMediaInfo info;
  ASSERT_TRUE(channel_.GetStats(&info));
  ASSERT_EQ(1u, info.receivers.size());
  const VideoReceiverInfo* receiver = &info.receivers[0];
  EXPECT_EQ("H264", receiver->codec_name);
  EXPECT_EQ(96, receiver->codec_payload_type);
  // Headers, payload and padding all count: 1200 + 98000 + 800 = 100000 bytes, or 800000 bits in
  // the first second.
  EXPECT_EQ(100000, receiver->bytes_rcvd);
  EXPECT_EQ(800000, receiver->bitrate_rcvd);  // Since the stream was made.
  EXPECT_EQ(100, receiver->packets_rcvd);
  EXPECT_EQ(100, receiver->packets_rcvd_per_second);
  EXPECT_EQ(4, receiver->packets_lost);
  EXPECT_EQ(4, receiver->packets_lost_per_second);
  // RTCP carries the lost fraction as a number of 256ths, so 64 becomes 0.25.
  EXPECT_FLOAT_EQ(0.25f, receiver->fraction_lost);
  EXPECT_EQ(1, receiver->firs_sent);
  EXPECT_EQ(2, receiver->plis_sent);
  EXPECT_EQ(3, receiver->nacks_sent);
  // The shares become whole percentages with the remainder cut off, not rounded: 0.917 gives 91,
  // 0.257 gives 25 and 0.013 gives 1.
  EXPECT_EQ(91, receiver->base_rate);
  EXPECT_EQ(5, receiver->retrans_rate);
  EXPECT_EQ(2, receiver->fec_rate);
  EXPECT_EQ(1, receiver->recover_rate);
  EXPECT_EQ(8, receiver->base_loss);
  EXPECT_EQ(3, receiver->after_retrans_loss);
  EXPECT_EQ(25, receiver->all_loss);
  EXPECT_EQ(2, receiver->base_min_interval_ms);
  EXPECT_EQ(180, receiver->base_max_interval_ms);
  EXPECT_EQ(600, receiver->statis_total_count);
  EXPECT_EQ((std::vector<SsrcGroup>{SsrcGroup("FID", {5, 6})}), receiver->ssrc_groups);
  EXPECT_EQ(1, receiver->suspended_received);
  stats.stream_inactive = false;  // A frame decoded again.

  // One step of the read sequence: the time and traffic since the previous read, and the bitrate
  // that read should report.
  struct Read {
    int64_t advance_ms;
    size_t more_bytes;
    uint32_t more_packets;
    int64_t bitrate;
  };
  // The third row shows the moved baseline: 75000 * 8 / 0.6 s = 1000000. Measured from the first
  // row it would be 105000 bytes over 900 ms, about 933333. In the last row 501 ms is long enough
  // for a real result, so no traffic reads as 0 and not as -1.
  const Read reads[] = {{1000, 125000, 50, 1000000},
                        {300, 30000, 20, -1},
                        // Over the 600 ms since the short read.
                        {600, 75000, 30, 1000000},
                        {501, 0, 0, 0}};
  for (const Read& read : reads) {
    SCOPED_TRACE(read.advance_ms);
    stats.rtp_stats.transmitted.payload_bytes += read.more_bytes;
    stats.rtp_stats.transmitted.packets += read.more_packets;
    clock.AdvanceTimeMillis(read.advance_ms);
    ASSERT_TRUE(channel_.GetStats(&info));
    // Taken again after each GetStats, because the call fills the list anew and an earlier pointer
    // into it may no longer be valid.
    receiver = &info.receivers[0];
    EXPECT_EQ(read.bitrate, receiver->bitrate_rcvd);
    // Despite its name, the field is the plain difference since the previous read and is not
    // scaled by time: 20 packets in 300 ms are reported as 20.
    EXPECT_EQ(static_cast<int>(read.more_packets), receiver->packets_rcvd_per_second);
    EXPECT_EQ(0, receiver->packets_lost_per_second);
    EXPECT_EQ(0, receiver->suspended_received);
  }

  // Another receive codec makes a new call-level stream whose counters
  // start at zero: its first figures count from there, never below.
  const int created = call_.receive_streams_created;
  // Leaving out RTX is enough of a change for the call-level stream to be replaced.
  ASSERT_TRUE(channel_.SetRecvParameters(RecvParams({H264WithNack()})));
  ASSERT_EQ(created + 1, call_.receive_streams_created) << "the call-level stream is made anew";
  FakeVideoCall::ReceiveStream* remade = call_.receive_stream(5);
  remade->stats.rtp_stats.transmitted.payload_bytes = 62500;
  remade->stats.rtp_stats.transmitted.packets = 40;
  clock.AdvanceTimeMillis(1000);
  ASSERT_TRUE(channel_.GetStats(&info));
  EXPECT_EQ(500000, info.receivers[0].bitrate_rcvd);
  // The old stream had counted 200 packets and 4 losses. With those baselines kept, the figures
  // would be 40 - 200 = -160 packets and -4 losses; starting from zero they are 40 and 0.
  EXPECT_EQ(40, info.receivers[0].packets_rcvd_per_second);
  EXPECT_EQ(0, info.receivers[0].packets_lost_per_second);
}

}  // namespace
}  // namespace cricket
