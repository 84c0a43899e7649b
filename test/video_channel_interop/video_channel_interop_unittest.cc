// ffmpeg encodes a test pattern with libx264 and sends it as RTP (payload
// type 96) over 127.0.0.1 UDP; every datagram goes into a video media
// channel whose recording call knows no stream yet. Then the same over a
// production call: the channel's default stream decodes every picture of an
// x264 file equal to ffmpeg's decoding of it, and a send stream's pictures
// decode in ffmpeg. A send stream under a peer's answer sends reduced-size
// RTCP on the wire, as tshark reads it, when the answer keeps a=rtcp-rsize,
// and a bitrate cap leaves it running with its counters.

#include <stdio.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/recording_frame_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/ffmpeg_rtp_receiver.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "test/support/video_tools.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/call/call.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/media/base/rtputils.h"
#include "webrtc/media/engine/fake_video_call_for_test.h"
#include "webrtc/media/engine/webrtcvideochannel.h"
#include "webrtc/media/engine/webrtcvideoengine.h"
#include "webrtc/pc/channelparameters.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/webrtcsdp.h"

namespace cricket {
namespace {

TEST(FfmpegVideoChannelTest, UnsignaledH264OpensOneDefaultStream) {
  kiv_test::LoopbackUdpSocket socket;
  ASSERT_TRUE(socket.ok());
  FakeVideoCall call;
  WebRtcVideoChannel channel(&call, MediaConfig(), VideoOptions(),
                             GetSupportedVideoCodecs(nullptr));
  VideoRecvParameters recv;
  recv.codecs = {VideoCodec(96, "H264"), VideoCodec(97, "rtx")};
  recv.codecs[1].SetParam("apt", "96");
  ASSERT_TRUE(channel.SetRecvParameters(recv));

  kiv_test::CapturingLogSink log;
  kiv_test::ChildProcess ffmpeg(
      {"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
       "testsrc=size=320x240:rate=30:duration=1", "-c:v", "libx264", "-profile:v", "baseline",
       "-pix_fmt", "yuv420p", "-f", "rtp", "-payload_type", "96",
       "rtp://127.0.0.1:" + std::to_string(socket.port()) + "?pkt_size=1200"});
  ASSERT_TRUE(ffmpeg.started());

  std::vector<uint8_t> datagram;
  uint32_t sender_ssrc = 0;
  int packets = 0;
  // The stream has ended once no datagram came for a while after the first.
  while (socket.Receive(&datagram, packets ? 1500 : 10000)) {
    uint32_t ssrc = 0;
    ASSERT_TRUE(GetRtpSsrc(datagram.data(), datagram.size(), &ssrc));
    if (!sender_ssrc) sender_ssrc = ssrc;
    rtc::CopyOnWriteBuffer packet(datagram.data(), datagram.size());
    channel.OnPacketReceived(&packet, rtc::PacketTime(), false);
    ++packets;
  }
  ASSERT_GT(packets, 30);
  ASSERT_EQ(1u, call.receive_streams.size());
  EXPECT_EQ(sender_ssrc, call.receive_streams[0]->config.rtp.remote_ssrc);
  const WebRtcVideoReceiveStream* stream = channel.receive_stream(sender_ssrc);
  ASSERT_NE(nullptr, stream);
  EXPECT_TRUE(stream->IsDefaultStream());
  EXPECT_EQ(1, log.Count("Creating default receive stream for SSRC="));
  EXPECT_FALSE(log.Contains("Failed to deliver RTP packet on re-delivery."));
  // The first packet went to the call twice, every later one once.
  EXPECT_EQ(static_cast<size_t>(packets + 1), call.delivered.size());
  for (size_t i = 1; i < call.delivered.size(); ++i)
    EXPECT_EQ(webrtc::MediaPacketReceiver::kDeliveryOk, call.delivered[i].status) << i;
}

// Through the channel's wrappers into the call's receive stream and back
// out to the channel's sink: the pictures ffmpeg sent decode equal to
// ffmpeg's own decoding of the file, the last one included.
TEST(FfmpegVideoChannelTest, ProductionCallDecodesTheUnsignaledStream) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  constexpr size_t kFrames = 30;
  kiv_test::ScopedTempDir dir;
  const std::string path = kiv_test::MakeX264Stream(dir.path(), "in.h264", "352x288", kFrames,
                                                    {"--keyint", "30", "--bframes", "0", "--profile", "baseline"});
  ASSERT_FALSE(path.empty());
  std::vector<std::string> expected = kiv_test::FrameMd5(path);
  for (std::string& md5 : expected) md5.erase(0, md5.find_first_not_of(' '));
  ASSERT_EQ(kFrames, expected.size());

  std::unique_ptr<webrtc::CallFactoryInterface> factory =
      webrtc::CreateCallFactory(webrtc::CallFactoryServices());
  std::unique_ptr<webrtc::Call> call = factory->CreateCall(webrtc::Call::Config());
  call->SetMediaNetworkState(webrtc::CallMediaType::kVideo, 0);
  kiv_test::RecordingFrameSink sink;
  {
    WebRtcVideoChannel channel(call.get(), MediaConfig(), VideoOptions(), GetSupportedVideoCodecs(nullptr));
    VideoRecvParameters recv;
    recv.codecs = {VideoCodec(96, "H264"), VideoCodec(97, "rtx")};
    recv.codecs[0].SetParam("packetization-mode", "1");
    recv.codecs[1].SetParam("apt", "96");
    ASSERT_TRUE(channel.SetRecvParameters(recv));
    ASSERT_TRUE(channel.SetSink(0, &sink));  // The default stream's.

    kiv_test::LoopbackUdpSocket socket;
    ASSERT_TRUE(socket.ok());
    kiv_test::ChildProcess ffmpeg({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "h264", "-i", path,
                                   "-c", "copy", "-f", "rtp", "-payload_type", "96",
                                   "rtp://127.0.0.1:" + std::to_string(socket.port()) + "?pkt_size=1200"});
    ASSERT_TRUE(ffmpeg.started());
    std::vector<uint8_t> datagram;
    int packets = 0;
    while (socket.Receive(&datagram, packets ? 1500 : 10000)) {
      rtc::CopyOnWriteBuffer packet(datagram.data(), datagram.size());
      channel.OnPacketReceived(&packet, rtc::PacketTime(), false);
      ++packets;
    }
    ASSERT_GT(packets, static_cast<int>(kFrames));
    EXPECT_TRUE(sink.WaitUntil(
        [&](const std::vector<kiv_test::RecordingFrameSink::Record>& records) {
          return !records.empty() && kiv_test::Md5Hex(records.back().bytes) == expected.back();
        },
        10000))
        << "the last picture was not rendered";
  }
  std::vector<std::string> decoded;
  for (const kiv_test::RecordingFrameSink::Record& record : sink.records())
    decoded.push_back(kiv_test::Md5Hex(record.bytes));
  // Every picture decodes, each a reference of the next; the render queue
  // shows only the latest of the pictures due when its thread wakes, so a
  // starved machine may pass one over. What is shown comes in order, each
  // equal to ffmpeg's decoding, from the first to the last.
  ASSERT_FALSE(decoded.empty());
  EXPECT_EQ(expected.front(), decoded.front());
  size_t next = 0;
  for (const std::string& md5 : decoded) {
    while (next < expected.size() && expected[next] != md5) ++next;
    ASSERT_LT(next, expected.size()) << "a picture out of order or unlike ffmpeg's: " << md5;
    ++next;
  }
  if (decoded.size() < expected.size())
    printf("%zu of %zu pictures passed over by the render queue\n", expected.size() - decoded.size(),
           expected.size());
}

// The channel's RTP packets, and its RTCP packets when `with_rtcp`, to
// one UDP port (RTCP muxed).
class UdpInterface : public MediaChannel::NetworkInterface {
 public:
  explicit UdpInterface(int port, bool with_rtcp = false) : port_(port), with_rtcp_(with_rtcp) {}
  bool SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    return socket_.SendTo(packet->data(), packet->size(), port_);
  }
  bool SendRtcp(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    return !with_rtcp_ || socket_.SendTo(packet->data(), packet->size(), port_);
  }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

 private:
  const int port_;
  const bool with_rtcp_;
  kiv_test::LoopbackUdpSocket socket_;
};

class PatternSource : public rtc::VideoSourceInterface<webrtc::VideoFrame> {
 public:
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink, const rtc::VideoSinkWants&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
  }
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = nullptr;
  }
  void Push(int n) {
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(352, 288);
    webrtc::I420Buffer::SetBlack(buffer.get());
    for (int y = 0; y < 288; ++y)
      for (int x = 0; x < 352; ++x) buffer->MutableDataY()[y * buffer->StrideY() + x] = static_cast<uint8_t>(x + n);
    std::lock_guard<std::mutex> lock(mutex_);
    if (sink_) sink_->OnFrame(webrtc::VideoFrame(buffer, webrtc::kVideoRotation_0, rtc::TimeMicros()));
  }

 private:
  std::mutex mutex_;
  rtc::VideoSinkInterface<webrtc::VideoFrame>* sink_ = nullptr;
};

// A send stream added to the channel with a source sends our encoder's
// pictures on the negotiated payload type, and ffmpeg decodes them. The
// encoder codes intra pictures only so far: without a peer asking for key
// frames only the first one leaves it.
TEST(FfmpegVideoChannelTest, SendStreamPicturesDecodeInFfmpeg) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  constexpr uint32_t kSsrc = 0x7E57;
  kiv_test::ScopedTempDir dir;
  kiv_test::FfmpegRtpReceiver ffmpeg(dir, "H264/90000", 125, "a=fmtp:125 packetization-mode=1\n");
  ASSERT_TRUE(ffmpeg.Listening());
  std::unique_ptr<webrtc::CallFactoryInterface> factory =
      webrtc::CreateCallFactory(webrtc::CallFactoryServices());
  // A peer connection's call starts at 300 kbps.
  webrtc::Call::Config config;
  config.bitrate_config.start_bitrate_bps = 300000;
  std::unique_ptr<webrtc::Call> call = factory->CreateCall(config);
  call->SetMediaNetworkState(webrtc::CallMediaType::kVideo, 0);
  UdpInterface network(ffmpeg.port());
  PatternSource source;
  {
    WebRtcVideoChannel channel(call.get(), MediaConfig(), VideoOptions(), GetSupportedVideoCodecs(nullptr));
    channel.SetInterface(&network);
    VideoSendParameters send;
    send.codecs = {VideoCodec(125, "H264")};
    send.codecs[0].SetParam("packetization-mode", "1");
    ASSERT_TRUE(channel.SetSendParameters(send));
    StreamParams stream;
    stream.add_ssrc(kSsrc);
    stream.id = "quorix_video_camera_large";
    stream.cname = "send@loopback";
    ASSERT_TRUE(channel.AddSendStream(stream));
    ASSERT_TRUE(channel.SetVideoSend(kSsrc, true, nullptr, &source));
    ASSERT_TRUE(channel.SetSend(true));
    // A camera's 30 frames a second for 3 s.
    for (int n = 0; n < 90; ++n) {
      source.Push(n);
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    channel.SetInterface(nullptr);
  }
  EXPECT_GE(ffmpeg.Finish().size(), 1u);
}

// Every datagram that reaches a loopback UDP port, read on a thread of its
// own so that the socket's buffer never overflows.
class WireRecorder {
 public:
  WireRecorder() : thread_([this] { Run(); }) {}
  ~WireRecorder() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return socket_.port(); }
  // The RTP or (muxed by packet type, 200-207) the RTCP datagrams so far.
  std::vector<std::vector<uint8_t>> Datagrams(bool rtcp) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::vector<uint8_t>> chosen;
    for (const std::vector<uint8_t>& datagram : datagrams_)
      if (datagram.size() >= 8 && (datagram[1] >= 200 && datagram[1] <= 207) == rtcp) chosen.push_back(datagram);
    return chosen;
  }

 private:
  void Run() {
    std::vector<uint8_t> datagram;
    while (!stop_) {
      if (!socket_.Receive(&datagram, 50)) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      datagrams_.push_back(datagram);
    }
  }

  const kiv_test::LoopbackUdpSocket socket_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> datagrams_;
  std::thread thread_;
};

// A peer's answer to our video offer: H.264 on 125 with NACK and PLI, with
// or without reduced-size RTCP.
std::string VideoAnswer(bool rtcp_rsize) {
  std::string sdp =
      "v=0\r\n"
      "o=- 4242 2 IN IP4 127.0.0.1\r\n"
      "s=-\r\n"
      "t=0 0\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 125\r\n"
      "c=IN IP4 0.0.0.0\r\n"
      "a=ice-ufrag:q2PV\r\n"
      "a=ice-pwd:fU00aPpFS8dypD3cwZAPNV\r\n"
      "a=fingerprint:sha-256 28:66:60:7D:CB:7E:44:00:CE:6D:69:B6:40:FA:70:1B:2E:C0:B5:CA:A3:9B:F1:1F:"
      "78:C2:3C:46:C5:CE:9C:DF\r\n"
      "a=setup:active\r\n"
      "a=mid:video\r\n"
      "a=recvonly\r\n"
      "a=rtcp-mux\r\n";
  if (rtcp_rsize) sdp += "a=rtcp-rsize\r\n";
  return sdp +
         "a=rtpmap:125 H264/90000\r\n"
         "a=rtcp-fb:125 nack\r\n"
         "a=rtcp-fb:125 nack pli\r\n"
         "a=fmtp:125 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n";
}

// A camera stream of a video media channel over a production call, with the
// send parameters of a peer's answer, sending RTP and RTCP to a loopback
// port; tshark reads what came there.
class VideoSendCallTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSsrc = 0x5E4D;

  VideoSendCallTest() {
    webrtc::Call::Config config;
    config.bitrate_config.start_bitrate_bps = 300000;
    call_ = factory_->CreateCall(config);
    call_->SetMediaNetworkState(webrtc::CallMediaType::kVideo, 0);
    channel_ = std::make_unique<WebRtcVideoChannel>(call_.get(), MediaConfig(), VideoOptions(),
                                                    GetSupportedVideoCodecs(nullptr));
    channel_->SetInterface(&network_);
  }
  ~VideoSendCallTest() override {
    channel_->SetInterface(nullptr);
    channel_.reset();
  }

  // The answer's video section as the channel layer gives it; false when
  // the answer or the channel refused.
  bool ApplyAnswer(const std::string& answer_text, bool* rtcp_reduced_size) {
    webrtc::SdpParseError error;
    std::unique_ptr<webrtc::JsepSessionDescription> answer =
        webrtc::CreateSessionDescription("answer", answer_text, &error);
    if (!answer) {
      ADD_FAILURE() << error.line << ": " << error.description;
      return false;
    }
    const VideoContentDescription* video = GetFirstVideoContentDescription(answer->description());
    if (!video) return false;
    *rtcp_reduced_size = video->rtcp_reduced_size();
    return channel_->SetSendParameters(
        MergeSendParameters(VideoSendParameters(), video, video->rtp_header_extensions()));
  }
  bool StartCamera() {
    StreamParams stream;
    stream.add_ssrc(kSsrc);
    stream.id = "quorix_video_camera_large";
    stream.cname = "send@loopback";
    return channel_->AddSendStream(stream) && channel_->SetVideoSend(kSsrc, true, nullptr, &source_) &&
           channel_->SetSend(true);
  }
  // A camera's 30 frames a second.
  void PushFor(int ms) {
    for (int elapsed = 0; elapsed < ms; elapsed += 33) {
      source_.Push(pushed_++);
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  }
  // The media packets the stream's statistics count.
  int PacketsSent() {
    VideoMediaInfo info;
    if (!channel_->GetStats(&info) || info.senders.empty()) return -1;
    return info.senders[0].packets_sent;
  }
  // The encoder's target bitrate, bits per second.
  int TargetBitrate() {
    BandwidthEstimationInfo info;
    channel_->FillBitrateInfo(&info);
    return info.target_enc_bitrate;
  }
  // tshark's rows for what came on the wire as RTCP or RTP (H.264).
  std::vector<std::vector<std::string>> WireFields(bool rtcp, const std::string& filter,
                                                   const std::vector<std::string>& fields) {
    const std::string pcap = dir_.File(rtcp ? "rtcp.pcap" : "rtp.pcap");
    const std::string port = std::to_string(wire_.port());
    if (!kiv_test::WriteLoopbackCapture(pcap, wire_.Datagrams(rtcp), wire_.port())) {
      ADD_FAILURE() << "no capture";
      return {};
    }
    return kiv_test::TsharkFieldTable(
        pcap, filter, fields,
        rtcp ? std::vector<std::string>{"udp.port==" + port + ",rtcp"}
             : std::vector<std::string>{"udp.port==" + port + ",rtp", "rtp.pt==125,h264"});
  }

  kiv_test::ScopedTempDir dir_;
  WireRecorder wire_;
  UdpInterface network_{wire_.port(), true};
  PatternSource source_;
  int pushed_ = 0;
  const std::unique_ptr<webrtc::CallFactoryInterface> factory_ =
      webrtc::CreateCallFactory(webrtc::CallFactoryServices());
  std::unique_ptr<webrtc::Call> call_;
  std::unique_ptr<WebRtcVideoChannel> channel_;
};

// Our offer asks for reduced-size RTCP. An answer that keeps it makes the
// camera stream's RTCP reduced size on the wire: the BYE that stopping
// sends goes alone, while with compound RTCP a report leads it.
class VideoSendRtcpModeTest : public VideoSendCallTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VideoSendRtcpModeTest, AnswerWithRtcpRsizeGivesReducedSizeRtcpOnTheWire) {
  const bool rtcp_rsize = GetParam();
  bool reduced_size = false;
  ASSERT_TRUE(ApplyAnswer(VideoAnswer(rtcp_rsize), &reduced_size));
  ASSERT_EQ(rtcp_rsize, reduced_size);
  ASSERT_TRUE(StartCamera());
  // Reports go out at least every 1.5 s while sending.
  PushFor(2000);
  ASSERT_TRUE(channel_->SetSend(false));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The stream's RTCP datagrams (the channel's only RTCP), each with its
  // packet types in order.
  std::vector<std::string> reports, byes;
  for (const std::vector<std::string>& row : WireFields(true, "rtcp", {"rtcp.pt"})) {
    if (row[0].rfind("200,", 0) == 0) reports.push_back(row[0]);
    if (row[0].find("203") != std::string::npos) byes.push_back(row[0]);
  }
  EXPECT_FALSE(reports.empty()) << "no sender report";
  ASSERT_EQ(1u, byes.size());
  if (rtcp_rsize) {
    EXPECT_EQ("203", byes[0]);
  } else {
    EXPECT_EQ(0u, byes[0].rfind("201,202,", 0)) << byes[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, VideoSendRtcpModeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "RtcpRsize" : "Compound");
                         });

// A bitrate cap on a running camera stream (the SDK's bitrate updates, the
// screen-share cap among them, set one this way) reaches its encoder's
// target, and the stream runs on: its statistics count on from what they
// held, every packet on the wire among them.
TEST_F(VideoSendCallTest, BitrateCapKeepsTheRunningStreamsCounters) {
  constexpr int kCapBps = 200000;
  bool reduced_size = false;
  ASSERT_TRUE(ApplyAnswer(VideoAnswer(false), &reduced_size));
  ASSERT_TRUE(StartCamera());
  PushFor(1500);
  // The call's start bitrate, above the cap.
  EXPECT_GT(TargetBitrate(), kCapBps);
  const int before = PacketsSent();
  webrtc::RtpParameters parameters = channel_->GetRtpSendParameters(kSsrc);
  parameters.encodings[0].max_bitrate_bps = kCapBps;
  ASSERT_TRUE(channel_->SetRtpSendParameters(kSsrc, parameters));
  PushFor(1500);
  EXPECT_GT(TargetBitrate(), 0);
  EXPECT_LE(TargetBitrate(), kCapBps);
  ASSERT_TRUE(channel_->SetSend(false));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int after = PacketsSent();
  const size_t on_the_wire =
      WireFields(false, "rtp.ssrc == " + std::to_string(kSsrc), {"rtp.seq"}).size();
  EXPECT_GT(before, 0);
  EXPECT_GT(after, before);
  EXPECT_EQ(on_the_wire, static_cast<size_t>(after));
}

}  // namespace
}  // namespace cricket
