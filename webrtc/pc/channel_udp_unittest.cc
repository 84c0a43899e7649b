// Two voice channels, SDES-keyed, over plain UDP packet transports on
// 127.0.0.1, with tshark on the loopback interface as the independent
// witness of what went over the wire.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/dtls_cli_peer.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/pc/channeltestutil.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

const uint32_t kSsrcA = 0x11111111;
const uint32_t kSsrcB = 0x22222222;

// A packet transport straight over a UDP socket of the network thread: no
// ICE, no DTLS. Writable once it knows its peer.
class UdpPacketTransport : public rtc::PacketTransportInternal {
 public:
  explicit UdpPacketTransport(const std::string& name)
      : name_(name), socket_(kiv_test::CreateLoopbackUdpSocket()) {
    if (socket_)
      socket_->SignalReadEvent.connect(this, &UdpPacketTransport::OnRead);
  }
  bool ok() const { return socket_ != nullptr; }
  uint16_t port() const { return socket_->GetLocalAddress().port(); }
  void Connect(const UdpPacketTransport& peer) {
    remote_ = rtc::SocketAddress("127.0.0.1", peer.port());
    SignalWritableState(this);
    SignalReadyToSend(this);
  }

  const std::string& debug_name() const override { return name_; }
  bool writable() const override { return !remote_.IsNil(); }
  int SendPacket(const char* data, size_t length,
                 const rtc::PacketOptions& options, int) override {
    const int sent = socket_->SendTo(data, length, remote_);
    if (sent < 0) {
      error_ = socket_->GetError();
      return sent;
    }
    SignalSentPacket(this, rtc::SentPacket(options.packet_id,
                                           rtc::TimeMillis()));
    return sent;
  }
  int SetOption(rtc::Socket::Option option, int value) override {
    return socket_->SetOption(option, value);
  }
  int GetError() override { return error_; }

 private:
  void OnRead(rtc::AsyncSocket*) {
    char buffer[4096];
    rtc::SocketAddress from;
    int n;
    while ((n = socket_->RecvFrom(buffer, sizeof(buffer), &from, nullptr)) >=
           0) {
      SignalReadPacket(this, buffer, n, rtc::PacketTime(), 0);
    }
  }

  const std::string name_;
  std::unique_ptr<rtc::AsyncSocket> socket_;
  rtc::SocketAddress remote_;
  int error_ = 0;
};

// One datagram as tshark saw it.
struct Datagram {
  int source_port;
  int destination_port;
  std::vector<uint8_t> payload;

  bool IsRtcp() const {
    return payload.size() >= 8 && payload[1] >= 200 && payload[1] <= 206;
  }
  uint32_t Word(size_t offset) const {
    if (payload.size() < offset + 4)
      return 0;
    return (uint32_t{payload[offset]} << 24) |
           (uint32_t{payload[offset + 1]} << 16) |
           (uint32_t{payload[offset + 2]} << 8) | payload[offset + 3];
  }
  uint32_t Ssrc() const { return Word(IsRtcp() ? 4 : 8); }
};

// tshark on lo, printing every UDP datagram as it comes. Marker datagrams
// between two sockets of its own tell when it captures and when it has seen
// everything sent before.
class LoopbackCapture {
 public:
  explicit LoopbackCapture(rtc::Thread* network) : network_(network) {
    network_->Invoke<void>(RTC_FROM_HERE, [this] {
      marker_from_.reset(kiv_test::CreateLoopbackUdpSocket());
      marker_to_.reset(kiv_test::CreateLoopbackUdpSocket());
    });
  }
  // SIGINT lets tshark end its capture child too; a killed tshark would
  // leave dumpcap running.
  ~LoopbackCapture() {
    if (tshark_) {
      tshark_->Signal(SIGINT);
      tshark_->Wait(30000);
    }
    network_->Invoke<void>(RTC_FROM_HERE, [this] {
      marker_from_.reset();
      marker_to_.reset();
    });
  }

  // False, with the reason, when tshark cannot capture here. The filter
  // takes only |ports| and the markers': other tests use lo meanwhile, and
  // under load their traffic would fill the capture buffer and drop ours.
  bool Start(const std::vector<int>& ports, std::string* reason) {
    if (access("/usr/bin/tshark", X_OK) != 0) {
      *reason = "tshark is not installed";
      return false;
    }
    std::string filter = "udp and host 127.0.0.1 and (port " + std::to_string(MarkerPort());
    for (int port : ports) filter += " or port " + std::to_string(port);
    filter += ")";
    tshark_ = std::make_unique<kiv_test::ChildProcess>(
        // Its temporary capture file goes into a directory of the test's own.
        std::vector<std::string>{"env", "TMPDIR=" + capture_dir_.path(), "tshark", "-i", "lo",
                                 "-n", "-l", "-f", filter, "-T", "fields", "-e", "udp.srcport",
                                 "-e", "udp.dstport", "-e", "udp.payload"},
        true);
    // Capturing once a marker comes back; each try waits for its line.
    for (int attempt = 0; attempt < 50; ++attempt) {
      const std::string marker = "start" + std::to_string(attempt);
      SendMarker(marker);
      if (ReadUntilMarker(marker, 500))
        return true;
      if (!tshark_->started())
        break;
    }
    *reason = "tshark did not capture on lo: " + transcript_;
    return false;
  }

  // What was captured since the last call between two of |ports|.
  std::vector<Datagram> Collect(const std::vector<int>& ports) {
    const std::string marker = "collect" + std::to_string(++collected_);
    SendMarker(marker);
    EXPECT_TRUE(ReadUntilMarker(marker, 30000)) << transcript_;
    auto ours = [&](int port) {
      return std::find(ports.begin(), ports.end(), port) != ports.end();
    };
    std::vector<Datagram> selected;
    for (const Datagram& datagram : datagrams_) {
      if (ours(datagram.source_port) && ours(datagram.destination_port))
        selected.push_back(datagram);
    }
    datagrams_.clear();
    return selected;
  }

 private:
  int MarkerPort() const { return marker_to_->GetLocalAddress().port(); }
  void SendMarker(const std::string& text) {
    network_->Invoke<void>(RTC_FROM_HERE, [&] {
      marker_from_->SendTo(text.data(), text.size(),
                           marker_to_->GetLocalAddress());
    });
  }
  bool ReadUntilMarker(const std::string& text, int timeout_ms) {
    const std::string hex = rtc::hex_encode(text);
    const int64_t end = rtc::TimeMillis() + timeout_ms;
    std::string line;
    while (rtc::TimeMillis() < end &&
           tshark_->ReadLine(&line, static_cast<int>(end - rtc::TimeMillis()))) {
      std::vector<std::string> fields;
      rtc::split(line, '\t', &fields);
      if (fields.size() != 3 || fields[0].empty() ||
          !isdigit(static_cast<unsigned char>(fields[0][0]))) {
        transcript_ += line + "\n";
        continue;
      }
      Datagram datagram{std::stoi(fields[0]), std::stoi(fields[1]), {}};
      if (datagram.destination_port == MarkerPort()) {
        if (fields[2] == hex)
          return true;
        continue;
      }
      datagram.payload.resize(fields[2].size() / 2);
      datagram.payload.resize(rtc::hex_decode_with_delimiter(
          reinterpret_cast<char*>(datagram.payload.data()),
          datagram.payload.size(), fields[2].data(), fields[2].size(), 0));
      datagrams_.push_back(datagram);
    }
    return false;
  }

  rtc::Thread* const network_;
  std::unique_ptr<rtc::AsyncSocket> marker_from_;
  std::unique_ptr<rtc::AsyncSocket> marker_to_;
  // Outlives tshark_.
  const kiv_test::ScopedTempDir capture_dir_{"kiv_channel_udp_"};
  std::unique_ptr<kiv_test::ChildProcess> tshark_;
  std::vector<Datagram> datagrams_;
  std::string transcript_;
  int collected_ = 0;
};

// One side: a voice channel over an RTP and an RTCP UDP transport.
struct Side {
  std::unique_ptr<UdpPacketTransport> rtp;
  std::unique_ptr<UdpPacketTransport> rtcp;
  FakeVoiceMediaChannel* media = nullptr;
  std::unique_ptr<VoiceChannel> channel;
};

class ChannelUdpTest : public testing::Test {
 protected:
  ChannelUdpTest() : network_(rtc::Thread::CreateWithSocketServer()) {
    network_->SetName("network", nullptr);
    network_->Start();
  }
  ~ChannelUdpTest() override {
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [this] {
      a_.channel.reset();
      b_.channel.reset();
    });
    network_->Invoke<void>(RTC_FROM_HERE, [this] {
      for (Side* side : {&a_, &b_}) {
        side->rtp.reset();
        side->rtcp.reset();
      }
    });
  }

  void CreateSides() {
    network_->Invoke<void>(RTC_FROM_HERE, [this] {
      for (Side* side : {&a_, &b_}) {
        side->rtp = std::make_unique<UdpPacketTransport>("rtp");
        side->rtcp = std::make_unique<UdpPacketTransport>("rtcp");
      }
    });
    ASSERT_TRUE(a_.rtp->ok() && a_.rtcp->ok() && b_.rtp->ok() && b_.rtcp->ok());
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [this] {
      for (Side* side : {&a_, &b_}) {
        auto media = std::make_unique<FakeVoiceMediaChannel>();
        side->media = media.get();
        side->channel = std::make_unique<VoiceChannel>(
            threads_.worker.get(), network_.get(), threads_.signaling.get(),
            std::move(media), "audio", false, true);
        side->channel->Init_w(nullptr, nullptr, side->rtp.get(),
                              side->rtcp.get());
      }
    });
    network_->Invoke<void>(RTC_FROM_HERE, [this] {
      a_.rtp->Connect(*b_.rtp);
      a_.rtcp->Connect(*b_.rtcp);
      b_.rtp->Connect(*a_.rtp);
      b_.rtcp->Connect(*a_.rtcp);
    });
  }

  // A offers, B answers; each announces its own stream.
  void Negotiate(int suite, bool answer_mux) {
    auto offer = TestAudioContent({TestCrypto(1, 1, suite)},
                                  {TestStream("a", kSsrcA)});
    auto answer = TestAudioContent({TestCrypto(1, 2, suite)},
                                   {TestStream("b", kSsrcB)});
    answer->set_rtcp_mux(answer_mux);
    std::string error;
    ASSERT_TRUE(a_.channel->SetLocalContent(offer.get(), CA_OFFER, &error))
        << error;
    ASSERT_TRUE(b_.channel->SetRemoteContent(offer.get(), CA_OFFER, &error))
        << error;
    ASSERT_TRUE(b_.channel->SetLocalContent(answer.get(), CA_ANSWER, &error))
        << error;
    ASSERT_TRUE(a_.channel->SetRemoteContent(answer.get(), CA_ANSWER, &error))
        << error;
  }

  // Sent on the network thread, so the result is the channel's own.
  bool SendRtcpNow(Side* side, size_t length) {
    rtc::CopyOnWriteBuffer packet = RtcpBuffer(kSsrcA, length);
    return network_->Invoke<bool>(RTC_FROM_HERE, [&] {
      return side->channel->SendRtcp(&packet, rtc::PacketOptions());
    });
  }
  // Until everything sent so far was received and handed on.
  void Settle() {
    ChannelThreads::Flush(network_.get());
    ChannelThreads::Flush(threads_.worker.get());
    ChannelThreads::Flush(network_.get());
    ChannelThreads::Flush(threads_.worker.get());
  }

  // On the worker: bursts of RTP and RTCP from |side|'s media channel, again
  // and again until the channel is gone. The next burst waits for the
  // network thread to take the last one, so no queue grows without bound.
  void SendBursts(Side* side, uint32_t ssrc, uint16_t sequence_number) {
    if (!side->channel)
      return;
    for (int i = 0; i < 4; ++i) {
      rtc::CopyOnWriteBuffer packet =
          RtpBuffer(static_cast<uint16_t>(sequence_number + i), ssrc, 100);
      side->media->SendRtp(&packet);
    }
    rtc::CopyOnWriteBuffer rtcp = RtcpBuffer(ssrc);
    side->media->SendRtcp(&rtcp);
    network_->PostTask(RTC_FROM_HERE, [=] {
      threads_.worker->PostTask(RTC_FROM_HERE, [=] {
        SendBursts(side, ssrc, static_cast<uint16_t>(sequence_number + 4));
      });
    });
  }

  ChannelThreads threads_;
  std::unique_ptr<rtc::Thread> network_;
  Side a_;
  Side b_;
};

std::string Bytes(const rtc::CopyOnWriteBuffer& packet) {
  return std::string(reinterpret_cast<const char*>(packet.cdata()),
                     packet.size());
}

TEST_F(ChannelUdpTest, SrtpAndSrtcpOverLoopbackAsTsharkSeesThem) {
  struct Case {
    int suite;
    size_t rtp_tag;
    size_t rtcp_tag;
  } cases[] = {{rtc::kSrtpAes128CmSha1_80, 10, 10},
               {rtc::kSrtpAes128CmSha1_32, 4, 10},
               {rtc::kSrtpAeadAes128Gcm, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rtc::SrtpCryptoSuiteToName(c.suite));
    CreateSides();
    const std::vector<int> ports = {a_.rtp->port(), a_.rtcp->port(), b_.rtp->port(),
                                    b_.rtcp->port()};
    LoopbackCapture capture(network_.get());
    std::string reason;
    if (!capture.Start(ports, &reason))
      GTEST_SKIP() << reason;

    // Without mux first: RTCP on the RTCP ports.
    Negotiate(c.suite, false);
    const rtc::CopyOnWriteBuffer rtp_a = RtpBuffer(1, kSsrcA, 100);
    const rtc::CopyOnWriteBuffer rtp_b = RtpBuffer(1, kSsrcB, 60);
    const rtc::CopyOnWriteBuffer rtcp_a = RtcpBuffer(kSsrcA);
    rtc::CopyOnWriteBuffer packet = rtp_a;
    EXPECT_TRUE(a_.media->SendRtp(&packet));
    packet = rtp_b;
    EXPECT_TRUE(b_.media->SendRtp(&packet));
    packet = rtcp_a;
    EXPECT_TRUE(a_.media->SendRtcp(&packet));
    Settle();

    // The mux answer: RTCP moves onto the RTP ports; 1472 bytes still fit
    // once protected, 1473 do not.
    Negotiate(c.suite, true);
    EXPECT_EQ(nullptr, network_->Invoke<rtc::PacketTransportInternal*>(
                           RTC_FROM_HERE,
                           [&] { return a_.channel->rtcp_packet_transport(); }));
    packet = rtcp_a;
    EXPECT_TRUE(a_.media->SendRtcp(&packet));
    Settle();
    EXPECT_TRUE(SendRtcpNow(&a_, 1472));
    EXPECT_FALSE(SendRtcpNow(&a_, 1473));
    Settle();
    const std::vector<Datagram> wire = capture.Collect(ports);

    // The receivers got the plain packets back.
    ASSERT_EQ(1u, b_.media->rtp_packets().size());
    EXPECT_EQ(Bytes(rtp_a), b_.media->rtp_packets()[0].first);
    ASSERT_EQ(1u, a_.media->rtp_packets().size());
    EXPECT_EQ(Bytes(rtp_b), a_.media->rtp_packets()[0].first);
    const std::vector<std::string> rtcp_received = b_.media->rtcp_packets();
    ASSERT_EQ(3u, rtcp_received.size());
    EXPECT_EQ(Bytes(rtcp_a), rtcp_received[0]);
    EXPECT_EQ(Bytes(rtcp_a), rtcp_received[1]);
    EXPECT_EQ(1472u, rtcp_received[2].size());

    // On the wire: protected sizes, the announced SSRCs in the clear
    // headers, RTCP on the RTCP port and then on the RTP port.
    struct Expected {
      int from;
      int to;
      bool rtcp;
      size_t size;
      uint32_t ssrc;
    };
    const std::vector<Expected> expected = {
        {a_.rtp->port(), b_.rtp->port(), false, rtp_a.size() + c.rtp_tag,
         kSsrcA},
        {b_.rtp->port(), a_.rtp->port(), false, rtp_b.size() + c.rtp_tag,
         kSsrcB},
        {a_.rtcp->port(), b_.rtcp->port(), true, rtcp_a.size() + c.rtcp_tag + 4,
         kSsrcA},
        {a_.rtp->port(), b_.rtp->port(), true, rtcp_a.size() + c.rtcp_tag + 4,
         kSsrcA},
        {a_.rtp->port(), b_.rtp->port(), true, 1472 + c.rtcp_tag + 4, kSsrcA},
    };
    ASSERT_EQ(expected.size(), wire.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(expected[i].from, wire[i].source_port);
      EXPECT_EQ(expected[i].to, wire[i].destination_port);
      EXPECT_EQ(expected[i].rtcp, wire[i].IsRtcp());
      EXPECT_EQ(expected[i].size, wire[i].payload.size());
      EXPECT_EQ(expected[i].ssrc, wire[i].Ssrc());
    }
    // The RTP header goes in the clear, the payload does not.
    const std::string plain = Bytes(rtp_a);
    const std::string sent(wire[0].payload.begin(), wire[0].payload.end());
    EXPECT_EQ(plain.substr(0, 12), sent.substr(0, 12));
    EXPECT_NE(plain.substr(12), sent.substr(12, plain.size() - 12));

    threads_.worker->Invoke<void>(RTC_FROM_HERE, [this] {
      a_.channel.reset();
      b_.channel.reset();
    });
  }
}

// The three threads busy at once: packets both ways (worker -> network ->
// peer -> worker), streams changing from the signalling thread, and the
// channels destroyed while their peer still sends to them.
TEST_F(ChannelUdpTest, BusyThreadsWhileStreamsChangeAndChannelsGo) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    CreateSides();
    Negotiate(rtc::kSrtpAes128CmSha1_80, true);
    a_.channel->Enable(true);
    b_.channel->Enable(true);
    threads_.worker->PostTask(RTC_FROM_HERE,
                              [this] { SendBursts(&a_, kSsrcA, 1); });
    threads_.worker->PostTask(RTC_FROM_HERE,
                              [this] { SendBursts(&b_, kSsrcB, 1); });

    // Streams come and go: an extra remote stream on B, an extra send
    // stream on A, alternately added and removed.
    std::atomic<bool> stop_streams{false};
    rtc::Event streams_stopped(false, false);
    threads_.signaling->PostTask(RTC_FROM_HERE, [&] {
      for (uint32_t i = 0; !stop_streams.load(); ++i) {
        const uint32_t ssrc = i % 2 == 0 ? 7000 + i : 0;
        auto remote = TestAudioContent({}, {TestStream("extra", ssrc)});
        auto local = TestAudioContent({}, {TestStream("more", ssrc)});
        EXPECT_TRUE(
            b_.channel->SetRemoteContent(remote.get(), CA_UPDATE, nullptr));
        EXPECT_TRUE(a_.channel->SetLocalContent(local.get(), CA_UPDATE, nullptr));
      }
      streams_stopped.Set();
    });

    // Both ways, several times over.
    auto received = [](Side* side) { return side->media->rtp_packets().size(); };
    for (int i = 0; i < 10000 && (received(&a_) < 40 || received(&b_) < 40);
         ++i) {
      Settle();
    }
    EXPECT_GE(received(&a_), 40u);
    EXPECT_GE(received(&b_), 40u);
    EXPECT_FALSE(b_.media->rtcp_packets().empty());
    stop_streams.store(true);
    ASSERT_TRUE(streams_stopped.Wait(30000));

    // A goes while B still sends to it, then B.
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [this] { a_.channel.reset(); });
    Settle();
    threads_.worker->Invoke<void>(RTC_FROM_HERE, [this] { b_.channel.reset(); });
    // The last bursts' reposts find their channel gone.
    Settle();
  }
}

}  // namespace
}  // namespace cricket
