/*
 * Runs a congestion controller in real time over loopback UDP, with a relay process as the
 * bottleneck, and turns the run into figures. A single loop does the work: it queues frames at the
 * controller's target, and the pacer hands them through the router to the sender, which stamps a
 * transport number and writes to the relay. Datagrams that come out feed the proxy, whose feedback
 * returns through the relay to the controller and moves the target. The sender, the router and the
 * controller point at one another, so they are wired up before the loop and taken apart after it.
 * Throughput is read from a packet capture, drops from the relay's counters.
 */
#include "test/congestion_relay/relay_run.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <sstream>

#include "test/support/child_process.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_estimator_proxy.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace kiv_test {
namespace {

using webrtc::SendSideCongestionController;

// A frame at 300000 bps is 300000 * 33 / 8000 = 1237 bytes, which goes out as one packet of 1200
// payload bytes and one of 37.
constexpr int64_t kFrameIntervalMs = 33;
constexpr size_t kMaxPayloadBytes = 1200;
constexpr size_t kRtpHeaderBytes = 20;  // 12 fixed, 8 of the one-byte extension block.
constexpr uint32_t kSsrc = 0x1234;
constexpr uint32_t kStartBitrateBps = 300000;
constexpr uint32_t kMaxBitrateBps = 2500000;
// Taken off each captured frame length, so the throughput counts the RTP header and payload but
// none of the layers below.
constexpr size_t kLoopbackFrameOverhead = 42;  // Ethernet 14, IPv4 20, UDP 8.
// Figures taken in the send loop start here, and so does the per-second average, which uses this
// value divided by 1000 as its first index. It must stay a whole number of seconds for the two to
// cover the same stretch.
constexpr int64_t kJudgedFromMs = 10000;

// The sending RTP module: each paced packet becomes a plain RTP packet with
// a transport-wide number in a one-byte header extension (id 1).
class RelaySender : public webrtc::RoutedRtpModule {
 public:
  // The pointers are borrowed, so the clock, socket and router must outlive this object.
  RelaySender(const webrtc::Clock* clock, const LoopbackUdpSocket* socket, int relay_port,
              webrtc::RtpModuleRouter* router)
      : clock_(clock), socket_(socket), relay_port_(relay_port), router_(router) {}
  // Must be called before the first QueueFrame, which dereferences the controller. It can't be a
  // constructor argument, because the controller is built over the router this module is
  // registered with.
  void set_controller(SendSideCongestionController* controller) { controller_ = controller; }
  // The receiver got the packet of `transport_number`.
  void OnArrived(uint16_t transport_number) { arrived_.insert(transport_number); }
  // Of the packets sent in [from_ms, to_ms), how many were sent and how many never arrived.
  void CountLost(int64_t from_ms, int64_t to_ms, long long* sent, long long* lost) const {
    *sent = 0;
    *lost = 0;
    // The window goes by send time, so a packet sent just inside it counts even if it arrives
    // after the end. Arrivals are matched by transport number, and a duplicate arrival changes
    // nothing.
    for (const auto& send : sends_) {
      if (send.second < from_ms || send.second >= to_ms) continue;
      ++*sent;
      if (arrived_.count(send.first) == 0) ++*lost;
    }
  }

  void QueueFrame(uint32_t target_bps) {
    // The multiplication is done in 64 bits before the division, and the fraction of a byte is
    // dropped. A target too small for one byte gives zero and queues nothing.
    size_t frame_bytes = static_cast<size_t>(int64_t{target_bps} * kFrameIntervalMs / 8000);
    while (frame_bytes > 0) {
      const size_t bytes = std::min(frame_bytes, kMaxPayloadBytes);
      frame_bytes -= bytes;
      const uint16_t sequence_number = next_sequence_number_++;
      // The size is stored before the packet goes to the pacer, because the pacer later hands back
      // just the sequence number and TimeToSendPacket looks the size up here.
      queued_[sequence_number] = bytes;
      // The pacer is told the full packet size including the RTP header, the same size Send later
      // reports to the controller, so both budget the same bytes.
      controller_->GetPacer()->InsertPacket(webrtc::PacedSender::kNormalPriority, kSsrc, sequence_number,
                                            clock_->TimeInMilliseconds(), bytes + kRtpHeaderBytes, false);
    }
  }

  bool SendingMedia() const override { return true; }
  uint32_t SSRC() const override { return kSsrc; }
  std::optional<uint32_t> FlexfecSsrc() const override { return std::nullopt; }
  bool TimeToSendPacket(uint32_t, uint16_t sequence_number, int64_t, bool,
                        const webrtc::PacedPacketInfo& info) override {
    auto it = queued_.find(sequence_number);
    // A number that isn't queued is reported as handled and nothing is sent.
    if (it == queued_.end()) return true;
    Send(sequence_number, it->second, info);
    queued_.erase(it);
    return true;
  }
  size_t TimeToSendPadding(size_t bytes, const webrtc::PacedPacketInfo& info) override {
    size_t sent = 0;
    while (sent < bytes) {
      // The header counts towards the total but not towards the payload limit, so the result can
      // exceed the request. Asked for 1230 bytes, the loop sends 1200 + 20, then 10 + 20, and
      // returns 1250.
      const size_t payload = std::min(bytes - sent, kMaxPayloadBytes);
      Send(next_padding_number_++, payload, info);
      sent += payload + kRtpHeaderBytes;
    }
    return sent;
  }
  bool HasBweExtensions() const override { return true; }
  int RtxSendStatus() const override { return kRtxRedundantPayloads; }
  void SetREMBStatus(bool) override {}
  void SetREMBData(uint32_t, const std::vector<uint32_t>&) override {}
  bool SendFeedbackPacket(const webrtc::rtcp::TransportFeedback&) override { return false; }

 private:
  void Send(uint16_t sequence_number, size_t payload_bytes, const webrtc::PacedPacketInfo& info) {
    // Media and padding draw from one transport number sequence, so feedback and the loss count
    // cover both.
    const uint16_t transport_number = router_->AllocateSequenceNumber();
    // The buffer starts zeroed, which leaves the RTP timestamp, the payload and the last padding
    // byte of the extension block at zero.
    std::vector<uint8_t> packet(kRtpHeaderBytes + payload_bytes, 0);
    packet[0] = 0x90;  // Version 2, extension.
    // Payload type 96 with the marker bit clear.
    packet[1] = 96;
    packet[2] = sequence_number >> 8;
    packet[3] = sequence_number & 0xff;
    packet[8] = kSsrc >> 24;
    packet[9] = (kSsrc >> 16) & 0xff;
    packet[10] = (kSsrc >> 8) & 0xff;
    packet[11] = kSsrc & 0xff;
    packet[12] = 0xBE;
    packet[13] = 0xDE;
    packet[15] = 1;     // One word of extensions.
    // The high four bits hold the id and the low four the data length minus one. The number in the
    // next two bytes is what the receive loop reads back at offsets 17 and 18.
    packet[16] = 0x11;  // Id 1, two bytes.
    packet[17] = transport_number >> 8;
    packet[18] = transport_number & 0xff;
    // The controller has to know the number and size before the packet leaves, or the sent report
    // and the feedback would name a packet it has no record of.
    controller_->AddPacket(kSsrc, transport_number, packet.size(), info);
    socket_->SendTo(packet.data(), packet.size(), relay_port_);
    sends_.emplace_back(transport_number, clock_->TimeInMilliseconds());
    controller_->OnSentPacket(rtc::SentPacket(transport_number, clock_->TimeInMilliseconds()));
  }

  const webrtc::Clock* const clock_;
  const LoopbackUdpSocket* const socket_;
  const int relay_port_;
  webrtc::RtpModuleRouter* const router_;
  SendSideCongestionController* controller_ = nullptr;
  uint16_t next_sequence_number_ = 1;
  uint16_t next_padding_number_ = 1;
  // Payload sizes of packets waiting in the pacer, by RTP sequence number; an entry goes once its
  // packet is sent.
  std::map<uint16_t, size_t> queued_;
  // Every send (transport number, ms) and every arrival: a 30 s run at
  // 2.5 Mbps at most stays far below the numbers' wrap.
  std::vector<std::pair<uint16_t, int64_t>> sends_;
  std::set<uint16_t> arrived_;
};

// The receiver's feedback goes back through the relay to the sender.
class FeedbackBack : public webrtc::TransportFeedbackSenderInterface {
 public:
  explicit FeedbackBack(const LoopbackUdpSocket* socket) : socket_(socket) {}
  // The port is learned from the source address of arriving datagrams, since the relay's
  // receiver-facing port isn't known beforehand.
  void set_relay_port(int port) { relay_port_ = port; }
  bool SendTransportFeedback(webrtc::rtcp::TransportFeedback* packet) override {
    // Zero means no datagram has arrived yet, so there is nowhere to send to.
    if (relay_port_ == 0) return false;
    class Sink : public webrtc::rtcp::PacketReadyCallback {
     public:
      Sink(const LoopbackUdpSocket* socket, int port) : socket_(socket), port_(port) {}
      void OnPacketReady(uint8_t* data, size_t length) override { socket_->SendTo(data, length, port_); }

     private:
      const LoopbackUdpSocket* socket_;
      int port_;
    } sink(socket_, relay_port_);
    // Build serialises the message into buffers of at most 1500 bytes and passes them to the sink
    // during the call, so a sink on the stack lives long enough.
    return packet->Build(1500, &sink);
  }

 private:
  const LoopbackUdpSocket* const socket_;
  int relay_port_ = 0;
};

class TargetObserver : public SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t, uint8_t, bool, int64_t, int64_t) override {
    target_bps = bitrate_bps;
  }
  // Starts at the start bitrate rather than zero, so frames flow before the controller's first
  // report; without them there would be nothing to give feedback on.
  uint32_t target_bps = kStartBitrateBps;
};

// Bytes per second of UDP payload towards `port`, second 0 starting at its
// first packet and none past `seconds`. The capture is of the shared loopback
// and may run on after the test's traffic (a slow stop on a busy machine), so
// its own time line would add empty seconds.
std::vector<int64_t> PayloadBytesPerSecond(const std::string& pcap, int port, size_t seconds) {
  const std::string fields = TsharkRead(pcap, {"-Y", "udp.dstport==" + std::to_string(port), "-T", "fields", "-e",
                                               "frame.time_epoch", "-e", "frame.len"});
  std::vector<int64_t> bytes;
  std::istringstream lines(fields);
  double first = -1;
  double time = 0;
  long long length = 0;
  while (lines >> time >> length) {
    if (first < 0) first = time;
    const size_t second = static_cast<size_t>(time - first);
    // Stopping at the first late packet relies on the capture being in time order.
    if (second >= seconds) break;
    // Seconds without a packet are filled with zero instead of being skipped. After packets at 0.2
    // s and 2.1 s the vector holds three entries, the middle one zero, so a full stall shows up in
    // the lowest second.
    if (bytes.size() <= second) bytes.resize(second + 1, 0);
    bytes[second] += length - static_cast<long long>(kLoopbackFrameOverhead);
  }
  return bytes;
}

// The counter `key` of the relay's "up" direction (towards the receiver), -1 when absent.
long long UpCounter(const std::string& counters, const std::string& key) {
  const size_t up = counters.find("\"up\"");
  if (up == std::string::npos) return -1;
  // The search includes the quotes, the colon and one space, so a key can't match inside a longer
  // one, but the relay must keep exactly this spacing.
  const std::string quoted = "\"" + key + "\": ";
  const size_t at = counters.find(quoted, up);
  return at == std::string::npos ? -1 : atoll(counters.c_str() + at + quoted.size());
}

}  // namespace

bool RunThroughRelay(const std::string& name, const MakeController& make_controller, RelayRunFigures* figures,
                     std::string* error) {
  ScopedTempDir dir;
  LoopbackUdpSocket sender_socket;
  LoopbackUdpSocket receiver_socket;
  // The receiver socket has to exist first because its port is an argument here. Listening on port
  // 0 lets the system choose a free one, which the relay reports on its ready line.
  ChildProcess relay({"/usr/bin/python3", FixturePath("impairment_relay.py"), "--listen", "127.0.0.1:0",
                      "--upstream", "127.0.0.1:" + std::to_string(receiver_socket.port()), "--delay-ms", "50",
                      "--rate-bps", std::to_string(kRelayLinkBps), "--queue-ms", "300", "--seed", "3"});
  std::string rest;
  if (!relay.started() || !relay.WaitForLine("ready ", &rest, 30000)) {
    *error = "the relay did not start";
    return false;
  }
  const int relay_port = atoi(rest.c_str());
  // Only what reaches the receiver is read back; the rest of the shared
  // loopback (other tests, other suites) stays out of the capture, which
  // would otherwise fall behind the marker under their traffic.
  TsharkCapture capture("lo", dir.File("lo.pcapng"), "127.0.0.1",
                        "udp dst port " + std::to_string(receiver_socket.port()));
  // The capture must be running before the first packet is sent, as the per-second time line
  // begins at the first packet it holds.
  if (!capture.started()) {
    *error = capture.error();
    return false;
  }

  const webrtc::Clock* clock = webrtc::Clock::GetRealTimeClock();
  webrtc::RtpModuleRouter router;
  RelaySender sender(clock, &sender_socket, relay_port, &router);
  router.AddSendRtpModule(&sender);
  const std::unique_ptr<SendSideCongestionController> controller = make_controller(clock, &router);
  sender.set_controller(controller.get());
  // Declared after the controller and so destroyed before it, which is why it is deregistered
  // explicitly once the loop ends.
  TargetObserver observer;
  controller->RegisterNetworkObserver(&observer);
  controller->SetBweBitrates(30000, kStartBitrateBps, kMaxBitrateBps);
  controller->SetAllocationLimits(0, kMaxBitrateBps);
  FeedbackBack feedback_back(&receiver_socket);
  webrtc::RemoteEstimatorProxy proxy(clock, &feedback_back);

  const int64_t start_ms = clock->TimeInMilliseconds();
  int64_t next_frame_ms = start_ms;
  int64_t last_pass_ms = start_ms;
  double target_sum = 0;
  int target_samples = 0;
  std::vector<uint8_t> datagram;
  int from_port = 0;
  while (clock->TimeInMilliseconds() - start_ms < kRelayRunMs) {
    pollfd fds[2] = {{sender_socket.fd(), POLLIN, 0}, {receiver_socket.fd(), POLLIN, 0}};
    // Waits at most 1 ms, so the timers below run even when no datagram comes. The result isn't
    // needed: the receive calls find out for themselves whether there is data.
    poll(fds, 2, 1);
    while (receiver_socket.Receive(&datagram, 0, &from_port)) {
      // Guards the fixed offsets read below, which reach byte 18.
      if (datagram.size() < kRtpHeaderBytes) continue;
      feedback_back.set_relay_port(from_port);
      webrtc::RtpHeaderInfo header;
      header.ssrc = kSsrc;
      header.sequence_number = static_cast<uint16_t>(datagram[2] << 8 | datagram[3]);
      header.has_transport_sequence_number = true;
      header.transport_sequence_number = static_cast<uint16_t>(datagram[17] << 8 | datagram[18]);
      // The size is the whole datagram, matching what the sender registered with the controller
      // for the same transport number.
      proxy.IncomingPacket(clock->TimeInMilliseconds(), datagram.size(), header);
      sender.OnArrived(header.transport_sequence_number);
    }
    while (sender_socket.Receive(&datagram, 0)) {
      webrtc::rtcp::CommonHeader rtcp_header;
      webrtc::rtcp::TransportFeedback feedback;
      // The common header is parsed first because it gives the feedback parser its type and
      // length. Datagrams that fail either step are ignored.
      if (rtcp_header.Parse(datagram.data(), datagram.size()) && feedback.Parse(rtcp_header)) {
        controller->OnTransportFeedback(feedback);
      }
    }
    const int64_t now_ms = clock->TimeInMilliseconds();
    const bool judged = now_ms - start_ms >= kJudgedFromMs;
    // The gap between two passes is normally about the poll timeout. A long one means the test
    // machine held the sender up, which helps tell a slow host from a slow controller.
    if (judged) figures->longest_stall_ms = std::max(figures->longest_stall_ms, now_ms - last_pass_ms);
    last_pass_ms = now_ms;
    if (now_ms >= next_frame_ms) {
      const uint32_t target_bps = std::min(observer.target_bps, kMaxBitrateBps);
      if (judged) {
        target_sum += target_bps;
        ++target_samples;
      }
      sender.QueueFrame(target_bps);
      // Advances from the planned time, not from now, so a late pass doesn't lower the frame rate.
      // After a 100 ms stall the overdue frames go out one per pass until the schedule is caught
      // up.
      next_frame_ms += kFrameIntervalMs;
    }
    // No module thread runs here, so the loop asks the pacer, controller and proxy whether they
    // are due. Without these calls queued packets would stay in the pacer and feedback would not
    // go out.
    if (controller->GetPacer()->TimeUntilNextProcess() <= 0) controller->GetPacer()->Process();
    if (controller->TimeUntilNextProcess() <= 0) controller->Process();
    if (proxy.TimeUntilNextProcess() <= 0) proxy.Process();
  }
  controller->DeRegisterNetworkObserver(&observer);
  router.RemoveSendRtpModule(&sender);
  // The last second's packets may still be on the link.
  sender.CountLost(start_ms + kJudgedFromMs, start_ms + kRelayRunMs - 1000, &figures->late_sent, &figures->late_lost);
  if (!capture.Stop()) {
    *error = "tshark did not end cleanly: " + capture.error();
    return false;
  }
  relay.Signal(SIGTERM);
  // After the signal, lines are skipped until one opens with a brace, taken as the counter line.
  // If none comes, the counters stay as they were and the check below reports it.
  while (relay.ReadLine(&rest, 10000)) {
    if (!rest.empty() && rest[0] == '{') {
      figures->relay_counters = rest;
      break;
    }
  }
  relay.Wait(10000);
  figures->received = UpCounter(figures->relay_counters, "received");
  figures->over_rate = UpCounter(figures->relay_counters, "over_rate");
  // Rejects absent counters, which read as -1, and a run where the relay took nothing, which would
  // divide by zero in the printed drop share. Zero rate drops is a valid result.
  if (figures->received <= 0 || figures->over_rate < 0) {
    *error = "no counters from the relay: " + figures->relay_counters;
    return false;
  }

  const std::vector<int64_t> per_second =
      PayloadBytesPerSecond(capture.file(), receiver_socket.port(), static_cast<size_t>(kRelayRunMs / 1000));
  const size_t first_second = static_cast<size_t>(kJudgedFromMs / 1000);
  // Also keeps the average below from dividing by zero: with 25 entries the loop still covers
  // seconds 10 to 23.
  if (per_second.size() < 25) {
    *error = "tshark gave " + std::to_string(per_second.size()) + " seconds";
    return false;
  }
  double sum = 0;
  figures->lowest_bps = INT64_MAX;
  // The last entry is left out because the run usually ends partway through it, which would pull
  // the lowest second down. A full 30 entries give seconds 10 to 28.
  for (size_t s = first_second; s + 1 < per_second.size(); ++s) {
    const int64_t bits = per_second[s] * 8;
    figures->bps_per_second.push_back(bits);
    sum += bits;
    figures->lowest_bps = std::min(figures->lowest_bps, bits);
  }
  figures->mean_bps = sum / figures->bps_per_second.size();
  figures->mean_target_bps = target_samples > 0 ? target_sum / target_samples : 0;

  printf("  %s, bps past the relay from %zu s:", name.c_str(), first_second);
  for (int64_t bits : figures->bps_per_second) printf(" %lld", static_cast<long long>(bits));
  // Shares are in percent: a mean of 800000 bps on the 1000000 bps link prints as 80.0. The late
  // loss divides by at least 1, so an empty window prints zero.
  printf("\nrelay %-4s | mean %.0f bps (%.1f %%) | lowest second %lld bps | mean target %.0f bps | over-rate drops "
         "%lld of %lld (%.2f %%), of those sent from %zu s %lld of %lld (%.2f %%) | longest send-loop stall %lld ms\n",
         name.c_str(), figures->mean_bps, 100 * figures->mean_bps / kRelayLinkBps,
         static_cast<long long>(figures->lowest_bps), figures->mean_target_bps, figures->over_rate, figures->received,
         100.0 * figures->over_rate / figures->received, first_second, figures->late_lost, figures->late_sent,
         100.0 * figures->late_lost / std::max(1LL, figures->late_sent), static_cast<long long>(figures->longest_stall_ms));
  printf("  relay counters: %s\n", figures->relay_counters.c_str());
  return true;
}

}  // namespace kiv_test
