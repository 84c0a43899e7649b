#include "webrtc/modules/rtp_rtcp/source/ulpfec_receiver_impl.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/fec_test_helper.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_generator.h"
#include "webrtc/rtc_base/byte_io.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x55667788;
constexpr uint8_t kRedPayloadType = 97;
constexpr uint8_t kUlpfecPayloadType = 98;
constexpr uint8_t kMediaPayloadType = 96;

using Bytes = std::vector<uint8_t>;

Bytes RtpHeader(uint16_t sequence_number, bool marker, uint8_t payload_type = kRedPayloadType) {
  Bytes p(12);
  p[0] = 0x80;
  p[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | payload_type);
  ByteWriter<uint16_t>::WriteBigEndian(&p[2], sequence_number);
  ByteWriter<uint32_t>::WriteBigEndian(&p[4], 3000);
  ByteWriter<uint32_t>::WriteBigEndian(&p[8], kSsrc);
  return p;
}

RtpHeaderInfo HeaderOf(const Bytes& packet, uint32_t ssrc = kSsrc) {
  RtpHeaderInfo header;
  header.ssrc = ssrc;
  header.sequence_number = ByteReader<uint16_t>::ReadBigEndian(&packet[2]);
  header.header_length = 12;
  header.payload_type = packet[1] & 0x7F;
  return header;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Delivered : RecoveredPacketReceiver {
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    packets.emplace_back(packet, packet + length);
  }
  std::vector<Bytes> packets;
};

// Keeps what it is given and rebuilds one scripted packet per FEC packet.
class ScriptedDecoder : public UlpfecDecoder {
 public:
  int DecodeFec(UlpfecReceivedPacketList* received, UlpfecRecoveredPacketList* recovered) override {
    for (const auto& packet : *received) {
      seen.push_back({packet->is_fec, packet->ssrc, packet->sequence_number,
                      Bytes(packet->data, packet->data + packet->length)});
      auto out = std::make_unique<UlpfecRecoveredPacket>();
      out->returned = !packet->is_fec;
      const Bytes& bytes = packet->is_fec ? rebuilt : seen.back().bytes;
      memcpy(out->data, bytes.data(), bytes.size());
      out->length = bytes.size();
      recovered->push_back(std::move(out));
    }
    received->clear();
    return result;
  }
  void ResetState(UlpfecRecoveredPacketList* recovered) override { recovered->clear(); }

  struct Seen {
    bool is_fec;
    uint32_t ssrc;
    uint16_t sequence_number;
    Bytes bytes;
  };
  std::vector<Seen> seen;
  Bytes rebuilt = Concat(RtpHeader(41, false, kMediaPayloadType), {7, 7, 7});
  int result = 0;
};

class UlpfecReceiverTest : public ::testing::Test {
 protected:
  UlpfecReceiverTest() {
    auto decoder = std::make_unique<ScriptedDecoder>();
    decoder_ = decoder.get();
    receiver_ = std::make_unique<UlpfecReceiverImpl>(kSsrc, &delivered_, std::move(decoder));
  }
  int32_t Add(const Bytes& packet, uint32_t ssrc = kSsrc) {
    return receiver_->AddReceivedRedPacket(HeaderOf(packet, ssrc), packet.data(), packet.size(),
                                           kUlpfecPayloadType);
  }

  Delivered delivered_;
  ScriptedDecoder* decoder_;
  std::unique_ptr<UlpfecReceiverImpl> receiver_;
};

TEST_F(UlpfecReceiverTest, RefusedRedPacketsWithTheirLines) {
  struct Case {
    Bytes packet;
    uint32_t ssrc;
    const char* line;
  };
  Bytes longest = Concat(RtpHeader(1, false), {kMediaPayloadType});
  longest.resize(1500, 1);
  Bytes too_long = longest;
  too_long.push_back(1);
  const Case cases[] = {
      {Concat(RtpHeader(1, false), {kMediaPayloadType, 1}), kSsrc + 1,
       "Received RED packet with different SSRC than expected; dropping."},
      {too_long, kSsrc, "Received RED packet with length exceeds maximum IP packet size; dropping."},
      {RtpHeader(1, false), kSsrc, "Corrupt/truncated FEC packet."},
      {Concat(RtpHeader(1, false), {0x80 | kMediaPayloadType, 0, 0, 0}), kSsrc,
       "Corrupt/truncated FEC packet."},
      // Timestamp offset 1 in the first block header.
      {Concat(RtpHeader(1, false), {0x80 | kMediaPayloadType, 0, 0x04, 1, kUlpfecPayloadType, 9}),
       kSsrc, "Corrupt payload found."},
      {Concat(RtpHeader(1, false),
              {0x80 | kMediaPayloadType, 0, 0, 1, 0x80 | kUlpfecPayloadType, 0, 0, 1, 98, 9, 9}),
       kSsrc, "More than 2 blocks in packet not supported."},
      {Concat(RtpHeader(1, false), {0x80 | kMediaPayloadType, 0, 0, 3, kUlpfecPayloadType, 9, 9}),
       kSsrc, "Block length longer than packet."},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    EXPECT_EQ(-1, Add(c.packet, c.ssrc)) << c.line;
    EXPECT_EQ(1, log.CountExact(c.line)) << c.line;
  }
  EXPECT_EQ(0u, receiver_->GetPacketCounter().num_packets);
  EXPECT_EQ(0, Add(longest));
  ASSERT_EQ(0, receiver_->ProcessReceivedFec());
  ASSERT_EQ(1u, delivered_.packets.size());
  EXPECT_EQ(1499u, delivered_.packets[0].size());
}

TEST_F(UlpfecReceiverTest, TwoBlocksGiveMediaOfHeaderAndBlockAndFecOfTheRest) {
  const Bytes media_block = {1, 2, 3, 4, 5};
  const Bytes fec_block = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB};
  Bytes red = Concat(RtpHeader(40, true), {0x80 | kMediaPayloadType, 0, 0, 5, kUlpfecPayloadType});
  red = Concat(Concat(red, media_block), fec_block);
  ASSERT_EQ(0, Add(red));
  ASSERT_EQ(0, receiver_->ProcessReceivedFec());
  ASSERT_EQ(2u, decoder_->seen.size());
  const Bytes expected_media = Concat(RtpHeader(40, true, kMediaPayloadType), media_block);
  EXPECT_FALSE(decoder_->seen[0].is_fec);
  EXPECT_EQ(expected_media, decoder_->seen[0].bytes);
  EXPECT_TRUE(decoder_->seen[1].is_fec);
  EXPECT_EQ(fec_block, decoder_->seen[1].bytes);
  EXPECT_EQ(kSsrc, decoder_->seen[1].ssrc);
  EXPECT_EQ(40, decoder_->seen[1].sequence_number);
  // The media packet as received, then the one the FEC rebuilt.
  EXPECT_EQ((std::vector<Bytes>{expected_media, decoder_->rebuilt}), delivered_.packets);
  const FecPacketCounter counter = receiver_->GetPacketCounter();
  EXPECT_EQ(1u, counter.num_packets);
  EXPECT_EQ(1u, counter.num_fec_packets);
  EXPECT_EQ(1u, counter.num_recovered_packets);
  EXPECT_NE(-1, counter.first_packet_time_ms);
}

TEST_F(UlpfecReceiverTest, SingleBlocksUnwrapToMediaOrFecBody) {
  const Bytes media = Concat(RtpHeader(10, false), {kMediaPayloadType, 9, 8, 7});
  ASSERT_EQ(0, Add(media));
  ASSERT_EQ(0, receiver_->ProcessReceivedFec());
  // A short FEC body: its SSRC comes from the RTP header, never from the body.
  const Bytes fec = Concat(RtpHeader(11, false), {kUlpfecPayloadType, 0xAB, 0xCD});
  ASSERT_EQ(0, Add(fec));
  ASSERT_EQ(0, receiver_->ProcessReceivedFec());
  // An empty FEC body is counted and dropped.
  ASSERT_EQ(0, Add(Concat(RtpHeader(12, false), {kUlpfecPayloadType})));
  ASSERT_EQ(0, receiver_->ProcessReceivedFec());
  ASSERT_EQ(2u, decoder_->seen.size());
  EXPECT_EQ(Concat(RtpHeader(10, false, kMediaPayloadType), {9, 8, 7}), decoder_->seen[0].bytes);
  EXPECT_EQ((Bytes{0xAB, 0xCD}), decoder_->seen[1].bytes);
  EXPECT_EQ(kSsrc, decoder_->seen[1].ssrc);
  EXPECT_EQ(3u, receiver_->GetPacketCounter().num_packets);
  EXPECT_EQ(2u, receiver_->GetPacketCounter().num_fec_packets);
  decoder_->result = -1;
  ASSERT_EQ(0, Add(fec));
  EXPECT_EQ(-1, receiver_->ProcessReceivedFec());
}

// Production: the receiver's own decoder is the XOR code. Four media
// packets go out as RED with the generator's FEC; the third is lost and comes
// back byte-equal, once, after the media that arrived.
TEST(UlpfecReceiverProductionTest, TheXorCodeRebuildsALostMediaPacket) {
  test::FecPacketMaker maker(23);
  UlpfecGenerator generator;
  generator.SetFecParameters({255, 1, kFecMaskRandom});
  std::vector<Bytes> media;
  for (uint16_t seq = 10; seq < 14; ++seq) {
    auto packet = maker.Media(kSsrc, seq, 40 + seq, seq == 13);
    ASSERT_EQ(0, generator.AddRtpPacketAndGenerateFec(packet->data, packet->length - 12, 12));
    media.emplace_back(packet->data, packet->data + packet->length);
  }
  auto fec = generator.GetUlpfecPacketsAsRed(kRedPayloadType, kUlpfecPayloadType, 14, 12);
  ASSERT_FALSE(fec.empty());

  Delivered delivered;
  auto receiver = UlpfecReceiverImpl::Create(kSsrc, &delivered);
  auto add = [&](const Bytes& packet) {
    ASSERT_EQ(0, receiver->AddReceivedRedPacket(HeaderOf(packet), packet.data(), packet.size(),
                                                kUlpfecPayloadType));
    ASSERT_EQ(0, receiver->ProcessReceivedFec());
  };
  for (size_t i : {0, 1, 3}) {
    Bytes red(media[i].begin(), media[i].begin() + 12);
    red[1] = static_cast<uint8_t>((red[1] & 0x80) | kRedPayloadType);
    red.push_back(media[i][1] & 0x7F);  // One block, the media payload type.
    red.insert(red.end(), media[i].begin() + 12, media[i].end());
    add(red);
  }
  for (const auto& packet : fec) add(Bytes(packet->data(), packet->data() + packet->length()));

  EXPECT_EQ((std::vector<Bytes>{media[0], media[1], media[3], media[2]}), delivered.packets);
  EXPECT_EQ(1u, receiver->GetPacketCounter().num_recovered_packets);
}

}  // namespace
}  // namespace webrtc
