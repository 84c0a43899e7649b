#include "webrtc/modules/rtp_rtcp/source/ulpfec_generator.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/fec_test_helper.h"

namespace webrtc {
namespace {

using test::Bytes;
using test::FecPacketMaker;

constexpr uint32_t kSsrc = 0xAABBCCDD;

// Feeds `frames` frames of `packets_per_frame` packets; returns the frame
// (1-based) at whose last packet the FEC packets appeared, 0 when none did.
int FrameThatEncodes(UlpfecGenerator* generator, FecPacketMaker* maker, int frames,
                     int packets_per_frame, uint16_t* seq) {
  for (int frame = 1; frame <= frames; ++frame) {
    for (int i = 0; i < packets_per_frame; ++i) {
      const bool marker = i == packets_per_frame - 1;
      auto packet = maker->Media(kSsrc, (*seq)++, 100, marker);
      EXPECT_EQ(0, generator->AddRtpPacketAndGenerateFec(packet->data, packet->length - 12, 12));
      if (generator->FecAvailable()) {
        EXPECT_TRUE(marker) << "only a frame's last packet encodes";
        return frame;
      }
    }
  }
  return 0;
}

TEST(UlpfecGeneratorTest, BlockEndsWhenWorthItOrAtTheFrameLimit) {
  struct Case {
    int fec_rate;
    int max_frames;
    int packets_per_frame;
    int expected_frame;
    size_t expected_media;
  };
  // Above rate 80 a block needs 4 media packets, and more than 4 when
  // frames average 2 packets or more; the frame limit overrides both.
  const Case cases[] = {
      {100, 10, 1, 4, 4}, {100, 10, 2, 3, 6}, {100, 2, 1, 2, 2},
      {100, 1, 1, 1, 1},  {30, 1, 1, 1, 1},   {80, 10, 1, 2, 2},
  };
  for (const Case& c : cases) {
    FecPacketMaker maker(11);
    UlpfecGenerator generator;
    generator.SetFecParameters({c.fec_rate, c.max_frames, kFecMaskRandom});
    uint16_t seq = 100;
    EXPECT_EQ(c.expected_frame,
              FrameThatEncodes(&generator, &maker, 10, c.packets_per_frame, &seq))
        << c.fec_rate << "/" << c.max_frames << "/" << c.packets_per_frame;
    EXPECT_EQ(static_cast<size_t>(ForwardErrorCorrection::NumFecPackets(
                  static_cast<int>(c.expected_media), c.fec_rate)),
              generator.NumAvailableFecPackets());
  }
}

TEST(UlpfecGeneratorTest, ParametersChangeOnlyAtTheNextBlock) {
  FecPacketMaker maker(12);
  UlpfecGenerator generator;
  generator.SetFecParameters({100, 1, kFecMaskRandom});
  auto first = maker.Media(kSsrc, 1, 50, false);
  generator.AddRtpPacketAndGenerateFec(first->data, 50, 12);
  generator.SetFecParameters({0, 1, kFecMaskRandom});  // Would produce nothing.
  auto last = maker.Media(kSsrc, 2, 50, true);
  generator.AddRtpPacketAndGenerateFec(last->data, 50, 12);
  EXPECT_EQ(1u, generator.NumAvailableFecPackets());
  generator.ResetState();
  auto next = maker.Media(kSsrc, 3, 50, true);
  generator.AddRtpPacketAndGenerateFec(next->data, 50, 12);
  EXPECT_FALSE(generator.FecAvailable()) << "rate 0 from now on";
}

TEST(UlpfecGeneratorTest, SixtyPacketFrameProtectsItsFirst48) {
  FecPacketMaker maker(13);
  UlpfecGenerator generator;
  generator.SetFecParameters({255, 1, kFecMaskRandom});
  for (int i = 0; i < 60; ++i) {
    auto packet = maker.Media(kSsrc, static_cast<uint16_t>(1000 + i), 80, i == 59);
    EXPECT_EQ(0, generator.AddRtpPacketAndGenerateFec(packet->data, 80, 12));
    EXPECT_EQ(i == 59, generator.FecAvailable()) << i;
  }
  ASSERT_EQ(48u, generator.NumAvailableFecPackets());
  for (const ForwardErrorCorrection::Packet* fec : generator.generated_fec_packets()) {
    EXPECT_EQ(0x40, fec->data[0] & 0x40) << "6-byte mask";
    EXPECT_EQ(1000, (fec->data[2] << 8) | fec->data[3]);
  }
}

TEST(UlpfecGeneratorTest, EncodeFailureLeavesNothingAndResets) {
  FecPacketMaker maker(14);
  UlpfecGenerator generator;
  generator.SetFecParameters({255, 1, kFecMaskRandom});
  auto a = maker.Media(kSsrc, 1, 50, false);
  auto b = maker.Media(kSsrc, 60, 50, true);  // 60 numbers: beyond a mask
  EXPECT_EQ(0, generator.AddRtpPacketAndGenerateFec(a->data, 50, 12));
  EXPECT_EQ(-1, generator.AddRtpPacketAndGenerateFec(b->data, 50, 12));
  EXPECT_FALSE(generator.FecAvailable());
  auto c = maker.Media(kSsrc, 61, 50, true);
  EXPECT_EQ(0, generator.AddRtpPacketAndGenerateFec(c->data, 50, 12));
  EXPECT_EQ(1u, generator.NumAvailableFecPackets()) << "a fresh block";
}

TEST(UlpfecGeneratorTest, FecPacketsLeaveInRedNumberedFromTheFirst) {
  FecPacketMaker maker(15);
  UlpfecGenerator generator;
  generator.SetFecParameters({255, 1, kFecMaskRandom});
  auto a = maker.Media(kSsrc, 7, 30, false);
  auto b = maker.Media(kSsrc, 8, 40, true);
  generator.AddRtpPacketAndGenerateFec(a->data, 30, 12);
  generator.AddRtpPacketAndGenerateFec(b->data, 40, 12);
  ASSERT_EQ(2u, generator.NumAvailableFecPackets());
  std::vector<std::vector<uint8_t>> fec;
  for (const auto* p : generator.generated_fec_packets()) fec.push_back(Bytes(*p));

  auto red = generator.GetUlpfecPacketsAsRed(101, 100, 65535, 12);
  ASSERT_EQ(2u, red.size());
  for (size_t i = 0; i < red.size(); ++i) {
    const uint8_t* d = red[i]->data();
    EXPECT_EQ(12u + 1 + fec[i].size(), red[i]->length());
    EXPECT_EQ(101, d[1]) << "RED payload type, marker cleared";
    EXPECT_EQ(i == 0 ? 0xFFFF : 0, (d[2] << 8) | d[3]) << "wraps to 0";
    EXPECT_EQ(std::vector<uint8_t>(b->data + 4, b->data + 12), std::vector<uint8_t>(d + 4, d + 12))
        << "timestamp and SSRC of the last media packet";
    EXPECT_EQ(100, d[12]) << "one block, F clear";
    EXPECT_EQ(fec[i], std::vector<uint8_t>(d + 13, d + red[i]->length()));
  }
  EXPECT_FALSE(generator.FecAvailable());
  EXPECT_TRUE(generator.GetUlpfecPacketsAsRed(101, 100, 1, 12).empty());
}

TEST(UlpfecGeneratorTest, MaxPacketOverheadIsTheForms) {
  EXPECT_EQ(18u, UlpfecGenerator().MaxPacketOverhead());
  EXPECT_EQ(32u, UlpfecGenerator(ForwardErrorCorrection::CreateFlexfec(1, 2)).MaxPacketOverhead());
}

}  // namespace
}  // namespace webrtc
