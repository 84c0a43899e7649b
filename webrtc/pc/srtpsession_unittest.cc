/*
 * Drives SrtpSession through real libsrtp: a pair of sessions is keyed alike, a packet is
 * protected in place, perhaps altered or duplicated, then unprotected, and the bytes, return codes
 * and captured log lines are compared. A log sink is created before the calls whose lines it
 * counts, and a fake clock before the sessions, because the failure summary's interval runs from
 * their construction. The SrtpLibraryTest cases work on process-wide library state, so they shut
 * it down first and count set-ups relative to a baseline. The last ones hold the installed AES
 * counter mode and HMAC-SHA1 against libsrtp's own, octet for octet.
 */
#include "webrtc/pc/srtpsession.h"

#include <gtest/gtest.h>
#include <srtp2/auth.h>
#include <srtp2/cipher.h>
#include <srtp2/crypto_types.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/srtpaescounter.h"
#include "webrtc/pc/srtphmacsha1.h"
#include "webrtc/pc/srtplibrary.h"
#include "webrtc/pc/srtppolicy.h"
#include "webrtc/pc/srtptestutil.h"
#include "webrtc/rtc_base/fake_clock.h"

// libsrtp's own AES counter mode and HMAC-SHA1 and its kernel's look-ups,
// exported under these names without a header.
extern "C" {
// The address of this table is its identity: comparing it with the kernel's entry tells which
// implementation is installed.
extern const srtp_cipher_type_t srtp_aes_icm_128;
extern const srtp_auth_type_t srtp_hmac;
// With C linkage the linker does not check the signature, so this declaration must be kept in step
// with the library by hand.
const srtp_cipher_type_t* srtp_crypto_kernel_get_cipher_type(
    srtp_cipher_type_id_t id);
const srtp_auth_type_t* srtp_crypto_kernel_get_auth_type(srtp_auth_type_id_t id);
}

namespace cricket {
namespace {

const uint32_t kSsrc = 0x11223344;
const int kSuites[] = {rtc::kSrtpAes128CmSha1_80, rtc::kSrtpAes128CmSha1_32,
                       rtc::kSrtpAeadAes128Gcm, rtc::kSrtpAeadAes256Gcm};

// A sending and a receiving session keyed alike.
struct SessionPair {
  // The header ids go in before SetKey because they take effect at the next keying; set afterwards
  // they would change nothing here. If the sender fails to key, the receiver is not tried. A
  // constructor cannot return the outcome, so tests assert `keyed` before using the pair.
  explicit SessionPair(int suite, const std::vector<int>& header_ids = {}) {
    const std::vector<uint8_t> key = TestKey(suite, 1);
    send.SetEncryptedHeaderExtensionIds(header_ids);
    recv.SetEncryptedHeaderExtensionIds(header_ids);
    keyed = send.SetKey(SrtpDirection::kSending, suite, key.data(), key.size()) &&
            recv.SetKey(SrtpDirection::kReceiving, suite, key.data(), key.size());
  }
  // Protects `packet` in place; its length becomes the protected length.
  bool Protect(TestPacket* packet) {
    // The length goes in by value and comes back through the pointer, so the packet describes its
    // protected form afterwards. The capacity includes the 32 spare bytes the helpers append,
    // enough for any tag here.
    return send.ProtectRtp(packet->data(), packet->length, packet->capacity(),
                           &packet->length);
  }
  // Returns libsrtp's code, so success is 0, whereas Protect reports success as true.
  int Unprotect(TestPacket* packet) {
    return recv.UnprotectRtp(packet->data(), packet->length, &packet->length);
  }

  SrtpSession send;
  SrtpSession recv;
  bool keyed = false;
};

TEST(SrtpSessionTest, EverySuiteRoundTripsRtpAndRtcp) {
  for (int suite : kSuites) {
    SCOPED_TRACE(suite);
    SessionPair pair(suite);
    ASSERT_TRUE(pair.keyed);
    // The tag follows the suite: 80 bits is 10 bytes, 32 bits is 4, and both GCM suites use 16.
    const int tag = suite == rtc::kSrtpAes128CmSha1_80   ? 10
                    : suite == rtc::kSrtpAes128CmSha1_32 ? 4
                                                         : 16;
    // The suite with the short RTP tag still uses the 10-byte tag for RTCP; the other suites have
    // one length for both.
    const int rtcp_tag = suite == rtc::kSrtpAes128CmSha1_32 ? 10 : tag;
    EXPECT_EQ(tag, pair.send.rtp_auth_tag_length());
    EXPECT_EQ(rtcp_tag, pair.send.rtcp_auth_tag_length());

    TestPacket rtp = MakeRtpPacket(1, kSsrc, 160);
    const std::vector<uint8_t> plain = rtp.bytes();
    ASSERT_TRUE(pair.Protect(&rtp));
    // For the 10-byte tag this is 12 header + 160 payload + 10 = 182.
    EXPECT_EQ(static_cast<int>(plain.size()) + tag, rtp.length);
    // Compares just the first 172 bytes; with the tag included the sizes would differ and the
    // check would pass even if nothing had been encrypted.
    EXPECT_NE(plain, std::vector<uint8_t>(rtp.buffer.begin(),
                                          rtp.buffer.begin() + plain.size()));
    ASSERT_EQ(0, pair.Unprotect(&rtp));
    // bytes() stops at the current length, so equality also shows that the tag was taken off the
    // length again.
    EXPECT_EQ(plain, rtp.bytes());

    TestPacket rtcp = MakeRtcpPacket(kSsrc);
    const std::vector<uint8_t> plain_rtcp = rtcp.bytes();
    ASSERT_TRUE(pair.send.ProtectRtcp(rtcp.data(), rtcp.length,
                                      rtcp.capacity(), &rtcp.length));
    // The extra 4 is the SRTCP index word: 28 + 10 + 4 = 42 with a 10-byte tag, 28 + 16 + 4 = 48
    // with GCM.
    EXPECT_EQ(static_cast<int>(plain_rtcp.size()) + rtcp_tag + 4, rtcp.length);
    ASSERT_TRUE(pair.recv.UnprotectRtcp(rtcp.data(), rtcp.length, &rtcp.length));
    EXPECT_EQ(plain_rtcp, rtcp.bytes());
  }
}

TEST(SrtpSessionTest, ProtectNeedsRoomForTheTag) {
  struct Case {
    int suite;
    bool rtcp;
    int room;  // bytes after a 50-byte packet
    bool ok;
  };
  // The cases come in pairs around the limit, one byte short and then exact. RTCP adds the index
  // word, so the short-tag suite needs 10 + 4 = 14 and GCM 16 + 4 = 20.
  const Case cases[] = {
      {rtc::kSrtpAes128CmSha1_80, false, 9, false},
      {rtc::kSrtpAes128CmSha1_80, false, 10, true},
      {rtc::kSrtpAes128CmSha1_32, false, 3, false},
      {rtc::kSrtpAes128CmSha1_32, false, 4, true},
      {rtc::kSrtpAes128CmSha1_32, true, 13, false},
      {rtc::kSrtpAes128CmSha1_32, true, 14, true},
      {rtc::kSrtpAeadAes128Gcm, true, 19, false},
      {rtc::kSrtpAeadAes128Gcm, true, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.suite << " rtcp " << c.rtcp << " room "
                                    << c.room);
    SessionPair pair(c.suite);
    ASSERT_TRUE(pair.keyed);
    TestPacket packet = c.rtcp ? MakeRtcpPacket(kSsrc) : MakeRtpPacket(7, kSsrc, 38);
    // The RTP packet is already 12 + 38 = 50 bytes, but the RTCP report is 28, so it is extended
    // with zeros to the same size. The buffer is 82 bytes, more than the largest limit passed
    // (70), so a refusal comes from max_length and not from the real end of memory.
    packet.buffer.resize(50 + kTestPacketRoom);
    packet.length = 50;
    kiv_test::CapturingLogSink log;
    int out = 0;
    const bool ok =
        c.rtcp ? pair.send.ProtectRtcp(packet.data(), 50, 50 + c.room, &out)
               : pair.send.ProtectRtp(packet.data(), 50, 50 + c.room, &out);
    EXPECT_EQ(c.ok, ok);
    if (c.ok) {
      EXPECT_EQ(50 + c.room, out);
    } else {
      // A refused case is one byte short, so the needed size is one more than the limit given:
      // with room 9 the line says 59 is less than 60.
      const std::string text = std::string("Failed to protect ") +
                               (c.rtcp ? "SRTCP" : "SRTP") +
                               " packet: The buffer length " +
                               std::to_string(50 + c.room) +
                               " is less than the needed " +
                               std::to_string(50 + c.room + 1);
      EXPECT_EQ(1, log.CountExact(text));
    }
  }
}

TEST(SrtpSessionTest, RefusesBadKeysSuitesAndASecondSetKey) {
  const std::vector<uint8_t> key = TestKey(rtc::kSrtpAes128CmSha1_80, 1);
  struct Case {
    int suite;
    size_t length;
    const char* log;
  };
  // The first suite takes 16 key + 14 salt = 30 bytes, so 29 is one short. The unsupported suite
  // gets a length of 30, which leaves the suite number as the reason for the refusal.
  const Case cases[] = {
      {rtc::kSrtpAes128CmSha1_80, 29, "Failed to create SRTP session: invalid key"},
      {rtc::kSrtpAes128CmSha1_80, 0, "Failed to create SRTP session: invalid key"},
      {3, 30, "Failed to create SRTP session: unsupported cipher_suite 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    kiv_test::CapturingLogSink log;
    SrtpSession session;
    EXPECT_FALSE(session.SetKey(SrtpDirection::kSending, c.suite,
                                c.length ? key.data() : nullptr, c.length));
    EXPECT_FALSE(session.is_keyed());
    EXPECT_EQ(1, log.CountExact(c.log));
  }

  SrtpSession session;
  ASSERT_TRUE(session.SetKey(SrtpDirection::kSending, rtc::kSrtpAes128CmSha1_80,
                             key.data(), key.size()));
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(session.SetKey(SrtpDirection::kSending, rtc::kSrtpAes128CmSha1_80,
                              key.data(), key.size()));
  EXPECT_EQ(1, log.CountExact(
                   "Failed to create SRTP session: SRTP session already created"));
  // A keyed session gets past the "already created" check here, and the short key is reported with
  // the wording for an update, not for a creation.
  EXPECT_FALSE(session.UpdateKey(SrtpDirection::kSending, rtc::kSrtpAes128CmSha1_80,
                                 key.data(), 29));
  EXPECT_EQ(1, log.CountExact("Failed to update SRTP session: invalid key"));
}

TEST(SrtpSessionTest, UnkeyedSessionRefusesEveryPacket) {
  SrtpSession session;
  TestPacket rtp = MakeRtpPacket(1, kSsrc, 20);
  int out = 0;
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(session.ProtectRtp(rtp.data(), rtp.length, rtp.capacity(), &out));
  EXPECT_FALSE(session.ProtectRtcp(rtp.data(), rtp.length, rtp.capacity(), &out));
  // The unkeyed result is -1 here because 0 means success and the positive values are libsrtp's
  // codes; the other three calls return false.
  EXPECT_EQ(-1, session.UnprotectRtp(rtp.data(), rtp.length, &out));
  EXPECT_FALSE(session.UnprotectRtcp(rtp.data(), rtp.length, &out));
  EXPECT_EQ(1, log.CountExact("Failed to protect SRTP packet: no SRTP Session"));
  EXPECT_EQ(1, log.CountExact("Failed to protect SRTCP packet: no SRTP Session"));
  EXPECT_EQ(1, log.CountExact("Failed to unprotect SRTP packet: no SRTP Session"));
  EXPECT_EQ(1, log.CountExact("Failed to unprotect SRTCP packet: no SRTP Session"));
}

// An update re-keys the context in place: the rollover counter of the
// stream survives, so packets after the wrap keep their index.
TEST(SrtpSessionTest, UpdateKeyKeepsTheStreamAcrossTheWrap) {
  const int suite = rtc::kSrtpAes128CmSha1_80;
  SessionPair pair(suite);
  ASSERT_TRUE(pair.keyed);
  // The cast turns 65536 and 65537 into 0 and 1, so the stream runs 65530 to 65535, 0, 1 and its
  // rollover counter goes from 0 to 1 before the update.
  for (int seq = 65530; seq <= 65536 + 1; ++seq) {
    TestPacket packet = MakeRtpPacket(static_cast<uint16_t>(seq), kSsrc, 40);
    ASSERT_TRUE(pair.Protect(&packet));
    ASSERT_EQ(0, pair.Unprotect(&packet)) << seq;
  }
  const std::vector<uint8_t> key2 = TestKey(suite, 2);
  ASSERT_TRUE(pair.send.UpdateKey(SrtpDirection::kSending, suite, key2.data(),
                                  key2.size()));
  ASSERT_TRUE(pair.recv.UpdateKey(SrtpDirection::kReceiving, suite, key2.data(),
                                  key2.size()));
  // With rollover 1 this packet has index 65536 + 2 = 65538. A context rebuilt by the update would
  // start again at rollover 0.
  TestPacket packet = MakeRtpPacket(2, kSsrc, 40);
  ASSERT_TRUE(pair.Protect(&packet));
  // Copied while still protected, since unprotecting works in place and the fresh receiver below
  // needs the ciphertext.
  TestPacket copy = packet;
  EXPECT_EQ(0, pair.Unprotect(&packet));

  // A receiver new to the stream assumes rollover 0 and fails to
  // authenticate: the sender really did keep rollover 1.
  SrtpSession fresh;
  // Same key as the sender, so a wrong key cannot explain the failure. This receiver takes
  // sequence number 2 as index 2, and the rollover counter is part of what the tag covers.
  ASSERT_TRUE(fresh.SetKey(SrtpDirection::kReceiving, suite, key2.data(),
                           key2.size()));
  EXPECT_EQ(srtp_err_status_auth_fail,
            fresh.UnprotectRtp(copy.data(), copy.length, &copy.length));
}

TEST(SrtpSessionTest, ReplayIsRefusedAndStaysEncrypted) {
  SessionPair pair(rtc::kSrtpAes128CmSha1_80);
  ASSERT_TRUE(pair.keyed);
  TestPacket packet = MakeRtpPacket(100, kSsrc, 80);
  const std::vector<uint8_t> plain = packet.bytes();
  ASSERT_TRUE(pair.Protect(&packet));
  // Must be copied before the first unprotect, which decrypts the original in place.
  TestPacket replay = packet;
  const std::vector<uint8_t> protected_bytes = replay.bytes();
  ASSERT_EQ(0, pair.Unprotect(&packet));

  // Starting values that a successful or counted call would not leave behind, so any write to the
  // outputs shows.
  int error_code = -5;
  uint64_t failures = 99;
  int out = 0;
  EXPECT_EQ(srtp_err_status_replay_fail,
            pair.recv.UnprotectRtp(replay.data(), replay.length, &out,
                                   &error_code, &failures));
  // Nothing was authenticated or decrypted: the payload is still the
  // ciphertext, and the authentication-failure outputs are untouched.
  EXPECT_EQ(protected_bytes, replay.bytes());
  // Starts after the 12-byte RTP header, which SRTP leaves readable and which is therefore equal
  // in both.
  EXPECT_NE(0, memcmp(plain.data() + 12, replay.data() + 12, plain.size() - 12));
  EXPECT_EQ(-5, error_code);
  EXPECT_EQ(99u, failures);
}

TEST(SrtpSessionTest, TamperedPacketFailsAuthentication) {
  for (int suite : kSuites) {
    SCOPED_TRACE(suite);
    SessionPair pair(suite);
    ASSERT_TRUE(pair.keyed);
    TestPacket packet = MakeRtpPacket(5, kSsrc, 60);
    ASSERT_TRUE(pair.Protect(&packet));
    // Flips one bit of the ciphertext, at payload offset 30 - 12 = 18. The header stays intact, so
    // the packet still finds its stream and passes the replay check before the tag is tested.
    packet.buffer[30] ^= 0x01;
    EXPECT_EQ(srtp_err_status_auth_fail, pair.Unprotect(&packet));
  }
}

// Policies authenticate with libsrtp's HMAC-SHA1 or GCM, never with an
// authentication type that someone could have registered in their place.
TEST(SrtpSessionTest, EveryPolicyUsesRealAuthentication) {
  for (int suite : kSuites) {
    SCOPED_TRACE(suite);
    SrtpSuitePolicy policy;
    ASSERT_TRUE(GetSrtpSuitePolicy(suite, &policy));
    for (const srtp_crypto_policy_t& p : {policy.rtp, policy.rtcp}) {
      const bool gcm = p.cipher_type == SRTP_AES_GCM_128 ||
                       p.cipher_type == SRTP_AES_GCM_256;
      if (gcm) {
        // GCM authenticates inside the cipher, so a null separate authentication type is right
        // here as long as the security services still ask for both confidentiality and
        // authentication.
        EXPECT_EQ(SRTP_NULL_AUTH, p.auth_type);
        EXPECT_EQ(p.sec_serv, sec_serv_conf_and_auth);
      } else {
        EXPECT_EQ(SRTP_HMAC_SHA1, p.auth_type);
        // HMAC-SHA1 is keyed with 160 bits, whatever length the tag is cut to.
        EXPECT_EQ(20, p.auth_key_len);
      }
      EXPECT_NE(4, p.auth_type);
    }
  }
  SrtpSuitePolicy policy;
  EXPECT_FALSE(GetSrtpSuitePolicy(3, &policy));
}

// Sending one index twice is a retransmission for counter mode without
// encrypted header extensions; with GCM, or with header extensions that
// change between sends, it would reuse a nonce over other bytes.
TEST(SrtpSessionTest, RepeatedIndexWithChangedBytesIsRefusedWhereUnsafe) {
  struct Case {
    int suite;
    std::vector<int> header_ids;
    bool repeat_allowed;
  };
  // The third case differs from the first in its header ids alone, which shows that configuring
  // them is what turns a repeat from allowed to refused.
  const Case cases[] = {
      {rtc::kSrtpAes128CmSha1_80, {}, true},
      {rtc::kSrtpAes128CmSha1_32, {}, true},
      {rtc::kSrtpAes128CmSha1_80, {1}, false},
      {rtc::kSrtpAeadAes128Gcm, {}, false},
      {rtc::kSrtpAeadAes256Gcm, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.suite << " ids " << c.header_ids.size());
    SessionPair pair(c.suite, c.header_ids);
    ASSERT_TRUE(pair.keyed);
    // Both packets carry sequence number 9 and so the same index; the payload fill is the
    // difference. Neither has a header extension, so the refusal with ids set rests on the
    // session's configuration and not on the packet.
    TestPacket first = MakeRtpPacket(9, kSsrc, 40, 0x10);
    TestPacket changed = MakeRtpPacket(9, kSsrc, 40, 0x20);
    ASSERT_TRUE(pair.Protect(&first));
    EXPECT_EQ(c.repeat_allowed, pair.Protect(&changed));
  }
}

TEST(SrtpSessionTest, FailureSummaryComesEveryTwoMinutesOnTheFakeClock) {
  // Created before the pair so that the summaries start timing at a known instant.
  rtc::ScopedFakeClock clock(1000 * rtc::kNumNanosecsPerSec);
  SessionPair pair(rtc::kSrtpAes128CmSha1_80);
  ASSERT_TRUE(pair.keyed);
  kiv_test::CapturingLogSink log;
  int next_seq = 1;
  // Takes a new sequence number for each packet, because a repeated one could be refused as a
  // replay before its tag is checked. The byte is flipped after protecting, at payload offset 20 -
  // 12 = 8, so the tag no longer matches.
  auto forged = [&]() {
    TestPacket packet = MakeRtpPacket(next_seq++, kSsrc, 60);
    EXPECT_TRUE(pair.Protect(&packet));
    packet.buffer[20] ^= 0xff;
    return packet;
  };

  // Failures at 30000, 60000 and 90000 ms after construction: the running count goes 1, 2, 3 and
  // no summary is due yet.
  for (uint64_t expected = 1; expected <= 3; ++expected) {
    clock.AdvanceTimeMillis(30000);
    TestPacket packet = forged();
    int error_code = 0;
    uint64_t count = 0;
    int out = 0;
    EXPECT_EQ(7, pair.recv.UnprotectRtp(packet.data(), packet.length, &out,
                                        &error_code, &count));
    EXPECT_EQ(7, error_code);
    EXPECT_EQ(expected, count);
  }
  // A replay counts under e9 and leaves the outputs alone.
  TestPacket good = MakeRtpPacket(next_seq++, kSsrc, 60);
  ASSERT_TRUE(pair.Protect(&good));
  TestPacket replay = good;
  // The genuine packet has to be accepted first; that is what makes its copy a replay, code 9.
  ASSERT_EQ(0, pair.Unprotect(&good));
  int error_code = 0;
  uint64_t count = 0;
  int out = 0;
  EXPECT_EQ(9, pair.recv.UnprotectRtp(replay.data(), replay.length, &out,
                                      &error_code, &count));
  EXPECT_EQ(0, error_code);
  EXPECT_EQ(0u, count);
  EXPECT_EQ(0, log.Count("Failed to unprotect SRTP packet"));

  clock.AdvanceTimeMillis(29999);  // 119999 ms after construction
  TestPacket packet = forged();
  // The fourth authentication failure. It is counted even though the caller passes no outputs for
  // it.
  EXPECT_EQ(7, pair.Unprotect(&packet));
  EXPECT_EQ(0, log.Count("Failed to unprotect SRTP packet"));

  clock.AdvanceTimeMillis(1);  // 120000 ms
  packet = forged();
  // 12 + 60 + 10 = 82, the protected length that the summary prints as inlen.
  const int in_length = packet.length;
  EXPECT_EQ(7, pair.recv.UnprotectRtp(packet.data(), packet.length, &out,
                                      &error_code, &count));
  // Three failures in the loop, one at 119999 ms and this one make 5. The failure that triggers
  // the summary is included in it, and the replay appears separately as e9 1.
  EXPECT_EQ(5u, count);
  EXPECT_EQ(1, log.CountExact("Failed to unprotect SRTP packet, err=7 e7 5 e9 1 "
                              "e10 0 ex 0 inlen " +
                              std::to_string(in_length)));
  // The counts start again.
  packet = forged();
  EXPECT_EQ(7, pair.recv.UnprotectRtp(packet.data(), packet.length, &out,
                                      &error_code, &count));
  // The clock has not moved since the summary, so this failure opens a new count and adds no
  // second line.
  EXPECT_EQ(1u, count);
  EXPECT_EQ(1, log.Count("Failed to unprotect SRTP packet"));
}

TEST(SrtpSessionTest, RtcpFailuresAreSummarisedNotLoggedPerPacket) {
  rtc::ScopedFakeClock clock(1000 * rtc::kNumNanosecsPerSec);
  SessionPair pair(rtc::kSrtpAes128CmSha1_80);
  ASSERT_TRUE(pair.keyed);
  kiv_test::CapturingLogSink log;
  int in_length = 0;
  for (int i = 0; i < 50; ++i) {
    // The first 49 failures fall at the moment of construction; the last comes a full interval
    // later and brings out one line for all 50.
    if (i == 49)
      clock.AdvanceTimeMillis(SrtpFailureSummary::kIntervalMs);
    TestPacket rtcp = MakeRtcpPacket(kSsrc);
    ASSERT_TRUE(pair.send.ProtectRtcp(rtcp.data(), rtcp.length, rtcp.capacity(),
                                      &rtcp.length));
    // Byte 10 lies past the 8 bytes of SRTCP header that stay readable, so the damage hits
    // encrypted data. Each protect call uses a new SRTCP index, so the packets fail on the tag and
    // not as replays.
    rtcp.buffer[10] ^= 0x01;
    // Saved before unprotecting, because that call is given the same length as its output. It is
    // 28 + 10 + 4 = 42.
    in_length = rtcp.length;
    EXPECT_FALSE(pair.recv.UnprotectRtcp(rtcp.data(), rtcp.length, &rtcp.length));
  }
  EXPECT_EQ(1, log.Count("Failed to unprotect SRTCP packet"));
  EXPECT_EQ(1, log.CountExact("Failed to unprotect SRTCP packet, err=7 e7 50 e9 0 "
                              "e10 0 ex 0 inlen " +
                              std::to_string(in_length)));
}

// libsrtp reports a stream used against its direction as an SSRC
// collision, through the event handler, to the session that owns it.
TEST(SrtpSessionTest, LibraryEventsAreLogged) {
  SessionPair pair(rtc::kSrtpAes128CmSha1_80);
  ASSERT_TRUE(pair.keyed);
  TestPacket packet = MakeRtpPacket(1, kSsrc, 40);
  // This round trip is needed so that the receiving context knows the SSRC as an inbound stream;
  // the collision arises when the same SSRC is then used for sending.
  ASSERT_TRUE(pair.Protect(&packet));
  ASSERT_EQ(0, pair.Unprotect(&packet));
  kiv_test::CapturingLogSink log;
  TestPacket again = MakeRtpPacket(2, kSsrc, 40);
  int out = 0;
  // The result is deliberately not checked: the event's log line is what counts here.
  pair.recv.ProtectRtp(again.data(), again.length, again.capacity(), &out);
  EXPECT_EQ(1, log.CountExact("SRTP event: SSRC collision"));
}

// The library tests run one after another in one process; each starts from
// a shut-down library.
class SrtpLibraryTest : public testing::Test {
 protected:
  // A shutdown is put off while any context lives, so the assertion also catches a session left
  // over from an earlier test.
  void SetUp() override {
    ShutdownSrtp();
    ASSERT_FALSE(SrtpLibrary::IsInitializedForTesting());
  }
};

TEST_F(SrtpLibraryTest, SetUpOnceByConcurrentKeyingAndAgainAfterShutdown) {
  // The count belongs to the process and carries over from earlier tests, so the checks are made
  // relative to it.
  const int set_ups = SrtpLibrary::SetUpCountForTesting();
  std::vector<std::thread> threads;
  // Four threads keying 20 pairs each race for the first set-up. The number of live contexts may
  // drop to zero between pairs, but without a requested shutdown the library stays up, so one
  // set-up is expected for all 80.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 20; ++i) {
        SessionPair pair(rtc::kSrtpAes128CmSha1_80);
        EXPECT_TRUE(pair.keyed);
      }
    });
  }
  // Joined before the count is read, so no keying is still running.
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(set_ups + 1, SrtpLibrary::SetUpCountForTesting());

  ShutdownSrtp();
  EXPECT_FALSE(SrtpLibrary::IsInitializedForTesting());
  ShutdownSrtp();  // nothing to do
  SessionPair pair(rtc::kSrtpAeadAes128Gcm);
  EXPECT_TRUE(pair.keyed);
  // One set-up for the threads and one for the keying after the shutdown.
  EXPECT_EQ(set_ups + 2, SrtpLibrary::SetUpCountForTesting());
}

TEST_F(SrtpLibraryTest, InitSetsUpAheadOfTheFirstSessionOnce) {
  const int set_ups = SrtpLibrary::SetUpCountForTesting();
  ASSERT_TRUE(InitSrtp());
  EXPECT_TRUE(SrtpLibrary::IsInitializedForTesting());
  EXPECT_TRUE(InitSrtp());
  {
    // The inner scope ends both contexts before the shutdown below, which would otherwise be left
    // pending.
    SessionPair pair(rtc::kSrtpAes128CmSha1_80);
    EXPECT_TRUE(pair.keyed);
  }
  // The session found it set up.
  EXPECT_EQ(set_ups + 1, SrtpLibrary::SetUpCountForTesting());
  // It holds no context: with no session live, a shutdown is at once.
  ShutdownSrtp();
  EXPECT_FALSE(SrtpLibrary::IsInitializedForTesting());
}

TEST_F(SrtpLibraryTest, ShutdownWaitsForTheLastLiveContext) {
  // Held by pointer so that the test decides when its two contexts end.
  auto first = std::make_unique<SessionPair>(rtc::kSrtpAes128CmSha1_80);
  ASSERT_TRUE(first->keyed);
  // Two contexts are live, so this records the request and leaves the library up.
  ShutdownSrtp();
  EXPECT_TRUE(SrtpLibrary::IsInitializedForTesting());
  // The live sessions still work.
  TestPacket packet = MakeRtpPacket(1, kSsrc, 30);
  ASSERT_TRUE(first->Protect(&packet));
  EXPECT_EQ(0, first->Unprotect(&packet));

  first.reset();
  // Ending the last context carries out the shutdown asked for earlier, with no second call.
  EXPECT_FALSE(SrtpLibrary::IsInitializedForTesting());

  // A keying while a shutdown is pending keeps the library up.
  auto second = std::make_unique<SessionPair>(rtc::kSrtpAes128CmSha1_80);
  ShutdownSrtp();
  // Keyed while the shutdown is pending and the second pair still lives. When that pair goes,
  // these two contexts must still have a working library under them.
  SessionPair third(rtc::kSrtpAes128CmSha1_80);
  second.reset();
  EXPECT_TRUE(SrtpLibrary::IsInitializedForTesting());
  // Sequence number 1 can be used again with the same SSRC because replay state belongs to a
  // context, and this pair has not seen a packet.
  TestPacket later = MakeRtpPacket(1, kSsrc, 30);
  ASSERT_TRUE(third.Protect(&later));
  EXPECT_EQ(0, third.Unprotect(&later));
}

// Sessions keyed while this lives use libsrtp's own AES counter mode and
// HMAC-SHA1; ours are back in its kernel when it goes.
class LibsrtpsOwnCounterModeAndMac {
 public:
  // Needs a library that is already set up, since it replaces entries in the live kernel. It uses
  // EXPECT because gtest's ASSERT macros cannot be used in constructors or destructors.
  LibsrtpsOwnCounterModeAndMac() {
    EXPECT_EQ(srtp_err_status_ok,
              srtp_replace_cipher_type(&srtp_aes_icm_128, SRTP_AES_ICM_128));
    EXPECT_EQ(srtp_err_status_ok,
              srtp_replace_auth_type(&srtp_hmac, SRTP_HMAC_SHA1));
  }
  ~LibsrtpsOwnCounterModeAndMac() {
    EXPECT_TRUE(InstallSrtpAesCounterMode());
    EXPECT_TRUE(InstallSrtpHmacSha1());
  }
};

// Tells by address: an entry that is present but is not libsrtp's own table counts as ours. A
// missing entry gives false.
bool OursAreInstalled() {
  const srtp_cipher_type_t* cipher =
      srtp_crypto_kernel_get_cipher_type(SRTP_AES_ICM_128);
  const srtp_auth_type_t* mac = srtp_crypto_kernel_get_auth_type(SRTP_HMAC_SHA1);
  return cipher != nullptr && cipher != &srtp_aes_icm_128 && mac != nullptr &&
         mac != &srtp_hmac;
}

TEST_F(SrtpLibraryTest, EverySetUpInstallsACounterModeAndMacWithLibsrtpsBytes) {
  ASSERT_TRUE(InitSrtp());
  EXPECT_TRUE(OursAreInstalled());
  // Going down and up again checks that the replacement happens at each set-up and not just at the
  // process's first.
  ShutdownSrtp();
  ASSERT_TRUE(InitSrtp());
  ASSERT_TRUE(OursAreInstalled());

  for (int suite : kSuites) {
    SCOPED_TRACE(suite);
    // Declared outside the inner scope because this pair must be keyed while libsrtp's own types
    // are in place and yet outlive that scope.
    std::unique_ptr<SessionPair> theirs;
    {
      LibsrtpsOwnCounterModeAndMac own;
      theirs = std::make_unique<SessionPair>(suite);
    }
    // Keyed after the scope has closed and put ours back; moved inside it, the test would compare
    // libsrtp with itself.
    SessionPair ours(suite);
    ASSERT_TRUE(theirs->keyed);
    ASSERT_TRUE(ours.keyed);
    // Incremented before use, so the seven packets run 0xfffb to 0xffff, then 0 and 1. The two
    // largest payloads are sent after the wrap, with rollover 1.
    uint16_t sequence_number = 0xfffa;  // across the wrap
    // Sizes around the 16-byte AES block (empty, one byte, one short, exact, one over), a small
    // packet, and 1188 + 12 = 1200 bytes.
    for (int payload : {0, 1, 15, 16, 17, 160, 1188}) {
      SCOPED_TRACE(payload);
      TestPacket plain = MakeRtpPacket(++sequence_number, kSsrc, payload);
      TestPacket by_ours = plain;
      TestPacket by_theirs = plain;
      ASSERT_TRUE(ours.Protect(&by_ours));
      ASSERT_TRUE(theirs->Protect(&by_theirs));
      // Covers ciphertext and tag together, and must come before the unprotect calls, which
      // overwrite both packets.
      EXPECT_EQ(by_theirs.bytes(), by_ours.bytes());
      // Each side reads the other's packet.
      ASSERT_EQ(0, ours.Unprotect(&by_theirs));
      ASSERT_EQ(0, theirs->Unprotect(&by_ours));
      EXPECT_EQ(plain.bytes(), by_ours.bytes());
      EXPECT_EQ(plain.bytes(), by_theirs.bytes());
    }
    // The plain report is the same each time, but the SRTCP index moves on, so three different
    // indexes are compared.
    for (int report = 0; report < 3; ++report) {
      TestPacket by_ours = MakeRtcpPacket(kSsrc);
      TestPacket by_theirs = by_ours;
      ASSERT_TRUE(ours.send.ProtectRtcp(by_ours.data(), by_ours.length,
                                        by_ours.capacity(), &by_ours.length));
      ASSERT_TRUE(theirs->send.ProtectRtcp(by_theirs.data(), by_theirs.length,
                                           by_theirs.capacity(),
                                           &by_theirs.length));
      EXPECT_EQ(by_theirs.bytes(), by_ours.bytes());
      EXPECT_TRUE(ours.recv.UnprotectRtcp(by_theirs.data(), by_theirs.length,
                                          &by_theirs.length));
      EXPECT_EQ(MakeRtcpPacket(kSsrc).bytes(), by_theirs.bytes());
    }
  }
}

// `length` octets of keystream from `type` for one key and index, taken in
// pieces of the given sizes (the last piece takes the rest).
std::vector<uint8_t> Keystream(const srtp_cipher_type_t* type, int length,
                               const std::vector<unsigned int>& pieces) {
  // Calls the type's functions directly, without a session, so the split into pieces is in the
  // caller's hands. A failed alloc returns an empty stream, which cannot equal a reference of 700
  // octets.
  srtp_cipher_t* cipher = nullptr;
  EXPECT_EQ(srtp_err_status_ok,
            type->alloc(&cipher, SRTP_AES_ICM_128_KEY_LEN_WSALT, 0));
  if (cipher == nullptr)
    return {};
  const std::vector<uint8_t> key = TestKey(rtc::kSrtpAes128CmSha1_80, 3);
  // The last two octets are zero because counter mode counts blocks in them; the octets before
  // them select the packet.
  uint8_t index[16] = {0, 0, 0, 0, 0, 0, 0x12, 0x34, 0, 0, 0, 0, 0, 7, 0, 0};
  EXPECT_EQ(srtp_err_status_ok, type->init(cipher->state, key.data()));
  EXPECT_EQ(srtp_err_status_ok,
            type->set_iv(cipher->state, index, srtp_direction_encrypt));
  // Encrypting XORs the keystream into the buffer, so starting from zeros leaves the keystream
  // itself.
  std::vector<uint8_t> stream(length, 0);
  unsigned int at = 0;
  for (size_t p = 0; at < stream.size(); ++p) {
    unsigned int piece = p < pieces.size() ? pieces[p] : stream.size() - at;
    // Keeps a listed piece from running past the end. With 700 octets and pieces 256, 255, 2 the
    // calls end at 256, 511 and 513, and the last takes the remaining 187.
    piece = std::min<unsigned int>(piece, stream.size() - at);
    // The length is passed by pointer, as libsrtp's cipher interface asks. A piece of 0 is a valid
    // call that must leave the stream position alone.
    EXPECT_EQ(srtp_err_status_ok, type->encrypt(cipher->state, &stream[at], &piece));
    at += piece;
  }
  type->dealloc(cipher);
  return stream;
}

TEST_F(SrtpLibraryTest, CounterModeKeystreamContinuesAcrossCallsAsLibsrtpsOwn) {
  ASSERT_TRUE(InitSrtp());
  const srtp_cipher_type_t* ours =
      srtp_crypto_kernel_get_cipher_type(SRTP_AES_ICM_128);
  // Without this check the comparison could pass by setting libsrtp's cipher against itself.
  ASSERT_TRUE(ours != nullptr && ours != &srtp_aes_icm_128);
  // More than one call's worth of counter blocks.
  const int kLength = 700;
  // One call for all 700 octets, 43 full blocks and 12 octets more, serves as the reference.
  const std::vector<uint8_t> theirs = Keystream(&srtp_aes_icm_128, kLength, {});
  EXPECT_EQ(theirs, Keystream(ours, kLength, {}));
  // The pieces end at 1, 16, 32, 49, 49, 52, 352 and 381, so calls stop on a block boundary, one
  // octet past it and inside a block. Leftover keystream must carry over from one call to the
  // next.
  EXPECT_EQ(theirs, Keystream(ours, kLength, {1, 15, 16, 17, 0, 3, 300, 29}));
  // Ends at 256, exactly 16 blocks, then at 511, one octet short of a block; the piece of 2 then
  // straddles the boundary at 512.
  EXPECT_EQ(theirs, Keystream(ours, kLength, {256, 255, 2}));
}

}  // namespace
}  // namespace cricket
