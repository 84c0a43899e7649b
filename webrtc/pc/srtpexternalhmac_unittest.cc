/*
 * Exercises authentication type 4 in two ways. The first test goes through real SRTP contexts: it
 * acquires the library, protects packets under two keys, unprotects one of them, then releases and
 * shuts down, and does it all again. The second calls the module's function table directly, with
 * no SrtpLibrary set-up, to check its size limits and libsrtp's self-test of it.
 */
#include "webrtc/pc/srtpexternalhmac.h"

#include <srtp2/srtp.h>

#include <cstring>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/pc/srtplibrary.h"

namespace cricket {
namespace {

// A context whose RTP policy authenticates with type 4: AES-128 counter
// mode, a 20-byte authentication key and a 10-byte tag.
srtp_err_status_t CreateTypeFourContext(srtp_t* context, srtp_ssrc_type_t direction,
                                        uint8_t key_byte) {
  // Sixteen octets of AES key followed by fourteen of salt. The array can be local because
  // srtp_create derives its session keys from it during the call.
  uint8_t key[30];
  memset(key, key_byte, sizeof(key));
  srtp_policy_t policy;
  memset(&policy, 0, sizeof(policy));
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
  // Has to follow the suite helper, which fills in the whole RTP policy including auth_type. RTCP
  // below keeps the helper's HMAC-SHA1.
  policy.rtp.auth_type = kExternalHmacAuthType;
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
  policy.ssrc.type = direction;
  policy.key = key;
  policy.window_size = 1024;
  policy.allow_repeat_tx = 1;
  return srtp_create(context, &policy);
}

std::vector<uint8_t> RtpPacket(uint16_t sequence) {
  // A 12-byte header, 20 bytes of payload and 10 spare bytes, because srtp_protect appends the tag
  // in place and needs the room.
  std::vector<uint8_t> packet(12 + 20 + kExternalHmacPlaceholderLength, 0x5a);
  // RTP version 2 with no padding, extension or contributing sources.
  packet[0] = 0x80;
  packet[1] = 111;
  packet[2] = static_cast<uint8_t>(sequence >> 8);
  packet[3] = static_cast<uint8_t>(sequence);
  // Clears the timestamp (bytes 4 to 7) and the SSRC (bytes 8 to 11).
  memset(&packet[4], 0, 8);
  packet[11] = 1;  // SSRC 1
  return packet;
}

// Every set-up of libsrtp, the first and one after a shutdown, registers
// type 4: a packet protected with it carries the placeholder whatever the
// key, and the other side accepts it.
TEST(SrtpExternalHmac, EverySetUpRegistersTypeFour) {
  for (const char* round : {"first set-up", "after a shutdown"}) {
    SCOPED_TRACE(round);
    // One acquisition for each of the three contexts, matched by the three releases in the loop at
    // the end of the round.
    ASSERT_TRUE(SrtpLibrary::AcquireContext());
    ASSERT_TRUE(SrtpLibrary::AcquireContext());
    ASSERT_TRUE(SrtpLibrary::AcquireContext());
    srtp_t sender_a = nullptr, sender_b = nullptr, receiver = nullptr;
    ASSERT_EQ(srtp_err_status_ok, CreateTypeFourContext(&sender_a, ssrc_any_outbound, 1));
    ASSERT_EQ(srtp_err_status_ok, CreateTypeFourContext(&sender_b, ssrc_any_outbound, 2));
    // Shares key byte 1 with sender_a, so it can decrypt that sender's payload and the comparison
    // with the original packet can hold.
    ASSERT_EQ(srtp_err_status_ok, CreateTypeFourContext(&receiver, ssrc_any_inbound, 1));
    std::vector<uint8_t> a = RtpPacket(7), b = RtpPacket(7);
    // Header and payload only; the spare tag bytes are not counted. srtp_protect raises the length
    // to 42 and srtp_unprotect brings it back to 32.
    int a_length = 32, b_length = 32;
    ASSERT_EQ(srtp_err_status_ok, srtp_protect(sender_a, a.data(), &a_length));
    ASSERT_EQ(srtp_err_status_ok, srtp_protect(sender_b, b.data(), &b_length));
    ASSERT_EQ(32 + kExternalHmacPlaceholderLength, a_length);
    const std::vector<uint8_t> placeholder(kExternalHmacPlaceholder,
                                           kExternalHmacPlaceholder + kExternalHmacPlaceholderLength);
    EXPECT_EQ(placeholder, std::vector<uint8_t>(a.begin() + 32, a.end()));
    EXPECT_EQ(placeholder, std::vector<uint8_t>(b.begin() + 32, b.end()));
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 12, a.begin() + 32),
              std::vector<uint8_t>(b.begin() + 12, b.begin() + 32))
        << "the payloads are encrypted with their own keys";
    EXPECT_EQ(srtp_err_status_ok, srtp_unprotect(receiver, a.data(), &a_length));
    EXPECT_EQ(32, a_length);
    const std::vector<uint8_t> sent = RtpPacket(7);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 32),
              std::vector<uint8_t>(a.begin(), a.begin() + 32));
    for (srtp_t context : {sender_a, sender_b, receiver}) {
      // Each context is freed before its hold on the library is released, so libsrtp is still set
      // up when its dealloc functions run.
      srtp_dealloc(context);
      SrtpLibrary::ReleaseContext();
    }
    SrtpLibrary::Shutdown();
    EXPECT_FALSE(SrtpLibrary::IsInitializedForTesting());
  }
}

// The module's limits and its own self-test, which a wrong expected tag
// fails.
TEST(SrtpExternalHmac, KeysAndTagsAreAtMostTwentyBytes) {
  const srtp_auth_type_t* module = ExternalHmacModule();
  struct Case {
    int key_length;
    int out_length;
    srtp_err_status_t alloc;
  } cases[] = {{20, 10, srtp_err_status_ok},
               {20, 20, srtp_err_status_ok},
               {21, 10, srtp_err_status_bad_param},
               {20, 21, srtp_err_status_bad_param}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key_length << "/" << c.out_length);
    srtp_auth_t* auth = nullptr;
    ASSERT_EQ(c.alloc, module->alloc(&auth, c.key_length, c.out_length));
    // A refused alloc leaves the pointer null, so there is no record to inspect or free.
    if (auth == nullptr) continue;
    EXPECT_EQ(module, auth->type);
    EXPECT_EQ(c.out_length, auth->out_len);
    EXPECT_EQ(0, auth->prefix_len);
    // One byte longer than the limit, so the array really holds the 21 bytes that the refused init
    // call claims.
    const uint8_t key[21] = {};
    EXPECT_EQ(srtp_err_status_ok, module->init(auth->state, key, c.key_length));
    EXPECT_EQ(srtp_err_status_bad_param, module->init(auth->state, key, 21));
    EXPECT_EQ(srtp_err_status_ok, module->dealloc(auth));
  }
  EXPECT_EQ(srtp_err_status_ok, srtp_auth_type_self_test(module));
  const uint8_t other_tag[kExternalHmacPlaceholderLength] = {1};
  // A copy of the module's own case with only the tag changed, which pins the failure below on the
  // tag comparison.
  srtp_auth_test_case_t wrong = *module->test_data;
  wrong.tag = other_tag;
  EXPECT_NE(srtp_err_status_ok, srtp_auth_type_test(module, &wrong));
}

}  // namespace
}  // namespace cricket
