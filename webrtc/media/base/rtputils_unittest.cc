#include "webrtc/media/base/rtputils.h"

#include <gtest/gtest.h>

namespace cricket {
namespace {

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

  EXPECT_FALSE(GetRtpSsrc(kRtpPacket, 11, &ssrc));
  EXPECT_FALSE(GetRtpSeqNum(kRtpPacket, 11, &seq));
  EXPECT_FALSE(GetRtcpType(kRtcpPacket, 3, &rtcp_type));
  EXPECT_FALSE(GetRtpSsrc(nullptr, 12, &ssrc));
}

TEST(RtpUtilsTest, ClassifiesPackets) {
  EXPECT_TRUE(IsRtpPacket(kRtpPacket, sizeof(kRtpPacket)));
  EXPECT_FALSE(IsRtpPacket(kRtpPacket, 11));
  const uint8_t version1[12] = {0x40};
  EXPECT_FALSE(IsRtpPacket(version1, sizeof(version1)));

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

}  // namespace
}  // namespace cricket
