#include "webrtc/pc/srtpaescounter.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <srtp2/cipher.h>
#include <srtp2/srtp.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

constexpr int kKeyLength = 16;
constexpr int kBlockLength = 16;
// Counter blocks encrypted in one call: a 200-byte packet takes one call, a
// 1,200-byte one five.
constexpr int kChunkBlocks = 16;

// One keyed cipher. The AES key schedule lives in `context` (single blocks,
// ECB) from keying on; a packet's keystream is its counter blocks encrypted,
// so a packet sets no state in OpenSSL (OpenSSL 3's counter mode looks its
// parameters up by name on every new counter).
struct CounterState {
  EVP_CIPHER_CTX* context = nullptr;
  // The salt, its last two octets 0: the packet's block counter.
  uint8_t offset[kBlockLength] = {};
  // The next counter block.
  uint8_t counter[kBlockLength] = {};
  // The last block's keystream, of which `keystream_used` octets are spent.
  uint8_t keystream[kBlockLength] = {};
  int keystream_used = kBlockLength;
};

// The counter counts across all 128 bits where RFC 3711 counts in the low 16:
// they part only after 2^16 blocks (1 MiB), past any packet.
void Increment(uint8_t* counter) {
  for (int i = kBlockLength - 1; i >= 0 && ++counter[i] == 0; --i) {
  }
}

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
    OPENSSL_cleanse(state, sizeof(*state));
    delete state;
  }
  delete cipher;
  return srtp_err_status_ok;
}

srtp_err_status_t CounterInit(void* state_pointer, const uint8_t* key) {
  auto* state = static_cast<CounterState*>(state_pointer);
  for (int i = 0; i < SRTP_AES_ICM_128_KEY_LEN_WSALT - kKeyLength; ++i)
    state->offset[i] = key[kKeyLength + i];
  if (EVP_EncryptInit_ex(state->context, EVP_aes_128_ecb(), nullptr, key,
                         nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(state->context, 0) != 1) {
    return srtp_err_status_init_fail;
  }
  return srtp_err_status_ok;
}

// The packet's first counter block is the salt XOR its index.
srtp_err_status_t SetIv(void* state_pointer, uint8_t* iv,
                        srtp_cipher_direction_t /*direction*/) {
  auto* state = static_cast<CounterState*>(state_pointer);
  for (int i = 0; i < kBlockLength; ++i)
    state->counter[i] = state->offset[i] ^ iv[i];
  state->keystream_used = kBlockLength;
  return srtp_err_status_ok;
}

// `out` ^= `keystream`, a word at a time.
void Xor(const uint8_t* keystream, unsigned int length, uint8_t* out) {
  unsigned int i = 0;
  for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
    uint64_t word;
    uint64_t key;
    memcpy(&word, out + i, sizeof(word));
    memcpy(&key, keystream + i, sizeof(key));
    word ^= key;
    memcpy(out + i, &word, sizeof(word));
  }
  for (; i < length; ++i)
    out[i] ^= keystream[i];
}

// Encrypts and decrypts alike, continuing the keystream of the last SetIv.
srtp_err_status_t Crypt(void* state_pointer, uint8_t* buffer,
                        unsigned int* octets) {
  auto* state = static_cast<CounterState*>(state_pointer);
  const unsigned int length = *octets;
  unsigned int done = 0;
  while (done < length && state->keystream_used < kBlockLength)
    buffer[done++] ^= state->keystream[state->keystream_used++];
  uint8_t blocks[kChunkBlocks * kBlockLength];
  while (done < length) {
    const unsigned int left = length - done;
    const unsigned int count =
        std::min<unsigned int>(kChunkBlocks, (left + kBlockLength - 1) / kBlockLength);
    for (unsigned int b = 0; b < count; ++b) {
      memcpy(blocks + b * kBlockLength, state->counter, kBlockLength);
      Increment(state->counter);
    }
    const int size = static_cast<int>(count * kBlockLength);
    int written = 0;
    if (EVP_EncryptUpdate(state->context, blocks, &written, blocks, size) != 1 ||
        written != size) {
      return srtp_err_status_cipher_fail;
    }
    const unsigned int take = std::min<unsigned int>(left, count * kBlockLength);
    Xor(blocks, take, buffer + done);
    done += take;
    // A part-used last block keeps the rest of its keystream.
    const unsigned int last_used = take - (count - 1) * kBlockLength;
    state->keystream_used = static_cast<int>(last_used);
    if (last_used < kBlockLength)
      memcpy(state->keystream, blocks + (count - 1) * kBlockLength, kBlockLength);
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
