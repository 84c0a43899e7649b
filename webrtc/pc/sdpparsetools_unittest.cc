#include "webrtc/pc/sdpparsetools.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

TEST(SdpParseToolsTest, CutsOnlyWellFormedLines) {
  const std::string text = "v=0\r\no=x\r\n";
  size_t pos = 0;
  std::string line;
  ASSERT_TRUE(NextSdpLine(text, &pos, &line));
  EXPECT_EQ("v=0", line);
  ASSERT_TRUE(NextSdpLine(text, &pos, &line));
  EXPECT_EQ("o=x", line);
  EXPECT_FALSE(NextSdpLine(text, &pos, &line));
  EXPECT_EQ(text.size(), pos);
  for (const char* refused : {"s= \r\n", "S=-\r\n", "a=\r\n", "v=0"}) {
    pos = 0;
    EXPECT_FALSE(NextSdpLine(refused, &pos, &line)) << refused;
    EXPECT_EQ(0u, pos);
  }
}

TEST(SdpParseToolsTest, ReportRecordsTheLineAtTheStart) {
  SdpParseError error;
  EXPECT_FALSE(ReportParseFailure("v=0\r\no=bad\r\ns=-\r\n", 5, "why", &error));
  EXPECT_EQ("o=bad", error.line);
  EXPECT_EQ("why", error.description);
  EXPECT_FALSE(ReportParseFailure("x", 0, "only logged", nullptr));
}

TEST(SdpParseToolsTest, ReportKeepsWholeLineButLogsNoSecret) {
  kiv_test::CapturingLogSink log;
  SdpParseError error;
  ReportParseFailure("a=ice-pwd:hunter2\r\n", 0, "r1", &error);
  EXPECT_EQ("a=ice-pwd:hunter2", error.line);
  ReportParseFailure("a=crypto:1 X inline:hunter2", 0, "r2", nullptr);
  ReportParseFailure("candidate:1 1 udp 1 10.1.2.3 9 typ host", 0, "r3",
                     nullptr);
  EXPECT_TRUE(log.Contains("Failed to parse: \"a=ice-pwd:******\". Reason: r1"));
  EXPECT_TRUE(log.Contains("Failed to parse: \"a=crypto:******\". Reason: r2"));
  EXPECT_TRUE(log.Contains("Failed to parse: \"candidate:******\". Reason: r3"));
  EXPECT_FALSE(log.Contains("hunter2"));
  EXPECT_FALSE(log.Contains("10.1.2.3"));
}

TEST(SdpParseToolsTest, NumbersHonourTheirWidth) {
  int value = 0;
  EXPECT_TRUE(ParseLeadingNumber(std::string(" +12ab"), &value));
  EXPECT_EQ(12, value);
  EXPECT_TRUE(ParseLeadingNumber(std::string("-2147483648"), &value));
  EXPECT_FALSE(ParseLeadingNumber(std::string("2147483648"), &value));
  EXPECT_FALSE(ParseLeadingNumber(std::string("x"), &value));
  EXPECT_FALSE(ParseLeadingNumber(std::string(""), &value));
  uint32_t u32 = 7;
  EXPECT_TRUE(ParseLeadingNumber(std::string("4294967295"), &u32));
  EXPECT_EQ(4294967295u, u32);
  EXPECT_FALSE(ParseLeadingNumber(std::string("-1"), &u32));
  EXPECT_FALSE(ParseLeadingNumber(std::string("4294967296"), &u32));
  uint16_t u16 = 0;
  EXPECT_TRUE(ParseLeadingNumber(std::string("65535"), &u16));
  EXPECT_FALSE(ParseLeadingNumber(std::string("65536"), &u16));
}

TEST(SdpParseToolsTest, AttributeParsers) {
  std::string value;
  EXPECT_TRUE(ReadAttributeValue("a=ice-ufrag::x", "ice-ufrag", &value, nullptr));
  EXPECT_EQ("x", value);
  SdpParseError error;
  EXPECT_FALSE(ReadAttributeValue("a=ice-ufrag", "ice-ufrag", &value, &error));
  EXPECT_EQ("Failed to get the value of attribute: ice-ufrag", error.description);

  std::vector<std::string> options;
  EXPECT_TRUE(ReadIceOptions("a=ice-options:a  b", &options, nullptr));
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), options);

  cricket::ConnectionRole role = cricket::CONNECTIONROLE_NONE;
  EXPECT_TRUE(ReadDtlsSetup("a=setup:ACTPASS", &role, nullptr));
  EXPECT_EQ(cricket::CONNECTIONROLE_ACTPASS, role);

  std::unique_ptr<rtc::SSLFingerprint> fingerprint;
  EXPECT_TRUE(ReadFingerprint("a=fingerprint:SHA-256 ab:CD", &fingerprint,
                              nullptr));
  EXPECT_EQ("sha-256", fingerprint->algorithm);
  EXPECT_EQ("AB:CD", fingerprint->GetRfc4572Fingerprint());

  RtpExtension extension;
  EXPECT_TRUE(ReadExtmap("a=extmap:3/sendonly urn:x more", &extension, nullptr));
  EXPECT_EQ(RtpExtension("urn:x", 3), extension);
  EXPECT_TRUE(ReadExtmap("a=extmap:4 urn:ietf:params:rtp-hdrext:encrypt urn:y",
                         &extension, nullptr));
  EXPECT_EQ(RtpExtension("urn:y", 4, true), extension);
}

TEST(SdpParseToolsTest, TracksFromSsrcRecords) {
  std::vector<SsrcInfo> infos(4);
  infos[0] = {1, "c", "s", "t", "", ""};
  infos[1] = {2, "c2", "s", "t", "", ""};
  infos[2] = {3, "c", "", "", "lab", "mslab"};
  infos[3] = {4, "", "s", "u", "", ""};
  cricket::StreamParamsVec tracks;
  BuildTracksFromSsrcInfos(infos, "sec", "sectrack", &tracks);
  ASSERT_EQ(2u, tracks.size());
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), tracks[0].ssrcs);
  EXPECT_EQ("c2", tracks[0].cname);
  EXPECT_EQ("mslab", tracks[1].sync_label);
  EXPECT_EQ("lab", tracks[1].id);

  cricket::StreamParamsVec defaults;
  BuildTracksFromSsrcInfos({{5, "c", "", "", "", ""}}, "", "", &defaults);
  ASSERT_EQ(1u, defaults.size());
  EXPECT_EQ("default", defaults[0].sync_label);
  EXPECT_EQ(8u, defaults[0].id.size());
}

}  // namespace
}  // namespace webrtc
