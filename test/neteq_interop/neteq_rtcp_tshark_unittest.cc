// NetEq's RTCP receive statistics over a PCMU stream with losses,
// duplicates, reordering, a sequence wrap and jittered arrivals, against
// tshark's "rtp,streams" table of the same packets.
#include <sstream>
#include <vector>

#include "gtest/gtest.h"
#include "test/neteq_interop/tshark_columns.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/audio_coding/neteq/neteq_rtcp.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/rtc_base/random.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint16_t kPort = 5004;
constexpr uint32_t kSsrc = 0x5EED0061;

struct Sent {
  uint16_t sequence_number;
  uint32_t timestamp;
  // The same unit as the RTP timestamp of 8 kHz audio, so jitter can be formed from the two
  // without conversion.
  int64_t arrival_units;  // Arrival in 1/8000 s.
};

std::vector<uint8_t> PcmuPacket(const Sent& s) {
  // 0xFF is mu-law silence; the header fields are then written over the first 12 bytes.
  std::vector<uint8_t> p(12 + 160, 0xFF);
  // RTP version 2, with no padding, extension or CSRC.
  p[0] = 0x80;
  p[1] = 0;  // PCMU.
  ByteWriter<uint16_t>::WriteBigEndian(&p[2], s.sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(&p[4], s.timestamp);
  ByteWriter<uint32_t>::WriteBigEndian(&p[8], kSsrc);
  return p;
}

TEST(NetEqRtcpTsharkTest, LostCountAndJitterAgreeWithTshark) {
  if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  // 500 packets from 65300 (wrapping at 65535), 20 ms apart, arriving 0..30 ms
  // late; 12 lost, 4 sent twice, 6 swapped with their successor.
  Random random(61);
  std::vector<Sent> arrivals;
  uint16_t sequence_number = 65300;
  uint32_t timestamp = 0x7FFFF000u;
  for (int i = 0; i < 500; ++i, ++sequence_number, timestamp += 160) {
    // Hits i = 17, 58, ... 468, which is 12 packets; the numbers and timestamps still advance,
    // leaving a gap.
    if (i % 41 == 17) continue;  // Lost.
    // Packets are 160 units apart but up to 240 (30 ms) late, so a packet may be given an earlier
    // arrival than the one before it.
    const int64_t arrival = int64_t{i} * 160 + random.Rand(0, 240);
    arrivals.push_back({sequence_number, timestamp, arrival});
    // Hits i = 60, 180, 300 and 420, none of them lost; the copy comes 8 units, or 1 ms, later.
    if (i % 120 == 60) arrivals.push_back({sequence_number, timestamp, arrival + 8});  // Duplicate.
  }
  // Reordering: some packets overtake their predecessor on the wire.
  for (size_t i = 30; i + 1 < arrivals.size(); i += 77) {
    // Only number and timestamp change places; the arrival times stay, so the later packet goes
    // out first.
    std::swap(arrivals[i].sequence_number, arrivals[i + 1].sequence_number);
    std::swap(arrivals[i].timestamp, arrivals[i + 1].timestamp);
  }
  // Arrival times in order on the wire.
  for (size_t i = 1; i < arrivals.size(); ++i)
    arrivals[i].arrival_units = std::max(arrivals[i].arrival_units, arrivals[i - 1].arrival_units);

  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("pcmu.pcap");
  SimulatedClock clock(1700000000000000);
  const int64_t start_us = clock.TimeInMicroseconds();
  kiv_test::PcapWriter pcap(path, &clock);
  NetEqRtcp rtcp;
  rtcp.Init(arrivals.front().sequence_number);
  double max_jitter_ms = 0;
  double sum_jitter_ms = 0;
  for (const Sent& s : arrivals) {
    // A unit is 125 us. Advancing to an absolute time keeps rounding from adding up, and the
    // ordering above keeps the step from being negative.
    clock.AdvanceTimeMicroseconds(start_us + s.arrival_units * 125 - clock.TimeInMicroseconds());
    const std::vector<uint8_t> packet = PcmuPacket(s);
    ASSERT_TRUE(pcap.WriteUdp({"127.0.0.1", 40000}, {"127.0.0.1", kPort}, packet.data(),
                              packet.size()));
    RtpHeaderInfo header;
    header.sequence_number = s.sequence_number;
    header.timestamp = s.timestamp;
    rtcp.Update(header, static_cast<uint32_t>(s.arrival_units));
    RtcpStatistics now;
    rtcp.GetStatistics(true, &now);
    // Jitter is in timestamp units, 8 to the millisecond: 16 is 2 ms.
    const double jitter_ms = now.jitter / 8.0;
    max_jitter_ms = std::max(max_jitter_ms, jitter_ms);
    sum_jitter_ms += jitter_ms;
  }
  ASSERT_TRUE(pcap.Close());
  RtcpStatistics stats;
  rtcp.GetStatistics(false, &stats);
  // One wrap adds 65536 to the last number: 65300 + 499 is 65799, which is 263 in 16 bits, and
  // 65536 + 263 is 65799 again.
  EXPECT_EQ((1u << 16) + static_cast<uint16_t>(65300 + 499), stats.extended_highest_sequence_number);

  // Nothing in the capture says that the port carries RTP, so tshark is told with -d; -q leaves
  // only the table.
  const std::string text = kiv_test::TsharkRead(
      path, {"-q", "-d", "udp.port==" + std::to_string(kPort) + ",rtp", "-z", "rtp,streams"});
  std::istringstream lines(text);
  std::string line, titles, row;
  while (std::getline(lines, line)) {
    // A row counts only once the titles have been seen, because the columns are located by the
    // title positions.
    if (line.find("Max Jitter(ms)") != std::string::npos) titles = line;
    else if (!titles.empty() && line.find("0x5EED0061") != std::string::npos) row = line;
  }
  ASSERT_FALSE(row.empty()) << text;
  const int tshark_lost = std::stoi(test::ColumnValue(titles, row, "Lost", 1));
  const double tshark_max = std::stod(test::ColumnValue(titles, row, "Max Jitter(ms)"));
  const double tshark_mean = std::stod(test::ColumnValue(titles, row, "Mean Jitter(ms)"));
  // Loss is packets expected less packets received, and a duplicate counts as received, so 4
  // copies hide 4 of the 12 losses.
  EXPECT_EQ(12 - 4, tshark_lost) << text;
  EXPECT_EQ(static_cast<uint32_t>(tshark_lost), stats.cumulative_lost);
  EXPECT_NEAR(tshark_max, max_jitter_ms, 0.2) << text;
  // Averaged over every arrival, duplicates included, as one jitter value was added for each.
  EXPECT_NEAR(tshark_mean, sum_jitter_ms / arrivals.size(), 0.2) << text;
  RecordProperty("tshark_max_jitter_ms", std::to_string(tshark_max));
  RecordProperty("our_max_jitter_ms", std::to_string(max_jitter_ms));
}

}  // namespace
}  // namespace webrtc
