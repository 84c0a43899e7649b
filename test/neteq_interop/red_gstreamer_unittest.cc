// RED payloads made by GStreamer's rtpredenc, split by us into the blocks
// tshark's RFC 2198 dissector shows for the same packets.
#include <sstream>
#include <vector>

#include "gtest/gtest.h"
#include "test/neteq_interop/gst_fixture.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/audio_coding/neteq/red_payload_splitter.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint16_t kPort = 5004;

// An empty text gives no parts at all, not one empty part; the check of the offsets below relies
// on this for packets without redundancy.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

// Lower case and without separators, because the result is compared with tshark's text as a
// string.
std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

// The parameter is the redundancy distance handed to the GStreamer script.
class RedGstreamerTest : public ::testing::TestWithParam<int> {};

TEST_P(RedGstreamerTest, SplitsIntoTheBlocksTsharkShows) {
  if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  const int distance = GetParam();
  const std::vector<std::vector<uint8_t>> packets =
      test::GstRtpPackets({"red", std::to_string(distance), "25"});
  ASSERT_EQ(25u, packets.size()) << "GStreamer's rtpredenc did not run";

  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("red.pcap");
  SimulatedClock clock(1700000000000000);
  kiv_test::PcapWriter pcap(path, &clock);
  for (const auto& packet : packets) {
    ASSERT_TRUE(pcap.WriteUdp({"127.0.0.1", 40000}, {"127.0.0.1", kPort}, packet.data(),
                              packet.size()));
    // Spaces the packets 20 ms apart in the capture.
    clock.AdvanceTimeMilliseconds(20);
  }
  ASSERT_TRUE(pcap.Close());
  // Per packet: the RED type then each block's type; the whole payload then
  // each block's bytes; offsets and lengths of the non-final headers.
  const auto rows = kiv_test::TsharkFieldTable(
      path, "rtp", {"rtp.p_type", "rtp.payload", "rtp.timestamp-offset", "rtp.block-length"},
      {"udp.port==" + std::to_string(kPort) + ",rtp", "rtp.pt==127,rtp_rfc2198"});
  // Rows and packets are matched by index from here on, so the counts must agree first.
  ASSERT_EQ(packets.size(), rows.size());

  RedPayloadSplitter splitter;
  int redundant_blocks = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<uint8_t>& packet = packets[i];
    ASSERT_GE(packet.size(), 12u);
    // Bit 0x10 flags an extension and the low four bits count CSRCs; with both zero the payload
    // starts at byte 12, as used below.
    ASSERT_EQ(0, packet[0] & 0x1F);  // No CSRC, no extension.
    const uint32_t timestamp = ByteReader<uint32_t>::ReadBigEndian(&packet[4]);
    NetEqPacketList list;
    list.emplace_back();
    list.back().timestamp = timestamp;
    list.back().sequence_number = ByteReader<uint16_t>::ReadBigEndian(&packet[2]);
    list.back().payload_type = packet[1] & 0x7F;
    list.back().payload.SetData(packet.data() + 12, packet.size() - 12);
    // Replaces the single RED packet in the list with one packet per block.
    ASSERT_TRUE(splitter.SplitRed(&list));

    const std::vector<std::string> types = Split(rows[i][0], ',');
    const std::vector<std::string> payloads = Split(rows[i][1], ',');
    const std::vector<std::string> offsets = Split(rows[i][2], ',');
    const std::vector<std::string> lengths = Split(rows[i][3], ',');
    ASSERT_EQ("127", types[0]);
    // The first type is that of the RED packet itself: "127,0,0" means two blocks.
    const size_t blocks = types.size() - 1;  // In header order: oldest first, primary last.
    ASSERT_EQ(blocks, list.size());
    ASSERT_EQ(blocks, payloads.size() - 1);
    // The primary block's header has neither offset nor length, so there is one offset fewer than
    // blocks.
    ASSERT_EQ(blocks - 1, offsets.size());
    redundant_blocks += static_cast<int>(blocks - 1);
    // Ours come primary first, then newest to oldest: our k-th is header
    // blocks - 1 - k, at redundancy level k.
    size_t k = 0;
    for (const NetEqPacket& block : list) {
      // With 3 blocks, k = 0, 1, 2 gives h = 2, 1, 0. The 1 + h used for types and payloads skips
      // the entry of the whole packet; offsets and lengths have no such entry.
      const size_t h = blocks - 1 - k;
      EXPECT_EQ(std::stoi(types[1 + h]), block.payload_type);
      EXPECT_EQ(payloads[1 + h], Hex(block.payload.data(), block.payload.size()));
      EXPECT_EQ(static_cast<int>(k), block.priority.red_level);
      if (h < blocks - 1) {
        // Unsigned subtraction, so a block from before a timestamp wrap still compares correctly.
        EXPECT_EQ(timestamp - static_cast<uint32_t>(std::stoul(offsets[h])), block.timestamp);
        EXPECT_EQ(std::stoul(lengths[h]), block.payload.size());
      } else {
        EXPECT_EQ(timestamp, block.timestamp);
      }
      ++k;
    }
  }
  // Packets with a primary block alone would pass the loop without testing any offset or length.
  EXPECT_GE(redundant_blocks, 20);  // The stream did carry redundancy.
}

INSTANTIATE_TEST_SUITE_P(Distances, RedGstreamerTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace webrtc
