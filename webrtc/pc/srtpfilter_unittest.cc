/*
 * Exercises the filter through its public calls, often with two filters facing each other, where a
 * packet protected by one must be opened by the other. Keys come from TestKey with small seeds, so
 * a test can tell whose key is in use, and InlineKey turns them into crypto lines. NegotiatedPair
 * sets up a call by offer and answer, DtlsPair by raw keys, and DriveTo brings a single filter
 * into a given state. Since a no-op and a fresh keying may differ in nothing but the log, many
 * tests create a CapturingLogSink just before the step they examine and count exact lines.
 */
#include "webrtc/pc/srtpfilter.h"

#include <gtest/gtest.h>

#include <string>

#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/srtptestutil.h"
#include "webrtc/rtc_base/base64.h"

namespace cricket {
namespace {

const uint32_t kSsrc = 0x5eed;
const char kCs80[] = "AES_CM_128_HMAC_SHA1_80";
const char kCs32[] = "AES_CM_128_HMAC_SHA1_32";
const char kGcm128[] = "AEAD_AES_128_GCM";

// Inverse of the filter's key parsing. The text ends in '=' if the key length is not a multiple of
// three.
std::string InlineKey(const std::vector<uint8_t>& key) {
  std::string base64;
  rtc::Base64::EncodeFromArray(key.data(), key.size(), &base64);
  return "inline:" + base64;
}

// The suite decides the key length and the seed its content, so two calls with one suite and
// different seeds stand for the keys of the two sides.
CryptoParams Crypto(int tag, const char* suite, uint8_t seed) {
  return CryptoParams(tag, suite,
                      InlineKey(TestKey(rtc::SrtpCryptoSuiteFromName(suite), seed)),
                      "");
}

// Equal in tag and suite, so the answer matches the offer, but with different keys. That
// difference lets the tests see which side's key protected a packet.
const CryptoParams kOffer = Crypto(1, kCs80, 1);
const CryptoParams kAnswer = Crypto(1, kCs80, 2);

// Protects a fresh RTP packet with `from` and unprotects it with `to`.
int SendRtp(SrtpFilter* from, SrtpFilter* to, uint16_t seq) {
  TestPacket packet = MakeRtpPacket(seq, kSsrc, 100);
  if (!from->ProtectRtp(packet.data(), packet.length, packet.capacity(),
                        &packet.length)) {
    // Differs from -1, 0 and the positive codes expected of UnprotectRtp, so a failed expectation
    // shows which half went wrong.
    return -100;
  }
  return to->UnprotectRtp(packet.data(), packet.length, &packet.length);
}

// Offerer A and answerer B, negotiated with kOffer and kAnswer.
struct NegotiatedPair {
  NegotiatedPair() {
    // Each filter must have the offer before its answer, and && stops at the first refusal. The
    // assignment runs after the member initializers, so the default false does not overwrite it.
    // ASSERT_ macros cannot be used in a constructor, hence the flag, which the tests check
    // themselves.
    ok = a.SetOffer({kOffer}, CS_LOCAL) && b.SetOffer({kOffer}, CS_REMOTE) &&
         b.SetAnswer({kAnswer}, CS_LOCAL) && a.SetAnswer({kAnswer}, CS_REMOTE);
  }
  SrtpFilter a;
  SrtpFilter b;
  bool ok = false;
};

using State = SrtpFilter::State;
// Steps of the table test. The two NoCrypto events pass an empty list, and kDtlsKeys means
// SetRtpParams.
enum Event { kOfferEvent, kProvisional, kProvisionalNoCrypto, kAnswerEvent,
             kAnswerNoCrypto, kResetEvent, kDtlsKeys };

// Expects a fresh filter and walks it into `state` by public calls. ASSERT_ macros leave just the
// function they stand in, so this one returns void, and a failure here does not by itself end the
// calling test.
void DriveTo(SrtpFilter* f, State state) {
  switch (state) {
    case SrtpFilter::ST_INIT:
      break;
    case SrtpFilter::ST_SENTOFFER:
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_LOCAL));
      break;
    case SrtpFilter::ST_RECEIVEDOFFER:
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_REMOTE));
      break;
    case SrtpFilter::ST_SENTPRANSWER_NO_CRYPTO:
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_REMOTE));
      ASSERT_TRUE(f->SetProvisionalAnswer({}, CS_LOCAL));
      break;
    case SrtpFilter::ST_RECEIVEDPRANSWER_NO_CRYPTO:
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_LOCAL));
      ASSERT_TRUE(f->SetProvisionalAnswer({}, CS_REMOTE));
      break;
    case SrtpFilter::ST_ACTIVE:
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_LOCAL));
      ASSERT_TRUE(f->SetAnswer({kAnswer}, CS_REMOTE));
      break;
    case SrtpFilter::ST_SENTUPDATEDOFFER:
      // An updated offer needs ST_ACTIVE as its starting point, so a whole negotiation runs first.
      DriveTo(f, SrtpFilter::ST_ACTIVE);
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_LOCAL));
      break;
    case SrtpFilter::ST_RECEIVEDUPDATEDOFFER:
      DriveTo(f, SrtpFilter::ST_ACTIVE);
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_REMOTE));
      break;
    case SrtpFilter::ST_SENTPRANSWER:
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_REMOTE));
      // Here the filter is the answerer, so kAnswer holds its own sending key; in
      // ST_RECEIVEDPRANSWER below the same line holds the peer's.
      ASSERT_TRUE(f->SetProvisionalAnswer({kAnswer}, CS_LOCAL));
      break;
    case SrtpFilter::ST_RECEIVEDPRANSWER:
      ASSERT_TRUE(f->SetOffer({kOffer}, CS_LOCAL));
      ASSERT_TRUE(f->SetProvisionalAnswer({kAnswer}, CS_REMOTE));
      break;
  }
  ASSERT_EQ(state, f->state());
}

// Each row runs on a new filter and gives the expected result, the state afterwards and the one
// log line. The rows with result false have equal `from` and `to`: a refused call must leave the
// state as it was.
TEST(SrtpFilterTest, StateTable) {
  const State kInit = SrtpFilter::ST_INIT;
  const State kSentOffer = SrtpFilter::ST_SENTOFFER;
  const State kReceivedOffer = SrtpFilter::ST_RECEIVEDOFFER;
  const State kSentPrNo = SrtpFilter::ST_SENTPRANSWER_NO_CRYPTO;
  const State kReceivedPrNo = SrtpFilter::ST_RECEIVEDPRANSWER_NO_CRYPTO;
  const State kActive = SrtpFilter::ST_ACTIVE;
  const State kSentUpdated = SrtpFilter::ST_SENTUPDATEDOFFER;
  const State kReceivedUpdated = SrtpFilter::ST_RECEIVEDUPDATEDOFFER;
  const State kSentPr = SrtpFilter::ST_SENTPRANSWER;
  const State kReceivedPr = SrtpFilter::ST_RECEIVEDPRANSWER;
  const char* kWrongOffer = "Wrong state to update SRTP offer";
  const char* kWrongAnswer = "Invalid state for SRTP answer";
  // SDES keying logs suite names and DTLS keying logs suite numbers, so the two texts also show
  // which path set the keys.
  const char* kActivated = "SRTP activated with negotiated parameters: send cipher_suite "
                           "AES_CM_128_HMAC_SHA1_80 recv cipher_suite AES_CM_128_HMAC_SHA1_80";
  const char* kDtlsActivated = "SRTP activated with negotiated parameters: send cipher_suite "
                               "1 recv cipher_suite 1";
  const char* kResetLog = "SRTP reset to init state";
  const char* kAlreadyActive = "Tried to set SRTP Params when filter already active";
  struct Case {
    State from;
    Event event;
    ContentSource source;
    bool result;
    State to;
    const char* log;  // nullptr: nothing logged
  };
  // From kReceivedPr the final kAnswer repeats what the provisional one applied, so the no-op line
  // is expected and not a second activation. From kSentUpdated an empty provisional answer leads
  // to kReceivedPrNo, which lies before kActive, so the filter stops protecting although it was
  // active.
  const Case cases[] = {
      {kInit, kOfferEvent, CS_LOCAL, true, kSentOffer, nullptr},
      {kInit, kOfferEvent, CS_REMOTE, true, kReceivedOffer, nullptr},
      {kSentOffer, kOfferEvent, CS_LOCAL, true, kSentOffer, nullptr},
      {kSentOffer, kOfferEvent, CS_REMOTE, false, kSentOffer, kWrongOffer},
      {kReceivedOffer, kOfferEvent, CS_REMOTE, true, kReceivedOffer, nullptr},
      {kReceivedOffer, kOfferEvent, CS_LOCAL, false, kReceivedOffer, kWrongOffer},
      {kActive, kOfferEvent, CS_LOCAL, true, kSentUpdated, nullptr},
      {kActive, kOfferEvent, CS_REMOTE, true, kReceivedUpdated, nullptr},
      {kSentUpdated, kOfferEvent, CS_LOCAL, true, kSentUpdated, nullptr},
      {kSentUpdated, kOfferEvent, CS_REMOTE, false, kSentUpdated, kWrongOffer},
      {kReceivedUpdated, kOfferEvent, CS_LOCAL, false, kReceivedUpdated, kWrongOffer},
      {kSentPr, kOfferEvent, CS_LOCAL, false, kSentPr, kWrongOffer},
      {kReceivedPrNo, kOfferEvent, CS_REMOTE, false, kReceivedPrNo, kWrongOffer},
      // Final answers.
      {kSentOffer, kAnswerEvent, CS_REMOTE, true, kActive, kActivated},
      {kSentOffer, kAnswerEvent, CS_LOCAL, false, kSentOffer, kWrongAnswer},
      {kReceivedOffer, kAnswerEvent, CS_LOCAL, true, kActive, kActivated},
      {kReceivedOffer, kAnswerEvent, CS_REMOTE, false, kReceivedOffer, kWrongAnswer},
      {kSentOffer, kAnswerNoCrypto, CS_REMOTE, true, kInit, kResetLog},
      {kSentUpdated, kAnswerNoCrypto, CS_REMOTE, true, kInit, kResetLog},
      {kReceivedPrNo, kAnswerEvent, CS_REMOTE, true, kActive, kActivated},
      {kSentPrNo, kAnswerEvent, CS_LOCAL, true, kActive, kActivated},
      {kReceivedPr, kAnswerEvent, CS_REMOTE, true, kActive,
       "Applying the same SRTP parameters again. No-op."},
      {kInit, kAnswerEvent, CS_REMOTE, false, kInit, kWrongAnswer},
      {kActive, kAnswerEvent, CS_REMOTE, false, kActive, kWrongAnswer},
      // Provisional answers.
      {kSentOffer, kProvisional, CS_REMOTE, true, kReceivedPr, kActivated},
      {kReceivedOffer, kProvisional, CS_LOCAL, true, kSentPr, kActivated},
      {kSentOffer, kProvisionalNoCrypto, CS_REMOTE, true, kReceivedPrNo, nullptr},
      {kReceivedOffer, kProvisionalNoCrypto, CS_LOCAL, true, kSentPrNo, nullptr},
      {kSentUpdated, kProvisionalNoCrypto, CS_REMOTE, true, kReceivedPrNo, nullptr},
      {kReceivedOffer, kProvisional, CS_REMOTE, false, kReceivedOffer, kWrongAnswer},
      // Reset from anywhere; DTLS keys only while not active.
      {kActive, kResetEvent, CS_LOCAL, true, kInit, kResetLog},
      {kSentPr, kResetEvent, CS_LOCAL, true, kInit, kResetLog},
      {kInit, kDtlsKeys, CS_LOCAL, true, kActive, kDtlsActivated},
      {kSentOffer, kDtlsKeys, CS_LOCAL, true, kActive, kDtlsActivated},
      {kReceivedPrNo, kDtlsKeys, CS_LOCAL, true, kActive, kDtlsActivated},
      {kActive, kDtlsKeys, CS_LOCAL, false, kActive, kAlreadyActive},
      {kReceivedPr, kDtlsKeys, CS_LOCAL, false, kReceivedPr, kAlreadyActive},
  };
  // Belongs to the suite that the kDtlsKeys step passes as 1. One key can serve both directions,
  // as no packet is exchanged in this test.
  const std::vector<uint8_t> key = TestKey(rtc::kSrtpAes128CmSha1_80, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " event " << c.event
                                    << " source " << c.source);
    SrtpFilter filter;
    DriveTo(&filter, c.from);
    // Installed after DriveTo, so that lines logged on the way to the starting state are not
    // counted.
    kiv_test::CapturingLogSink log;
    bool result = false;
    switch (c.event) {
      case kOfferEvent:
        result = filter.SetOffer({kOffer}, c.source);
        break;
      case kProvisional:
        result = filter.SetProvisionalAnswer({kAnswer}, c.source);
        break;
      case kProvisionalNoCrypto:
        result = filter.SetProvisionalAnswer({}, c.source);
        break;
      case kAnswerEvent:
        result = filter.SetAnswer({kAnswer}, c.source);
        break;
      case kAnswerNoCrypto:
        result = filter.SetAnswer({}, c.source);
        break;
      case kResetEvent:
        // c.source has no meaning for this event or for kDtlsKeys; their rows carry CS_LOCAL as a
        // filler.
        result = filter.ResetParams();
        break;
      case kDtlsKeys:
        result = filter.SetRtpParams(1, key.data(), key.size(), 1, key.data(),
                                     key.size());
        break;
    }
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.to, filter.state());
    // The same rule as in IsActive(): kActive and the states after it in the enum.
    EXPECT_EQ(c.to >= kActive, filter.IsActive());
    if (c.log) {
      EXPECT_EQ(1, log.CountExact(c.log));
    } else {
      // The streamed lines()[0] is evaluated only if the expectation fails, that is, when there is
      // a first line.
      EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
    }
    int overhead = 0;
    // Has to follow the log checks, because an inactive filter logs a warning here.
    EXPECT_EQ(filter.IsActive(), filter.GetSrtpOverhead(&overhead));
    if (!filter.IsActive()) {
      TestPacket packet = MakeRtpPacket(1, kSsrc, 20);
      EXPECT_EQ(-1, filter.UnprotectRtp(packet.data(), packet.length, &packet.length));
    }
  }
}

// "two answers" is refused although its first entry alone would match, and "second offered" shows
// that the search goes past the first offered entry. "tag" and "suite" each change one half of the
// match and keep the other.
TEST(SrtpFilterTest, AnswerMustCarryOneOfferedTagAndSuite) {
  struct Case {
    const char* name;
    std::vector<CryptoParams> offer;
    std::vector<CryptoParams> answer;
    bool ok;
  };
  const Case cases[] = {
      {"match", {kOffer}, {kAnswer}, true},
      {"second offered", {kOffer, Crypto(2, kCs32, 3)}, {Crypto(2, kCs32, 4)}, true},
      {"gcm", {Crypto(5, kGcm128, 3)}, {Crypto(5, kGcm128, 4)}, true},
      {"two answers", {kOffer}, {kAnswer, Crypto(2, kCs80, 4)}, false},
      {"tag", {kOffer}, {Crypto(2, kCs80, 2)}, false},
      {"suite", {kOffer}, {Crypto(1, kCs32, 2)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SrtpFilter filter;
    ASSERT_TRUE(filter.SetOffer(c.offer, CS_LOCAL));
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.ok, filter.SetAnswer(c.answer, CS_REMOTE));
    EXPECT_EQ(c.ok, filter.IsActive());
    // Pins the refusal to the matching step; a failure in decoding or keying would log another
    // text.
    EXPECT_EQ(c.ok ? 0 : 1, log.CountExact("Invalid parameters in SRTP answer"));
    if (!c.ok)
      EXPECT_EQ(SrtpFilter::ST_SENTOFFER, filter.state());
  }
}

// Traffic in both directions would also pass if both filters mixed up the two keys in the same
// way. The packets are therefore also opened with plain sessions that hold one known key each.
TEST(SrtpFilterTest, EachSideSendsWithItsOwnKey) {
  NegotiatedPair pair;
  ASSERT_TRUE(pair.ok);
  EXPECT_EQ(0, SendRtp(&pair.a, &pair.b, 1));
  EXPECT_EQ(0, SendRtp(&pair.b, &pair.a, 1));

  // A (the offerer) sends under the offered key, B under the answered one.
  const std::vector<uint8_t> offer_key = TestKey(rtc::kSrtpAes128CmSha1_80, 1);
  const std::vector<uint8_t> answer_key = TestKey(rtc::kSrtpAes128CmSha1_80, 2);
  SrtpSession offer_receiver;
  SrtpSession answer_receiver;
  ASSERT_TRUE(offer_receiver.SetKey(SrtpDirection::kReceiving, 1, offer_key.data(),
                                    offer_key.size()));
  ASSERT_TRUE(answer_receiver.SetKey(SrtpDirection::kReceiving, 1, answer_key.data(),
                                     answer_key.size()));
  // Sequence number 2, as 1 has been used in both directions above.
  TestPacket from_a = MakeRtpPacket(2, kSsrc, 50);
  TestPacket from_b = MakeRtpPacket(2, kSsrc, 50);
  ASSERT_TRUE(pair.a.ProtectRtp(from_a.data(), from_a.length, from_a.capacity(),
                                &from_a.length));
  ASSERT_TRUE(pair.b.ProtectRtp(from_b.data(), from_b.length, from_b.capacity(),
                                &from_b.length));
  // Unprotecting works in place, so the second receiver needs its own copy of the protected bytes.
  TestPacket from_a_copy = from_a;
  EXPECT_EQ(0, offer_receiver.UnprotectRtp(from_a.data(), from_a.length, &from_a.length));
  // 7 is libsrtp's code for failed authentication: the tag was made with the offered key, not the
  // answered one.
  EXPECT_EQ(7, answer_receiver.UnprotectRtp(from_a_copy.data(), from_a_copy.length,
                                            &from_a_copy.length));
  EXPECT_EQ(0, answer_receiver.UnprotectRtp(from_b.data(), from_b.length, &from_b.length));

  // RTCP goes on the RTP sessions while no RTCP keys are set.
  TestPacket rtcp = MakeRtcpPacket(kSsrc);
  ASSERT_TRUE(pair.a.ProtectRtcp(rtcp.data(), rtcp.length, rtcp.capacity(), &rtcp.length));
  EXPECT_TRUE(pair.b.UnprotectRtcp(rtcp.data(), rtcp.length, &rtcp.length));

  // A replay reaches B as code 9; it was neither authenticated nor decrypted.
  TestPacket packet = MakeRtpPacket(3, kSsrc, 100);
  ASSERT_TRUE(pair.a.ProtectRtp(packet.data(), packet.length, packet.capacity(),
                                &packet.length));
  // Copied while still protected, because the next call decrypts `packet` itself.
  TestPacket replay = packet;
  ASSERT_EQ(0, pair.b.UnprotectRtp(packet.data(), packet.length, &packet.length));
  const std::vector<uint8_t> sent = replay.bytes();
  EXPECT_EQ(9, pair.b.UnprotectRtp(replay.data(), replay.length, &replay.length));
  EXPECT_EQ(sent, replay.bytes());
}

// A re-offer with unchanged crypto keeps the sessions: the receiver's
// replay window and both rollover counters survive it.
TEST(SrtpFilterTest, SameParametersAgainKeepTheSessions) {
  NegotiatedPair pair;
  ASSERT_TRUE(pair.ok);
  // 65534, 65535 and 65536 become 65534, 65535 and 0 in 16 bits, so the rollover counters on both
  // sides step from 0 to 1.
  for (int seq = 65534; seq <= 65536; ++seq)
    ASSERT_EQ(0, SendRtp(&pair.a, &pair.b, static_cast<uint16_t>(seq)));
  TestPacket old_packet = MakeRtpPacket(1, kSsrc, 100);  // after the wrap
  ASSERT_TRUE(pair.a.ProtectRtp(old_packet.data(), old_packet.length,
                                old_packet.capacity(), &old_packet.length));
  // Kept in protected form for two later deliveries: one that must be recognized as a replay, and
  // one after the reset.
  TestPacket replay = old_packet;
  ASSERT_EQ(0, pair.b.UnprotectRtp(old_packet.data(), old_packet.length,
                                   &old_packet.length));

  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(pair.a.SetOffer({kOffer}, CS_LOCAL));
  ASSERT_TRUE(pair.b.SetOffer({kOffer}, CS_REMOTE));
  ASSERT_TRUE(pair.b.SetAnswer({kAnswer}, CS_LOCAL));
  ASSERT_TRUE(pair.a.SetAnswer({kAnswer}, CS_REMOTE));
  // One line from each filter: B on giving its answer, A on receiving it.
  EXPECT_EQ(2, log.CountExact("Applying the same SRTP parameters again. No-op."));
  // Protected at rollover count 1. A receiver that had restarted at 0 would compute another index
  // and fail to authenticate it.
  EXPECT_EQ(0, SendRtp(&pair.a, &pair.b, 2));
  // Uses a copy so that `replay` stays available for the check after the reset. Code 9 requires a
  // replay window that still remembers sequence number 1.
  TestPacket again = replay;
  EXPECT_EQ(9, pair.b.UnprotectRtp(again.data(), again.length, &again.length));

  // After a reset the same parameters make new sessions, which have seen
  // nothing yet.
  pair.b.ResetParams();
  ASSERT_TRUE(pair.b.SetOffer({kOffer}, CS_REMOTE));
  ASSERT_TRUE(pair.b.SetAnswer({kAnswer}, CS_LOCAL));
  // Still 2: the reset cleared the applied parameters, so this answer keys new sessions and does
  // not pass as a repeat.
  EXPECT_EQ(2, log.CountExact("Applying the same SRTP parameters again. No-op."));
  int out = 0;
  // The packet was protected at rollover count 1 and the new session starts at 0, so success is
  // not demanded. What matters is that the result is not the replay code, since the new window is
  // empty.
  EXPECT_NE(9, pair.b.UnprotectRtp(replay.data(), replay.length, &out));
}

TEST(SrtpFilterTest, StrictInlineKeys) {
  // 30 bytes are ten groups of three and give 40 characters without padding. Cut to 29 bytes, the
  // key still gives 40 characters, now ending in '=': correct Base64 that the length check has to
  // stop.
  const std::vector<uint8_t> key30 = TestKey(rtc::kSrtpAes128CmSha1_80, 2);
  const std::string good30 = InlineKey(key30);
  std::vector<uint8_t> key29(key30.begin(), key30.end() - 1);
  // Key and salt of this suite are 32 + 12 = 44 bytes, that is 14 groups of three and two bytes
  // over: 60 characters, the last one '='. The 30-byte key has no padding to remove, so the
  // padding case needs this one.
  const std::string good46 = InlineKey(TestKey(rtc::kSrtpAeadAes256Gcm, 2));
  ASSERT_EQ('=', good46.back());
  const std::string unpadded = good46.substr(0, good46.size() - 1);
  // 7 is the length of "inline:", which the substr(7) calls below cut off.
  ASSERT_EQ(7u + 40, good30.size());
  ASSERT_EQ(7u + 60, good46.size());
  struct Case {
    const char* name;
    const char* suite;
    std::string key_params;
    bool ok;
  };
  // '|' is not in the Base64 alphabet, so the suffix cases already fail in the strict decoder. The
  // stray-character case replaces the character at index 20 and keeps the length at 47, so a look
  // at the size alone would not expose it.
  const Case cases[] = {
      {"40 characters", kCs80, good30, true},
      {"60 characters for AES-256-GCM", "AEAD_AES_256_GCM", good46, true},
      {"lifetime", kCs80, good30 + "|2^31", false},
      {"mki", kCs80, good30 + "|1:4", false},
      {"lifetime and mki", kCs80, good30 + "|2^20|1:4", false},
      {"missing padding", "AEAD_AES_256_GCM", unpadded, false},
      {"stray character", kCs80, good30.substr(0, 20) + "*" + good30.substr(21), false},
      {"white space", kCs80, good30 + " ", false},
      {"29 bytes", kCs80, InlineKey(key29), false},
      {"no inline prefix", kCs80, good30.substr(7), false},
      {"upper-case prefix", kCs80, "INLINE:" + good30.substr(7), false},
      {"empty", kCs80, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SrtpFilter filter;
    // The offer carries a well-formed key for the same suite, so a refusal can be put down to the
    // answer's key_params.
    ASSERT_TRUE(filter.SetOffer({Crypto(1, c.suite, 1)}, CS_LOCAL));
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.ok, filter.SetAnswer({CryptoParams(1, c.suite, c.key_params, "")},
                                     CS_REMOTE));
    EXPECT_EQ(c.ok, filter.IsActive());
    EXPECT_EQ(c.ok ? 0 : 1, log.CountExact("Failed to apply negotiated SRTP parameters"));
  }
}

TEST(SrtpFilterTest, UnknownSuiteNamesAreRefused) {
  SrtpFilter filter;
  // SetOffer takes the unknown name because it just stores the list. The answer repeats the same
  // line, so tag and suite match, and the refusal comes from the name lookup in ApplySdesParams,
  // before a key is decoded.
  CryptoParams offer(1, "AES_CM_256_HMAC_SHA1_80", kOffer.key_params, "");
  ASSERT_TRUE(filter.SetOffer({offer}, CS_LOCAL));
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(filter.SetAnswer({offer}, CS_REMOTE));
  EXPECT_EQ(1, log.CountExact("Unknown crypto suite(s) received: send cipher_suite "
                              "AES_CM_256_HMAC_SHA1_80 recv cipher_suite "
                              "AES_CM_256_HMAC_SHA1_80"));
}

// A failed re-negotiation must not cut a live call's media: the keys in
// force stay, and so do the parameters they were made from.
TEST(SrtpFilterTest, FailedReofferKeepsTheKeysInForce) {
  NegotiatedPair pair;
  ASSERT_TRUE(pair.ok);
  ASSERT_EQ(0, SendRtp(&pair.a, &pair.b, 1));

  // The suffix goes unnoticed in SetOffer. The answer then matches by tag and suite, the key text
  // differs from the applied one, so the no-op path is not taken, and the decoder refuses it.
  CryptoParams bad_offer(1, kCs80, kOffer.key_params + "|2^31", "");
  ASSERT_TRUE(pair.a.SetOffer({bad_offer}, CS_LOCAL));
  EXPECT_FALSE(pair.a.SetAnswer({kAnswer}, CS_REMOTE));
  // Still an active state, so the packets below travel on the sessions of the first negotiation.
  EXPECT_EQ(SrtpFilter::ST_SENTUPDATEDOFFER, pair.a.state());
  EXPECT_EQ(0, SendRtp(&pair.a, &pair.b, 2));
  EXPECT_EQ(0, SendRtp(&pair.b, &pair.a, 2));

  kiv_test::CapturingLogSink log;
  // The pending local offer may be replaced by another local one. The no-op line then shows that
  // the failed attempt did not overwrite the applied parameters.
  ASSERT_TRUE(pair.a.SetOffer({kOffer}, CS_LOCAL));
  EXPECT_TRUE(pair.a.SetAnswer({kAnswer}, CS_REMOTE));
  EXPECT_EQ(1, log.CountExact("Applying the same SRTP parameters again. No-op."));
  EXPECT_EQ(0, SendRtp(&pair.a, &pair.b, 3));
}

TEST(SrtpFilterTest, FailedDtlsKeyingKeepsTheOldSessions) {
  NegotiatedPair pair;
  ASSERT_TRUE(pair.ok);
  // An updated offer answered provisionally without crypto: inactive, but
  // the sessions of the call are still there.
  ASSERT_TRUE(pair.a.SetOffer({kOffer}, CS_LOCAL));
  ASSERT_TRUE(pair.a.SetProvisionalAnswer({}, CS_REMOTE));
  ASSERT_FALSE(pair.a.IsActive());
  const std::vector<uint8_t> key = TestKey(rtc::kSrtpAes128CmSha1_80, 7);
  // The receive key is one byte short while the send key fits, so the failure comes after a new
  // send session has been keyed. Neither that session nor a change of state may reach the filter.
  EXPECT_FALSE(pair.a.SetRtpParams(1, key.data(), key.size(), 1, key.data(), 29));
  EXPECT_FALSE(pair.a.IsActive());

  kiv_test::CapturingLogSink log;
  // The final answer returns to ST_ACTIVE on the sessions kept through the inactive phase. Had the
  // failed SetRtpParams cleared the applied parameters, an activation would be logged here and not
  // the no-op.
  EXPECT_TRUE(pair.a.SetAnswer({kAnswer}, CS_REMOTE));
  EXPECT_EQ(1, log.CountExact("Applying the same SRTP parameters again. No-op."));
  EXPECT_EQ(0, SendRtp(&pair.a, &pair.b, 1));
  EXPECT_EQ(0, SendRtp(&pair.b, &pair.a, 1));
}

struct DtlsPair {
  // In the initializers `suite` is the parameter, which hides the member. A sends with key_a and
  // receives with key_b; B is given the same two the other way round.
  explicit DtlsPair(int suite = rtc::kSrtpAes128CmSha1_80)
      : suite(suite), key_a(TestKey(suite, 10)), key_b(TestKey(suite, 11)) {
    ok = a.SetRtpParams(suite, key_a.data(), key_a.size(), suite, key_b.data(),
                        key_b.size()) &&
         b.SetRtpParams(suite, key_b.data(), key_b.size(), suite, key_a.data(),
                        key_a.size());
  }
  int suite;
  std::vector<uint8_t> key_a;
  std::vector<uint8_t> key_b;
  SrtpFilter a;
  SrtpFilter b;
  bool ok = false;
};

TEST(SrtpFilterTest, DtlsKeysForEverySuite) {
  for (int suite : {1, 2, 7, 8}) {
    SCOPED_TRACE(suite);
    DtlsPair pair(suite);
    ASSERT_TRUE(pair.ok);
    EXPECT_EQ(0, SendRtp(&pair.a, &pair.b, 1));
    EXPECT_EQ(0, SendRtp(&pair.b, &pair.a, 1));
    int overhead = 0;
    ASSERT_TRUE(pair.a.GetSrtpOverhead(&overhead));
    // Tag lengths in bytes: 80 bits are 10 for suite 1, 32 bits are 4 for suite 2, and suites 7
    // and 8 have 16.
    EXPECT_EQ(suite == 1 ? 10 : suite == 2 ? 4 : 16, overhead);
  }
}

TEST(SrtpFilterTest, UpdateRtpParamsNeedsAnActiveFilterAndKeepsTheStream) {
  const std::vector<uint8_t> key = TestKey(rtc::kSrtpAes128CmSha1_80, 12);
  SrtpFilter inactive;
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(inactive.UpdateRtpParams(1, key.data(), key.size(), 1, key.data(),
                                        key.size()));
  EXPECT_EQ(1, log.CountExact("Tried to update SRTP Params when filter is not active"));

  DtlsPair pair;
  ASSERT_TRUE(pair.ok);
  // Sends 65535 and then 0, so the re-keying below happens after the rollover counters have moved
  // to 1.
  for (int seq = 65535; seq <= 65536; ++seq)
    ASSERT_EQ(0, SendRtp(&pair.a, &pair.b, static_cast<uint16_t>(seq)));
  // A gets a new send key and keeps its receive key; B's call mirrors that. Between the two calls
  // the sides disagree on A's key, so no packet may be sent until both are done.
  ASSERT_TRUE(pair.a.UpdateRtpParams(1, key.data(), key.size(), 1, pair.key_b.data(),
                                     pair.key_b.size()));
  ASSERT_TRUE(pair.b.UpdateRtpParams(1, pair.key_b.data(), pair.key_b.size(), 1,
                                     key.data(), key.size()));
  EXPECT_EQ(2, log.CountExact("SRTP updated with negotiated parameters: send cipher_suite "
                              "1 recv cipher_suite 1"));
  // Sequence number 1 follows the 0 sent in the loop, so A's stream goes on across the change of
  // key. In the other direction this is the first packet, under the unchanged key_b.
  EXPECT_EQ(0, SendRtp(&pair.a, &pair.b, 1));
  EXPECT_EQ(0, SendRtp(&pair.b, &pair.a, 1));
}

TEST(SrtpFilterTest, ProtectRtcpUsesTheRtcpSessionOnceSet) {
  DtlsPair pair;
  ASSERT_TRUE(pair.ok);
  const std::vector<uint8_t> rtcp_a = TestKey(1, 20);
  const std::vector<uint8_t> rtcp_b = TestKey(1, 21);
  // Which key protected an SRTCP packet from A.
  auto keyed_with = [&](const std::vector<uint8_t>& key) {
    // A new packet and a new receiver for each call, so no replay window from an earlier check can
    // influence the result. False means that the key did not fit.
    TestPacket rtcp = MakeRtcpPacket(kSsrc);
    EXPECT_TRUE(pair.a.ProtectRtcp(rtcp.data(), rtcp.length, rtcp.capacity(),
                                   &rtcp.length));
    SrtpSession receiver;
    EXPECT_TRUE(receiver.SetKey(SrtpDirection::kReceiving, 1, key.data(), key.size()));
    return receiver.UnprotectRtcp(rtcp.data(), rtcp.length, &rtcp.length);
  };
  // No RTCP keys are set yet, so the packet must be under A's RTP send key.
  EXPECT_TRUE(keyed_with(pair.key_a));

  ASSERT_TRUE(pair.a.SetRtcpParams(1, rtcp_a.data(), rtcp_a.size(), 1, rtcp_b.data(),
                                   rtcp_b.size()));
  ASSERT_TRUE(pair.b.SetRtcpParams(1, rtcp_b.data(), rtcp_b.size(), 1, rtcp_a.data(),
                                   rtcp_a.size()));
  EXPECT_TRUE(keyed_with(rtcp_a));
  EXPECT_FALSE(keyed_with(pair.key_a));
  TestPacket rtcp = MakeRtcpPacket(kSsrc);
  // keyed_with looks just at what A sends; this direction covers A's receiving RTCP session.
  ASSERT_TRUE(pair.b.ProtectRtcp(rtcp.data(), rtcp.length, rtcp.capacity(), &rtcp.length));
  EXPECT_TRUE(pair.a.UnprotectRtcp(rtcp.data(), rtcp.length, &rtcp.length));
  // RTP keeps its own sessions.
  EXPECT_EQ(0, SendRtp(&pair.a, &pair.b, 1));

  kiv_test::CapturingLogSink log;
  // Even the same keys are refused, because the filter asks whether a session exists and not what
  // it was keyed with.
  EXPECT_FALSE(pair.a.SetRtcpParams(1, rtcp_a.data(), rtcp_a.size(), 1,
                                    rtcp_b.data(), rtcp_b.size()));
  EXPECT_EQ(1, log.CountExact("Tried to set SRTCP Params when filter already active"));
}

// Half of the RTCP keying failing leaves no RTCP session, so that a later,
// correct call is not refused as a second one.
TEST(SrtpFilterTest, HalfFailedRtcpKeyingCanBeRepeated) {
  DtlsPair pair;
  ASSERT_TRUE(pair.ok);
  const std::vector<uint8_t> key = TestKey(1, 30);
  // Suite 3 makes the receive half fail after the send half, with suite 1, has been keyed. If that
  // half were kept, the last call of this test would be refused as already active.
  EXPECT_FALSE(pair.a.SetRtcpParams(1, key.data(), key.size(), 3, key.data(),
                                    key.size()));
  // RTCP still goes on the RTP send session.
  TestPacket rtcp = MakeRtcpPacket(kSsrc);
  ASSERT_TRUE(pair.a.ProtectRtcp(rtcp.data(), rtcp.length, rtcp.capacity(), &rtcp.length));
  // B has no RTCP keys either and opens the packet with its RTP receive session, so success means
  // that A used its RTP key.
  EXPECT_TRUE(pair.b.UnprotectRtcp(rtcp.data(), rtcp.length, &rtcp.length));
  EXPECT_TRUE(pair.a.SetRtcpParams(1, key.data(), key.size(), 1, key.data(),
                                   key.size()));
}

TEST(SrtpFilterTest, NothingWorksBeforeActive) {
  // A newly built filter has no sessions, so the state check must come before any of them is used;
  // otherwise the RTC_CHECK would end the test program.
  SrtpFilter filter;
  TestPacket packet = MakeRtpPacket(1, kSsrc, 20);
  int out = 0;
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(filter.ProtectRtp(packet.data(), packet.length, packet.capacity(), &out));
  EXPECT_FALSE(filter.ProtectRtcp(packet.data(), packet.length, packet.capacity(), &out));
  // This method returns a code, where 0 means success, so its refusal is -1 and not false.
  EXPECT_EQ(-1, filter.UnprotectRtp(packet.data(), packet.length, &out));
  EXPECT_FALSE(filter.UnprotectRtcp(packet.data(), packet.length, &out));
  EXPECT_FALSE(filter.GetSrtpOverhead(&out));
  // The texts differ by method, so one line of each shows that the five calls were refused at
  // their own checks.
  for (const char* text : {"Failed to ProtectRtp: SRTP not active",
                           "Failed to ProtectRtcp: SRTP not active",
                           "Failed to UnprotectRtp: SRTP not active",
                           "Failed to UnprotectRtcp: SRTP not active",
                           "Failed to GetSrtpOverhead: SRTP not active"}) {
    EXPECT_EQ(1, log.CountExact(text)) << text;
  }
}

// Remote ids are for sending, and only sessions keyed afterwards use them:
// a repeated send of one index is refused only then.
TEST(SrtpFilterTest, HeaderExtensionIdsReachOnlyLaterSendSessions) {
  DtlsPair pair;
  ASSERT_TRUE(pair.ok);
  // Set after the keying in DtlsPair, so the send session in use does not learn of the ids.
  pair.a.SetEncryptedHeaderExtensionIds(CS_REMOTE, {1});
  // Sends sequence number 40 twice through one filter and tells whether both were accepted.
  auto protect_twice = [](SrtpFilter* filter) {
    TestPacket first = MakeRtpPacket(40, kSsrc, 30, 1);
    TestPacket second = MakeRtpPacket(40, kSsrc, 30, 2);
    return filter->ProtectRtp(first.data(), first.length, first.capacity(),
                              &first.length) &&
           filter->ProtectRtp(second.data(), second.length, second.capacity(),
                              &second.length);
  };
  EXPECT_TRUE(protect_twice(&pair.a));
  // Needed because SetRtpParams refuses an active filter. The ids outlive the reset and the keys
  // are the same as before, so the different outcome below comes from the ids.
  pair.a.ResetParams();
  ASSERT_TRUE(pair.a.SetRtpParams(1, pair.key_a.data(), pair.key_a.size(), 1,
                                  pair.key_b.data(), pair.key_b.size()));
  EXPECT_FALSE(protect_twice(&pair.a));

  SrtpFilter local;
  // Local ids go to the receiving side. The send session is keyed without any, so the repeated
  // index passes.
  local.SetEncryptedHeaderExtensionIds(CS_LOCAL, {1});
  ASSERT_TRUE(local.SetRtpParams(1, pair.key_a.data(), pair.key_a.size(), 1,
                                 pair.key_b.data(), pair.key_b.size()));
  EXPECT_TRUE(protect_twice(&local));
}

// Every refusal, of the filter and of its sessions, names suites and counts
// only: no key, in any form, reaches a log line.
TEST(SrtpFilterTest, KeysNeverReachALog) {
  const std::vector<uint8_t> key = TestKey(1, 40);
  const std::string key_params = InlineKey(key);
  // The key is searched for below as Base64, as hex and as raw bytes.
  const std::string base64 = key_params.substr(7);
  std::string hex;
  for (uint8_t byte : key) {
    // Two digits and the terminating NUL.
    char digits[3];
    snprintf(digits, sizeof(digits), "%02x", byte);
    hex += digits;
  }
  kiv_test::CapturingLogSink log;
  {
    // The order matters: refusals that need a pending offer come first, then one good answer makes
    // the filter active, then the refusals that need an active one. Return values are ignored, as
    // the log is what counts here.
    const CryptoParams crypto(1, kCs80, key_params, "");
    SrtpFilter filter;
    filter.SetOffer({crypto}, CS_LOCAL);
    // This key has a suffix and the next is cut to 30 characters, prefix included; both match the
    // offer and are refused when parsed.
    filter.SetAnswer({CryptoParams(1, kCs80, key_params + "|2^31", "")}, CS_REMOTE);
    filter.SetAnswer({CryptoParams(1, kCs80, key_params.substr(0, 30), "")}, CS_REMOTE);
    filter.SetAnswer({crypto, crypto}, CS_REMOTE);
    // Stopped at the matching step, since the offer has no entry with that suite, so it does not
    // reach the line that prints suite names.
    filter.SetAnswer({CryptoParams(1, "BOGUS", key_params, "")}, CS_REMOTE);
    filter.SetOffer({crypto}, CS_REMOTE);
    // A short key, then a suite that cannot be keyed, then an RTCP pair whose second half fails.
    // None of them moves the state, so the good answer below is still accepted.
    filter.SetRtpParams(1, key.data(), 29, 1, key.data(), key.size());
    filter.SetRtpParams(3, key.data(), key.size(), 1, key.data(), key.size());
    filter.SetRtcpParams(1, key.data(), key.size(), 3, key.data(), key.size());
    // One line serves as offer and answer, so both directions share a key, and the filter becomes
    // active.
    filter.SetAnswer({crypto}, CS_REMOTE);
    filter.SetRtpParams(1, key.data(), key.size(), 1, key.data(), key.size());
    filter.UpdateRtpParams(1, key.data(), 10, 1, key.data(), key.size());
    filter.UpdateRtpParams(9, key.data(), key.size(), 1, key.data(), key.size());
    TestPacket packet = MakeRtpPacket(1, kSsrc, 20);
    int out = 0;
    // max_length equals the packet length, which leaves no room for the authentication tag.
    filter.ProtectRtp(packet.data(), packet.length, packet.length, &out);
    filter.UnprotectRtp(packet.data(), packet.length, &out);
    filter.UnprotectRtcp(packet.data(), packet.length, &out);
    filter.ResetParams();
  }
  // Guards against an empty capture, with which the loop below would pass without checking a line.
  ASSERT_GT(log.lines().size(), 10u);
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find(base64)) << line;
    // A truncated key counts as well: 16 Base64 characters carry the first 12 bytes, and the 16
    // hex digits below the first 8.
    EXPECT_EQ(std::string::npos, line.find(base64.substr(0, 16))) << line;
    EXPECT_EQ(std::string::npos, line.find("inline")) << line;
    EXPECT_EQ(std::string::npos, line.find(hex.substr(0, 16))) << line;
    // The length is given explicitly, since a zero byte in the key would end a C string early.
    EXPECT_EQ(std::string::npos,
              line.find(std::string(reinterpret_cast<const char*>(key.data()), 8)))
        << line;
  }
}

}  // namespace
}  // namespace cricket
