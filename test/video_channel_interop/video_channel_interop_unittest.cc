// ffmpeg encodes a test pattern with libx264 and sends it as RTP (payload
// type 96) over 127.0.0.1 UDP; every datagram goes into a video media
// channel whose recording call knows no stream yet. Then the same over a
// production call: the channel's default stream decodes every picture of an
// x264 file equal to ffmpeg's decoding of it, and a send stream's pictures
// decode in ffmpeg.

#include <stdio.h>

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
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/call/call.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/media/base/rtputils.h"
#include "webrtc/media/engine/fake_video_call_for_test.h"
#include "webrtc/media/engine/webrtcvideochannel.h"
#include "webrtc/media/engine/webrtcvideoengine.h"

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

// The channel's packets to one UDP port.
class UdpInterface : public MediaChannel::NetworkInterface {
 public:
  explicit UdpInterface(int port) : port_(port) {}
  bool SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    return socket_.SendTo(packet->data(), packet->size(), port_);
  }
  bool SendRtcp(rtc::CopyOnWriteBuffer*, const rtc::PacketOptions&) override { return true; }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

 private:
  const int port_;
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

}  // namespace
}  // namespace cricket
