/*
 * Tests the SDP rewrite and splitter as plain functions, then the listener end to end through
 * ProviderHarness. The harness script fixes what SDP or failure the peer connection yields and is
 * filled in before Join; the session records the signalling requests, and the listener records the
 * callbacks the application would get. Each end-to-end run builds its own harness, so recorded
 * calls do not carry over.
 */
#include "ua/provider/modules/create_sdp_listener.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/test_support/provider_harness.h"

namespace {

TEST(BuildRfc2198SdpTest, PutsRedFirstOnEveryAudioLine) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // Whole strings are compared, so line order, spacing and line endings all count. In the first
  // row token 3 is 111, so 127 goes in before it, while the RED mapping lands after a=rtcp-mux,
  // directly before the first rtpmap rather than next to the audio line.
  const Case cases[] = {
      {"audio line with six formats",
       "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 103 9 0 8 126\r\nc=IN IP4 0.0.0.0\r\n"
       "a=rtcp-mux\r\na=rtpmap:111 opus/48000/2\r\na=rtpmap:103 ISAC/16000\r\n",
       "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 127 111 103 9 0 8 126\r\nc=IN IP4 0.0.0.0\r\n"
       "a=rtcp-mux\r\na=rtpmap:127 red/8000/1\r\na=rtpmap:111 opus/48000/2\r\n"
       "a=rtpmap:103 ISAC/16000\r\n"},
      {"no audio section: byte for byte",
       "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 100\r\na=rtpmap:100 H264/90000\r\n",
       "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 100\r\na=rtpmap:100 H264/90000\r\n"},
      {"audio line of three tokens: unchanged",
       "m=audio 9 RTP/AVP\r\na=rtpmap:0 PCMU/8000\r\n",
       "m=audio 9 RTP/AVP\r\na=rtpmap:0 PCMU/8000\r\n"},
      {"unterminated last line stays unterminated",
       "m=audio 9 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000",
       "m=audio 9 RTP/AVP 127 0\r\na=rtpmap:0 PCMU/8000"},
      {"a lone LF ends no line",
       "v=0\nm=audio 9 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n",
       "v=0\nm=audio 9 RTP/AVP 127 0\r\na=rtpmap:127 red/8000/1\r\na=rtpmap:0 PCMU/8000\r\n"},
      {"two audio sections each get the rewrite",
       "m=audio 9 RTP/AVP 111\r\na=rtpmap:111 opus/48000/2\r\n"
       "m=audio 9 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n",
       "m=audio 9 RTP/AVP 127 111\r\na=rtpmap:127 red/8000/1\r\na=rtpmap:111 opus/48000/2\r\n"
       "m=audio 9 RTP/AVP 127 0\r\na=rtpmap:127 red/8000/1\r\na=rtpmap:0 PCMU/8000\r\n"},
      {"audio section without rtpmap: the RED line lands in the next section",
       "m=audio 9 RTP/AVP 0\r\nc=IN IP4 0.0.0.0\r\nm=video 9 RTP/AVP 100\r\n"
       "a=rtpmap:100 H264/90000\r\n",
       "m=audio 9 RTP/AVP 127 0\r\nc=IN IP4 0.0.0.0\r\nm=video 9 RTP/AVP 100\r\n"
       "a=rtpmap:127 red/8000/1\r\na=rtpmap:100 H264/90000\r\n"},
      {"double spaces are kept",
       "m=audio 9  RTP/AVP 0\r\n", "m=audio 9  127 RTP/AVP 0\r\n"},
      {"empty text", "", ""},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name tells
  // which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(c.out, BuildRfc2198Sdp(c.in)) << c.name;
}

TEST(SplitByDelimiterTest, TextAfterTheLastDelimiterIsTheFinalPiece) {
  // One empty piece, not an empty vector: BuildRfc2198Sdp calls pieces.back() without a check and
  // relies on this.
  EXPECT_EQ((std::vector<std::string>{""}), SplitByDelimiter("", "\r\n"));
  EXPECT_EQ((std::vector<std::string>{"a", ""}), SplitByDelimiter("a\r\n", "\r\n"));
  // The empty piece between adjacent spaces is what lets a line be joined again with its double
  // space intact.
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), SplitByDelimiter("a  b", " "));
}

// The password line serves two ends: it separates the audio line from its rtpmap, and its
// distinctive value can be searched for in the log.
const char kOffer[] =
    "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\na=ice-pwd:OFFERPWD\r\n"
    "a=rtpmap:111 opus/48000/2\r\n";
const char kRedOffer[] =
    "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 127 111 0\r\na=ice-pwd:OFFERPWD\r\n"
    "a=rtpmap:127 red/8000/1\r\na=rtpmap:111 opus/48000/2\r\n";

TEST(CreateSdpListenerTest, PublishOfferAndSubscribeAnswerGoOutRewritten) {
  ThreadLogSink log;
  ProviderHarness harness;
  harness.script().offer_sdp = kOffer;
  harness.script().answer_sdp = "m=audio 9 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  harness.Join();
  harness.Publish();
  SessionCall publish;
  ASSERT_TRUE(harness.session()->LastCall("publish", &publish));
  EXPECT_EQ(kRedOffer, publish.args[0]);

  harness.Subscribe("remote");
  SessionCall answer;
  ASSERT_TRUE(harness.session()->LastCall("answer", &answer));
  EXPECT_EQ("m=audio 9 RTP/AVP 127 0\r\na=rtpmap:127 red/8000/1\r\na=rtpmap:0 PCMU/8000\r\n",
            answer.args[0]);
  // The third argument is the remote publication's call id, which the listener takes from the
  // subscribe context rather than from the SDP callback.
  EXPECT_EQ("remote", answer.args[2]);
  // The answer's log line shows it as created, before the rewrite.
  EXPECT_TRUE(log.Contains("create answer sdp:m=audio 9 RTP/AVP 0\r\n"));
  EXPECT_TRUE(log.Contains("create offer rfc2198_sdp:"));
  // Checked after the offer's log line has been found, so the password is missing because it was
  // masked and not because nothing was logged.
  EXPECT_FALSE(log.Contains("OFFERPWD"));
}

TEST(CreateSdpListenerTest, AFailedOfferIsReportedAsAFailureEvenWithoutErrorText) {
  for (const std::string error : {"", "Failed to create offer"}) {
    ProviderHarness harness;
    harness.script().offer_failure = error;
    harness.Join();
    ASSERT_EQ(0, harness.provider()->Publish(
                     "sdk-pub", ProviderHarness::AudioVideoPublishConfig(), {}));
    ListenerEvent result;
    ASSERT_TRUE(harness.listener().WaitFor("OnPublishResult", &result));
    // The id given to Publish comes back, not the internal key under which the context was
    // registered.
    EXPECT_EQ("sdk-pub", result.args[0]);
    EXPECT_EQ(std::to_string(kSdpParseFailed), result.args[1]) << "error '" << error << "'";
    EXPECT_EQ(0u, harness.session()->CountCalls("publish"));
  }
}

TEST(CreateSdpListenerTest, AFailedAnswerIsReportedAndTheSubscriptionWithdrawn) {
  ThreadLogSink log;
  ProviderHarness harness;
  harness.script().answer_failure = "Failed to set local answer";
  harness.Join();
  // Calls the provider directly, because the test has to play the server's part itself, step by
  // step.
  ASSERT_EQ(0, harness.provider()->Subscribe(
                   "sdk-sub", "remote", ProviderHarness::AudioVideoSubscribeConfig()));
  SessionCall subscribe;
  ASSERT_TRUE(harness.session()->WaitForCall("subscribe", &subscribe));
  const std::string local = subscribe.args[0];
  // The subscribe result comes first, then the server's offer; that offer makes the peer
  // connection create the answer scripted to fail.
  harness.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onSubscribeResult(0, local, subscribe.invoke_id, "subscribe-tid");
    l->onOffer("offer-tid", local, "v=0 server offer");
  });
  ListenerEvent result;
  ASSERT_TRUE(harness.listener().WaitFor("OnSubscribeResult", &result));
  EXPECT_EQ(std::to_string(kSdpParseFailed), result.args[1]);
  SessionCall unsubscribe;
  // The listener reports the failure before it unsubscribes, so the request may not be recorded
  // yet when the wait above returns.
  ASSERT_TRUE(harness.session()->WaitForCall("unsubscribe", &unsubscribe));
  EXPECT_EQ(local, unsubscribe.args[0]);
  // The withdrawal runs under a fresh key, as the subscribe's context is already gone by then.
  EXPECT_NE(subscribe.invoke_id, unsubscribe.invoke_id);
  EXPECT_EQ(0u, harness.session()->CountCalls("answer"));
  EXPECT_TRUE(log.Contains("create&set sdp failed, call_id:" + local));
}

}  // namespace
