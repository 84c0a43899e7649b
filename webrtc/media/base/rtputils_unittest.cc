/*
 * Checks the header helpers against small hand-written packets, mostly at the exact lengths and
 * values where an answer changes. Expected results are spelled out as numbers, and a round trip
 * shows that SetRtpHeader and GetRtpHeader agree on the layout.
 */
#include "webrtc/media/base/rtputils.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

namespace cricket {
namespace {

// Version 2, payload type 111 without marker, sequence number 0x1234, timestamp 1, SSRC
// 0xdeadbeef.
const uint8_t kRtpPacket[] = {0x80, 0x6f, 0x12, 0x34, 0, 0, 0, 1,
                              0xde, 0xad, 0xbe, 0xef};
const uint8_t kRtcpPacket[] = {0x81, 0xc9, 0x00, 0x01};

TEST(RtpUtilsTest, ReadsHeaderFields) {
  int seq = 0;
  uint32_t ssrc = 0;
  int rtcp_type = 0;
  EXPECT_TRUE(GetRtpSeqNum(kRtpPacket, sizeof(kRtpPacket), &seq));
  EXPECT_EQ(0x1234, seq);
  EXPECT_TRUE(GetRtpSsrc(kRtpPacket, sizeof(kRtpPacket), &ssrc));
  EXPECT_EQ(0xdeadbeefu, ssrc);
  EXPECT_TRUE(GetRtcpType(kRtcpPacket, sizeof(kRtcpPacket), &rtcp_type));
  EXPECT_EQ(201, rtcp_type);

  // Each length is one byte below the minimum, 12 for RTP and 4 for RTCP.
  EXPECT_FALSE(GetRtpSsrc(kRtpPacket, 11, &ssrc));
  EXPECT_FALSE(GetRtpSeqNum(kRtpPacket, 11, &seq));
  EXPECT_FALSE(GetRtcpType(kRtcpPacket, 3, &rtcp_type));
  EXPECT_FALSE(GetRtpSsrc(nullptr, 12, &ssrc));
}

TEST(RtpUtilsTest, ClassifiesPackets) {
  EXPECT_TRUE(IsRtpPacket(kRtpPacket, sizeof(kRtpPacket)));
  EXPECT_FALSE(IsRtpPacket(kRtpPacket, 11));
  // Long enough, so only the version can fail it: 0x40 >> 6 is 1. The other bytes are zero.
  const uint8_t version1[12] = {0x40};
  EXPECT_FALSE(IsRtpPacket(version1, sizeof(version1)));

  // Both sides of each limit: the lower one differs for RTCP and RTP, the upper one of 2048 is
  // shared.
  struct Case {
    bool rtcp;
    size_t size;
    bool valid;
  } cases[] = {{true, 3, false},    {true, 4, true},     {false, 11, false},
               {false, 12, true},   {false, 2048, true}, {true, 2048, true},
               {false, 2049, false}, {true, 2049, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.valid, IsValidRtpRtcpPacketSize(c.rtcp, c.size))
        << c.rtcp << " " << c.size;
  EXPECT_TRUE(IsValidRtpPayloadType(127));
  EXPECT_FALSE(IsValidRtpPayloadType(128));
  EXPECT_FALSE(IsValidRtpPayloadType(-1));
  EXPECT_STREQ("RTCP", RtpRtcpName(true));
  EXPECT_STREQ("RTP", RtpRtcpName(false));
}

TEST(RtpUtilsTest, HeaderLengthCountsCsrcsAndTheExtension) {
  // The one-word extension gives 12 + 4 + 4 = 20. With two words announced 24 bytes are needed,
  // but the packet has 20.
  struct Case {
    std::vector<uint8_t> packet;
    bool ok;
    size_t length;
  } cases[] = {
      {std::vector<uint8_t>(12, 0), true, 12},
      // One CSRC announced, none there.
      {{0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
      {{0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, true, 16},
      // Extension bit, extension of one word.
      {{0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xbe, 0xde, 0, 1, 0x10, 0, 0, 0}, true, 20},
      // Extension header cut short, then its words missing.
      {{0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xbe, 0xde}, false, 0},
      {{0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xbe, 0xde, 0, 2, 0, 0, 0, 0}, false, 0},
      {std::vector<uint8_t>(11, 0), false, 0},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    EXPECT_EQ(c.ok, GetRtpHeaderLen(c.packet.data(), c.packet.size(), &length))
        << c.packet.size();
    // The length is compared only on success.
    if (c.ok) EXPECT_EQ(c.length, length);
  }
}

TEST(RtpUtilsTest, SetRtpHeaderWritesWhatGetRtpHeaderReads) {
  uint8_t buffer[12];
  RtpHeader header;
  header.payload_type = 111;
  // The largest allowed sequence number, so both of its bytes are 0xff.
  header.seq_num = 65535;
  header.timestamp = 0x01020304;
  header.ssrc = 0xdeadbeef;
  ASSERT_TRUE(SetRtpHeader(buffer, sizeof(buffer), header));
  EXPECT_EQ(0x80, buffer[0]);
  EXPECT_EQ(111, buffer[1]);
  RtpHeader read;
  ASSERT_TRUE(GetRtpHeader(buffer, sizeof(buffer), &read));
  EXPECT_EQ(111, read.payload_type);
  EXPECT_EQ(65535, read.seq_num);
  EXPECT_EQ(0x01020304u, read.timestamp);
  EXPECT_EQ(0xdeadbeefu, read.ssrc);

  uint8_t untouched[12];
  // The pattern would show any byte written by a refused call.
  memset(untouched, 0x55, sizeof(untouched));
  RtpHeader bad = header;
  bad.payload_type = 128;
  EXPECT_FALSE(SetRtpHeader(untouched, sizeof(untouched), bad));
  // Starting again from the valid header leaves one bad field per attempt.
  bad = header;
  bad.seq_num = 65536;
  EXPECT_FALSE(SetRtpHeader(untouched, sizeof(untouched), bad));
  // The header is valid this time; only the buffer is too short.
  EXPECT_FALSE(SetRtpHeader(untouched, 11, header));
  for (uint8_t byte : untouched) EXPECT_EQ(0x55, byte);
}

}  // namespace
}  // namespace cricket
