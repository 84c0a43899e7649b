// The RS-FEC road in one process: generator, RED, a lossy wire, the
// receiver's unwrapping and the block decoder; and the RED packets as tshark
// reads them.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_test_wire.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

using rsfec_test::kFecPayloadType;
using rsfec_test::kRedPayloadType;
using rsfec_test::MediaFields;
using rsfec_test::Receiver;
using rsfec_test::UnwrapRed;
using rsfec_test::WirePacket;

// These give 240 media packets in all. Counting from 65500, 36 of them come before the wrap to 0
// and 204 after it, so the last frame runs from 196 to 203.
constexpr int kFrames = 30;
constexpr int kPacketsPerFrame = 8;
constexpr size_t kRtpHeaderSize = rsfec_test::kWireHeaderSize;

std::vector<WirePacket> Send(float loss) {
  return rsfec_test::Send(loss, kFrames, kPacketsPerFrame, 65500);  // the run crosses the wrap
}

// Withholds every tenth media packet from the receiver, keeps its bytes aside and compares them
// with what the decoder rebuilds. A block is one frame of 8 packets, so no block loses more than
// one.
TEST(RsfecEndToEndTest, EveryDroppedPacketComesBackByteExact) {
  const std::vector<WirePacket> wire = Send(0.2f);
  Receiver receiver;
  std::map<uint16_t, std::vector<uint8_t>> dropped;
  int media = 0;
  int red = 0;
  for (const WirePacket& packet : wire) {
    if (packet.is_red) {
      ++red;
      receiver.Insert(UnwrapRed(packet.bytes));
      continue;
    }
    if (++media % 10 == 0) {
      // Keyed by the RTP sequence number in bytes 2 and 3, as the rebuilt packets are below, so
      // the two maps can be matched.
      dropped[ByteReader<uint16_t>::ReadBigEndian(&packet.bytes[2])] = packet.bytes;
      continue;
    }
    receiver.Insert(packet.bytes);
  }
  EXPECT_EQ(kFrames * kPacketsPerFrame, media);
  // rr 0.2: every 8-packet block sends 8 of its 12 FEC packets; the last
  // frame's block is still inside the generator.
  EXPECT_EQ((kFrames - 1) * kPacketsPerFrame, red);
  ASSERT_FALSE(dropped.empty());
  std::map<uint16_t, std::vector<uint8_t>> rebuilt;
  for (const auto& packet : receiver.Recovered())
    rebuilt[ByteReader<uint16_t>::ReadBigEndian(&packet[2])] = packet;
  // The wire can end in RED packets, so the search runs backwards to the media packet that closes
  // the last frame.
  auto last_media = wire.rbegin();
  while (last_media->is_red)
    ++last_media;
  const uint16_t last_frame_first = static_cast<uint16_t>(
      ByteReader<uint16_t>::ReadBigEndian(&last_media->bytes[2]) - (kPacketsPerFrame - 1));
  for (const auto& entry : dropped) {
    // The cast keeps the distance modulo 65536. Packet 203 lies 7 past 196 and is skipped, while
    // 193 gives 65533 and is checked; as a plain int its -3 would count as less than 8 and be
    // skipped too.
    if (static_cast<uint16_t>(entry.first - last_frame_first) < kPacketsPerFrame)
      continue;  // its FEC has not left the generator
    ASSERT_TRUE(rebuilt.count(entry.first)) << "sequence number " << entry.first;
    EXPECT_EQ(entry.second, rebuilt[entry.first]) << "sequence number " << entry.first;
  }
  EXPECT_LE(rebuilt.size(), dropped.size());
}

TEST(RsfecEndToEndTest, TsharkReadsOneRedBlockOfTheRsfecPayloadType) {
  kiv_test::ScopedTempDir dir;
  const std::string file = dir.File("rsfec_red.pcap");
  SimulatedClock clock(1000000);
  const std::vector<WirePacket> wire = Send(0.2f);
  {
    kiv_test::PcapWriter pcap(file, &clock);
    ASSERT_TRUE(pcap.ok());
    int written = 0;
    for (const WirePacket& packet : wire) {
      // Media packets stay out of the file, since every row read back must show the RED payload
      // type.
      if (!packet.is_red)
        continue;
      ASSERT_TRUE(pcap.WriteUdp({"127.0.0.1", 40000}, {"127.0.0.1", 5004}, packet.bytes.data(),
                                packet.bytes.size()));
      clock.AdvanceTimeMilliseconds(2);
      ++written;
    }
    ASSERT_GT(written, 0);
    ASSERT_TRUE(pcap.Close());
  }
  // tshark cannot tell RTP from the port, nor RED from a dynamic payload type, so both mappings
  // are spelled out.
  const std::vector<std::string> decode = {"udp.port==5004,rtp",
                                           "rtp.pt==" + std::to_string(kRedPayloadType) +
                                               ",rtp_rfc2198"};
  const auto rows = kiv_test::TsharkFieldTable(file, "rtp", {"rtp.p_type", "rtp.follow"}, decode);
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    ASSERT_EQ(2u, row.size());
    // The outer and the block's payload type; one block, F bit 0.
    EXPECT_EQ(std::to_string(kRedPayloadType) + "," + std::to_string(kFecPayloadType), row[0]);
    EXPECT_EQ("0", row[1]);
  }
  // Asks for the expert summary without the packet lines. This is a separate tshark run, so it
  // needs the decode rules again.
  std::vector<std::string> args = {"-q", "-z", "expert"};
  for (const std::string& rule : decode) {
    args.push_back("-d");
    args.push_back(rule);
  }
  const std::string expert = kiv_test::TsharkRead(file, args);
  EXPECT_EQ(std::string::npos, expert.find("Error")) << expert;
  EXPECT_EQ(std::string::npos, expert.find("Warn")) << expert;
  EXPECT_EQ(std::string::npos, expert.find("Malformed")) << expert;
}

}  // namespace
}  // namespace webrtc
