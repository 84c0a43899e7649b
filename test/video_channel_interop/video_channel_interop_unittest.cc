// ffmpeg encodes a test pattern with libx264 and sends it as RTP (payload
// type 96) over 127.0.0.1 UDP; every datagram goes into a video media
// channel whose recording call knows no stream yet.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/loopback_udp_socket.h"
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

}  // namespace
}  // namespace cricket
