#include "ua/signal/nexo_agent/nexo_agent_packet_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace {

struct Received {
  uint16_t cmd;
  uint32_t seq;
  std::string payload;
};

std::vector<uint8_t> Packet(uint16_t cmd, uint32_t seq, const std::string& payload) {
  AGENT_HEADER header = {};
  header.packet_size = kAgentHeaderSize + payload.size();
  header.cmd = cmd;
  header.seq = seq;
  std::vector<uint8_t> bytes(header.packet_size);
  std::memcpy(bytes.data(), &header, sizeof(header));
  std::memcpy(bytes.data() + sizeof(header), payload.data(), payload.size());
  return bytes;
}

// Feeds `stream` in pieces cut at `cuts`, as reads would bring it.
bool Feed(AgentPacketReader* reader, const std::vector<uint8_t>& stream,
          const std::vector<size_t>& cuts, std::vector<Received>* out) {
  const AgentPacketReader::PacketSink sink =
      [out](const AGENT_HEADER& header, const uint8_t* payload, uint32_t length) {
        out->push_back({header.cmd, header.seq,
                        std::string(reinterpret_cast<const char*>(payload), length)});
      };
  size_t begin = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (size_t end : ends) {
    while (begin < end) {
      uint8_t* position = reader->WritePosition();
      const size_t n = std::min(reader->FreeSpace(), end - begin);
      std::memcpy(position, stream.data() + begin, n);
      reader->Commit(n);
      begin += n;
      if (!reader->CutPackets(sink))
        return false;
    }
  }
  return true;
}

TEST(AgentPacketReaderTest, SplitAtEveryByteBoundaryDeliversExactlyOnce) {
  std::vector<uint8_t> stream;
  const std::vector<std::string> payloads = {"", "{}\0", std::string(100, 'q'), "z"};
  for (size_t i = 0; i < payloads.size(); ++i) {
    const std::vector<uint8_t> p = Packet(0x11 + i, i + 1, payloads[i]);
    stream.insert(stream.end(), p.begin(), p.end());
  }
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    AgentPacketReader reader;
    std::vector<Received> got;
    ASSERT_TRUE(Feed(&reader, stream, {cut}, &got));
    ASSERT_EQ(payloads.size(), got.size()) << "cut at " << cut;
    for (size_t i = 0; i < payloads.size(); ++i) {
      EXPECT_EQ(0x11 + i, got[i].cmd);
      EXPECT_EQ(i + 1, got[i].seq);
      EXPECT_EQ(payloads[i], got[i].payload);
    }
    EXPECT_EQ(0u, reader.buffered());
  }
}

TEST(AgentPacketReaderTest, ByteByByteAndAllAtOnceAgree) {
  std::vector<uint8_t> stream;
  for (int i = 0; i < 20; ++i) {
    const std::vector<uint8_t> p = Packet(i, i, std::string(i * 7, 'a' + i));
    stream.insert(stream.end(), p.begin(), p.end());
  }
  std::vector<size_t> every_byte;
  for (size_t i = 1; i < stream.size(); ++i)
    every_byte.push_back(i);
  AgentPacketReader slow, fast;
  std::vector<Received> slow_got, fast_got;
  ASSERT_TRUE(Feed(&slow, stream, every_byte, &slow_got));
  ASSERT_TRUE(Feed(&fast, stream, {}, &fast_got));
  ASSERT_EQ(20u, slow_got.size());
  ASSERT_EQ(20u, fast_got.size());
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(slow_got[i].payload, fast_got[i].payload);
}

TEST(AgentPacketReaderTest, InvalidPacketSizeStopsTheStream) {
  for (uint32_t size : {0u, 31u, kAgentMaxPacketSize + 1, 0xFFFFFFFFu}) {
    kiv_test::CapturingLogSink log;
    std::vector<uint8_t> stream = Packet(5, 1, "ok");
    std::vector<uint8_t> bad = Packet(7, 2, "");
    std::memcpy(bad.data(), &size, 4);
    stream.insert(stream.end(), bad.begin(), bad.end());
    AgentPacketReader reader;
    std::vector<Received> got;
    EXPECT_FALSE(Feed(&reader, stream, {}, &got)) << size;
    EXPECT_EQ(1u, got.size());  // The packet in front still arrives.
    EXPECT_TRUE(log.Contains("AgentClientBase AGENT_HEADER is invalid packet_size:" +
                             std::to_string(size) + " cmd:7"));
  }
}

TEST(AgentPacketReaderTest, LargestValidPacketGetsThrough) {
  // A packet exactly at the limit fills the whole buffer and is delivered;
  // the next one behind it too.
  std::vector<uint8_t> stream = Packet(1, 1, std::string(kAgentMaxPayloadSize, 'm'));
  const std::vector<uint8_t> small = Packet(2, 2, "tail");
  stream.insert(stream.end(), small.begin(), small.end());
  std::vector<size_t> reads;
  for (size_t at = 65536; at < stream.size(); at += 65536)
    reads.push_back(at);
  AgentPacketReader reader;
  std::vector<Received> got;
  ASSERT_TRUE(Feed(&reader, stream, reads, &got));
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(kAgentMaxPayloadSize, got[0].payload.size());
  EXPECT_EQ("tail", got[1].payload);
  EXPECT_EQ(kAgentMaxPacketSize, reader.capacity());
}

}  // namespace
