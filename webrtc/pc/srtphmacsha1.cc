#include "webrtc/pc/srtphmacsha1.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <srtp2/auth.h>
#include <srtp2/srtp.h>

#include <cstring>
#include <new>

#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

constexpr int kDigestLength = 20;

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

EVP_MAC_CTX* MacContext(void* state) {
  return static_cast<EVP_MAC_CTX*>(state);
}

srtp_err_status_t MacDealloc(srtp_auth_t* auth) {
  // Freeing the context cleanses its keyed states.
  EVP_MAC_CTX_free(MacContext(auth->state));
  delete auth;
  return srtp_err_status_ok;
}

srtp_err_status_t MacInit(void* state, const uint8_t* key, int key_length) {
  char digest[] = "SHA1";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end()};
  if (EVP_MAC_init(MacContext(state), key, static_cast<size_t>(key_length),
                   params) != 1) {
    return srtp_err_status_init_fail;
  }
  return srtp_err_status_ok;
}

// A packet's MAC starts from the keyed states kept since keying.
srtp_err_status_t MacStart(void* state) {
  if (EVP_MAC_init(MacContext(state), nullptr, 0, nullptr) != 1)
    return srtp_err_status_auth_fail;
  return srtp_err_status_ok;
}

srtp_err_status_t MacUpdate(void* state, const uint8_t* buffer, int octets) {
  if (EVP_MAC_update(MacContext(state), buffer, static_cast<size_t>(octets)) != 1)
    return srtp_err_status_auth_fail;
  return srtp_err_status_ok;
}

// Takes the packet's last octets and writes the first `tag_length` octets
// of its MAC.
srtp_err_status_t MacCompute(void* state, const uint8_t* buffer, int octets,
                          int tag_length, uint8_t* tag) {
  if (tag_length > kDigestLength)
    return srtp_err_status_bad_param;
  uint8_t digest[kDigestLength];
  size_t written = 0;
  if (MacUpdate(state, buffer, octets) != srtp_err_status_ok ||
      EVP_MAC_final(MacContext(state), digest, &written, sizeof(digest)) != 1 ||
      written != sizeof(digest)) {
    return srtp_err_status_auth_fail;
  }
  memcpy(tag, digest, static_cast<size_t>(tag_length));
  return srtp_err_status_ok;
}

srtp_err_status_t MacAlloc(srtp_auth_t** auth, int key_length, int tag_length);

const srtp_auth_type_t kHmacSha1 = {
    MacAlloc,
    MacDealloc,
    MacInit,
    MacCompute,
    MacUpdate,
    MacStart,
    "HMAC-SHA1 on one OpenSSL context per key",
    &kMacTestCase,
    SRTP_HMAC_SHA1};

// Keys and tags longer than the digest are refused, as libsrtp's own does.
srtp_err_status_t MacAlloc(srtp_auth_t** auth, int key_length, int tag_length) {
  if (key_length > kDigestLength || tag_length > kDigestLength)
    return srtp_err_status_bad_param;
  auto* made = new (std::nothrow) srtp_auth_t();
  if (made == nullptr)
    return srtp_err_status_alloc_fail;
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  made->state = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
  EVP_MAC_free(mac);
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
  const srtp_err_status_t err = srtp_replace_auth_type(&kHmacSha1, SRTP_HMAC_SHA1);
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_WARNING) << "SRTP: HMAC-SHA1 on OpenSSL not installed, err="
                        << err << "; libsrtp's own is used";
    return false;
  }
  return true;
}

}  // namespace cricket
