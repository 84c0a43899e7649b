/*
 * Checks the protection decision and the FlexFEC sender check from two tables of configurations. A
 * row pairs an input with the expected result and the log line that explains it, because the line
 * tells apart outcomes whose values are the same. Rows without a line check that nothing relevant
 * was logged.
 */
#include "webrtc/video/send_stream_protection.h"

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

TEST(SendStreamProtectionTest, DecidesWhichCorrectionTheStreamUses) {
  struct Case {
    const char* name;
    SendStreamProtectionConfig config;
    SendStreamProtection expected;
    // Part of the expected log text, or null when the case must log nothing at all.
    const char* line;
  };
  // red, ulpfec, rsfec, nack ms, payload, flexfec sender, h5.
  const Case cases[] = {
      {"ulpfec over red, no nack", {96, 97, -1, 0, "H264", false, false}, {96, 97, -1, false, true, false},
       "ULPFEC is enabled"},
      {"ulpfec without red", {-1, 97, -1, 0, "H264", false, false}, {-1, -1, -1, false, false, false},
       "ULPFEC is enabled but RED is disabled. Disabling ULPFEC."},
      {"nack and ulpfec without picture id", {96, 97, -1, 1000, "H264", false, false},
       {96, -1, -1, false, false, true}, "Transmitting payload type without picture ID using NACK+ULPFEC"},
      {"nack and ulpfec for vp8", {96, 97, -1, 1000, "VP8", false, false}, {96, 97, -1, false, true, true},
       "ULPFEC is enabled"},
      {"rsfec clears ulpfec and flexfec", {96, 97, 98, 0, "H264", true, false}, {-1, -1, 98, false, true, false},
       "RSFEC is enabled. Disabling ULPFEC & FLEXFEC"},
      {"rsfec beside red and ulpfec", {96, 97, 98, 0, "H264", false, false}, {96, -1, 98, false, true, false},
       "RSFEC is enabled. Disabling ULPFEC & FLEXFEC"},
      {"flexfec clears red and ulpfec", {96, 97, -1, 1000, "H264", true, false}, {-1, -1, -1, true, true, true},
       "Both FlexFEC and RED are configured. Disabling RED."},
      {"h5 counts none of the three", {96, 97, 98, 1000, "H264", false, true}, {96, 97, 98, false, false, true},
       nullptr},
  };
  for (const Case& c : cases) {
    // A new sink for each case, so a line logged by an earlier row can't satisfy a later one.
    kiv_test::CapturingLogSink log;
    const SendStreamProtection result = ConfigureSendStreamProtection(c.config);
    // The two RS-FEC rows differ here: with a FlexFEC sender RED ends at -1, because FlexFEC
    // cleared it before losing to RS-FEC; without one it stays 96.
    EXPECT_EQ(c.expected.red_payload_type, result.red_payload_type) << c.name;
    EXPECT_EQ(c.expected.ulpfec_payload_type, result.ulpfec_payload_type) << c.name;
    EXPECT_EQ(c.expected.rsfec_payload_type, result.rsfec_payload_type) << c.name;
    EXPECT_EQ(c.expected.flexfec, result.flexfec) << c.name;
    // Checked apart from the payload types, since the H5 row keeps 96, 97 and 98 and still expects
    // no FEC.
    EXPECT_EQ(c.expected.use_fec, result.use_fec) << c.name;
    EXPECT_EQ(c.expected.use_nack, result.use_nack) << c.name;
    if (c.line != nullptr) {
      // Looks for this line among possibly several: the row where FlexFEC clears RED and ULPFEC
      // logs one line for each.
      EXPECT_TRUE(log.Contains(c.line)) << c.name;
    } else {
      // The H5 row turns every correction flag off before the checks, so none of the logging
      // branches is reached.
      EXPECT_TRUE(log.lines().empty()) << c.name;
    }
  }
}

TEST(SendStreamProtectionTest, FlexfecSenderOnlyForOneMediaStreamProtectingOneSsrc) {
  struct Case {
    int payload_type;
    uint32_t ssrc;
    std::vector<uint32_t> protected_ssrcs;
    std::vector<uint32_t> media_ssrcs;
    bool usable;
    // The full warning, or null for the usable row and for the one with payload type -1, which is
    // turned down silently.
    const char* line;
  };
  // Starting from a usable row, the others break a condition in turn. The row with two media and
  // two protected SSRCs breaks two conditions, which shows the one reported first.
  const Case cases[] = {
      {118, 20, {11}, {11}, true, nullptr},
      {-1, 20, {11}, {11}, false, nullptr},
      {118, 0, {11}, {11}, false, "FlexFEC is enabled, but no FlexFEC SSRC given. Therefore disabling FlexFEC."},
      {118, 20, {}, {11}, false,
       "FlexFEC is enabled, but no protected media SSRC given. Therefore disabling FlexFEC."},
      // Simulcast is checked before the protected list.
      {118, 20, {11, 12}, {11, 12}, false,
       "Both FlexFEC and simulcast are enabled. This combination is however not supported by our current "
       "FlexFEC implementation. Therefore disabling FlexFEC."},
      {118, 20, {11, 12}, {11}, false,
       "The supplied FlexfecConfig contained multiple protected media streams, but our implementation "
       "currently only supports protecting a single media stream. To avoid confusion, disabling FlexFEC "
       "completely."},
  };
  for (const Case& c : cases) {
    VideoSendStreamConfig::Rtp rtp;
    rtp.ssrcs = c.media_ssrcs;
    rtp.flexfec.payload_type = c.payload_type;
    rtp.flexfec.ssrc = c.ssrc;
    rtp.flexfec.protected_media_ssrcs = c.protected_ssrcs;
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.usable, FlexfecSenderUsable(rtp)) << c.ssrc << " " << c.protected_ssrcs.size();
    if (c.line != nullptr) {
      // Matches the whole line and expects it once, since the function returns after its first
      // warning.
      EXPECT_EQ(1, log.CountExact(c.line));
    } else {
      // Any mention of FlexFEC would be wrong here, so part of a line is enough to fail the case.
      EXPECT_FALSE(log.Contains("FlexFEC")) << c.payload_type;
    }
  }
}

}  // namespace
}  // namespace webrtc
