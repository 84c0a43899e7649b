#include "webrtc/pc/srtphmacsha1.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <srtp2/auth.h>
#include <srtp2/srtp.h>

#include <cstring>
#include <new>

#include "webrtc/rtc_base/logging.h"

// OpenSSL 3 marks SHA-1's own functions deprecated in favour of its EVP
// digests and MACs, whose restart from a keyed state copies that state
// through the heap: six allocations and five parameter look-ups by name for
// every packet. The keyed states below are plain copies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace cricket {
namespace {

constexpr int kDigestLength = SHA_DIGEST_LENGTH;

// RFC 2202, test case 1.
const uint8_t kMacTestKey[20] = {0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b,
                                 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b,
                                 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b};
const uint8_t kMacTestData[8] = {'H', 'i', ' ', 'T', 'h', 'e', 'r', 'e'};
const uint8_t kMacTestTag[kDigestLength] = {
    0xb6, 0x17, 0x31, 0x86, 0x55, 0x05, 0x72, 0x64, 0xe2, 0x8b,
    0xc0, 0xb6, 0xfb, 0x37, 0x8c, 0x8e, 0xf1, 0x46, 0xbe, 0x00};
const srtp_auth_test_case_t kMacTestCase = {
    sizeof(kMacTestKey), kMacTestKey, sizeof(kMacTestData), kMacTestData,
    sizeof(kMacTestTag), kMacTestTag, nullptr};

// RFC 2104's keyed hashes: the inner and outer SHA-1 states after the padded
// key's block, made at keying; each packet runs on a copy of the inner one.
struct MacState {
  SHA_CTX inner_keyed;
  SHA_CTX outer_keyed;
  SHA_CTX running;
};

MacState* State(void* state) {
  return static_cast<MacState*>(state);
}

srtp_err_status_t MacDealloc(srtp_auth_t* auth) {
  if (auth->state != nullptr) {
    OPENSSL_cleanse(auth->state, sizeof(MacState));
    delete State(auth->state);
  }
  delete auth;
  return srtp_err_status_ok;
}

// Keys are at most a digest long (see MacAlloc), shorter than a block.
srtp_err_status_t MacInit(void* state_pointer, const uint8_t* key,
                          int key_length) {
  MacState* state = State(state_pointer);
  uint8_t inner_pad[SHA_CBLOCK];
  uint8_t outer_pad[SHA_CBLOCK];
  memset(inner_pad, 0x36, sizeof(inner_pad));
  memset(outer_pad, 0x5c, sizeof(outer_pad));
  for (int i = 0; i < key_length; ++i) {
    inner_pad[i] ^= key[i];
    outer_pad[i] ^= key[i];
  }
  const bool keyed = SHA1_Init(&state->inner_keyed) == 1 &&
                     SHA1_Update(&state->inner_keyed, inner_pad, SHA_CBLOCK) == 1 &&
                     SHA1_Init(&state->outer_keyed) == 1 &&
                     SHA1_Update(&state->outer_keyed, outer_pad, SHA_CBLOCK) == 1;
  OPENSSL_cleanse(inner_pad, sizeof(inner_pad));
  OPENSSL_cleanse(outer_pad, sizeof(outer_pad));
  state->running = state->inner_keyed;
  return keyed ? srtp_err_status_ok : srtp_err_status_init_fail;
}

srtp_err_status_t MacStart(void* state_pointer) {
  MacState* state = State(state_pointer);
  state->running = state->inner_keyed;
  return srtp_err_status_ok;
}

srtp_err_status_t MacUpdate(void* state_pointer, const uint8_t* buffer,
                            int octets) {
  if (SHA1_Update(&State(state_pointer)->running, buffer,
                  static_cast<size_t>(octets)) != 1) {
    return srtp_err_status_auth_fail;
  }
  return srtp_err_status_ok;
}

// Takes the packet's last octets and writes the first `tag_length` octets
// of its MAC.
srtp_err_status_t MacCompute(void* state_pointer, const uint8_t* buffer,
                             int octets, int tag_length, uint8_t* tag) {
  if (tag_length > kDigestLength)
    return srtp_err_status_bad_param;
  MacState* state = State(state_pointer);
  uint8_t inner[kDigestLength];
  uint8_t digest[kDigestLength];
  SHA_CTX outer = state->outer_keyed;
  const bool computed =
      SHA1_Update(&state->running, buffer, static_cast<size_t>(octets)) == 1 &&
      SHA1_Final(inner, &state->running) == 1 &&
      SHA1_Update(&outer, inner, sizeof(inner)) == 1 &&
      SHA1_Final(digest, &outer) == 1;
  if (!computed)
    return srtp_err_status_auth_fail;
  memcpy(tag, digest, static_cast<size_t>(tag_length));
  return srtp_err_status_ok;
}

srtp_err_status_t MacAlloc(srtp_auth_t** auth, int key_length,
                           int tag_length);

const srtp_auth_type_t kHmacSha1 = {
    MacAlloc,
    MacDealloc,
    MacInit,
    MacCompute,
    MacUpdate,
    MacStart,
    "HMAC-SHA1 on OpenSSL's SHA-1, keyed once per key",
    &kMacTestCase,
    SRTP_HMAC_SHA1};

// Keys and tags longer than the digest are refused, as libsrtp's own does.
srtp_err_status_t MacAlloc(srtp_auth_t** auth, int key_length,
                           int tag_length) {
  if (key_length < 0 || key_length > kDigestLength || tag_length > kDigestLength)
    return srtp_err_status_bad_param;
  auto* made = new (std::nothrow) srtp_auth_t();
  if (made == nullptr)
    return srtp_err_status_alloc_fail;
  made->state = new (std::nothrow) MacState();
  if (made->state == nullptr) {
    MacDealloc(made);
    return srtp_err_status_alloc_fail;
  }
  made->type = &kHmacSha1;
  made->out_len = tag_length;
  made->key_len = key_length;
  made->prefix_len = 0;
  *auth = made;
  return srtp_err_status_ok;
}

}  // namespace

bool InstallSrtpHmacSha1() {
  const srtp_err_status_t err =
      srtp_replace_auth_type(&kHmacSha1, SRTP_HMAC_SHA1);
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_WARNING) << "SRTP: HMAC-SHA1 on OpenSSL not installed, err="
                        << err << "; libsrtp's own is used";
    return false;
  }
  return true;
}

}  // namespace cricket

#pragma GCC diagnostic pop
