// GStreamer as an independent receiver of our audio with RFC 4588
// retransmission: our module sends PCMU (payload type 0, H5 mode) and
// answers NACKs over RTX (payload type 97, apt 0) from its own UDP socket on
// 127.0.0.1; our transport drops every 10th original. GStreamer's rtpbin
// (AVPF, do-retransmission) with rtprtxreceive asks for the gaps, reports
// back, and its sink must get every number with its original payload.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x5EED0001;
constexpr uint32_t kRtxSsrc = 0x5EED0002;
constexpr int8_t kPcmuPayloadType = 0;
constexpr int kRtxPayloadType = 97;
constexpr size_t kFrameBytes = 160;
constexpr int64_t kFrameIntervalMs = 20;
constexpr int kFrames = 201;  // 4 s; the last original (frame 200) is not dropped.
constexpr int kDropEvery = 10;
// After the last frame: time for the last gaps' NACKs and resends (beyond
// the receiver's 2000 ms latency).
constexpr int64_t kTailMs = 3000;
constexpr uint8_t kRtcpRtpFeedback = 205;
constexpr uint8_t kNackFormat = 1;

// One UDP socket on 127.0.0.1 that sends our RTP and RTCP to GStreamer's
// ports and drops every 10th original media packet on the way.
class UdpTransport : public Transport {
 public:
  UdpTransport() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = Loopback(0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) return;
    socklen_t length = sizeof(local);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
  }
  ~UdpTransport() override {
    if (fd_ >= 0) close(fd_);
  }

  int port() const { return port_; }
  void SetPeer(int rtp_port, int rtcp_port) {
    rtp_peer_ = Loopback(rtp_port);
    rtcp_peer_ = Loopback(rtcp_port);
  }

  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions&) override {
    const uint32_t ssrc = ByteReader<uint32_t>(data + 8);
    const uint16_t number = ByteReader<uint16_t>(data + 2);
    if (ssrc == kSsrc && sent_originals_.insert(number).second && ++originals_ % kDropEvery == 0) {
      dropped_.insert(number);
      return true;  // Lost on the way.
    }
    if (ssrc == kRtxSsrc) ++rtx_sent_;
    return SendTo(data, length, rtp_peer_);
  }
  bool SendRtcp(const uint8_t* data, size_t length) override { return SendTo(data, length, rtcp_peer_); }

  // One datagram that arrives within `timeout_ms`, or none.
  bool Receive(std::vector<uint8_t>* datagram, int timeout_ms) {
    pollfd poll_fd{fd_, POLLIN, 0};
    if (poll(&poll_fd, 1, timeout_ms) <= 0) return false;
    datagram->resize(1500);
    const ssize_t length = recv(fd_, datagram->data(), datagram->size(), 0);
    if (length <= 0) return false;
    datagram->resize(static_cast<size_t>(length));
    return true;
  }

  const std::set<uint16_t>& dropped() const { return dropped_; }
  int rtx_sent() const { return rtx_sent_; }

 private:
  template <typename T>
  static T ByteReader(const uint8_t* at) {
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>((value << 8) | at[i]);
    return value;
  }
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  bool SendTo(const uint8_t* data, size_t length, const sockaddr_in& to) {
    return sendto(fd_, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(length);
  }

  int fd_ = -1;
  int port_ = 0;
  sockaddr_in rtp_peer_{};
  sockaddr_in rtcp_peer_{};
  std::set<uint16_t> sent_originals_;
  std::set<uint16_t> dropped_;
  int originals_ = 0;
  int rtx_sent_ = 0;
};

// The numbers of every NACK in one RTCP datagram.
std::vector<uint16_t> NackedNumbers(const std::vector<uint8_t>& datagram) {
  std::vector<uint16_t> numbers;
  const uint8_t* at = datagram.data();
  const uint8_t* end = at + datagram.size();
  rtcp::CommonHeader header;
  while (at < end && header.Parse(at, end - at)) {
    rtcp::Nack nack;
    if (header.type() == kRtcpRtpFeedback && header.fmt() == kNackFormat && nack.Parse(header)) {
      numbers.insert(numbers.end(), nack.packet_ids().begin(), nack.packet_ids().end());
    }
    at = header.NextPacket();
  }
  return numbers;
}

// The first two payload bytes carry the frame's index.
std::string PayloadPrefixOf(int frame) {
  char hex[9];
  snprintf(hex, sizeof(hex), "%02x%02x%02x%02x", (frame >> 8) & 0xFF, frame & 0xFF, 0x55, 0x55);
  return hex;
}

TEST(RtxInteropTest, GstreamerTakesOurRetransmissionsAsTheOriginals) {
  UdpTransport transport;
  ASSERT_GT(transport.port(), 0);
  kiv_test::ChildProcess gstreamer({"/usr/bin/python3", kiv_test::FixturePath("gst_rtx_receiver.py"),
                                    "--peer-rtcp-port", std::to_string(transport.port())});
  ASSERT_TRUE(gstreamer.started());
  std::string ready;
  ASSERT_TRUE(gstreamer.WaitForLine("ready ", &ready, 30000)) << "GStreamer did not start";
  int rtp_port = 0, rtcp_port = 0;
  std::istringstream(ready) >> rtp_port >> rtcp_port;
  ASSERT_GT(rtp_port, 0);
  transport.SetPeer(rtp_port, rtcp_port);

  Clock* clock = Clock::GetRealTimeClock();
  RateLimiter rate_limiter(clock, 1000);
  rate_limiter.SetMaxRate(500000);
  std::atomic<bool> h5_compatible{true};
  RtpRtcpModuleConfig config;
  config.audio = true;
  config.outgoing_transport = &transport;
  config.retransmission_rate_limiter = &rate_limiter;
  config.flags.h5_compatible = &h5_compatible;
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(config);
  module->SetSSRC(kSsrc);
  module->SetRtxSsrc(kRtxSsrc);
  module->SetRtxSendPayloadType(kRtxPayloadType, kPcmuPayloadType);
  module->SetRtxSendStatus(RTPSender::kRtxRetransmitted);
  module->SetRTCPStatus(RtcpMode::kCompound);
  module->SetCNAME("kiv@rtx-interop");
  ASSERT_EQ(0, module->RegisterSendPayload("PCMU", kPcmuPayloadType, 8000, 1, 64000));
  module->SetStorePacketsStatus(true, 600);
  module->SetSendingStatus(true);
  const uint16_t first_number = module->SequenceNumber();

  std::set<uint16_t> nacked;
  std::vector<uint8_t> datagram;
  const int64_t start_ms = clock->TimeInMilliseconds();
  int frames = 0;
  uint8_t frame[kFrameBytes];
  memset(frame, 0x55, sizeof(frame));
  for (;;) {
    const int64_t now_ms = clock->TimeInMilliseconds();
    const int64_t next_frame_ms = start_ms + frames * kFrameIntervalMs;
    if (frames == kFrames && now_ms >= next_frame_ms + kTailMs) break;
    if (frames < kFrames && now_ms >= next_frame_ms) {
      frame[0] = static_cast<uint8_t>(frames >> 8);
      frame[1] = static_cast<uint8_t>(frames);
      ASSERT_TRUE(module->SendOutgoingData(1, kPcmuPayloadType, static_cast<uint32_t>(frames * kFrameBytes),
                                           0, frame, sizeof(frame), nullptr, nullptr, nullptr));
      ++frames;
      continue;
    }
    if (module->TimeUntilNextProcess() <= 0) module->Process();
    const int64_t wait_ms = std::max<int64_t>(
        0, std::min<int64_t>(module->TimeUntilNextProcess(),
                             frames < kFrames ? next_frame_ms - now_ms : kFrameIntervalMs));
    if (transport.Receive(&datagram, static_cast<int>(wait_ms))) {
      for (uint16_t number : NackedNumbers(datagram)) nacked.insert(number);
      EXPECT_EQ(0, module->IncomingRtcpPacket(datagram.data(), datagram.size()));
    }
  }
  gstreamer.CloseStdin();
  const std::string output = gstreamer.ReadAll(30000);
  EXPECT_EQ(0, gstreamer.Wait(10000));

  // Its NACKs reached our RTCP receiver (the send-side loss statistics
  // count each number named) and each dropped number was answered over RTX.
  // When it asks is its own affair: under load it also asks for late
  // originals.
  ASSERT_EQ(kFrames / kDropEvery, static_cast<int>(transport.dropped().size()));
  EXPECT_FALSE(nacked.empty());
  RtcpPacketLossStats loss;
  module->GetRtcpPacketLossStats(true, kSsrc, &loss);
  EXPECT_EQ(static_cast<int>(nacked.size()),
            loss.single_packet_loss_count + loss.multiple_packet_loss_packet_count);
  EXPECT_GE(transport.rtx_sent(), static_cast<int>(transport.dropped().size()));

  // Its receiver reports gave our RTT (loopback: a few ms at most).
  std::vector<RTCPReportBlock> blocks;
  ASSERT_EQ(0, module->RemoteRTCPStat(&blocks));
  ASSERT_FALSE(blocks.empty());
  int64_t rtt = 0;
  ASSERT_EQ(0, module->RTT(blocks.front().sender_ssrc, &rtt, nullptr, nullptr, nullptr));
  EXPECT_GE(rtt, 1);
  EXPECT_LT(rtt, 100);

  // Its sink got every number up to the last one, each with its frame's
  // payload: the retransmissions came out as the originals.
  std::map<uint16_t, std::string> received;
  std::istringstream lines(output);
  int rtx_requests = -1, rtx_packets = -1;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "packet") {
      int number = 0;
      size_t bytes = 0;
      std::string prefix;
      fields >> number >> bytes >> prefix;
      EXPECT_EQ(kFrameBytes, bytes) << line;
      received[static_cast<uint16_t>(number)] = prefix;
    } else if (kind == "rtx") {
      fields >> rtx_requests >> rtx_packets;
    }
  }
  for (int i = 0; i < kFrames; ++i) {
    const uint16_t number = static_cast<uint16_t>(first_number + i);
    const auto it = received.find(number);
    ASSERT_NE(received.end(), it) << "GStreamer never got " << number
                                  << (transport.dropped().count(number) ? " (dropped)" : "")
                                  << (nacked.count(number) ? " (NACKed)" : " (never NACKed)")
                                  << "; GStreamer's RTX counters: " << rtx_requests << " " << rtx_packets;
    EXPECT_EQ(PayloadPrefixOf(i), it->second) << number;
  }
  EXPECT_GE(rtx_packets, static_cast<int>(transport.dropped().size()));
  EXPECT_GE(rtx_requests, static_cast<int>(transport.dropped().size()));
}

}  // namespace
}  // namespace webrtc
