#include "webrtc/pc/srtpaescounter.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <srtp2/cipher.h>
#include <srtp2/srtp.h>

#include <new>

#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

constexpr int kKeyLength = 16;
constexpr int kBlockLength = 16;

// One keyed cipher: the AES key schedule lives in `context` from keying on.
struct CounterState {
  EVP_CIPHER_CTX* context = nullptr;
  // The salt, its last two octets 0: the packet's block counter.
  uint8_t offset[kBlockLength] = {};
};

// RFC 3711, B.2: the keystream of the first two blocks of index 0.
const uint8_t kCounterTestKey[SRTP_AES_ICM_128_KEY_LEN_WSALT] = {
    0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7,
    0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c, 0xf0, 0xf1, 0xf2, 0xf3,
    0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd};
uint8_t kCounterTestIndex[kBlockLength] = {};
const uint8_t kCounterTestPlaintext[32] = {};
const uint8_t kCounterTestCiphertext[32] = {
    0xe0, 0x3e, 0xad, 0x09, 0x35, 0xc9, 0x5e, 0x80, 0xe1, 0x66, 0xb1,
    0x6d, 0xd9, 0x2b, 0x4e, 0xb4, 0xd2, 0x35, 0x13, 0x16, 0x2b, 0x02,
    0xd0, 0xf7, 0x2a, 0x43, 0xa2, 0xfe, 0x4a, 0x5f, 0x97, 0xab};
const srtp_cipher_test_case_t kCounterTestCase = {
    SRTP_AES_ICM_128_KEY_LEN_WSALT,
    kCounterTestKey,
    kCounterTestIndex,
    sizeof(kCounterTestPlaintext),
    kCounterTestPlaintext,
    sizeof(kCounterTestCiphertext),
    kCounterTestCiphertext,
    0,
    nullptr,
    0,
    nullptr};

srtp_err_status_t CounterDealloc(srtp_cipher_t* cipher) {
  auto* state = static_cast<CounterState*>(cipher->state);
  if (state != nullptr) {
    EVP_CIPHER_CTX_free(state->context);
    OPENSSL_cleanse(state->offset, sizeof(state->offset));
    delete state;
  }
  delete cipher;
  return srtp_err_status_ok;
}

srtp_err_status_t CounterInit(void* state_pointer, const uint8_t* key) {
  auto* state = static_cast<CounterState*>(state_pointer);
  for (int i = 0; i < SRTP_AES_ICM_128_KEY_LEN_WSALT - kKeyLength; ++i)
    state->offset[i] = key[kKeyLength + i];
  if (EVP_EncryptInit_ex(state->context, EVP_aes_128_ctr(), nullptr, key,
                         nullptr) != 1) {
    return srtp_err_status_init_fail;
  }
  return srtp_err_status_ok;
}

// The counter is the salt XOR the packet's index; only the AES state's
// counter changes, the key schedule stays.
srtp_err_status_t SetIv(void* state_pointer, uint8_t* iv,
                        srtp_cipher_direction_t /*direction*/) {
  auto* state = static_cast<CounterState*>(state_pointer);
  uint8_t counter[kBlockLength];
  for (int i = 0; i < kBlockLength; ++i)
    counter[i] = state->offset[i] ^ iv[i];
  if (EVP_EncryptInit_ex(state->context, nullptr, nullptr, nullptr, counter) !=
      1) {
    return srtp_err_status_cipher_fail;
  }
  return srtp_err_status_ok;
}

// Encrypts and decrypts alike, continuing the keystream of the last SetIv.
// OpenSSL counts across all 128 bits where RFC 3711 counts in the low 16:
// they part only after 2^16 blocks (1 MiB), past any packet.
srtp_err_status_t Crypt(void* state_pointer, uint8_t* buffer,
                        unsigned int* octets) {
  auto* state = static_cast<CounterState*>(state_pointer);
  const int length = static_cast<int>(*octets);
  int written = 0;
  if (EVP_EncryptUpdate(state->context, buffer, &written, buffer, length) !=
          1 ||
      written != length) {
    return srtp_err_status_cipher_fail;
  }
  return srtp_err_status_ok;
}

srtp_err_status_t CounterAlloc(srtp_cipher_t** cipher, int key_length,
                        int /*tag_length*/);

const srtp_cipher_type_t kAesCounter128 = {
    CounterAlloc,
    CounterDealloc,
    CounterInit,
    nullptr,
    Crypt,
    Crypt,
    SetIv,
    nullptr,
    "AES-128 counter mode on one OpenSSL context per key",
    &kCounterTestCase,
    SRTP_AES_ICM_128};

srtp_err_status_t CounterAlloc(srtp_cipher_t** cipher, int key_length,
                        int /*tag_length*/) {
  if (key_length != SRTP_AES_ICM_128_KEY_LEN_WSALT)
    return srtp_err_status_bad_param;
  auto* made = new (std::nothrow) srtp_cipher_t();
  if (made == nullptr)
    return srtp_err_status_alloc_fail;
  auto* state = new (std::nothrow) CounterState();
  made->state = state;
  if (state == nullptr ||
      (state->context = EVP_CIPHER_CTX_new()) == nullptr) {
    CounterDealloc(made);
    return srtp_err_status_alloc_fail;
  }
  made->type = &kAesCounter128;
  made->algorithm = SRTP_AES_ICM_128;
  made->key_len = key_length;
  *cipher = made;
  return srtp_err_status_ok;
}

}  // namespace

bool InstallSrtpAesCounterMode() {
  const srtp_err_status_t err =
      srtp_replace_cipher_type(&kAesCounter128, SRTP_AES_ICM_128);
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_WARNING) << "SRTP: AES counter mode on OpenSSL not installed, "
                        << "err=" << err << "; libsrtp's own is used";
    return false;
  }
  return true;
}

}  // namespace cricket
