// The video media channel's packet path and statistics. OnPacketReceived
// hands one 1200-byte RTP packet of a signalled stream to a recording call;
// SendRtp passes one through the channel to a network interface that sends
// it on a loopback UDP socket, beside a bare sendto of the same bytes.
// GetStats reads 4 send and 8 receive streams.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/media/engine/fake_video_call_for_test.h"
#include "webrtc/media/engine/webrtcvideochannel.h"
#include "webrtc/media/engine/webrtcvideoengine.h"

namespace {

constexpr size_t kPacketSize = 1200;
constexpr uint32_t kRemoteSsrc = 1;

std::vector<uint8_t> RtpBytes(uint32_t ssrc) {
  std::vector<uint8_t> bytes(kPacketSize, 0x55);
  bytes[0] = 0x80;
  bytes[1] = 96;
  bytes[8] = ssrc >> 24;
  bytes[9] = (ssrc >> 16) & 0xff;
  bytes[10] = (ssrc >> 8) & 0xff;
  bytes[11] = ssrc & 0xff;
  return bytes;
}

// A UDP socket connected to a second one on loopback, which drains nothing:
// the receive buffer overflows quietly, sends still cost their syscall.
class LoopbackUdp {
 public:
  LoopbackUdp() {
    receiver_ = socket(AF_INET, SOCK_DGRAM, 0);
    sender_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(receiver_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr_);
    getsockname(receiver_, reinterpret_cast<sockaddr*>(&addr_), &len);
  }
  ~LoopbackUdp() {
    close(sender_);
    close(receiver_);
  }
  bool Send(const uint8_t* data, size_t size) const {
    return sendto(sender_, data, size, 0, reinterpret_cast<const sockaddr*>(&addr_),
                  sizeof(addr_)) >= 0;
  }

 private:
  int receiver_ = -1;
  int sender_ = -1;
  sockaddr_in addr_{};
};

class UdpInterface : public cricket::MediaChannel::NetworkInterface {
 public:
  bool SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    return udp_.Send(packet->cdata(), packet->size());
  }
  bool SendRtcp(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    return udp_.Send(packet->cdata(), packet->size());
  }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

 private:
  LoopbackUdp udp_;
};

struct Channel {
  Channel()
      : channel(&call, cricket::MediaConfig(), cricket::VideoOptions(),
                cricket::GetSupportedVideoCodecs(nullptr)) {
    cricket::VideoSendParameters send;
    send.codecs = {cricket::VideoCodec(96, "H264")};
    channel.SetSendParameters(send);
    cricket::VideoRecvParameters recv;
    recv.codecs = send.codecs;
    channel.SetRecvParameters(recv);
  }
  static cricket::StreamParams Stream(uint32_t ssrc) {
    cricket::StreamParams sp;
    sp.ssrcs.push_back(ssrc);
    return sp;
  }
  cricket::FakeVideoCall call;
  cricket::WebRtcVideoChannel channel;
};

void BM_OnPacketReceived(benchmark::State& state) {
  Channel c;
  c.channel.AddRecvStream(Channel::Stream(kRemoteSsrc));
  const std::vector<uint8_t> bytes = RtpBytes(kRemoteSsrc);
  for (auto _ : state) {
    rtc::CopyOnWriteBuffer packet(bytes.data(), bytes.size());
    c.channel.OnPacketReceived(&packet, rtc::PacketTime(), false);
    c.call.delivered.clear();
  }
}
BENCHMARK(BM_OnPacketReceived);

void BM_SendRtpThroughChannel(benchmark::State& state) {
  Channel c;
  UdpInterface iface;
  c.channel.SetInterface(&iface);
  const std::vector<uint8_t> bytes = RtpBytes(2);
  for (auto _ : state)
    benchmark::DoNotOptimize(c.channel.SendRtp(bytes.data(), bytes.size(), webrtc::PacketOptions()));
  c.channel.SetInterface(nullptr);
}
BENCHMARK(BM_SendRtpThroughChannel);

void BM_BareSendto(benchmark::State& state) {
  LoopbackUdp udp;
  const std::vector<uint8_t> bytes = RtpBytes(2);
  for (auto _ : state) benchmark::DoNotOptimize(udp.Send(bytes.data(), bytes.size()));
}
BENCHMARK(BM_BareSendto);

void BM_GetStats4Send8Receive(benchmark::State& state) {
  Channel c;
  for (uint32_t i = 0; i < 4; ++i) c.channel.AddSendStream(Channel::Stream(100 + i));
  for (uint32_t i = 0; i < 8; ++i) c.channel.AddRecvStream(Channel::Stream(200 + i));
  cricket::VideoMediaInfo info;
  for (auto _ : state) {
    c.channel.GetStats(&info);
    benchmark::DoNotOptimize(info.senders.data());
  }
}
BENCHMARK(BM_GetStats4Send8Receive);

}  // namespace
