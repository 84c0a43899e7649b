#include "webrtc/rtc_base/sdplogmask.h"

#include "gtest/gtest.h"

namespace rtc {
namespace {

// Everything the signalling, the provider and the peer connection log of an
// SDP: raw descriptions and lines, candidates alone, and descriptions inside
// JSON bodies.
TEST(SdpLogMaskTest, MasksEverySecretValueRawOrInJson) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      // ICE credentials and fingerprints, line ends kept.
      {"v=0\r\na=ice-ufrag:UFRAG\r\na=ice-pwd:PASSWORD\r\n"
       "a=fingerprint:sha-256 AB:CD\r\nm=audio 9 RTP/SAVPF 111\r\na=ice-pwd:P2",
       "v=0\r\na=ice-ufrag:******\r\na=ice-pwd:******\r\na=fingerprint:******\r\n"
       "m=audio 9 RTP/SAVPF 111\r\na=ice-pwd:******"},
      // SDES keys, key lines and candidates; bare line ends too.
      {"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:KEY\nk=clear:K\n"
       "a=candidate:1 1 udp 1 10.0.0.1 9 typ host\n",
       "a=crypto:******\nk=******\na=candidate:******\n"},
      // A candidate alone, as trickled.
      {"candidate:1 1 udp 1 10.1.2.3 9 typ host", "candidate:******"},
      // Names that only begin like a secret one, and lines without a value.
      {"a=ice-pwdx:1\r\na=mid:0\r\na=candidate\r\nkx=1\r\na=ice-options:renomination",
       "a=ice-pwdx:1\r\na=mid:0\r\na=candidate\r\nkx=1\r\na=ice-options:renomination"},
      // Not at a line's start: left alone.
      {"m=audio a=ice-pwd:x", "m=audio a=ice-pwd:x"},
      {"a=ice-pwd:", "a=ice-pwd:******"},
      // Inside a JSON body: escaped line ends, the closing quote.
      {R"({"sdp":"v=0\r\na=ice-pwd:SeCrEt\r\na=ice-ufrag:u"})",
       R"({"sdp":"v=0\r\na=ice-pwd:******\r\na=ice-ufrag:******"})"},
      {R"({"candidate":"candidate:1 1 udp 1 192.0.2.7 5 typ relay","sdpMid":"audio"})",
       R"({"candidate":"candidate:******","sdpMid":"audio"})"},
      // A JSON writer writes a password's '/' as "\/": the whole value goes.
      {R"({"sdp":"a=ice-pwd:ab\/cd+E\r\na=x"})", R"({"sdp":"a=ice-pwd:******\r\na=x"})"},
      {"a=ice-pwd:ab/cd\\", "a=ice-pwd:******"},
      // No SDP at all.
      {R"({"code":0,"data":{"k":"v","candidate":1}})", R"({"code":0,"data":{"k":"v","candidate":1}})"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.masked, MaskSdpForLog(c.text)) << c.text;
}

}  // namespace
}  // namespace rtc
