#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_AES_QUORIX_AES_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_AES_QUORIX_AES_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ua/signal/quorix_ws/quorix_aes/quorix_encrypt_data.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// The 16-byte payload prefix block shared with the signalling server: the IV
// of every encryption and the first block of every plaintext. A process-wide
// setting; a value of another length is refused (false) and changes nothing.
bool SetQuorixPayloadPrefix(const std::string& block);
std::string GetQuorixPayloadPrefix();

// The payload cipher of the WebSocket signalling: AES-128-CBC with the prefix
// block as IV and as plaintext prefix, PKCS#7 padding, Base64 without line
// breaks. Not thread-safe: one object serves one thread at a time (its two
// working buffers are reused by every call).
class AesEncrypt {
 public:
  static constexpr int kBlockSize = 16;

  AesEncrypt();
  ~AesEncrypt();
  AesEncrypt(const AesEncrypt&) = delete;
  AesEncrypt& operator=(const AesEncrypt&) = delete;

  // Takes a 16-byte key: 0, or -1 for no key or another length.
  int SetKey(const uint8_t* key, int32_t length);
  // Plaintext in, Base64 cipher text out: 0, or -1 (no key, empty input,
  // no memory); the output is left as it was on failure.
  int Encrypt(const std::shared_ptr<QuorixEncryptData>& in,
              const std::shared_ptr<QuorixEncryptData>& out);
  // Base64 cipher text in, plaintext (prefix and padding removed) out: 0, or
  // -1 for a text that is not a cipher text of this key and prefix.
  int Decrypt(const std::shared_ptr<QuorixEncryptData>& in,
              const std::shared_ptr<QuorixEncryptData>& out);
  // Length of the PKCS#7 padding ending the `n` bytes, or -1 when they do not
  // end in valid padding (a last byte v of 1..16 repeated v times).
  static int UnPadding(const uint8_t* bytes, int32_t n);
  // Standard Base64 with "=" padding, no line breaks: 0 or -1.
  static int Base64Encode(const QuorixEncryptData& source, QuorixEncryptData* out);
  // Number of bytes decoded into `out` (at most the source's length), -1 on
  // an error.
  static int Base64Decode(const QuorixEncryptData& source, QuorixEncryptData* out);

 private:
  bool key_set_ = false;
  EVP_CIPHER_CTX* encrypt_context_ = nullptr;
  EVP_CIPHER_CTX* decrypt_context_ = nullptr;
  std::shared_ptr<QuorixEncryptData> encrypt_data_;
  std::shared_ptr<QuorixEncryptData> decrypt_data_;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_AES_QUORIX_AES_H_
