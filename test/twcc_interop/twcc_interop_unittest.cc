/*
 * Runs a GStreamer sender script as a child process and answers its RTP over loopback UDP with
 * transport-wide feedback from the receive-side congestion controller. The test's receive loop
 * parses each packet and hands it to the controller; the controller's proxy, when processed,
 * passes feedback to UdpFeedbackSender, which writes it to the sender's RTCP port. The result is
 * then checked twice: by the count the sender reports back and by what tshark reads from a capture
 * of the whole exchange. The capture therefore has to start before the sender and stop before its
 * file is read.
 */
#include <arpa/inet.h>
#include <stdio.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/congestion_controller/receive_side_congestion_controller.h"
#include "webrtc/modules/remote_bitrate_estimator/transport_feedback_sender_interface.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Ports inside the test's own network namespace.
constexpr uint16_t kRtpPort = 5004;
constexpr uint16_t kRtcpPort = 5005;
// Registered with the parser and expected again in the capture, so it has to equal the extension
// id the sender script writes.
constexpr uint8_t kTransportSequenceNumberId = 1;
constexpr uint32_t kOurSsrc = 0x0BADCAFE;
constexpr char kSendSeconds[] = "3";

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The packet router's feedback role over a UDP socket: every feedback goes to
// the sender's RTCP port as one datagram.
class UdpFeedbackSender : public TransportFeedbackSenderInterface, public rtcp::PacketReadyCallback {
 public:
  explicit UdpFeedbackSender(int fd) : fd_(fd) {}
  // Build serializes into at most 1500 bytes and hands the result to OnPacketReady. A failed send
  // shows only in send_errors_, not in sent_ or in the return value.
  bool SendTransportFeedback(rtcp::TransportFeedback* packet) override {
    packet->SetSenderSsrc(kOurSsrc);
    ++sent_;
    return packet->Build(1500, this);
  }
  void OnPacketReady(uint8_t* data, size_t length) override {
    const sockaddr_in to = Loopback(kRtcpPort);
    if (sendto(fd_, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) !=
        static_cast<ssize_t>(length)) {
      ++send_errors_;
    }
  }
  int sent_ = 0;
  int send_errors_ = 0;

 private:
  // Borrowed: the fixture's TearDown closes it.
  const int fd_;
};

class TwccInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, which is why the
    // descriptors start at -1.
    if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
    namespace_ = std::make_unique<kiv_test::ScopedNetNamespace>();
    if (!namespace_->ok()) GTEST_SKIP() << namespace_->error();
    ASSERT_TRUE(namespace_->Run({"ip", "link", "set", "lo", "up"}));
  }
  void TearDown() override {
    if (rtp_fd_ >= 0) close(rtp_fd_);
    if (rtcp_fd_ >= 0) close(rtcp_fd_);
  }

  std::unique_ptr<kiv_test::ScopedNetNamespace> namespace_;
  kiv_test::ScopedTempDir dir_;
  int rtp_fd_ = -1;
  int rtcp_fd_ = -1;
};

TEST_F(TwccInteropTest, GstreamerSenderGetsCompleteFeedbackFromOurProxy) {
  kiv_test::TsharkCapture capture("lo", dir_.File("lo.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();

  rtp_fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  rtcp_fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(rtp_fd_, 0);
  ASSERT_GE(rtcp_fd_, 0);
  const sockaddr_in rtp_address = Loopback(kRtpPort);
  // Bound before the sender starts, so early packets queue in the socket. The RTCP socket stays
  // unbound because it only sends; kRtcpPort is the sender's to listen on.
  ASSERT_EQ(0, bind(rtp_fd_, reinterpret_cast<const sockaddr*>(&rtp_address), sizeof(rtp_address)));

  kiv_test::ChildProcess sender({"/usr/bin/python3", kiv_test::FixturePath("gst_twcc_sender.py"),
                                 std::to_string(kRtpPort), std::to_string(kRtcpPort), kSendSeconds});
  std::string line;
  ASSERT_TRUE(sender.WaitForLine("READY", &line, 30000));

  Clock* clock = Clock::GetRealTimeClock();
  UdpFeedbackSender feedback_sender(rtcp_fd_);
  ReceiveSideCongestionController controller(clock, nullptr, &feedback_sender, nullptr);
  RemoteBitrateEstimator* proxy = controller.GetRemoteBitrateEstimator(true);
  std::unique_ptr<RtpHeaderParser> parser = RtpHeaderParser::Create();
  // Without this registration the parser would not fill in the transport sequence number that the
  // loop asserts on.
  ASSERT_TRUE(parser->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber, kTransportSequenceNumberId));

  // Receive until the sender says it stopped and its last packets are in; Process when the proxy asks.
  std::set<uint16_t> numbers_received;
  bool stopped = false;
  int64_t last_packet_ms = clock->TimeInMilliseconds();
  const int64_t give_up_ms = last_packet_ms + 60000;
  // Ends only after STOPPED has been read and more than 300 ms have passed without a packet, so
  // datagrams still queued at that moment are counted.
  while (!(stopped && clock->TimeInMilliseconds() - last_packet_ms > 300)) {
    ASSERT_LT(clock->TimeInMilliseconds(), give_up_ms) << "the sender never stopped";
    pollfd ready = {rtp_fd_, POLLIN, 0};
    // Clamped to 0..20 ms: 75 ms until the next process waits 20, so the sender's output is still
    // checked often, and an overdue -5 waits 0, since a negative timeout would block poll
    // indefinitely.
    const int64_t wait_ms = std::min<int64_t>(std::max<int64_t>(proxy->TimeUntilNextProcess(), 0), 20);
    if (poll(&ready, 1, static_cast<int>(wait_ms)) > 0) {
      uint8_t packet[1500];
      const ssize_t length = recv(rtp_fd_, packet, sizeof(packet), 0);
      RtpHeaderInfo header;
      ASSERT_GT(length, 0);
      ASSERT_TRUE(parser->Parse(packet, static_cast<size_t>(length), &header));
      ASSERT_TRUE(header.has_transport_sequence_number);
      numbers_received.insert(header.transport_sequence_number);
      last_packet_ms = clock->TimeInMilliseconds();
      // Takes the payload size alone: a 1200-byte packet with a 20-byte header and no padding
      // counts as 1180.
      controller.OnReceivedPacket(last_packet_ms, length - header.header_length - header.padding_length, header);
    }
    if (proxy->TimeUntilNextProcess() <= 0) proxy->Process();
    // Once stopped is set the output is no longer read here, which leaves the later FEEDBACK line
    // for WaitForLine.
    if (!stopped && sender.ReadLine(&line, 1)) stopped = line == "STOPPED";
  }
  // Reports arrivals still pending, as the sets compared below must agree down to the last packet.
  proxy->Process();
  ASSERT_GT(feedback_sender.sent_, 10);
  EXPECT_EQ(0, feedback_sender.send_errors_);

  // GStreamer's RTP session parsed every feedback we sent.
  ASSERT_TRUE(sender.Write("EXPECT " + std::to_string(feedback_sender.sent_) + "\n"));
  ASSERT_TRUE(sender.WaitForLine("FEEDBACK ", &line, 30000));
  // The line holds just what follows the prefix, so stoi can read the count directly.
  EXPECT_EQ(feedback_sender.sent_, std::stoi(line));
  sender.CloseStdin();
  EXPECT_EQ(0, sender.Wait());
  ASSERT_TRUE(capture.Stop());

  // The ports alone don't tell tshark the protocol. The RTCP rule stays first because the expert
  // run below picks it as decode_as[0].
  const std::vector<std::string> decode_as = {"udp.port==" + std::to_string(kRtcpPort) + ",rtcp",
                                              "udp.port==" + std::to_string(kRtpPort) + ",rtp"};
  // The numbers the sender gave, read off the wire.
  std::set<uint16_t> numbers_sent;
  for (const auto& row : capture.FieldTable("rtp && udp.dstport==" + std::to_string(kRtpPort),
                                            {"rtp.ext.rfc5285.id", "rtp.ext.rfc5285.data"}, decode_as)) {
    ASSERT_EQ(2u, row.size());
    ASSERT_EQ(std::to_string(kTransportSequenceNumberId), row[0]);
    // The bytes may come separated by colons: "01:2c" becomes "012c", which is 300.
    std::string hex = row[1];
    hex.erase(std::remove(hex.begin(), hex.end(), ':'), hex.end());
    numbers_sent.insert(static_cast<uint16_t>(std::stoul(hex, nullptr, 16)));
  }
  EXPECT_EQ(numbers_received, numbers_sent);

  const auto feedback = capture.FieldTable(
      "rtcp.rtpfb.fmt == 15",
      {"frame.time_epoch", "rtcp.rtpfb.transportcc.baseseq", "rtcp.rtpfb.transportcc.statuscount",
       "rtcp.rtpfb.transportcc.pktcount", "rtcp.rtpfb.transportcc.recv_delta"},
      decode_as);
  // One row per feedback sent, so none was lost, merged or split on the wire.
  ASSERT_EQ(static_cast<size_t>(feedback_sender.sent_), feedback.size());
  std::set<uint16_t> numbers_reported;
  // Both starting values are replaced in the loop, since more than ten feedbacks are asserted
  // above.
  double min_spacing_s = 1e9;
  double max_spacing_s = 0;
  for (size_t i = 0; i < feedback.size(); ++i) {
    ASSERT_EQ(5u, feedback[i].size()) << i;
    const int base = std::stoi(feedback[i][1]);
    const int status_count = std::stoi(feedback[i][2]);
    const int count = std::stoi(feedback[i][3]);
    // Nothing is lost on loopback: a receive delta for every status.
    EXPECT_EQ(status_count, static_cast<int>(std::count(feedback[i][4].begin(), feedback[i][4].end(), ',') + 1)) << i;
    // The cast wraps as the 16-bit numbers do: base 65534 with 4 statuses adds 65534, 65535, 0 and
    // 1.
    for (int n = 0; n < status_count; ++n) numbers_reported.insert(static_cast<uint16_t>(base + n));
    if (i == 0) continue;
    const int previous_base = std::stoi(feedback[i - 1][1]);
    const int previous_status_count = std::stoi(feedback[i - 1][2]);
    // Each feedback starts where the previous one ended, without gap or overlap: 65530 plus 10
    // statuses gives base 4.
    EXPECT_EQ((previous_base + previous_status_count) % 65536, base) << i;
    // The feedback counter has 8 bits, so 255 is followed by 0.
    EXPECT_EQ((std::stoi(feedback[i - 1][3]) + 1) % 256, count) << i;
    // Spacing comes from capture timestamps, so it measures when feedback reached the wire, not
    // when Process was called.
    const double spacing_s = std::stod(feedback[i][0]) - std::stod(feedback[i - 1][0]);
    EXPECT_GE(spacing_s, 0.050) << i;
    EXPECT_LE(spacing_s, 0.250) << i;
    min_spacing_s = std::min(min_spacing_s, spacing_s);
    max_spacing_s = std::max(max_spacing_s, spacing_s);
  }
  EXPECT_EQ(numbers_sent, numbers_reported);
  printf("%zu feedback packets for %zu sender numbers, spacing %.1f..%.1f ms\n", feedback.size(),
         numbers_sent.size(), min_spacing_s * 1000, max_spacing_s * 1000);

  // tshark's expert analysis finds nothing malformed or wrong in our feedback.
  const std::string expert = kiv_test::TsharkRead(
      capture.file(), {"-q", "-d", decode_as[0], "-z", "expert,warn,udp.port==" + std::to_string(kRtcpPort)});
  // These words head tshark's expert groups, which are printed only when they have entries.
  for (const char* section : {"Errors", "Warns", "Malformed"}) {
    EXPECT_EQ(std::string::npos, expert.find(section)) << expert;
  }
}

}  // namespace
}  // namespace webrtc
