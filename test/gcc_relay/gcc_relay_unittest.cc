/*
 * Runs the send-side congestion controller in real time for 30 s against a relay process that
 * limits the rate, and checks how well the stream fills the link. Frames sized by the current
 * target go through the pacer to RelaySender, over UDP to the relay and on to the receiver socket,
 * where RemoteEstimatorProxy notes their arrival. Its feedback returns through the relay to the
 * sender socket and into the controller, whose new target reaches TargetObserver and sizes the
 * next frame. One loop on one thread drives sockets, pacer, controller and proxy, so a pause of
 * this process distorts the measured delay. The result is read from a tshark capture of the
 * relay's output and from the counters that the relay prints when it is stopped.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_estimator_proxy.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr int64_t kRunMs = 30000;
// About 30 frames a second.
constexpr int64_t kFrameIntervalMs = 33;
constexpr size_t kMaxPayloadBytes = 1200;
constexpr size_t kRtpHeaderBytes = 20;  // 12 fixed, 8 of the one-byte extension block.
constexpr uint32_t kSsrc = 0x1234;
constexpr int64_t kLinkBps = 1000000;
constexpr size_t kLoopbackFrameOverhead = 42;  // Ethernet 14, IPv4 20, UDP 8.
// The longest pause of the loop that still lets a run be judged; exactly 50 ms is accepted.
constexpr int64_t kStallMs = 50;

// A UDP socket on 127.0.0.1 that says where each datagram came from.
class UdpSocket {
 public:
  UdpSocket() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  ~UdpSocket() { close(fd_); }
  // Not copyable, because the destructor closes the descriptor and a copy would close it a second
  // time.
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  int fd() const { return fd_; }
  int port() const {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }
  void SendTo(const uint8_t* data, size_t size, int port) const {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  // A waiting datagram and its source port; false when none waits.
  bool Receive(std::vector<uint8_t>* datagram, int* from_port) const {
    // Grown to full size before each read and cut to the datagram afterwards, so one vector can
    // serve the whole run. After a false return it holds 2048 bytes that mean nothing.
    datagram->resize(2048);
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // MSG_DONTWAIT lets the callers read in a loop until the socket is empty without ever blocking
    // the send loop.
    const ssize_t got = recvfrom(fd_, datagram->data(), datagram->size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&address), &length);
    if (got < 0) return false;
    datagram->resize(static_cast<size_t>(got));
    *from_port = ntohs(address.sin_port);
    return true;
  }

 private:
  int fd_ = -1;
};

// The sending RTP module: each paced packet becomes a plain RTP packet with
// a transport-wide number in a one-byte header extension (id 1).
class RelaySender : public RoutedRtpModule {
 public:
  RelaySender(const Clock* clock, const UdpSocket* socket, int relay_port, RtpModuleRouter* router)
      : clock_(clock), socket_(socket), relay_port_(relay_port), router_(router) {}
  // Must be called before the first frame: the controller is built on the router with which this
  // module is registered, so it cannot be given to the constructor.
  void set_controller(SendSideCongestionController* controller) { controller_ = controller; }

  // Turns the target rate into the bytes of one frame and cuts them into packets. At 300000 bps a
  // frame has 300000 * 33 / 8000 = 1237 bytes, which makes packets of 1200 and 37. A target of
  // zero queues nothing.
  void QueueFrame(uint32_t target_bps) {
    size_t frame_bytes = static_cast<size_t>(int64_t{target_bps} * kFrameIntervalMs / 8000);
    while (frame_bytes > 0) {
      const size_t bytes = std::min(frame_bytes, kMaxPayloadBytes);
      frame_bytes -= bytes;
      const uint16_t sequence_number = next_sequence_number_++;
      // The size is stored before the pacer hears of the packet, because the pacer later hands
      // back a number and TimeToSendPacket looks the size up here.
      queued_[sequence_number] = bytes;
      // The pacer is told the size with the RTP header, 1220 for a full packet, so that its budget
      // matches what Send puts on the socket.
      controller_->GetPacer()->InsertPacket(PacedSender::kNormalPriority, kSsrc, sequence_number,
                                            clock_->TimeInMilliseconds(), bytes + kRtpHeaderBytes, false);
    }
  }

  bool SendingMedia() const override { return true; }
  uint32_t SSRC() const override { return kSsrc; }
  std::optional<uint32_t> FlexfecSsrc() const override { return std::nullopt; }
  bool TimeToSendPacket(uint32_t, uint16_t sequence_number, int64_t, bool, const PacedPacketInfo& info) override {
    auto it = queued_.find(sequence_number);
    // An unknown number is reported as sent: on false the pacer would keep the packet and offer it
    // again.
    if (it == queued_.end()) return true;
    Send(sequence_number, it->second, info);
    queued_.erase(it);
    return true;
  }
  size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& info) override {
    size_t sent = 0;
    // Headers count towards the amount sent, and the last packet may overshoot it. For 1500 bytes
    // it sends 1200 and 280 of payload, which is 1220 + 300 = 1520, and returns 1520.
    while (sent < bytes) {
      const size_t payload = std::min(bytes - sent, kMaxPayloadBytes);
      // Padding has a counter of its own, so its RTP numbers can equal those of media; feedback is
      // matched by the transport-wide number, which both kinds draw from the router.
      Send(next_padding_number_++, payload, info);
      sent += payload + kRtpHeaderBytes;
    }
    return sent;
  }
  bool HasBweExtensions() const override { return true; }
  int RtxSendStatus() const override { return kRtxRedundantPayloads; }
  void SetREMBStatus(bool) override {}
  void SetREMBData(uint32_t, const std::vector<uint32_t>&) override {}
  // Feedback does not travel through this module but through FeedbackBack, on the receiver's
  // socket.
  bool SendFeedbackPacket(const rtcp::TransportFeedback&) override { return false; }

 private:
  void Send(uint16_t sequence_number, size_t payload_bytes, const PacedPacketInfo& info) {
    // Drawn at the moment of sending and not when the frame is queued, so the numbers follow the
    // order on the wire.
    const uint16_t transport_number = router_->AllocateSequenceNumber();
    // Zero-filled: the timestamp, the upper byte of the extension length and the byte that pads
    // the extension to a full word stay zero.
    std::vector<uint8_t> packet(kRtpHeaderBytes + payload_bytes, 0);
    packet[0] = 0x90;  // Version 2, extension.
    packet[1] = 96;
    packet[2] = sequence_number >> 8;
    packet[3] = sequence_number & 0xff;
    packet[8] = kSsrc >> 24;
    packet[9] = (kSsrc >> 16) & 0xff;
    packet[10] = (kSsrc >> 8) & 0xff;
    packet[11] = kSsrc & 0xff;
    // These two bytes mark a block of one-byte header extensions.
    packet[12] = 0xBE;
    packet[13] = 0xDE;
    packet[15] = 1;     // One word of extensions.
    // The upper half is the id, the lower half the length less one.
    packet[16] = 0x11;  // Id 1, two bytes.
    // The receiving side of the test reads the number back from bytes 17 and 18, so a change of
    // this layout must be made there too.
    packet[17] = transport_number >> 8;
    packet[18] = transport_number & 0xff;
    // The controller must know the packet and its size before OnSentPacket gives the send time for
    // the same number; feedback for a number it does not know could not be used.
    controller_->AddPacket(kSsrc, transport_number, packet.size(), info);
    socket_->SendTo(packet.data(), packet.size(), relay_port_);
    controller_->OnSentPacket(rtc::SentPacket(transport_number, clock_->TimeInMilliseconds()));
  }

  const Clock* const clock_;
  const UdpSocket* const socket_;
  const int relay_port_;
  RtpModuleRouter* const router_;
  SendSideCongestionController* controller_ = nullptr;
  uint16_t next_sequence_number_ = 1;
  uint16_t next_padding_number_ = 1;
  // Payload sizes of the media packets that the pacer still holds, by sequence number. An entry
  // goes when its packet is sent.
  std::map<uint16_t, size_t> queued_;
};

// The receiver's feedback goes back through the relay to the sender.
class FeedbackBack : public TransportFeedbackSenderInterface {
 public:
  explicit FeedbackBack(const UdpSocket* socket) : socket_(socket) {}
  void set_relay_port(int port) { relay_port_ = port; }
  bool SendTransportFeedback(rtcp::TransportFeedback* packet) override {
    // The relay's port on the receiver's side is not known until a first packet has come from it;
    // before that the feedback is refused.
    if (relay_port_ == 0) return false;
    class Sink : public rtcp::PacketReadyCallback {
     public:
      Sink(const UdpSocket* socket, int port) : socket_(socket), port_(port) {}
      void OnPacketReady(uint8_t* data, size_t length) override { socket_->SendTo(data, length, port_); }

     private:
      const UdpSocket* socket_;
      int port_;
    } sink(socket_, relay_port_);
    // Build calls the sink before it returns, so the sink can live on the stack.
    return packet->Build(1500, &sink);
  }

 private:
  const UdpSocket* const socket_;
  int relay_port_ = 0;
};

class TargetObserver : public SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t, uint8_t, bool, int64_t, int64_t) override {
    target_bps = bitrate_bps;
  }
  // Zero until the controller reports for the first time; until then QueueFrame gets a rate of
  // zero and no media is sent.
  uint32_t target_bps = 0;
};

// Bytes per second of UDP payload towards `port`, from "-z io,stat,1".
std::vector<int64_t> PayloadBytesPerSecond(const std::string& pcap, int port) {
  const std::string filter = "udp.dstport==" + std::to_string(port);
  const std::string table = kiv_test::TsharkRead(pcap, {"-q", "-z", "io,stat,1," + filter});
  std::vector<int64_t> seconds;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the rows of the intervals contain "<>"; titles and rules of the table do not.
    if (line.find("<>") == std::string::npos) continue;
    // "| 10 <> 11 | 95 | 114000 |": the interval, frames, bytes.
    std::vector<long long> numbers;
    std::string token;
    for (char& c : line) {
      if (c == '|' || c == '<' || c == '>') c = ' ';
    }
    std::istringstream words(line);
    while (words >> token) {
      // A row that ends in "Dur" instead of a number keeps three numbers and is then left out by
      // the size check, so a cut interval of that kind is not counted.
      if (token == "Dur") continue;
      numbers.push_back(atoll(token.c_str()));
    }
    if (numbers.size() < 4) continue;
    // tshark counts whole frames, so the headers below the UDP payload are taken off: 114000 bytes
    // in 95 frames are 114000 - 95 * 42 = 110010.
    seconds.push_back(numbers[3] - numbers[2] * static_cast<long long>(kLoopbackFrameOverhead));
  }
  return seconds;
}

TEST(GccRelayTest, FillsTheRelaysMegabitWithFewOverRateDrops) {
  if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  kiv_test::ScopedTempDir dir;
  UdpSocket sender_socket;
  UdpSocket receiver_socket;
  // The relay listens on a port of the system's choice and names it in its "ready " line. The
  // receiver's socket is already bound, so its port can be passed as the upstream.
  kiv_test::ChildProcess relay({"/usr/bin/python3", kiv_test::FixturePath("impairment_relay.py"), "--listen",
                                "127.0.0.1:0", "--upstream", "127.0.0.1:" + std::to_string(receiver_socket.port()),
                                "--delay-ms", "50", "--rate-bps", std::to_string(kLinkBps), "--queue-ms", "300",
                                "--seed", "3"});
  std::string rest;
  ASSERT_TRUE(relay.started() && relay.WaitForLine("ready ", &rest, 30000));
  const int relay_port = atoi(rest.c_str());
  // Started before the first packet is sent, so that the capture's seconds cover the run from its
  // beginning.
  kiv_test::TsharkCapture capture("lo", dir.File("lo.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();

  const Clock* clock = Clock::GetRealTimeClock();
  RtpModuleRouter router;
  RelaySender sender(clock, &sender_socket, relay_port, &router);
  // The router, the sender and the controller refer to each other. They are joined in this order,
  // and the circle is closed by set_controller before the loop sends anything.
  router.AddSendRtpModule(&sender);
  GccSendSideController::Dependencies dependencies;
  dependencies.clock = clock;
  dependencies.packet_router = &router;
  GccSendSideController controller(dependencies, GccSendSideController::Switches());
  sender.set_controller(&controller);
  TargetObserver observer;
  controller.RegisterNetworkObserver(&observer);
  // Lowest, first and highest rate. The start lies well below the link and the ceiling well above
  // it, so the controller has to climb and then find the limit of 1 Mbps from feedback alone.
  controller.SetBweBitrates(30000, 300000, 2500000);
  controller.SetAllocationLimits(0, 2500000);
  FeedbackBack feedback_back(&receiver_socket);
  RemoteEstimatorProxy proxy(clock, &feedback_back);

  const int64_t start_ms = clock->TimeInMilliseconds();
  int64_t next_frame_ms = start_ms;
  // The longest the loop went without running from 10 s on.
  int64_t last_pass_ms = start_ms;
  int64_t longest_stall_ms = 0;
  std::vector<uint8_t> datagram;
  int from_port = 0;
  while (clock->TimeInMilliseconds() - start_ms < kRunMs) {
    pollfd fds[2] = {{sender_socket.fd(), POLLIN, 0}, {receiver_socket.fd(), POLLIN, 0}};
    // Waits at most 1 ms, so the pacer is served about every millisecond even when no packet
    // comes. The result is not needed, since both sockets are then read without blocking.
    poll(fds, 2, 1);
    while (receiver_socket.Receive(&datagram, &from_port)) {
      // Shorter datagrams cannot hold the extension that is read below.
      if (datagram.size() < kRtpHeaderBytes) continue;
      feedback_back.set_relay_port(from_port);
      RtpHeaderInfo header;
      header.ssrc = kSsrc;
      header.sequence_number = static_cast<uint16_t>(datagram[2] << 8 | datagram[3]);
      header.has_transport_sequence_number = true;
      // The reverse of what Send wrote: bytes 0x01 and 0x02 give 0x0102, which is 258.
      header.transport_sequence_number = static_cast<uint16_t>(datagram[17] << 8 | datagram[18]);
      proxy.IncomingPacket(clock->TimeInMilliseconds(), datagram.size(), header);
    }
    while (sender_socket.Receive(&datagram, &from_port)) {
      rtcp::CommonHeader rtcp_header;
      rtcp::TransportFeedback feedback;
      if (rtcp_header.Parse(datagram.data(), datagram.size()) && feedback.Parse(rtcp_header)) {
        controller.OnTransportFeedback(feedback);
      }
    }
    const int64_t now_ms = clock->TimeInMilliseconds();
    // The first 10 s are left out, as they are in the rates below: both bounds speak of the time
    // after the climb.
    if (now_ms - start_ms >= 10000) longest_stall_ms = std::max(longest_stall_ms, now_ms - last_pass_ms);
    last_pass_ms = now_ms;
    if (now_ms >= next_frame_ms) {
      sender.QueueFrame(std::min<uint32_t>(observer.target_bps, 2500000));
      // Moves by a fixed step and not to the present time, so a late pass is made up by one frame
      // on each following pass and the average frame rate holds.
      next_frame_ms += kFrameIntervalMs;
    }
    // Does by hand what a process thread would do: each module runs when its own waiting time is
    // over.
    if (controller.GetPacer()->TimeUntilNextProcess() <= 0) controller.GetPacer()->Process();
    if (controller.TimeUntilNextProcess() <= 0) controller.Process();
    if (proxy.TimeUntilNextProcess() <= 0) proxy.Process();
  }
  ASSERT_TRUE(capture.Stop());
  // The signal makes the relay print its counters, so it is sent after the traffic and the capture
  // have ended.
  ASSERT_TRUE(relay.Signal(SIGTERM));
  std::string counters;
  while (relay.ReadLine(&rest, 10000)) {
    // The counters are the first line that starts with a brace; other output is passed over. If
    // none comes in time the string stays empty, and the search for "up" below fails the test.
    if (!rest.empty() && rest[0] == '{') {
      counters = rest;
      break;
    }
  }
  relay.Wait(10000);
  router.RemoveSendRtpModule(&sender);

  // Packets towards the receiver's port have already passed the relay, so this is the rate that
  // got through and not the rate offered.
  const std::vector<int64_t> per_second = PayloadBytesPerSecond(capture.file(), receiver_socket.port());
  // With 25 rows at least seconds 10 to 23 are measured, so the division for the mean never has a
  // zero count.
  ASSERT_GE(per_second.size(), 25u);
  double sum = 0;
  int64_t lowest = INT64_MAX;
  int seconds = 0;
  for (size_t s = 10; s + 1 < per_second.size(); ++s) {  // The last second is cut by the stop.
    const int64_t bits = per_second[s] * 8;
    printf("  second %zu: %lld bps past the relay\n", s, static_cast<long long>(bits));
    sum += bits;
    lowest = std::min(lowest, bits);
    ++seconds;
  }
  const double mean = sum / seconds;
  printf("  mean from 10 s: %.0f bps (%.1f %%), lowest second %lld bps; relay: %s\n", mean, mean / kLinkBps * 100,
         static_cast<long long>(lowest), counters.c_str());
  printf("  longest stall of the send loop from 10 s: %lld ms\n", static_cast<long long>(longest_stall_ms));
  // Over-rate drops of the direction towards the receiver.
  const size_t up = counters.find("\"up\"");
  ASSERT_NE(up, std::string::npos) << counters;
  // The search starts at "up", so it finds the counter of this direction. The 12 is the length of
  // the key with its quotes, colon and space, and atoll stops behind the digits.
  const long long received = atoll(counters.c_str() + counters.find("\"received\": ", up) + 12);
  const long long over_rate = atoll(counters.c_str() + counters.find("\"over_rate\": ", up) + 13);
  printf("  over-rate drops: %lld of %lld (%.2f %%)\n", over_rate, received, 100.0 * over_rate / received);
  // A machine that starves this process (or the relay beside it) makes
  // delay the controller rightly backs off from: such a run measures the
  // machine, and is reported as skipped with its figures above.
  if (longest_stall_ms > kStallMs) {
    // Placed after the figures are printed and before the bounds, so a skipped run still shows
    // what it measured.
    GTEST_SKIP() << "the send loop was starved for " << longest_stall_ms << " ms; the bounds are not judged";
  }
  // The mean must reach 850000 bps and even the weakest second 700000.
  EXPECT_GE(mean, 0.85 * kLinkBps);
  EXPECT_GE(lowest, 0.70 * kLinkBps);
  // At most one packet in fifty: of 5000 received, 100 may be dropped for exceeding the rate.
  EXPECT_LE(over_rate, received / 50);
}

}  // namespace
}  // namespace webrtc
