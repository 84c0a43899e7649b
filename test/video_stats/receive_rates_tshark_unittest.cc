// An ffmpeg H.264 RTP session received on loopback, its packets written to a
// pcap on the clock of their RTP time stamps and replayed at those times into
// the receive statistics proxy: the proxy's received bitrate after each whole
// second equals the bytes tshark counts in that second.

#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/receive_statistics_proxy.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x11223344;
constexpr int64_t kStartMs = 5000000;
// IPv4 and UDP headers of every frame in the pcap (raw IPv4 link type).
constexpr int64_t kIpUdpBytes = 28;

struct RtpPacket {
  std::vector<uint8_t> data;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
};

bool ParseRtp(const std::vector<uint8_t>& datagram, RtpPacket* packet) {
  if (datagram.size() < 12 || (datagram[0] >> 6) != 2) return false;
  packet->data = datagram;
  packet->timestamp = (uint32_t{datagram[4]} << 24) | (uint32_t{datagram[5]} << 16) |
                      (uint32_t{datagram[6]} << 8) | datagram[7];
  packet->ssrc = (uint32_t{datagram[8]} << 24) | (uint32_t{datagram[9]} << 16) |
                 (uint32_t{datagram[10]} << 8) | datagram[11];
  return true;
}

// Header, payload and padding of one packet, as an RTP receiver counts them.
void Count(const std::vector<uint8_t>& p, StreamDataCounters* counters) {
  size_t header = 12 + 4 * (p[0] & 0x0f);
  if ((p[0] & 0x10) && p.size() >= header + 4)
    header += 4 + 4 * ((size_t{p[header + 2]} << 8) | p[header + 3]);
  const size_t padding = (p[0] & 0x20) ? p.back() : 0;
  ASSERT_LE(header + padding, p.size());
  counters->transmitted.AddPacket(p.size(), header, padding);
}

// The frames and bytes of each whole-second row of "tshark -z io,stat,1".
std::vector<std::pair<int64_t, int64_t>> IoStatRows(const std::string& pcap) {
  const std::string text = kiv_test::TsharkRead(pcap, {"-q", "-z", "io,stat,1"});
  std::vector<std::pair<int64_t, int64_t>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("<>") == std::string::npos || line.find("Dur") != std::string::npos) continue;
    // "| 0 <> 1 | 123 | 45678 |"
    std::vector<std::string> cells;
    std::istringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '|')) cells.push_back(cell);
    if (cells.size() < 4) continue;
    rows.emplace_back(std::stoll(cells[2]), std::stoll(cells[3]));
  }
  return rows;
}

TEST(ReceiveRatesTsharkTest, ReceivedBitrateMatchesTsharkPerSecond) {
  kiv_test::LoopbackUdpSocket socket;
  ASSERT_TRUE(socket.ok());
  kiv_test::ChildProcess ffmpeg(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
       "testsrc=size=320x240:rate=30", "-t", "6", "-c:v", "libx264", "-preset", "ultrafast",
       "-bf", "0", "-g", "30", "-b:v", "300k", "-pix_fmt", "yuv420p", "-f", "rtp", "-ssrc",
       std::to_string(kSsrc), "-payload_type", "96",
       "rtp://127.0.0.1:" + std::to_string(socket.port()) + "?pkt_size=1200"});
  ASSERT_TRUE(ffmpeg.started());

  std::vector<RtpPacket> packets;
  std::vector<uint8_t> datagram;
  // ffmpeg sends as fast as it encodes; a quiet second after its exit ends
  // the session.
  int exit_status = -1;
  while (true) {
    if (socket.Receive(&datagram, 1000)) {
      RtpPacket packet;
      if (ParseRtp(datagram, &packet)) packets.push_back(packet);
      continue;
    }
    exit_status = ffmpeg.Wait(0);
    if (exit_status != -1) break;
  }
  ASSERT_EQ(0, exit_status);
  ASSERT_GT(packets.size(), 100u);

  // Each packet at its RTP time (90 kHz), relative to the first.
  kiv_test::ScopedTempDir dir;
  SimulatedClock pcap_clock(kStartMs * 1000);
  const std::string pcap_path = dir.File("rtp.pcap");
  kiv_test::PcapWriter pcap(pcap_path, &pcap_clock);
  ASSERT_TRUE(pcap.ok());
  std::vector<int64_t> times_ms;
  for (const RtpPacket& packet : packets) {
    ASSERT_EQ(kSsrc, packet.ssrc);
    const int64_t time_ms = kStartMs + static_cast<int32_t>(packet.timestamp - packets[0].timestamp) / 90;
    ASSERT_GE(time_ms, pcap_clock.TimeInMilliseconds()) << "RTP times went back";
    pcap_clock.AdvanceTimeMilliseconds(time_ms - pcap_clock.TimeInMilliseconds());
    ASSERT_TRUE(pcap.WriteUdp({"127.0.0.1", 5004}, {"127.0.0.1", 5006}, packet.data.data(),
                              packet.data.size()));
    times_ms.push_back(time_ms);
  }
  ASSERT_TRUE(pcap.Close());
  const std::vector<std::pair<int64_t, int64_t>> rows = IoStatRows(pcap_path);
  ASSERT_GE(rows.size(), 5u);

  // The same packets, at the same times, as the RTP receiver reports them.
  SimulatedClock clock(kStartMs * 1000);
  ReceiveStatisticsProxy::Config config;
  config.remote_ssrc = kSsrc;
  ReceiveStatisticsProxy proxy(config, &clock);
  StreamDataCounters counters;
  size_t next = 0;
  // The last row is a partial second.
  for (size_t second = 0; second + 1 < rows.size(); ++second) {
    const int64_t end_ms = kStartMs + 1000 * static_cast<int64_t>(second + 1);
    for (; next < packets.size() && times_ms[next] < end_ms; ++next) {
      clock.AdvanceTimeMilliseconds(times_ms[next] - clock.TimeInMilliseconds());
      if (counters.first_packet_time_ms == -1) counters.first_packet_time_ms = times_ms[next];
      Count(packets[next].data, &counters);
      proxy.DataCountersUpdated(counters, kSsrc);
    }
    clock.AdvanceTimeMilliseconds(end_ms - clock.TimeInMilliseconds());
    const int64_t rtp_bytes = rows[second].second - kIpUdpBytes * rows[second].first;
    ASSERT_GT(rows[second].first, 0) << "second " << second << " without packets";
    EXPECT_EQ(rtp_bytes * 8, proxy.GetStats().total_bitrate_bps) << "second " << second;
  }
}

}  // namespace
}  // namespace webrtc
